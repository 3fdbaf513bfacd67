// The rows of the studio widget classes, and their registration.
#include "Studio/GUI/WidgetTypes.h"

#include "Studio/GUI/Button.h"
#include "Studio/GUI/CheckBox.h"
#include "Studio/GUI/ImageView.h"
#include "Studio/GUI/Label.h"
#include "Studio/GUI/LabelAtlas.h"
#include "Studio/GUI/LabelBMFont.h"
#include "Studio/GUI/ListView.h"
#include "Studio/GUI/LoadingBar.h"
#include "Studio/GUI/PageView.h"
#include "Studio/GUI/Slider.h"
#include "Studio/GUI/TextField.h"

#include <algorithm>

namespace engine::ui {

namespace {

// Gives each class's create() one shared signature, since a function returning Button* cannot be
// stored as a pointer to one returning Widget*.
template <typename W> Widget* makeWidget() { return W::create(); }

// Names left out become empty views: {"Panel"} as olderNames fills the first of two slots and
// leaves the second empty.
template <typename W>
constexpr WidgetClass widgetClass(std::array<std::string_view, 1> aliases, std::array<std::string_view, 2> olderNames) {
    return {&W::Type, &makeWidget<W>, aliases, olderNames};
}

// Empty slots are skipped, so an empty name matches no row instead of the first one with a spare
// slot.
bool named(std::span<const std::string_view> names, std::string_view name) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return !n.empty() && n == name; });
}

// widgetClass<class>(aliases, names in 0.25 files). No two rows share a
// name, so their order decides nothing.
constexpr WidgetClass kWidgetClasses[] = {
    // The containers.
    widgetClass<Layout>({"Panel"}, {"Panel"}),
    widgetClass<ScrollView>({}, {"ScrollView", "DragPanel"}),
    widgetClass<ListView>({}, {}),
    widgetClass<PageView>({}, {}),
    // The basic widgets.
    widgetClass<Button>({"TextButton"}, {"Button", "TextButton"}),
    widgetClass<ImageView>({}, {"ImageView"}),
    widgetClass<CheckBox>({}, {"CheckBox"}),
    widgetClass<LoadingBar>({}, {"LoadingBar"}),
    widgetClass<Slider>({}, {"Slider"}),
    // The label widgets and the text field.
    widgetClass<Label>({"TextArea"}, {"Label", "TextArea"}),
    widgetClass<LabelAtlas>({}, {"LabelAtlas"}),
    widgetClass<LabelBMFont>({}, {"LabelBMFont"}),
    widgetClass<TextField>({}, {"TextField"}),
};

bool s_registered = false;

} // namespace

std::span<const WidgetClass> widgetClasses() { return kWidgetClasses; }

// Hands the factory a reference to each class's own Type record; the flag is raised only after the
// whole table has gone through.
void registerStudioWidgets() {
    extension::ObjectFactory* factory = extension::ObjectFactory::getInstance();
    for (const WidgetClass& row : kWidgetClasses) {
        factory->registerType(*row.record);
    }
    s_registered = true;
}

bool studioWidgetsRegistered() { return s_registered; }

// Turns an alias into its row's class name, so "TextArea" gives the name of the Label row. Any
// other name comes back unchanged, known or not.
std::string widgetClassName(const std::string& name) {
    for (const WidgetClass& row : kWidgetClasses) {
        if (named(row.aliases, name)) {
            return row.name();
        }
    }
    return name;
}

// Looks at olderNames alone: "DragPanel" finds the ScrollView row, while "ListView" gives null
// because that row lists none. Callers must handle null.
const WidgetClass* olderWidgetClass(std::string_view name) {
    for (const WidgetClass& row : kWidgetClasses) {
        if (named(row.olderNames, name)) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace engine::ui

namespace engine::extension {

// Aliases are resolved before the factory lookup. The cast gives null when the created object is
// not a Widget.
ui::Widget* ObjectFactory::createGUI(std::string name) {
    return dynamic_cast<ui::Widget*>(createObject(ui::widgetClassName(name)));
}

} // namespace engine::extension

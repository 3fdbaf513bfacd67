// The object factory's records of the containers and widgets, reached from
// the factory's widget maker, defined here so that a static link keeps them
// (an object file whose only live symbols are its records would otherwise be
// dropped, and its names with it) and the factory below needs no widget.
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

namespace engine::ui {

int linkedWidgetTypes() {
    const ObjectFactory::TInfo* records[] = {
        &Layout::Type,
        &ScrollView::Type,
        &ListView::Type,
        &PageView::Type,
        // The basic widgets.
        &Button::Type,
        &ImageView::Type,
        &CheckBox::Type,
        &LoadingBar::Type,
        &Slider::Type,
        // The label widgets and the text field.
        &Label::Type,
        &LabelAtlas::Type,
        &LabelBMFont::Type,
        &TextField::Type,
    };
    return static_cast<int>(sizeof records / sizeof records[0]);
}

} // namespace engine::ui

namespace engine::extension {

ui::Widget* ObjectFactory::createGUI(std::string name) {
    static const int linked = ui::linkedWidgetTypes();
    (void)linked;
    if (name == "Panel") {
        name = "Layout";
    } else if (name == "TextArea") {
        name = "Label";
    } else if (name == "TextButton") {
        name = "Button";
    }
    return dynamic_cast<ui::Widget*>(createObject(name));
}

} // namespace engine::extension

// The rows of the widget readers, and the readers' registration.
#include "Studio/Reader/ReaderTypes.h"

#include "Studio/GUI/Button.h"
#include "Studio/GUI/CheckBox.h"
#include "Studio/GUI/ImageView.h"
#include "Studio/GUI/Label.h"
#include "Studio/GUI/LabelAtlas.h"
#include "Studio/GUI/LabelBMFont.h"
#include "Studio/GUI/Layout.h"
#include "Studio/GUI/LoadingBar.h"
#include "Studio/GUI/Slider.h"
#include "Studio/GUI/TextField.h"
#include "Studio/Reader/GUIReader.h"
#include "Studio/Reader/WidgetReader/ButtonReader.h"
#include "Studio/Reader/WidgetReader/CheckBoxReader.h"
#include "Studio/Reader/WidgetReader/ImageViewReader.h"
#include "Studio/Reader/WidgetReader/LabelAtlasReader.h"
#include "Studio/Reader/WidgetReader/LabelBMFontReader.h"
#include "Studio/Reader/WidgetReader/LabelReader.h"
#include "Studio/Reader/WidgetReader/ListViewReader.h"
#include "Studio/Reader/WidgetReader/LoadingBarReader.h"
#include "Studio/Reader/WidgetReader/PageViewReader.h"
#include "Studio/Reader/WidgetReader/SliderReader.h"
#include "Studio/Reader/WidgetReader/TextFieldReader.h"

namespace engine::extension {

namespace {

template <typename W> bool isA(ui::Widget* widget) { return dynamic_cast<W*>(widget) != nullptr; }

// A reader a custom widget of class W (or derived from it) is given.
template <typename R, typename W> constexpr ReaderClass readerClass() { return {&R::Type, &isA<W>}; }
// A reader a custom widget is never given.
template <typename R> constexpr ReaderClass readerClass() { return {&R::Type, nullptr}; }

// The first row whose class a custom widget is wins: a class stands before
// any class it derives from.
constexpr ReaderClass kReaderClasses[] = {
    readerClass<ButtonReader, ui::Button>(),
    readerClass<CheckBoxReader, ui::CheckBox>(),
    readerClass<ImageViewReader, ui::ImageView>(),
    readerClass<LabelAtlasReader, ui::LabelAtlas>(),
    readerClass<LabelBMFontReader, ui::LabelBMFont>(),
    readerClass<LabelReader, ui::Label>(),
    readerClass<LoadingBarReader, ui::LoadingBar>(),
    readerClass<SliderReader, ui::Slider>(),
    readerClass<TextFieldReader, ui::TextField>(),
    // A custom scroll, list or page view is read as a layout.
    readerClass<LayoutReader, ui::Layout>(),
    readerClass<ScrollViewReader>(),
    readerClass<ListViewReader>(),
    readerClass<PageViewReader>(),
    // The common reader takes every widget: last.
    readerClass<WidgetReader, ui::Widget>(),
};

} // namespace

std::span<const ReaderClass> readerClasses() { return kReaderClasses; }

void registerStudioReader() {
    ObjectFactory* factory = ObjectFactory::getInstance();
    for (const ReaderClass& row : kReaderClasses) {
        factory->registerType(*row.record);
    }
    GUIReader::installForComponents();
}

WidgetReaderProtocol* ObjectFactory::createWidgetReaderProtocol(std::string name) {
    return dynamic_cast<WidgetReaderProtocol*>(createObject(name));
}

} // namespace engine::extension

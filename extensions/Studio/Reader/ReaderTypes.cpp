// The object factory's records of the widget readers, reached from the
// factory's reader maker, defined here so that a static link keeps them (an
// object file whose only live symbols are its records would otherwise be
// dropped, and its names with it).
#include "Studio/Reader/ReaderTypes.h"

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

int linkedReaderTypes() {
    const ObjectFactory::TInfo* records[] = {&WidgetReader::Type,   &ButtonReader::Type,     &ImageViewReader::Type,
                                             &LabelReader::Type,    &LabelAtlasReader::Type, &LabelBMFontReader::Type,
                                             &LayoutReader::Type,   &ScrollViewReader::Type, &ListViewReader::Type,
                                             &PageViewReader::Type, &CheckBoxReader::Type,   &LoadingBarReader::Type,
                                             &SliderReader::Type,   &TextFieldReader::Type};
    return static_cast<int>(sizeof records / sizeof records[0]);
}

WidgetReaderProtocol* ObjectFactory::createWidgetReaderProtocol(std::string name) {
    static const int linked = linkedReaderTypes();
    (void)linked;
    return dynamic_cast<WidgetReaderProtocol*>(createObject(name));
}

} // namespace engine::extension

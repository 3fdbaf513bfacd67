// LayoutReader: the keys of a layout record (its size or the window's,
// clipping, background colours and image, layout type) after the common
// ones; the base of the scroll, list and page view readers. Registered with
// the object factory as "LayoutReader".
#pragma once

#include "Studio/Reader/WidgetReader/WidgetReader.h"
#include "cocoa/CCGeometry.h"

namespace engine::ui {
class Layout;
}

namespace engine::extension {

class LayoutReader : public WidgetReader {
public:
    static CCObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;

    static ObjectFactory::TInfo Type;

    // The background keys both generations share, from the nine-slice flag
    // of the image to the colour's opacity.
    static void setBackGroundProps(ui::Layout* panel, const rapidjson::Value& options);
    // The four cap-inset keys, zero when absent.
    static CCRect capInsetsOf(const rapidjson::Value& options);

protected:
    LayoutReader() = default;
};

} // namespace engine::extension

// ScrollViewReader: a scroll view record is a layout record followed by the
// inner container's size, the scroll direction and bouncing, with the
// colour keys applied once more at the end. Registered with the object
// factory as "ScrollViewReader".
#pragma once

#include "Studio/Reader/WidgetReader/LayoutReader.h"

namespace engine::extension {

class ScrollViewReader : public LayoutReader {
public:
    static CCObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;

    static ObjectFactory::TInfo Type;

    // The direction key read as a float and cut to an integer; -1 for a
    // value that names no direction.
    static int directionOf(const rapidjson::Value& options);

protected:
    ScrollViewReader() = default;
};

} // namespace engine::extension

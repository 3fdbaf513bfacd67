// ListViewReader: a list view record is a scroll view record followed by
// the direction once more, the items' gravity and their margin. Registered
// with the object factory as "ListViewReader".
#pragma once

#include "Studio/Reader/WidgetReader/ScrollViewReader.h"

namespace engine::extension {

class ListViewReader : public ScrollViewReader {
public:
    static CCObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;

    static ObjectFactory::TInfo Type;

protected:
    ListViewReader() = default;
};

} // namespace engine::extension

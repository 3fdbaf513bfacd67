// WidgetReaderProtocol: what every widget reader does, applying the options
// object of one widget record of a UI file to the widget.
#pragma once

#include "Studio/Json/RapidJson.h"

namespace engine::ui {
class Widget;
}

namespace engine::extension {

class WidgetReaderProtocol {
public:
    virtual ~WidgetReaderProtocol() = default;
    virtual void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) = 0;
};

} // namespace engine::extension

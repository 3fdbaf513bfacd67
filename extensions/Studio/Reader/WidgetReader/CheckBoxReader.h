// CheckBoxReader: the five images of a check box record after the common
// keys.
// Registered with the object factory as "CheckBoxReader".
#pragma once

#include "Studio/Reader/WidgetReader/WidgetReader.h"

namespace engine::extension {

class CheckBoxReader : public WidgetReader {
public:
    static CCObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;

    static ObjectFactory::TInfo Type;

protected:
    CheckBoxReader() = default;
};

} // namespace engine::extension

// SliderReader: the keys of a slider record after the common ones: its bar
// (only when "barFileName" is present), ball and progress images and its
// percent.
// Registered with the object factory as "SliderReader".
#pragma once

#include "Studio/Reader/WidgetReader/WidgetReader.h"

namespace engine::extension {

class SliderReader : public WidgetReader {
public:
    static CCObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;

    static ObjectFactory::TInfo Type;

protected:
    SliderReader() = default;
};

} // namespace engine::extension

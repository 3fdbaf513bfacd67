// ButtonReader: the keys of a button record after the common ones: its
// three images, nine-slice insets and size, and its title.
// Registered with the object factory as "ButtonReader".
#pragma once

#include "Studio/Reader/WidgetReader/WidgetReader.h"

namespace engine::extension {

class ButtonReader : public WidgetReader {
public:
    static CCObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;

    static ObjectFactory::TInfo Type;

protected:
    ButtonReader() = default;
};

} // namespace engine::extension

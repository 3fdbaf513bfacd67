// TextFieldReader: the keys of a text field record after the common ones:
// placeholder, text, font, touch size, length and password settings, area
// and alignments.
// Registered with the object factory as "TextFieldReader".
#pragma once

#include "Studio/Reader/WidgetReader/WidgetReader.h"

namespace engine::ui {
class TextField;
}

namespace engine::extension {

class TextFieldReader : public WidgetReader {
public:
    static CCObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;

    static ObjectFactory::TInfo Type;

    // The text field's own keys up to the password settings, which both
    // generations share.
    static void setTextFieldProps(ui::TextField* field, const rapidjson::Value& options);

protected:
    TextFieldReader() = default;
};

} // namespace engine::extension

// LabelReader: the keys of a text label record after the common ones: its
// text, font, area and alignments.
// Registered with the object factory as "LabelReader".
#pragma once

#include "Studio/Reader/WidgetReader/WidgetReader.h"

namespace engine::ui {
class Label;
}

namespace engine::extension {

class LabelReader : public WidgetReader {
public:
    static CCObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;

    static ObjectFactory::TInfo Type;

    // The label's own keys, which both generations share.
    static void setLabelProps(ui::Label* label, const rapidjson::Value& options);

protected:
    LabelReader() = default;
};

} // namespace engine::extension

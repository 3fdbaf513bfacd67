// LabelBMFontReader: the font file and text of a bitmap-font label record
// after the common keys.
// Registered with the object factory as "LabelBMFontReader".
#pragma once

#include "Studio/Reader/WidgetReader/WidgetReader.h"

namespace engine::extension {

class LabelBMFontReader : public WidgetReader {
public:
    static CCObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;

    static ObjectFactory::TInfo Type;

protected:
    LabelBMFontReader() = default;
};

} // namespace engine::extension

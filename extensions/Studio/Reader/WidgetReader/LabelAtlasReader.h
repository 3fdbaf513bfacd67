// LabelAtlasReader: the keys of an atlas label record after the common
// ones, applied only when all five are present and the map is a file.
// Registered with the object factory as "LabelAtlasReader".
#pragma once

#include "Studio/Reader/WidgetReader/WidgetReader.h"

namespace engine::extension {

class LabelAtlasReader : public WidgetReader {
public:
    static CCObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;

    static ObjectFactory::TInfo Type;

protected:
    LabelAtlasReader() = default;
};

} // namespace engine::extension

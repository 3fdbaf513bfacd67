// LoadingBarReader: the keys of a loading bar record after the common ones:
// its image, nine-slice insets and size, direction and percent.
// Registered with the object factory as "LoadingBarReader".
#pragma once

#include "Studio/Reader/WidgetReader/WidgetReader.h"

namespace engine::extension {

class LoadingBarReader : public WidgetReader {
public:
    static CCObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;

    static ObjectFactory::TInfo Type;

protected:
    LoadingBarReader() = default;
};

} // namespace engine::extension

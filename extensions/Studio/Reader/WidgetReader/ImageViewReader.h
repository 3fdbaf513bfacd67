// ImageViewReader: the keys of an image view record after the common ones:
// its image and nine-slice size and insets.
// Registered with the object factory as "ImageViewReader".
#pragma once

#include "Studio/Reader/WidgetReader/WidgetReader.h"

namespace engine::extension {

class ImageViewReader : public WidgetReader {
public:
    static CCObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;

    static ObjectFactory::TInfo Type;

protected:
    ImageViewReader() = default;
};

} // namespace engine::extension

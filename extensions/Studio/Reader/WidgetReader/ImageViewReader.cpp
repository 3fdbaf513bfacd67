/*
 * Fills an image view from its JSON options. After the common properties it loads the image, sets
 * the nine-slice flag and, only when that flag is on, the size and cap insets; the colour
 * properties come last. The reader is a single shared object made on demand.
 */
#include "Studio/Reader/WidgetReader/ImageViewReader.h"

#include "Studio/GUI/ImageView.h"
#include "Studio/Json/DictionaryHelper.h"
#include "Studio/Reader/WidgetReader/LayoutReader.h"

namespace engine::extension {

using DH = DictionaryHelper;

namespace {
ImageViewReader* s_sharedImageViewReader = nullptr;
} // namespace

ObjectFactory::TInfo ImageViewReader::Type("ImageViewReader", &ImageViewReader::createInstance);

CCObject* ImageViewReader::createInstance() {
    if (s_sharedImageViewReader == nullptr) {
        s_sharedImageViewReader = new ImageViewReader();
    }
    return s_sharedImageViewReader;
}

void ImageViewReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* imageView = dynamic_cast<ui::ImageView*>(widget);
    if (imageView == nullptr) {
        return; // ignored: another kind of widget takes only the common properties
    }
    // The empty-path mode here is Skip, whereas the button and check box readers pass Null for
    // their images.
    loadResource(options, "fileNameData", EmptyPath::Skip, [imageView](const char* name, int kind) {
        imageView->loadTexture(name, static_cast<ui::TextureResType>(kind));
    });
    const bool scale9 = DH::getBooleanValue_json(options, "scale9Enable", false);
    imageView->setScale9Enabled(scale9);
    if (scale9) {
        // A width without a height, or the reverse, changes nothing. The insets below are set
        // either way, with zero for each missing key.
        if (DH::checkObjectExist_json(options, "scale9Width") && DH::checkObjectExist_json(options, "scale9Height")) {
            imageView->setSize(CCSize(DH::getFloatValue_json(options, "scale9Width", 0.0f),
                                      DH::getFloatValue_json(options, "scale9Height", 0.0f)));
        }
        imageView->setCapInsets(LayoutReader::capInsetsOf(options));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

} // namespace engine::extension

/*
 * Applies a slider record: the common keys first, then the bar, the three ball images, the percent
 * and the progress image, and last the colour, anchor and flip keys. Each image goes through
 * loadResource(), which picks the name and kind and calls the lambda at most once, before it
 * returns. That is why the lambdas can capture the slider pointer and use a name that lives only
 * during the call.
 */
#include "Studio/Reader/WidgetReader/SliderReader.h"

#include "Studio/GUI/Slider.h"
#include "Studio/Json/DictionaryHelper.h"

namespace engine::extension {

using DH = DictionaryHelper;

namespace {
SliderReader* s_sharedSliderReader = nullptr;
} // namespace

ObjectFactory::TInfo SliderReader::Type("SliderReader", &SliderReader::createInstance);

CCObject* SliderReader::createInstance() {
    if (s_sharedSliderReader == nullptr) {
        s_sharedSliderReader = new SliderReader();
    }
    return s_sharedSliderReader;
}

void SliderReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* slider = dynamic_cast<ui::Slider*>(widget);
    if (slider == nullptr) {
        return; // ignored: another kind of widget takes only the common properties
    }
    const bool scale9 = DH::getBooleanValue_json(options, "scale9Enable", false);
    slider->setScale9Enabled(scale9);
    const float length = DH::getFloatValue_json(options, "length", 0.0f);
    // Only the presence of "barFileName" counts; the image is the reference's.
    if (DH::checkObjectExist_json(options, "barFileName")) {
        // With EmptyPath::Null a kind-0 reference without a path still reaches the loader, with a
        // null name.
        loadResource(options, "barFileNameData", EmptyPath::Null, [slider](const char* name, int kind) {
            slider->loadBarTexture(name, static_cast<ui::TextureResType>(kind));
        });
        // "length" matters only here, with scale9 on and a bar present. It replaces the size set
        // from "width" and "height": length 200 and a content height of 14 give 200 by 14. The
        // height is read after the bar call.
        if (scale9) {
            slider->setSize(CCSize(length, slider->getContentSize().height));
        }
    }
    loadResource(options, "ballNormalData", EmptyPath::Null, [slider](const char* name, int kind) {
        slider->loadSlidBallTextureNormal(name, static_cast<ui::TextureResType>(kind));
    });
    loadResource(options, "ballPressedData", EmptyPath::Null, [slider](const char* name, int kind) {
        slider->loadSlidBallTexturePressed(name, static_cast<ui::TextureResType>(kind));
    });
    loadResource(options, "ballDisabledData", EmptyPath::Null, [slider](const char* name, int kind) {
        slider->loadSlidBallTextureDisabled(name, static_cast<ui::TextureResType>(kind));
    });
    slider->setPercent(DH::getIntValue_json(options, "percent", 0));
    loadResource(options, "progressBarData", EmptyPath::Null, [slider](const char* name, int kind) {
        slider->loadProgressBarTexture(name, static_cast<ui::TextureResType>(kind));
    });
    setColorPropsFromJsonDictionary(widget, options);
}

} // namespace engine::extension

/*
 * Fills a loading bar from its JSON options: common properties, image, nine-slice settings,
 * direction, percent and then colour properties. A single reader object, made on first request, is
 * shared by all bars.
 */
#include "Studio/Reader/WidgetReader/LoadingBarReader.h"

#include "Studio/GUI/LoadingBar.h"
#include "Studio/Json/DictionaryHelper.h"
#include "Studio/Reader/WidgetReader/LayoutReader.h"

namespace engine::extension {

using DH = DictionaryHelper;

namespace {
LoadingBarReader* s_sharedLoadingBarReader = nullptr;
} // namespace

ObjectFactory::TInfo LoadingBarReader::Type("LoadingBarReader", &LoadingBarReader::createInstance);

CCObject* LoadingBarReader::createInstance() {
    if (s_sharedLoadingBarReader == nullptr) {
        s_sharedLoadingBarReader = new LoadingBarReader();
    }
    return s_sharedLoadingBarReader;
}

void LoadingBarReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* bar = dynamic_cast<ui::LoadingBar*>(widget);
    if (bar == nullptr) {
        return; // ignored: another kind of widget takes only the common properties
    }
    loadResource(options, "textureData", EmptyPath::Skip,
                 [bar](const char* name, int kind) { bar->loadTexture(name, static_cast<ui::TextureResType>(kind)); });
    const bool scale9 = DH::getBooleanValue_json(options, "scale9Enable", false);
    bar->setScale9Enabled(scale9);
    // Size comes from the plain "width" and "height" keys, not the "scale9Width" pair that buttons
    // and image views use. There is no presence test, so a missing key sets that side to 0.
    if (scale9) {
        bar->setCapInsets(LayoutReader::capInsetsOf(options));
        bar->setSize(
            CCSize(DH::getFloatValue_json(options, "width", 0.0f), DH::getFloatValue_json(options, "height", 0.0f)));
    }
    const int direction = DH::getIntValue_json(options, "direction", 0);
    // Just these two values are accepted; with anything else the bar keeps its direction.
    if (direction == ui::LoadingBarTypeLeft || direction == ui::LoadingBarTypeRight) {
        bar->setDirection(static_cast<ui::LoadingBarType>(direction));
    }
    // Given once image, size and direction are in place. A missing key means 0 percent.
    bar->setPercent(DH::getIntValue_json(options, "percent", 0));
    setColorPropsFromJsonDictionary(widget, options);
}

} // namespace engine::extension

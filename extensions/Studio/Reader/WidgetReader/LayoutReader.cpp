/*
 * Fills a layout from its JSON options and offers two static helpers, for background keys and for
 * cap insets, that other readers can call without an instance. The order is common properties,
 * size, clipping, background colours, background image, layout type and colour properties. The
 * nine-slice flag set with the background colours decides later whether the insets are applied.
 */
#include "Studio/Reader/WidgetReader/LayoutReader.h"

#include "CCDirector.h"
#include "Studio/GUI/Layout.h"
#include "Studio/Json/DictionaryHelper.h"

namespace engine::extension {

using DH = DictionaryHelper;

namespace {
// Null before any code runs, so createInstance works even if called while other static objects are
// still being constructed.
LayoutReader* s_sharedLayoutReader = nullptr;

// Keeps the low eight bits of each channel, so out-of-range numbers wrap instead of clamping: 300
// becomes 44 and -1 becomes 255. A missing channel is 0, which makes a record without colour keys
// black.
ccColor3B colourOf(const rapidjson::Value& options, const char* r, const char* g, const char* b) {
    return ccc3(static_cast<GLubyte>(DH::getIntValue_json(options, r, 0) & 0xff),
                static_cast<GLubyte>(DH::getIntValue_json(options, g, 0) & 0xff),
                static_cast<GLubyte>(DH::getIntValue_json(options, b, 0) & 0xff));
}
} // namespace

ObjectFactory::TInfo LayoutReader::Type("LayoutReader", &LayoutReader::createInstance);

CCObject* LayoutReader::createInstance() {
    if (s_sharedLayoutReader == nullptr) {
        s_sharedLayoutReader = new LayoutReader();
    }
    return s_sharedLayoutReader;
}

CCRect LayoutReader::capInsetsOf(const rapidjson::Value& options) {
    return CCRect(DH::getFloatValue_json(options, "capInsetsX", 0.0f),
                  DH::getFloatValue_json(options, "capInsetsY", 0.0f),
                  DH::getFloatValue_json(options, "capInsetsWidth", 0.0f),
                  DH::getFloatValue_json(options, "capInsetsHeight", 0.0f));
}

void LayoutReader::setBackGroundProps(ui::Layout* panel, const rapidjson::Value& options) {
    panel->setBackGroundImageScale9Enabled(DH::getBooleanValue_json(options, "backGroundScale9Enable", false));
    const ccColor3B single = colourOf(options, "bgColorR", "bgColorG", "bgColorB");
    const ccColor3B start = colourOf(options, "bgStartColorR", "bgStartColorG", "bgStartColorB");
    const ccColor3B end = colourOf(options, "bgEndColorR", "bgEndColorG", "bgEndColorB");
    panel->setBackGroundColorVector(
        CCPoint(DH::getFloatValue_json(options, "vectorX", 0.0f), DH::getFloatValue_json(options, "vectorY", 0.0f)));
    const int opacity = DH::getIntValue_json(options, "bgColorOpacity", 0);
    const int colorType = DH::getIntValue_json(options, "colorType", 0);
    // An unknown number leaves the panel's colour type alone, while the colours below are still
    // set.
    if (colorType >= ui::LAYOUT_COLOR_NONE && colorType <= ui::LAYOUT_COLOR_GRADIENT) {
        panel->setBackGroundColorType(static_cast<ui::LayoutBackGroundColorType>(colorType));
    }
    // The gradient pair and the single colour are both handed over whatever the colour type is;
    // the two overloads are told apart by their number of arguments.
    panel->setBackGroundColor(start, end);
    panel->setBackGroundColor(single);
    // Wraps like the colour channels: 255 stays 255, but 256 becomes 0. A missing key also gives
    // 0.
    panel->setBackGroundColorOpacity(static_cast<GLubyte>(opacity & 0xff));
}

void LayoutReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* panel = dynamic_cast<ui::Layout*>(widget);
    if (panel == nullptr) {
        return; // ignored: another kind of widget takes only the common properties
    }

    // With this flag on, the panel takes the window's size and the record's "width" and "height"
    // are not read.
    if (DH::getBooleanValue_json(options, "adaptScreen", false)) {
        panel->setSize(CCDirector::sharedDirector()->getWinSize());
    } else {
        panel->setSize(
            CCSize(DH::getFloatValue_json(options, "width", 0.0f), DH::getFloatValue_json(options, "height", 0.0f)));
    }
    panel->setClippingEnabled(DH::getBooleanValue_json(options, "clipAble", false));
    // Has to run before the nine-slice test further down, which asks the panel for the flag that
    // this call sets.
    setBackGroundProps(panel, options);
    loadResource(options, "backGroundImageData", EmptyPath::Null, [panel](const char* name, int kind) {
        panel->setBackGroundImage(name, static_cast<ui::TextureResType>(kind));
    });
    if (panel->isBackGroundImageScale9Enabled()) {
        panel->setBackGroundImageCapInsets(capInsetsOf(options));
    }
    const int layoutType = DH::getIntValue_json(options, "layoutType", 0);
    // A missing key reads as 0 and goes through the same check; a number outside the range keeps
    // the current layout type.
    if (layoutType >= ui::LAYOUT_ABSOLUTE && layoutType <= ui::LAYOUT_RELATIVE) {
        panel->setLayoutType(static_cast<ui::LayoutType>(layoutType));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

} // namespace engine::extension

/*
 * Fills a text label from its JSON options. The common properties come first, then the label's own
 * keys through a static helper that needs no reader instance, then the colour properties. Optional
 * keys are tested for presence, so the label keeps its current value where a key is missing.
 */
#include "Studio/Reader/WidgetReader/LabelReader.h"

#include "Studio/GUI/Label.h"
#include "Studio/Json/DictionaryHelper.h"

namespace engine::extension {

using DH = DictionaryHelper;

namespace {
LabelReader* s_sharedLabelReader = nullptr;
} // namespace

ObjectFactory::TInfo LabelReader::Type("LabelReader", &LabelReader::createInstance);

CCObject* LabelReader::createInstance() {
    if (s_sharedLabelReader == nullptr) {
        s_sharedLabelReader = new LabelReader();
    }
    return s_sharedLabelReader;
}

// Expects a non-null label; the caller below has checked its cast before passing it. Touch scaling
// and text are set on every call, the remaining keys only when present.
void LabelReader::setLabelProps(ui::Label* label, const rapidjson::Value& options) {
    label->setTouchScaleChangeEnabled(DH::getBooleanValue_json(options, "touchScaleEnable", false));
    label->setText(textOf(options, "text"));
    if (DH::checkObjectExist_json(options, "fontSize")) {
        label->setFontSize(DH::getIntValue_json(options, "fontSize", 0));
    }
    if (DH::checkObjectExist_json(options, "fontName")) {
        label->setFontName(textOf(options, "fontName"));
    }
    // The area is one size, so it is changed only when both halves are given.
    if (DH::checkObjectExist_json(options, "areaWidth") && DH::checkObjectExist_json(options, "areaHeight")) {
        label->setTextAreaSize(CCSize(DH::getFloatValue_json(options, "areaWidth", 0.0f),
                                      DH::getFloatValue_json(options, "areaHeight", 0.0f)));
    }
    if (DH::checkObjectExist_json(options, "hAlignment")) {
        const int alignment = DH::getIntValue_json(options, "hAlignment", 0);
        // The range is checked before the cast, so no undefined alignment reaches the label. With
        // the cocos2d-x values 0 to 2, a 2 aligns right and a 3 is dropped.
        if (alignment >= kCCTextAlignmentLeft && alignment <= kCCTextAlignmentRight) {
            label->setTextHorizontalAlignment(static_cast<CCTextAlignment>(alignment));
        }
    }
    if (DH::checkObjectExist_json(options, "vAlignment")) {
        const int alignment = DH::getIntValue_json(options, "vAlignment", 0);
        // Same rule as for the horizontal alignment: a number outside top to bottom leaves the
        // label unchanged.
        if (alignment >= kCCVerticalTextAlignmentTop && alignment <= kCCVerticalTextAlignmentBottom) {
            label->setTextVerticalAlignment(static_cast<CCVerticalTextAlignment>(alignment));
        }
    }
}

void LabelReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* label = dynamic_cast<ui::Label*>(widget);
    if (label == nullptr) {
        return; // ignored: another kind of widget takes only the common properties
    }
    setLabelProps(label, options);
    setColorPropsFromJsonDictionary(widget, options);
}

} // namespace engine::extension

/*
 * Applies a text field record: the common keys, then the field's own keys, then the colour, anchor
 * and flip keys. The field's keys are split in two, so that setTextFieldProps() can serve a caller
 * which wants neither the text area nor the alignments. Some keys are applied only when present
 * and leave the field as it was otherwise, while the text and the two enabling flags are written
 * for every record.
 */
#include "Studio/Reader/WidgetReader/TextFieldReader.h"

#include "Studio/GUI/TextField.h"
#include "Studio/Json/DictionaryHelper.h"

namespace engine::extension {

using DH = DictionaryHelper;

namespace {
TextFieldReader* s_sharedTextFieldReader = nullptr;
} // namespace

ObjectFactory::TInfo TextFieldReader::Type("TextFieldReader", &TextFieldReader::createInstance);

CCObject* TextFieldReader::createInstance() {
    if (s_sharedTextFieldReader == nullptr) {
        s_sharedTextFieldReader = new TextFieldReader();
    }
    return s_sharedTextFieldReader;
}

void TextFieldReader::setTextFieldProps(ui::TextField* field, const rapidjson::Value& options) {
    if (DH::checkObjectExist_json(options, "placeHolder")) {
        field->setPlaceHolder(textOf(options, "placeHolder"));
    }
    // Not guarded by a presence check: a record without "text" sets an empty string.
    field->setText(textOf(options, "text"));
    if (DH::checkObjectExist_json(options, "fontSize")) {
        field->setFontSize(DH::getIntValue_json(options, "fontSize", 0));
    }
    if (DH::checkObjectExist_json(options, "fontName")) {
        field->setFontName(textOf(options, "fontName"));
    }
    // Width and height count only as a pair; with one of them missing the touch size is left
    // alone.
    if (DH::checkObjectExist_json(options, "touchSizeWidth") && DH::checkObjectExist_json(options, "touchSizeHeight")) {
        field->setTouchSize(CCSize(DH::getFloatValue_json(options, "touchSizeWidth", 0.0f),
                                   DH::getFloatValue_json(options, "touchSizeHeight", 0.0f)));
    }
    const bool maxLengthEnabled = DH::getBooleanValue_json(options, "maxLengthEnable", false);
    field->setMaxLengthEnabled(maxLengthEnabled);
    // The limit is read only when it is switched on. A record that enables it without giving
    // "maxLength" asks for a limit of 0.
    if (maxLengthEnabled) {
        field->setMaxLength(DH::getIntValue_json(options, "maxLength", 0));
    }
    const bool passwordEnabled = DH::getBooleanValue_json(options, "passwordEnable", false);
    field->setPasswordEnabled(passwordEnabled);
    if (passwordEnabled) {
        field->setPasswordStyleText(textOf(options, "passwordStyleText"));
    }
}

void TextFieldReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* field = dynamic_cast<ui::TextField*>(widget);
    if (field == nullptr) {
        return; // ignored: another kind of widget takes only the common properties
    }
    setTextFieldProps(field, options);
    // The area too needs both of its keys, as a lone one would pair with a 0.
    if (DH::checkObjectExist_json(options, "areaWidth") && DH::checkObjectExist_json(options, "areaHeight")) {
        field->setTextAreaSize(CCSize(DH::getFloatValue_json(options, "areaWidth", 0.0f),
                                      DH::getFloatValue_json(options, "areaHeight", 0.0f)));
    }
    if (DH::checkObjectExist_json(options, "hAlignment")) {
        const int alignment = DH::getIntValue_json(options, "hAlignment", 0);
        // The range check comes before the cast, so a number outside the enumeration leaves the
        // alignment the field had.
        if (alignment >= kCCTextAlignmentLeft && alignment <= kCCTextAlignmentRight) {
            field->setTextHorizontalAlignment(static_cast<CCTextAlignment>(alignment));
        }
    }
    if (DH::checkObjectExist_json(options, "vAlignment")) {
        const int alignment = DH::getIntValue_json(options, "vAlignment", 0);
        if (alignment >= kCCVerticalTextAlignmentTop && alignment <= kCCVerticalTextAlignmentBottom) {
            field->setTextVerticalAlignment(static_cast<CCVerticalTextAlignment>(alignment));
        }
    }
    setColorPropsFromJsonDictionary(widget, options);
}

} // namespace engine::extension

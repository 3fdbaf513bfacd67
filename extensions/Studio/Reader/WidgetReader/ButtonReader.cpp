/*
 * Fills a button from its JSON options. The base reader applies the common properties first, then
 * come the three state images, the nine-slice settings, the title and finally the colour
 * properties. One shared reader serves every button, and what it reads goes straight into the
 * widget.
 */
#include "Studio/Reader/WidgetReader/ButtonReader.h"

#include "Studio/GUI/Button.h"
#include "Studio/Json/DictionaryHelper.h"
#include "Studio/Reader/WidgetReader/LayoutReader.h"

namespace engine::extension {

using DH = DictionaryHelper;

namespace {
ButtonReader* s_sharedButtonReader = nullptr;
} // namespace

// Constructing this static object ties the name to createInstance, which is how the factory can
// find the reader by text alone.
ObjectFactory::TInfo ButtonReader::Type("ButtonReader", &ButtonReader::createInstance);

CCObject* ButtonReader::createInstance() {
    if (s_sharedButtonReader == nullptr) {
        s_sharedButtonReader = new ButtonReader();
    }
    return s_sharedButtonReader;
}

void ButtonReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* button = dynamic_cast<ui::Button*>(widget);
    if (button == nullptr) {
        return; // ignored: another kind of widget takes only the common properties
    }
    const bool scale9 = DH::getBooleanValue_json(options, "scale9Enable", false);
    // Called for false as well, so a record without the key switches nine-slice off.
    button->setScale9Enabled(scale9);
    loadResource(options, "normalData", EmptyPath::Null, [button](const char* name, int kind) {
        button->loadTextureNormal(name, static_cast<ui::TextureResType>(kind));
    });
    loadResource(options, "pressedData", EmptyPath::Null, [button](const char* name, int kind) {
        button->loadTexturePressed(name, static_cast<ui::TextureResType>(kind));
    });
    loadResource(options, "disabledData", EmptyPath::Null, [button](const char* name, int kind) {
        button->loadTextureDisabled(name, static_cast<ui::TextureResType>(kind));
    });
    if (scale9) {
        button->setCapInsets(LayoutReader::capInsetsOf(options));
        // Both keys are needed: with only one of them the button keeps the size it already had.
        if (DH::checkObjectExist_json(options, "scale9Width") && DH::checkObjectExist_json(options, "scale9Height")) {
            button->setSize(CCSize(DH::getFloatValue_json(options, "scale9Width", 0.0f),
                                   DH::getFloatValue_json(options, "scale9Height", 0.0f)));
        }
    }
    if (DH::checkObjectExist_json(options, "text")) {
        // The key can be present without holding text; the null default catches that and leaves
        // the title alone.
        if (const char* text = DH::getStringValue_json(options, "text", nullptr)) {
            button->setTitleText(text);
        }
    }
    // The colour is set even when its keys are absent. Each missing channel counts as 255, so a
    // record with none of them gets a white title, while font size and name are left untouched
    // when missing.
    button->setTitleColor(ccc3(byteOf(options, "textColorR", 255), byteOf(options, "textColorG", 255),
                               byteOf(options, "textColorB", 255)));
    if (DH::checkObjectExist_json(options, "fontSize")) {
        button->setTitleFontSize(static_cast<float>(DH::getIntValue_json(options, "fontSize", 0)));
    }
    if (DH::checkObjectExist_json(options, "fontName")) {
        button->setTitleFontName(textOf(options, "fontName"));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

} // namespace engine::extension

/*
 * Fills a check box from its JSON options: common properties through the base reader, then five
 * images, then the colour properties. The images cover the box in its normal, selected and
 * disabled states and the cross in its normal and disabled states. A single reader object is
 * shared by all callers.
 */
#include "Studio/Reader/WidgetReader/CheckBoxReader.h"

#include "Studio/GUI/CheckBox.h"
#include "Studio/Json/DictionaryHelper.h"

namespace engine::extension {

using DH = DictionaryHelper;

namespace {
CheckBoxReader* s_sharedCheckBoxReader = nullptr;
} // namespace

ObjectFactory::TInfo CheckBoxReader::Type("CheckBoxReader", &CheckBoxReader::createInstance);

// Creates the reader on the first request and returns the same pointer afterwards, so a caller
// must not delete it.
CCObject* CheckBoxReader::createInstance() {
    if (s_sharedCheckBoxReader == nullptr) {
        s_sharedCheckBoxReader = new CheckBoxReader();
    }
    return s_sharedCheckBoxReader;
}

void CheckBoxReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* box = dynamic_cast<ui::CheckBox*>(widget);
    if (box == nullptr) {
        return; // ignored: another kind of widget takes only the common properties
    }
    // Each of the five keys is paired with one loader, and the lambdas differ only in that call.
    // Swapping two keys would still compile and would show the wrong image for a state.
    loadResource(options, "backGroundBoxData", EmptyPath::Null, [box](const char* name, int kind) {
        box->loadTextureBackGround(name, static_cast<ui::TextureResType>(kind));
    });
    loadResource(options, "backGroundBoxSelectedData", EmptyPath::Null, [box](const char* name, int kind) {
        box->loadTextureBackGroundSelected(name, static_cast<ui::TextureResType>(kind));
    });
    loadResource(options, "frontCrossData", EmptyPath::Null, [box](const char* name, int kind) {
        box->loadTextureFrontCross(name, static_cast<ui::TextureResType>(kind));
    });
    loadResource(options, "backGroundBoxDisabledData", EmptyPath::Null, [box](const char* name, int kind) {
        box->loadTextureBackGroundDisabled(name, static_cast<ui::TextureResType>(kind));
    });
    loadResource(options, "frontCrossDisabledData", EmptyPath::Null, [box](const char* name, int kind) {
        box->loadTextureFrontCrossDisabled(name, static_cast<ui::TextureResType>(kind));
    });
    // Reached only by a real check box, since the failed cast above returns first.
    setColorPropsFromJsonDictionary(widget, options);
}

} // namespace engine::extension

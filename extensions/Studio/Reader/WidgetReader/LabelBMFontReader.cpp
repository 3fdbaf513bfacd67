/*
 * Fills a bitmap-font label from its JSON options: common properties, font file, text, then colour
 * properties. One reader object, made on first request, serves all such labels.
 */
#include "Studio/Reader/WidgetReader/LabelBMFontReader.h"

#include "Studio/GUI/LabelBMFont.h"
#include "Studio/Json/DictionaryHelper.h"

namespace engine::extension {

using DH = DictionaryHelper;

namespace {
LabelBMFontReader* s_sharedLabelBMFontReader = nullptr;
} // namespace

ObjectFactory::TInfo LabelBMFontReader::Type("LabelBMFontReader", &LabelBMFontReader::createInstance);

CCObject* LabelBMFontReader::createInstance() {
    if (s_sharedLabelBMFontReader == nullptr) {
        s_sharedLabelBMFontReader = new LabelBMFontReader();
    }
    return s_sharedLabelBMFontReader;
}

void LabelBMFontReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* font = dynamic_cast<ui::LabelBMFont*>(widget);
    if (font == nullptr) {
        return; // ignored: another kind of widget takes only the common properties
    }
    loadResource(options, "fileNameData", EmptyPath::Required, [font](const char* name, int kind) {
        // Only a local file can be the font; for another resource kind the label keeps the font it
        // has.
        if (kind == ui::UI_TEX_TYPE_LOCAL) {
            font->setFntFile(name);
        }
    });
    // Set whether or not a font was accepted above, and after it.
    font->setText(textOf(options, "text"));
    setColorPropsFromJsonDictionary(widget, options);
}

} // namespace engine::extension

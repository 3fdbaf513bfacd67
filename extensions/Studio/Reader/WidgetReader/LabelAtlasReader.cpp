/*
 * Fills an atlas label from its JSON options. After the common properties, the text, map image,
 * cell size and first character are handed over in one call, or not at all; the colour properties
 * follow in both cases. One shared reader is created on first use.
 */
#include "Studio/Reader/WidgetReader/LabelAtlasReader.h"

#include "Studio/GUI/LabelAtlas.h"
#include "Studio/Json/DictionaryHelper.h"

namespace engine::extension {

using DH = DictionaryHelper;

namespace {
LabelAtlasReader* s_sharedLabelAtlasReader = nullptr;
} // namespace

ObjectFactory::TInfo LabelAtlasReader::Type("LabelAtlasReader", &LabelAtlasReader::createInstance);

CCObject* LabelAtlasReader::createInstance() {
    if (s_sharedLabelAtlasReader == nullptr) {
        s_sharedLabelAtlasReader = new LabelAtlasReader();
    }
    return s_sharedLabelAtlasReader;
}

void LabelAtlasReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* atlas = dynamic_cast<ui::LabelAtlas*>(widget);
    if (atlas == nullptr) {
        return; // ignored: another kind of widget takes only the common properties
    }
    // setProperty takes all the values together, so one missing key drops the whole group: a
    // record without "startCharMap" sets no text either.
    const bool complete =
        DH::checkObjectExist_json(options, "stringValue") && DH::checkObjectExist_json(options, "charMapFile") &&
        DH::checkObjectExist_json(options, "itemWidth") && DH::checkObjectExist_json(options, "itemHeight") &&
        DH::checkObjectExist_json(options, "startCharMap");
    if (complete) {
        // Only a map file is used; the text of "charMapFile" is not.
        loadResource(options, "charMapFileData", EmptyPath::Required, [atlas, &options](const char* name, int kind) {
            // A map of any other resource kind is ignored, and the label then keeps its previous
            // text and map.
            if (kind != ui::UI_TEX_TYPE_LOCAL) {
                return;
            }
            // The options are captured by reference, so this lambda must run before the method
            // returns and must not be stored.
            atlas->setProperty(textOf(options, "stringValue"), name, DH::getIntValue_json(options, "itemWidth", 0),
                               DH::getIntValue_json(options, "itemHeight", 0), textOf(options, "startCharMap"));
        });
    }
    setColorPropsFromJsonDictionary(widget, options);
}

} // namespace engine::extension

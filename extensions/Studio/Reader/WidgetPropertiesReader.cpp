/*
 * Runs the steps both generations share when one parsed UI file becomes a widget tree.
 * readTopLevel notes the paths, registers the sprite sheets, stores the design size, and only then
 * calls the subclass's widgetFromJsonDictionary for the tree. That order matters: image names and
 * report lines are built from the paths, and merged images are looked up among the loaded frames.
 * During the walk the subclass calls back into refuseClass and tooDeep, which report what is left
 * out through ccRefuseInput.
 */
#include "Studio/Reader/WidgetPropertiesReader.h"

#include "CCDirector.h"
#include "Studio/Action/CCActionManager.h"
#include "Studio/GUI/Widget.h"
#include "Studio/Json/DictionaryHelper.h"
#include "Studio/Reader/GUIReader.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/InputRefusal.h"

#include <cstdio>

namespace engine::extension {

using DH = DictionaryHelper;

ui::Widget* WidgetPropertiesReader::readTopLevel(const rapidjson::Value& data, const char* fullPath,
                                                 const char* fileName) {
    m_strFilePath = fullPath ? fullPath : "";
    m_strFileForLines = CCFileUtils::sharedFileUtils()->fullPathForFilename(fileName ? fileName : "");
    m_bToldTooDeep = false;
    const int textures = DH::getArrayCount_json(data, "textures", 0);
    for (int i = 0; i < textures; ++i) {
        const char* sheet = DH::getStringValueFromArray_json(data, "textures", i, nullptr);
        if (sheet == nullptr) {
            continue;
        }
        const std::string path = m_strFilePath + sheet;
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(path.c_str());
    }
    const float width = DH::getFloatValue_json(data, "designWidth", 0.0f);
    const float height = DH::getFloatValue_json(data, "designHeight", 0.0f);
    // Both sides must be positive. A file with 960 by 0 counts as having no design size, and the
    // window size is stored for it instead.
    if (width > 0 && height > 0) {
        GUIReader::shareReader()->storeFileDesignSize(fileName, CCSize(width, height));
    } else {
        std::printf("Read design size error!\n");
        std::fflush(stdout);
        GUIReader::shareReader()->storeFileDesignSize(fileName, CCDirector::sharedDirector()->getWinSize());
    }
    ui::Widget* root = widgetFromJsonDictionary(DH::getSubDictionary_json(data, "widgetTree"));
    // The sheets and the design size stay registered even when the tree gives no widget; only the
    // action timeline is skipped.
    if (root == nullptr) {
        return nullptr;
    }
    if (root->getContentSize().equals(CCSize(0, 0))) {
        root->setSize(CCSize(width, height));
    }
    // The timeline's action tags refer to the widgets' "actiontag" values.
    ActionManager::shareManager()->initWithDictionary(fileName, DH::getSubDictionary_json(data, "animation"), root);
    return root;
}

void WidgetPropertiesReader::refuseClass(const rapidjson::Value& data, const char* className) {
    const char* name = DH::getStringValue_json(DH::getSubDictionary_json(data, "options"), "name", nullptr);
    const std::string widget = name ? std::string("the widget \"") + name + "\"" : std::string("a widget");
    const std::string what =
        className ? widget + " has the classname \"" + className + "\", which the UI reader does not know"
                  : widget + " has no classname";
    ccRefuseInput(m_strFileForLines, what + "; it is left out with its children");
}

// With the limit at 128, a record at level 129 is the first refused. The flag is reset in
// readTopLevel, so a file with many such records still gets one line.
bool WidgetPropertiesReader::tooDeep(const Nesting& level) {
    if (!level.tooDeep()) {
        return false;
    }
    if (!m_bToldTooDeep) {
        m_bToldTooDeep = true;
        ccRefuseInput(m_strFileForLines, "the widget tree nests deeper than " + std::to_string(kMaxNesting) +
                                             " levels; the widgets below level " + std::to_string(kMaxNesting) +
                                             " are left out");
    }
    return true;
}

} // namespace engine::extension

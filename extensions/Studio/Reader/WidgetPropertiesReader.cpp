#include "Studio/Reader/WidgetPropertiesReader.h"

#include "CCDirector.h"
#include "Studio/Action/CCActionManager.h"
#include "Studio/GUI/Widget.h"
#include "Studio/Json/DictionaryHelper.h"
#include "Studio/Reader/GUIReader.h"
#include "sprite_nodes/CCSpriteFrameCache.h"

#include <cstdio>

namespace engine::extension {

using DH = DictionaryHelper;

ui::Widget* WidgetPropertiesReader::readTopLevel(const rapidjson::Value& data, const char* fullPath,
                                                 const char* fileName) {
    m_strFilePath = fullPath ? fullPath : "";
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
    if (width > 0 && height > 0) {
        GUIReader::shareReader()->storeFileDesignSize(fileName, CCSize(width, height));
    } else {
        std::printf("Read design size error!\n");
        std::fflush(stdout);
        GUIReader::shareReader()->storeFileDesignSize(fileName, CCDirector::sharedDirector()->getWinSize());
    }
    ui::Widget* root = widgetFromJsonDictionary(DH::getSubDictionary_json(data, "widgetTree"));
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

} // namespace engine::extension

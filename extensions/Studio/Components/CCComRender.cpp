// The render component: the node it holds, its attachment to the owner, and
// the display node (sprite, tile map, particles, armature or a UI layer over a
// UI file's widgets) built from a scene file's component object.
#include "Studio/Components/CCComRender.h"

#include "Studio/Armature/CCArmature.h"
#include "Studio/Armature/animation/CCArmatureAnimation.h"
#include "Studio/Armature/utils/CCArmatureDataManager.h"
#include "Studio/Components/CCComponentJson.h"
#include "Studio/GUI/TouchGroup.h"
#include "Studio/GUI/Widget.h"
#include "Studio/Json/DictionaryHelper.h"
#include "base_nodes/CCNode.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/Create.h"
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"

namespace engine::extension {

ObjectFactory::TInfo CCComRender::Type("CCComRender", &CCComRender::createInstance);

namespace {
// Set by the readers' registration (registerStudioReader).
CCComRender::WidgetFileReader s_widgetFileReader = nullptr;
} // namespace

void CCComRender::setWidgetFileReader(WidgetFileReader reader) { s_widgetFileReader = reader; }

CCComRender::CCComRender() { m_strName = "CCComRender"; }

CCComRender::CCComRender(CCNode* node, const char* name) : m_pRender(node) {
    if (m_pRender != nullptr) {
        m_pRender->retain();
    }
    m_strName = name != nullptr ? name : "";
}

CCComRender::~CCComRender() { CC_SAFE_RELEASE_NULL(m_pRender); }

void CCComRender::onEnter() {
    if (m_pOwner != nullptr && m_pRender != nullptr) {
        m_pOwner->addChild(m_pRender);
    }
}

void CCComRender::onExit() {
    if (m_pOwner != nullptr && m_pRender != nullptr) {
        m_pOwner->removeChild(m_pRender, true);
    }
}

CCNode* CCComRender::getNode() { return m_pRender; }

void CCComRender::setNode(CCNode* node) {
    if (node != nullptr) {
        node->retain();
    }
    CC_SAFE_RELEASE(m_pRender);
    m_pRender = node;
}

CCComRender* CCComRender::create() {
    return createInitialised<CCComRender>([](CCComRender* render) { return render->init(); });
}

CCComRender* CCComRender::create(CCNode* node, const char* name) {
    return createInitialised<CCComRender>([&](CCComRender* render) {
        render->setNode(node);
        render->m_strName = name != nullptr ? name : "";
        return render->init();
    });
}

CCObject* CCComRender::createInstance() { return create(); }

bool CCComRender::readJson(const char* fileName, rapidjson::Document& document) {
    const std::string text = readComponentFile(fileName);
    if (text.empty()) {
        return false; // a missing or empty file: no document
    }
    DictionaryHelper::parse(document, text.data(), text.size());
    return !document.IsNull();
}

namespace {

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The armature export's first armature, loaded and made; null (with the log
// line) when the file cannot be read, and null when it names no armature: a
// nameless one would be made and registered under a made-up name.
CCArmature* armatureFromFile(CCComRender* render, const std::string& path, const rapidjson::Value& json) {
    rapidjson::Document document;
    if (!render->readJson(path.c_str(), document)) {
        CCLog("read json file[%s] error!\n", path.c_str());
        return nullptr;
    }
    const rapidjson::Value& first = DictionaryHelper::getSubDictionary_json(document, "armature_data", 0);
    const char* name = DictionaryHelper::getStringValue_json(first, "name");
    if (name == nullptr || name[0] == '\0') {
        return nullptr; // an export without an armature name makes no armature
    }
    CCArmatureDataManager::sharedArmatureDataManager()->addArmatureFileInfo(path.c_str());
    CCArmature* armature = CCArmature::create(name);
    if (armature == nullptr) {
        return nullptr;
    }
    const char* movement = DictionaryHelper::getStringValue_json(json, "selectedactionname");
    if (movement != nullptr && armature->getAnimation() != nullptr) {
        armature->getAnimation()->play(movement, -1, -1, -1, 10000);
    }
    return armature;
}

} // namespace

bool CCComRender::serialize(void* json) {
    ComponentJson head;
    if (!readComponentHead(this, json, head)) {
        return false;
    }
    const auto& value = *static_cast<const rapidjson::Value*>(json);
    const char* path = DictionaryHelper::getStringValue_json(*head.fileData, "path");
    const char* plistFile = DictionaryHelper::getStringValue_json(*head.fileData, "plistFile");
    if (path == nullptr && plistFile == nullptr) {
        return false; // neither a file nor a sprite sheet named: no node
    }
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string filePath = path != nullptr ? files->fullPathForFilename(path) : std::string();
    const std::string plistPath = plistFile != nullptr ? files->fullPathForFilename(plistFile) : std::string();
    const int resourceType = DictionaryHelper::getIntValue_json(*head.fileData, "resourceType", -1);

    CCNode* node = nullptr;
    if (resourceType == 1) {
        const size_t plistAt = plistPath.find(".plist");
        if (head.className != "CCSprite" || plistAt == std::string::npos) {
            return false; // only a sprite reads from a sprite sheet
        }
        const std::string image = plistPath.substr(0, plistAt) + ".png";
        CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
        frames->addSpriteFramesWithFile(plistPath.c_str(), image.c_str());
        // A frame the sheet lacks fails the component (making a sprite of it
        // would stop the process).
        if (CCSpriteFrame* frame = frames->spriteFrameByName(filePath.c_str())) {
            node = CCSprite::createWithSpriteFrame(frame);
        }
    } else if (resourceType == 0) {
        if (head.className == "CCSprite" && contains(filePath, ".png")) {
            node = CCSprite::create(filePath.c_str());
        } else if (head.className == "CCTMXTiledMap" && contains(filePath, ".tmx")) {
            node = CCTMXTiledMap::create(filePath.c_str());
        } else if (head.className == "CCParticleSystemQuad" && contains(filePath, ".plist")) {
            node = CCParticleSystemQuad::create(filePath.c_str());
            if (node != nullptr) {
                node->setPosition(CCPointZero);
            }
        } else if (head.className == "CCArmature") {
            node = armatureFromFile(this, filePath, value);
        } else if (head.className == "GUIComponent") {
            // A UI file the reader makes nothing of fails the component
            // rather than giving an empty layer.
            ui::Widget* widget = s_widgetFileReader != nullptr ? s_widgetFileReader(filePath.c_str()) : nullptr;
            if (widget != nullptr) {
                ui::TouchGroup* layer = ui::TouchGroup::create();
                if (layer != nullptr) {
                    layer->addWidget(widget);
                    node = layer;
                }
            }
        }
    }
    // A node that could not be made (a missing file, a frame not in the
    // sheet) fails the component like a file of the wrong kind.
    if (node == nullptr) {
        return false;
    }
    setNode(node);
    return true;
}

} // namespace engine::extension

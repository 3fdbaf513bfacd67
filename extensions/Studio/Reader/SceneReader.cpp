// The scene reader: reading the file, building the node tree with its
// components, the tag search, and the weak hold on the last root.
#include "Studio/Reader/SceneReader.h"

#include "SimpleAudioEngine.h"
#include "Studio/Components/CCComponentJson.h"
#include "Studio/Json/DictionaryHelper.h"
#include "Studio/Trigger/ObjectFactory.h"
#include "Studio/Trigger/TriggerMng.h"
#include "base_nodes/CCNode.h"
#include "base_nodes/component/CCComponent.h"
#include "cocoa/CCArray.h"
#include "platform/CCFileUtils.h"
#include "support/InputRefusal.h"

namespace engine::extension {

namespace {

SceneReader* s_sharedSceneReader = nullptr;

// The name under which the kept root carries its watch; the scene file's own
// components cannot take it, as the watch is added after them.
constexpr const char* kRootWatchName = "SceneReader.root";

// Tells the reader when the kept root goes: the node's destructor removes
// its components, and so does a script that empties them (either way the
// reader stops using the root).
class SceneRootWatch : public CCComponent {
public:
    SceneRootWatch() { m_strName = kRootWatchName; }
    void onExit() override {
        if (s_sharedSceneReader != nullptr && m_pOwner != nullptr) {
            s_sharedSceneReader->forgetRoot(m_pOwner);
        }
    }
};

CCNode* findByTag(CCNode* node, int tag) {
    CCArray* children = node->getChildren();
    if (children == nullptr) {
        return nullptr;
    }
    for (unsigned int i = 0; i < children->count(); ++i) {
        auto* child = static_cast<CCNode*>(children->objectAtIndex(i));
        if (child->getTag() == tag) {
            return child;
        }
        if (CCNode* found = findByTag(child, tag)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

SceneReader::SceneReader() = default;

SceneReader::~SceneReader() {
    if (m_pNode != nullptr) {
        CCNode* root = m_pNode;
        m_pNode = nullptr;
        root->removeComponent(kRootWatchName);
    }
}

SceneReader* SceneReader::sharedSceneReader() {
    if (s_sharedSceneReader == nullptr) {
        s_sharedSceneReader = new SceneReader();
    }
    return s_sharedSceneReader;
}

const char* SceneReader::sceneReaderVersion() { return "1.2.0.0"; }

void SceneReader::purge() {
    DictionaryHelper::purgeDictionaryHelper();
    TriggerMng::destroyInstance();
    audio::SimpleAudioEngine::end();
    SceneReader* reader = s_sharedSceneReader;
    s_sharedSceneReader = nullptr;
    delete reader;
}

bool SceneReader::readJson(const char* fileName, rapidjson::Document& document) {
    const std::string text = readComponentFile(fileName);
    if (text.empty()) {
        return false; // a missing or empty file: no scene
    }
    // The studio's editor writes these files, but a hand edit or a merge can
    // break one; the scene then comes back null, so say where.
    std::string error;
    if (!DictionaryHelper::parse(document, text.data(), text.size(), &error)) {
        return ccRefuseInput(CCFileUtils::sharedFileUtils()->fullPathForFilename(fileName),
                             "the scene file is no JSON: " + error);
    }
    return !document.IsNull();
}

CCNode* SceneReader::createNodeWithSceneFile(const char* fileName) {
    rapidjson::Document document;
    if (!readJson(fileName, document)) {
        return nullptr;
    }
    CCNode* root = createObject(document, nullptr, 1);
    keepRoot(root);
    TriggerMng::getInstance()->parse(document);
    return root;
}

void SceneReader::keepRoot(CCNode* root) {
    if (m_pNode != nullptr) {
        CCNode* old = m_pNode;
        m_pNode = nullptr;
        old->removeComponent(kRootWatchName);
    }
    if (root == nullptr) {
        return; // no root: nothing to keep
    }
    auto* watch = new SceneRootWatch();
    watch->autorelease();
    // Without its watch the root is not kept: it could go unnoticed.
    if (root->addComponent(watch)) {
        m_pNode = root;
    }
}

void SceneReader::forgetRoot(CCNode* root) {
    if (m_pNode == root) {
        m_pNode = nullptr;
    }
}

CCNode* SceneReader::createObject(const rapidjson::Value& json, CCNode* parent, int depth) {
    const char* className = DictionaryHelper::getStringValue_json(json, "classname");
    if (className == nullptr || std::string(className) != "CCNode" || depth > kMaxDepth) {
        return nullptr; // only a CCNode object, within the depth limit, makes a node
    }
    CCNode* node = CCNode::create();
    if (parent != nullptr) {
        parent->addChild(node);
    }
    node->setPosition(
        CCPoint(DictionaryHelper::getFloatValue_json(json, "x"), DictionaryHelper::getFloatValue_json(json, "y")));
    node->setVisible(DictionaryHelper::getIntValue_json(json, "visible", 1) != 0);
    node->setTag(DictionaryHelper::getIntValue_json(json, "objecttag", -1));
    node->setZOrder(DictionaryHelper::getIntValue_json(json, "zorder"));
    node->setScaleX(DictionaryHelper::getFloatValue_json(json, "scalex", 1.0f));
    node->setScaleY(DictionaryHelper::getFloatValue_json(json, "scaley", 1.0f));
    node->setRotation(DictionaryHelper::getFloatValue_json(json, "rotation"));

    ObjectFactory* factory = ObjectFactory::getInstance();
    const int components = DictionaryHelper::getArrayCount_json(json, "components");
    for (int i = 0; i < components; ++i) {
        const rapidjson::Value& element = DictionaryHelper::getDictionaryFromArray_json(json, "components", i);
        if (element.IsNull()) {
            break;
        }
        const char* componentClass = DictionaryHelper::getStringValue_json(element, "classname");
        CCComponent* component = factory->createComponent(componentClass != nullptr ? componentClass : "");
        // A component that reads nothing from its object is left to its pool.
        if (component != nullptr && component->serialize(const_cast<rapidjson::Value*>(&element))) {
            node->addComponent(component);
        }
    }

    const int children = DictionaryHelper::getArrayCount_json(json, "gameobjects");
    for (int i = 0; i < children; ++i) {
        const rapidjson::Value& element = DictionaryHelper::getDictionaryFromArray_json(json, "gameobjects", i);
        if (element.IsNull()) {
            break;
        }
        createObject(element, node, depth + 1);
    }
    return node;
}

CCNode* SceneReader::getNodeByTag(int tag) {
    if (m_pNode == nullptr) {
        return nullptr; // no scene read: no node
    }
    if (m_pNode->getTag() == tag) {
        return m_pNode;
    }
    return findByTag(m_pNode, tag);
}

} // namespace engine::extension

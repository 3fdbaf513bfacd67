// The scene reader: a fixture scene's tree with every component class, the
// pre-order tag search, the trigger text handed to a script engine and the
// native triggers filed by event without one, failed and malformed reads
// (null, never the previous root), the weak hold on the last root, and the
// audio engine coming back after a purge.
#include "SceneTestSupport.h"

#include "RecordingScriptEngine.h"

#include "Studio/Json/DictionaryHelper.h"
#include "Studio/Trigger/ObjectFactory.h"
#include "Studio/Trigger/TriggerBase.h"
#include "Studio/Trigger/TriggerObj.h"
#include "cocoa/CCAutoreleasePool.h"
#include "linux/CDAudioManager.h"
#include "linux/CDStreamPlayer.h"

#include <vector>

using namespace engine;
using namespace engine::extension;
using namespace engine::test;

namespace {

// A condition and an action a game would register, counting what they are
// asked.
int g_sceneTestDetects = 0;
int g_sceneTestDone = 0;

class SceneTestCondition : public BaseTriggerCondition {
public:
    static CCObject* createInstance() { return (new SceneTestCondition())->autorelease(); }
    void serialize(const rapidjson::Value& value) override {
        answer = DictionaryHelper::getBooleanValue_json(value, "answer");
    }
    bool detect() override {
        ++g_sceneTestDetects;
        return answer;
    }
    bool answer = false;
};

class SceneTestAction : public BaseTriggerAction {
public:
    static CCObject* createInstance() { return (new SceneTestAction())->autorelease(); }
    void done() override { ++g_sceneTestDone; }
};

const ObjectFactory::TInfo kSceneTestCondition("SceneTestCondition", &SceneTestCondition::createInstance);
const ObjectFactory::TInfo kSceneTestAction("SceneTestAction", &SceneTestAction::createInstance);

// The fixture scene (tests/fixtures/Studio/scene/fixture.json, also a seed
// of the reader's fuzz target): every component class, a component of an
// unknown class, a refused one, a null component (which ends the list),
// nested objects with every property, an object of another class, a null
// object (which ends the list) and triggers.
// The controller reads nothing from its object: it keeps its class name.
const std::vector<std::string> kSceneComponents = {
    "bgm", "brain", "CCComController", "hud", "look", "photo", "nothing", "stats", "late", "hero", "map", "rain",
    "hit", "face"};

class SceneReaderRenderTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // The game's own trigger classes, registered as its code does.
        ObjectFactory::getInstance()->registerType(kSceneTestCondition);
        ObjectFactory::getInstance()->registerType(kSceneTestAction);
        g_sceneTestDetects = 0;
        g_sceneTestDone = 0;
        copy(std::string(VELMO_TEST_FIXTURES) + "/Studio/scene/fixture.json", "scene.json");
    }
    void TearDown() override {
        CCScriptEngineManager::sharedManager()->removeScriptEngine();
        SceneFixture::TearDown();
    }
    SceneReader* reader() { return SceneReader::sharedSceneReader(); }
};

TEST_F(SceneReaderRenderTest, TheFixtureSceneGivesItsTree) {
    CCNode* root = reader()->createNodeWithSceneFile("scene.json");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(dumpSceneTree(root, kSceneComponents), "CCNode tag=1 z=0 pos=0,0 scale=1,1 rot=0\n"
                                                     " [bgm] CCComAudio\n"
                                                     " [CCComController] CCComController\n"
                                                     " [hud] CCComRender node=TouchGroup\n"
                                                     " + TouchGroup\n"
                                                     "  CCNode tag=10 z=3 pos=12.5,-4 scale=2,0.5 rot=90 hidden\n"
                                                     "   [look] CCComRender node=CCSprite\n"
                                                     "   [stats] CCComAttribute\n"
                                                     "   + CCSprite\n"
                                                     "    CCNode tag=30 z=0 pos=0,0 scale=1,1 rot=0\n"
                                                     "     [hero] CCComRender node=CCArmature\n"
                                                     "     + CCArmature\n"
                                                     "  CCNode tag=30 z=0 pos=0,0 scale=1,1 rot=0\n"
                                                     "   [map] CCComRender node=CCTMXTiledMap\n"
                                                     "   [rain] CCComRender node=CCParticleSystemQuad\n"
                                                     "   [hit] CCComAudio\n"
                                                     "   [face] CCComRender node=CCSprite\n"
                                                     "   + CCTMXTiledMap\n"
                                                     "   + CCParticleSystemQuad\n"
                                                     "   + CCSprite\n");
    // The armature plays the selected movement; the attributes came from
    // their file.
    auto* hero = static_cast<CCComRender*>(reader()->getNodeByTag(30)->getComponent("hero"));
    EXPECT_EQ(static_cast<CCArmature*>(hero->getNode())->getAnimation()->getCurrentMovementID(), "walk");
    auto* stats = static_cast<CCComAttribute*>(reader()->getNodeByTag(10)->getComponent("stats"));
    EXPECT_EQ(stats->getInt("hp", 0), 40);
    EXPECT_TRUE(static_cast<CCComAudio*>(root->getComponent("bgm"))->isBackgroundMusicPlaying());
    EXPECT_STREQ(SceneReader::sceneReaderVersion(), "1.2.0.0");
}

TEST_F(SceneReaderRenderTest, TagSearchIsPreOrderAndStartsAtTheRoot) {
    write("tags.json", R"({"classname":"CCNode","gameobjects":[
        {"classname":"CCNode","objecttag":5,"gameobjects":[{"classname":"CCNode","objecttag":6,"x":1}]},
        {"classname":"CCNode","objecttag":6,"x":2},
        {"classname":"CCNode","objecttag":5,"x":3}]})");
    CCNode* root = reader()->createNodeWithSceneFile("tags.json");
    ASSERT_NE(root, nullptr);
    // The grandchild under the first child comes before the second child.
    ASSERT_NE(reader()->getNodeByTag(6), nullptr);
    EXPECT_EQ(reader()->getNodeByTag(6)->getPositionX(), 1);
    EXPECT_EQ(reader()->getNodeByTag(5)->getPositionX(), 0);
    EXPECT_EQ(reader()->getNodeByTag(-1), root) << "a missing objecttag is -1, and the root comes first";
    EXPECT_EQ(reader()->getNodeByTag(42), nullptr);
}

TEST_F(SceneReaderRenderTest, AScriptEngineGetsTheTriggersAsCompactText) {
    RecordingScriptEngine* engine = RecordingScriptEngine::install();
    ASSERT_NE(reader()->createNodeWithSceneFile("scene.json"), nullptr);
    const std::vector<std::string> configs = engine->callsStartingWith("config");
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0],
              "config 1 "
              R"([{"id":7,"events":[{"id":-1},{"id":3}],"conditions":[{"classname":"SceneTestCondition",)"
              R"("answer":false},{"classname":"SceneTestCondition","answer":true},{"classname":"SceneTestAction"},)"
              R"({"nothing":1}],"actions":[{"classname":"SceneTestAction"},{"classname":"Unregistered"},)"
              R"({"classname":"SceneTestAction"}]},{"id":8,"events":[{"id":3},{"id":3},{}],)"
              "\"name\":\"Zo\xC3\xAB \\\"two\\\"\"}]");
    // Nothing is built natively.
    EXPECT_EQ(TriggerMng::getInstance()->get(3), nullptr);
    // Empty or missing triggers, and trigger text nested too deep, call nothing.
    std::string deep = R"({"classname":"CCNode","Triggers":[)" + std::string(200, '[') + std::string(200, ']') + "]}";
    write("deep.json", deep);
    write("none.json", R"({"classname":"CCNode","Triggers":[]})");
    write("missing.json", R"({"classname":"CCNode"})");
    for (const char* name : {"none.json", "missing.json", "deep.json"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(reader()->createNodeWithSceneFile(name), nullptr);
    }
    EXPECT_EQ(engine->callsStartingWith("config").size(), 1u);
    // The nodes made while the engine was installed go before it does.
    CCPoolManager::sharedPoolManager()->getCurReleasePool()->clear();
}

TEST_F(SceneReaderRenderTest, WithoutAScriptEngineTriggersAreFiledByEvent) {
    ASSERT_NE(reader()->createNodeWithSceneFile("scene.json"), nullptr);
    TriggerMng* manager = TriggerMng::getInstance();
    CCArray* filed = manager->get(3);
    ASSERT_NE(filed, nullptr);
    ASSERT_EQ(filed->count(), 2u) << "a trigger naming the event twice is filed once";
    auto* first = static_cast<TriggerObj*>(filed->objectAtIndex(0));
    auto* second = static_cast<TriggerObj*>(filed->objectAtIndex(1));
    EXPECT_EQ(first->getId(), 7u);
    EXPECT_EQ(first->getEvents(), std::vector<unsigned int>{3});
    EXPECT_EQ(second->getEvents(), (std::vector<unsigned int>{3, 3, 0}));
    EXPECT_EQ(manager->get(0)->count(), 1u);
    EXPECT_EQ(manager->getTriggerObj(7), first);
    EXPECT_EQ(manager->getTriggerObj(8), second);
    // Only conditions and actions of their kind are kept.
    EXPECT_EQ(first->getConditions()->count(), 2u);
    EXPECT_EQ(first->getActions()->count(), 2u);
    // The first condition that detects ends the questioning.
    EXPECT_TRUE(first->detect());
    EXPECT_EQ(g_sceneTestDetects, 2);
    first->done();
    EXPECT_EQ(g_sceneTestDone, 2);
    first->setEnabled(false);
    first->done();
    EXPECT_EQ(g_sceneTestDone, 2);
    EXPECT_TRUE(first->detect());
    EXPECT_TRUE(second->detect()) << "no conditions";
    manager->removeAll();
    EXPECT_EQ(manager->get(3), nullptr);
    EXPECT_EQ(first->getConditions()->count(), 0u);
}

TEST_F(SceneReaderRenderTest, FailedAndMalformedReadsGiveNullNeverTheOldRoot) {
    CCNode* root = reader()->createNodeWithSceneFile("scene.json");
    ASSERT_NE(root, nullptr);
    std::string tooDeep;
    for (int i = 0; i < 200; ++i) {
        tooDeep += R"({"classname":"CCNode","objecttag":)" + std::to_string(i) + R"(,"gameobjects":[)";
    }
    for (int i = 0; i < 200; ++i) {
        tooDeep += "]}";
    }
    struct Case {
        const char* name;
        std::string text;
        bool tree; // a root comes back
    };
    const std::vector<Case> cases = {
        {"empty.json", "", false},
        {"nul.json", std::string("\0{\"classname\":\"CCNode\"}", 24), false},
        {"invalid.json", R"({"classname":"CCNode",)", false},
        {"treeless.json", "[1, 2]", false},
        {"scene-root.json", R"({"classname":"CCScene"})", false},
        {"null-texts.json",
         R"({"classname":"CCNode","components":[{"classname":null,"name":null,"fileData":{"path":null}},
            {"classname":"CCSprite","name":null,"fileData":{"path":null,"plistFile":null,"resourceType":1}},
            {"classname":"CCComAudio","fileData":{"path":null,"resourceType":0}},
            {"classname":"CCArmature","fileData":{"path":"hero.png","resourceType":0}}],
            "gameobjects":[{"classname":null},{"classname":"CCNode","objecttag":"x"}],"Triggers":[null,{"id":null}]})",
         true},
        {"deep.json", tooDeep, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.name, c.text);
        CCNode* read = reader()->createNodeWithSceneFile(c.name);
        if (!c.tree) {
            EXPECT_EQ(read, nullptr);
            continue;
        }
        ASSERT_NE(read, nullptr);
        EXPECT_NE(read, root);
    }
    EXPECT_EQ(reader()->createNodeWithSceneFile("absent.json"), nullptr);
    EXPECT_EQ(reader()->createNodeWithSceneFile(nullptr), nullptr);
    // The deep file's nesting stopped at the reader's limit.
    reader()->createNodeWithSceneFile("deep.json");
    EXPECT_NE(reader()->getNodeByTag(SceneReader::kMaxDepth - 1), nullptr);
    EXPECT_EQ(reader()->getNodeByTag(SceneReader::kMaxDepth), nullptr);
}

TEST_F(SceneReaderRenderTest, TheKeptRootIsForgottenWhenItGoes) {
    CCNode* root = reader()->createNodeWithSceneFile("scene.json");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->retainCount(), 1u) << "the reader does not hold the root";
    EXPECT_EQ(reader()->getNodeByTag(1), root);
    CCScene* scene = CCScene::create();
    scene->addChild(root);
    director->runWithScene(scene);
    frame();
    EXPECT_EQ(reader()->getNodeByTag(10)->getTag(), 10);
    // The scene goes, and the root with it: the reader hands out nothing.
    director->replaceScene(CCScene::create());
    frame();
    frame();
    EXPECT_EQ(reader()->getNodeByTag(1), nullptr);
    EXPECT_EQ(reader()->getNodeByTag(10), nullptr);
    // A root that was never added goes with its pool.
    ASSERT_NE(reader()->createNodeWithSceneFile("scene.json"), nullptr);
    frame();
    EXPECT_EQ(reader()->getNodeByTag(1), nullptr);
}

TEST_F(SceneReaderRenderTest, PurgeEndsTheAudioEngineWhichComesBack) {
    CCNode* root = reader()->createNodeWithSceneFile("scene.json");
    ASSERT_NE(root, nullptr);
    root->retain();
    EXPECT_TRUE(audio::SimpleAudioEngine::sharedEngine()->isBackgroundMusicPlaying());
    SceneReader::purge();
    // The next reader is a new one, without the old root; the audio engine
    // builds itself again and plays.
    EXPECT_EQ(reader()->getNodeByTag(1), nullptr);
    root->release();
    CCComAudio* player = CCComAudio::create();
    player->playBackgroundMusic((bundle + "music.wav").c_str(), true);
    EXPECT_TRUE(player->isBackgroundMusicPlaying());
    audio::CDAudioManager* manager = audio::CDAudioManager::sharedManager();
    auto sync = [manager] {
        if (audio::CDStreamPlayer* stream = manager->backgroundMusic()->audioSourcePlayer()) {
            stream->sync();
        }
    };
    EXPECT_GT(audio::test::renderInBlocks(4096, sync).energy(), 1.0);
    // A second purge and read work as the first.
    SceneReader::purge();
    EXPECT_NE(reader()->createNodeWithSceneFile("scene.json"), nullptr);
}

} // namespace

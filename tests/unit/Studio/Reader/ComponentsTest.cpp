// The studio components: what each component object of a scene file builds
// (or refuses), the render component's node as its owner's child only while
// attached, the attribute store with its file fallback, background music
// heard from a scene file, and the controller's input switches.
#include "SceneTestSupport.h"

#include "Studio/Armature/animation/CCArmatureAnimation.h"
#include "Studio/Json/DictionaryHelper.h"
#include "Studio/Trigger/ObjectFactory.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "linux/CDAudioManager.h"
#include "linux/CDStreamPlayer.h"
#include "platform/linux/CCAccelerometer.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "touch_dispatcher/CCTouchHandler.h"

using namespace engine;
using namespace engine::extension;
using namespace engine::test;

namespace {

// Builds components the way a scene file describes them: the class name picks what the factory
// makes, then serialize fills it from the same object. Tests about behaviour after loading also
// use the components' own create functions.
class ComponentsRenderTest : public SceneFixture {
protected:
    // The component the factory makes for the object's class name, after
    // serialize; null when none is made. ok: what serialize answered.
    CCComponent* fromJson(const std::string& text, bool& ok) {
        // Each call parses into the same document and so replaces the values of the call before.
        // Strings or values taken from doc must not be kept across two calls.
        DictionaryHelper::parse(doc, text.data(), text.size());
        const char* className = DictionaryHelper::getStringValue_json(doc, "classname", "");
        CCComponent* component = ObjectFactory::getInstance()->createComponent(className);
        // ok is written on every path: false when the factory made nothing, since && then skips
        // serialize, and otherwise serialize's answer. The component is returned even when
        // serialize refused, so callers can look at what a refusal leaves behind.
        ok = component != nullptr && component->serialize(&doc);
        return component;
    }
    rapidjson::Document doc;
};

TEST_F(ComponentsRenderTest, EachComponentObjectGivesItsResultAndNodeClass) {
    struct Case {
        const char* json;
        // False covers two situations: no component was made, or one was made and refused its
        // data. The component column tells them apart.
        bool ok;
        const char* component; // the component class made
        // "null" stands for a render component without a node. Components of other classes leave
        // this empty, as the loop does not read it for them.
        const char* node;      // a render component's node class
        // The object's "name" if it has one, such as "face", and otherwise its class name. It is
        // set even when serialize then refuses the file, as the rows with false show.
        const char* name;      // the component's name after serialize
    };
    // The rows vary one thing at a time. A render component needs a path and a known resourceType:
    // 0 loads the file itself, 1 takes a sprite frame from a .plist sheet, and 2 or a missing type
    // is refused. Particles, GUI files and attributes accept only 0. Each refusal of a render
    // component leaves its node null. The controller succeeds with no fileData at all, and the
    // class names "CCScene" and "Nothing" make no component.
    const Case cases[] = {
        {R"({"classname":"CCSprite","fileData":{"path":"hero.png","resourceType":0}})", true, "CCComRender", "CCSprite",
         "CCSprite"},
        {R"({"classname":"CCSprite","name":"face","fileData":{"path":"full.png","plistFile":"ui/sheet.plist",
            "resourceType":1}})",
         true, "CCComRender", "CCSprite", "face"},
        {R"({"classname":"CCSprite","fileData":{"path":"photo.jpg","resourceType":0}})", false, "CCComRender", "null",
         "CCSprite"},
        {R"({"classname":"CCSprite","fileData":{"path":"hero.png"}})", false, "CCComRender", "null", "CCSprite"},
        {R"({"classname":"CCSprite","fileData":{"path":"hero.png","resourceType":2}})", false, "CCComRender", "null",
         "CCSprite"},
        {R"({"classname":"CCSprite","fileData":{"path":"full.png","plistFile":"ui/sheet.txt","resourceType":1}})",
         false, "CCComRender", "null", "CCSprite"},
        {R"({"classname":"CCSprite","fileData":{"path":"missing.png","resourceType":0}})", false, "CCComRender", "null",
         "CCSprite"},
        {R"({"classname":"CCSprite","fileData":{"path":"absent.png","plistFile":"ui/sheet.plist","resourceType":1}})",
         false, "CCComRender", "null", "CCSprite"},
        {R"({"classname":"CCSprite","fileData":{"path":"none.png","plistFile":"ui/none.plist","resourceType":1}})",
         false, "CCComRender", "null", "CCSprite"},
        {R"({"classname":"CCTMXTiledMap","fileData":{"path":"maps/small.tmx","resourceType":0}})", true, "CCComRender",
         "CCTMXTiledMap", "CCTMXTiledMap"},
        {R"({"classname":"CCTMXTiledMap","fileData":{"path":"hero.png","resourceType":0}})", false, "CCComRender",
         "null", "CCTMXTiledMap"},
        {R"({"classname":"CCParticleSystemQuad","fileData":{"path":"fx/rain.plist","resourceType":0}})", true,
         "CCComRender", "CCParticleSystemQuad", "CCParticleSystemQuad"},
        {R"({"classname":"CCParticleSystemQuad","fileData":{"path":"fx/rain.plist","plistFile":"ui/sheet.plist",
            "resourceType":1}})",
         false, "CCComRender", "null", "CCParticleSystemQuad"},
        {R"({"classname":"CCArmature","fileData":{"path":"anim/hero.json","resourceType":0},
            "selectedactionname":"walk"})",
         true, "CCComRender", "CCArmature", "CCArmature"},
        {R"({"classname":"CCArmature","fileData":{"path":"anim/nameless.json","resourceType":0}})", false,
         "CCComRender", "null", "CCArmature"},
        {R"({"classname":"CCArmature","fileData":{"path":"anim/none.json","resourceType":0}})", false, "CCComRender",
         "null", "CCArmature"},
        {R"({"classname":"GUIComponent","name":"hud","fileData":{"path":"ui/panel.json","resourceType":0}})", true,
         "CCComRender", "TouchGroup", "hud"},
        {R"({"classname":"GUIComponent","fileData":{"path":"ui/treeless.json","resourceType":0}})", false,
         "CCComRender", "null", "GUIComponent"},
        {R"({"classname":"GUIComponent","fileData":{"path":"ui/panel.json","resourceType":1}})", false, "CCComRender",
         "null", "GUIComponent"},
        {R"({"classname":"CCSprite"})", false, "CCComRender", "null", "CCSprite"},
        {R"({"classname":"CCSprite","fileData":null})", false, "CCComRender", "null", "CCSprite"},
        {R"({"classname":"CCSprite","fileData":{"resourceType":0}})", false, "CCComRender", "null", "CCSprite"},
        {R"({"classname":"CCComAttribute","fileData":{"path":"attributes.json","resourceType":0}})", true,
         "CCComAttribute", "", "CCComAttribute"},
        {R"({"classname":"CCComAttribute","fileData":{"path":"attributes.json","resourceType":1}})", false,
         "CCComAttribute", "", "CCComAttribute"},
        {R"({"classname":"CCComAudio","name":"hit","fileData":{"path":"hit.wav","resourceType":0}})", true,
         "CCComAudio", "", "hit"},
        {R"({"classname":"CCComAudio","fileData":{"path":"hit.wav"}})", false, "CCComAudio", "", "CCComAudio"},
        {R"({"classname":"CCComController"})", true, "CCComController", "", "CCComController"},
        {R"({"classname":"CCScene"})", false, "null", "", ""},
        {R"({"classname":"Nothing","fileData":{"path":"hero.png","resourceType":0}})", false, "null", "", ""},
    };
    for (const Case& c : cases) {
        // Every row runs through the same lines, so the JSON text is attached to a failure to show
        // which row it was.
        SCOPED_TRACE(c.json);
        bool ok = false;
        CCComponent* component = fromJson(c.json, ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(sceneClassName(component), c.component);
        // With no component there is no name or node to read, so the row ends after the class
        // check.
        if (component == nullptr) {
            continue;
        }
        EXPECT_STREQ(component->getName(), c.name);
        // The node column applies only where the cast succeeds; attribute, audio and controller
        // components have no node to compare.
        if (auto* render = dynamic_cast<CCComRender*>(component)) {
            EXPECT_EQ(sceneClassName(render->getNode()), c.node);
        }
    }
}

TEST_F(ComponentsRenderTest, RenderNodesShowTheirContent) {
    bool ok = false;
    auto* frame = static_cast<CCComRender*>(fromJson(
        R"({"classname":"CCSprite","fileData":{"path":"tall.png","plistFile":"ui/sheet.plist","resourceType":1}})",
        ok));
    // A true ok also means that the factory made a component, so the pointer may be followed from
    // here on. The same check stands before each later use in this test.
    ASSERT_TRUE(ok);
    // The sheet was loaded with the picture of the same name.
    CCSpriteFrame* tall = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("tall.png");
    ASSERT_NE(tall, nullptr);
    auto* sprite = static_cast<CCSprite*>(frame->getNode());
    // Equal pointers, not equal pictures: the sprite has to use the very texture of the cached
    // frame. The next check ties that texture to the cache entry for ui/sheet.png, the sheet's own
    // path with .plist replaced by .png.
    EXPECT_EQ(sprite->getTexture(), tall->getTexture());
    EXPECT_EQ(sprite->getTexture(),
              CCTextureCache::sharedTextureCache()->textureForKey((bundle + "ui/sheet.png").c_str()));

    auto* map = static_cast<CCComRender*>(
        fromJson(R"({"classname":"CCTMXTiledMap","fileData":{"path":"maps/small.tmx","resourceType":0}})", ok));
    ASSERT_TRUE(ok);
    auto* tiles = static_cast<CCTMXTiledMap*>(map->getNode());
    EXPECT_EQ(tiles->getMapSize().width, 2);
    EXPECT_EQ(tiles->getMapSize().height, 2);
    ASSERT_NE(tiles->layerNamed("ground"), nullptr);
    // Tile coordinates count from 0, so in a map of 2 x 2 the point (1, 1) is the last cell, and
    // its tile has the id 4.
    EXPECT_EQ(tiles->layerNamed("ground")->tileGIDAt(CCPoint(1, 1)), 4u);

    auto* particles = static_cast<CCComRender*>(
        fromJson(R"({"classname":"CCParticleSystemQuad","fileData":{"path":"fx/rain.plist","resourceType":0}})", ok));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(particles->getNode()->getPosition().equals(CCPointZero));

    // Loading also starts the movement named by selectedactionname. Nothing here calls play, yet
    // "idle" is the current movement and is running afterwards.
    auto* armature = static_cast<CCComRender*>(fromJson(
        R"({"classname":"CCArmature","fileData":{"path":"anim/hero.json","resourceType":0},
            "selectedactionname":"idle"})",
        ok));
    ASSERT_TRUE(ok);
    auto* hero = static_cast<CCArmature*>(armature->getNode());
    EXPECT_EQ(hero->getName(), "hero");
    EXPECT_EQ(hero->getAnimation()->getCurrentMovementID(), "idle");
    EXPECT_TRUE(hero->getAnimation()->getIsPlaying());
    // The export was registered with the data manager under its armature.
    EXPECT_NE(CCArmatureDataManager::sharedArmatureDataManager()->getArmatureData("hero"), nullptr);
}

TEST_F(ComponentsRenderTest, AGuiComponentHoldsALayerOverTheFilesWidgets) {
    bool ok = false;
    auto* hud = static_cast<CCComRender*>(
        fromJson(R"({"classname":"GUIComponent","fileData":{"path":"ui/panel.json","resourceType":0}})", ok));
    ASSERT_TRUE(ok);
    auto* layer = static_cast<ui::TouchGroup*>(hud->getNode());
    // Asserted before the next line follows the pointer, since a name that is not found gives
    // null.
    ASSERT_NE(layer->getWidgetByName("root"), nullptr);
    EXPECT_EQ(layer->getWidgetByName("root")->getTag(), 5);
    ASSERT_NE(layer->getWidgetByName("ok"), nullptr);
    // The lookups by tag and by name have to end at the same widget object, which shows that both
    // values were read from the file into one widget.
    EXPECT_EQ(layer->getWidgetByTag(6), layer->getWidgetByName("ok"));
}

TEST_F(ComponentsRenderTest, AnUnnamedArmatureIsRefusedAndRegistersNothing) {
    // Starts as true, so the false below can only come from fromJson.
    bool ok = true;
    CCComponent* component =
        fromJson(R"({"classname":"CCArmature","fileData":{"path":"anim/nameless.json","resourceType":0}})", ok);
    ASSERT_NE(component, nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(static_cast<CCComRender*>(component)->getNode(), nullptr);
    CCArmatureDataManager* manager = CCArmatureDataManager::sharedArmatureDataManager();
    // The refusal must leave no entry in the shared manager, neither under "new_armature" nor
    // under the empty name. The manager is shared by everything that loads armatures, so a
    // leftover would be visible outside this component.
    EXPECT_EQ(manager->getArmatureData("new_armature"), nullptr);
    EXPECT_EQ(manager->getArmatureData(""), nullptr);
}

TEST_F(ComponentsRenderTest, TheRenderNodeIsAChildOnlyWhileAttached) {
    CCSprite* sprite = CCSprite::create("hero.png");
    ASSERT_NE(sprite, nullptr);
    CCComRender* render = CCComRender::create(sprite, "look");
    ASSERT_NE(render, nullptr);
    EXPECT_STREQ(render->getName(), "look");
    // One reference is from create, still waiting in the autorelease pool, and one is the
    // component's. Being held by the component does not give the sprite a parent; that takes
    // addComponent.
    EXPECT_EQ(sprite->retainCount(), 2u) << "the component holds its node";
    CCNode* owner = CCNode::create();
    ASSERT_TRUE(owner->addComponent(render));
    EXPECT_EQ(sprite->getParent(), owner);
    // Gives the sprite a running action, so that its removal can be seen to include cleanup. A
    // removal without cleanup would leave the action registered for the sprite.
    sprite->runAction(CCMoveBy::create(1.0f, CCPoint(10, 0)));
    EXPECT_TRUE(owner->removeComponent("look"));
    EXPECT_EQ(sprite->getParent(), nullptr);
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u) << "the node left with cleanup";
    // setNode swaps what is held; a fresh component holds nothing.
    CCComRender* empty = CCComRender::create();
    EXPECT_STREQ(empty->getName(), "CCComRender");
    EXPECT_EQ(empty->getNode(), nullptr);
    CCNode* other = CCNode::create();
    empty->setNode(sprite);
    // The second call replaces the first: only other is held afterwards.
    empty->setNode(other);
    EXPECT_EQ(empty->getNode(), other);
    // Counted before the component is attached: create and the component hold one reference each.
    // Becoming a child of owner would add another.
    EXPECT_EQ(other->retainCount(), 2u);
    // Attaching works the same for a node given through setNode as for one given to create.
    ASSERT_TRUE(owner->addComponent(empty));
    EXPECT_EQ(other->getParent(), owner);
}

// A getter looks at the stored values first, then at the parsed file, then takes the caller's
// default. The steps below go through these in turn, with "hp" first read from the file and later
// hidden by stored values.
TEST_F(ComponentsRenderTest, AttributeGettersFallBackToTheFileThenTheDefault) {
    bool ok = false;
    auto* attributes = static_cast<CCComAttribute*>(
        fromJson(R"({"classname":"CCComAttribute","fileData":{"path":"attributes.json","resourceType":0}})", ok));
    ASSERT_TRUE(ok);
    // From the file: its values, with the getters' own defaults for a member
    // of another kind (not the caller's).
    EXPECT_EQ(attributes->getInt("hp", 5), 40);
    EXPECT_FLOAT_EQ(attributes->getFloat("speed", 9.0f), 2.5f);
    EXPECT_TRUE(attributes->getBool("boss", false));
    EXPECT_STREQ(attributes->getCString("title", "x"), "Sir");
    EXPECT_FALSE(attributes->getBool("title", true)) << "a string is no boolean: false, not the default";
    // In the file hp is a number. The member exists, so the caller's "x" is not used, and the
    // string getter's own answer for another kind is null. A caller has to expect null even after
    // passing a default.
    EXPECT_EQ(attributes->getCString("hp", "x"), nullptr);
    // Missing everywhere: the caller's default.
    EXPECT_EQ(attributes->getInt("mana", 5), 5);
    EXPECT_STREQ(attributes->getCString("mana", "none"), "none");
    // A stored value hides the file; one of another type gives the default.
    attributes->setFloat("hp", 2.5f);
    // hp is now stored as the float 2.5, so getInt neither converts it to 2 nor goes back to the
    // file's 40; it answers the caller's 5.
    EXPECT_EQ(attributes->getInt("hp", 5), 5);
    EXPECT_FLOAT_EQ(attributes->getFloat("hp", 0.0f), 2.5f);
    // Replaces the stored float under the same key, type included, so getInt finds an int again.
    attributes->setInt("hp", 7);
    EXPECT_EQ(attributes->getInt("hp", 5), 7);
    attributes->setBool("flag", true);
    attributes->setCString("title", "Lady");
    EXPECT_TRUE(attributes->getBool("flag", false));
    EXPECT_STREQ(attributes->getCString("title"), "Lady");
    // The flag is stored as a bool and is not turned into 1; the type does not match, so the
    // default 3 comes back.
    EXPECT_EQ(attributes->getInt("flag", 3), 3);
    // Files that are not JSON, empty or missing parse to nothing.
    write("bad.json", "{\"hp\": ");
    write("empty.json", "");
    // The length is given because the text starts with a zero byte. Built from the literal alone,
    // the string would end there and this file would be the same as empty.json.
    write("zero.json", std::string("\0{}", 3));
    for (const char* name : {"bad.json", "empty.json", "zero.json", "gone.json"}) {
        SCOPED_TRACE(name);
        // A new component for each file, so that no value from an earlier one can answer.
        // gone.json is never written and stands for the missing file.
        CCComAttribute* fresh = CCComAttribute::create();
        EXPECT_FALSE(fresh->parse(name));
        EXPECT_EQ(fresh->getInt("hp", 5), 5);
    }
}

TEST_F(ComponentsRenderTest, BackgroundAudioPlaysAtReadTimeAndStopsWhenRemoved) {
    bool ok = false;
    auto* music = static_cast<CCComAudio*>(fromJson(
        R"({"classname":"CCBackgroundAudio","name":"bgm","loop":1,"fileData":{"path":"music.wav","resourceType":0}})",
        ok));
    ASSERT_TRUE(ok);
    EXPECT_STREQ(music->getName(), "bgm");
    // loop is the number 1 in the JSON, not true. DictionaryHelper's boolean getter answers false
    // for a number, so this would fail if the flag were read through it.
    EXPECT_TRUE(music->isLoop());
    // The component keeps the full path below the bundle, not the relative one from the scene
    // file.
    EXPECT_EQ(std::string(music->getFile()), bundle + "music.wav");
    EXPECT_TRUE(music->isBackgroundMusicPlaying());
    // Heard in the loopback, and still after the 0.3 s track ended once.
    audio::CDAudioManager* manager = audio::CDAudioManager::sharedManager();
    // Looks the player up on each call and skips the step when there is none, so the same function
    // serves while the music plays and after it was stopped.
    auto sync = [manager] {
        if (audio::CDStreamPlayer* player = manager->backgroundMusic()->audioSourcePlayer()) {
            player->sync();
        }
    };
    // Renders half a second of sound. The first tenth lies within the first pass of the 0.3 s
    // track; the stretch from 0.4 s to 0.5 s lies past its end and is silent unless the track
    // started over.
    audio::test::Rendered heard = audio::test::renderInBlocks(audio::test::kRate / 2, sync);
    EXPECT_GT(heard.energy(0, audio::test::kRate / 10), 1.0);
    EXPECT_GT(heard.energy(audio::test::kRate * 4 / 10, audio::test::kRate / 2), 1.0) << "looped";
    // Removing the component stops the music and every effect.
    CCNode* owner = CCNode::create();
    ASSERT_TRUE(owner->addComponent(music));
    // Played as a loop, so that the silence after the removal cannot come from the effect simply
    // having ended.
    unsigned int effect = music->playEffect((bundle + "hit.wav").c_str(), true);
    EXPECT_LT(effect, 267312043u);
    EXPECT_TRUE(owner->removeComponent("bgm"));
    EXPECT_FALSE(music->isBackgroundMusicPlaying());
    sync();
    // Exactly zero, over 4096 frames: neither the looping music nor the looping effect may leave
    // anything in the output.
    EXPECT_EQ(audio::test::renderInBlocks(4096, sync).energy(), 0.0);
    // An effect object only preloads; the no-file forms use the stored file.
    auto* hit = static_cast<CCComAudio*>(
        fromJson(R"({"classname":"CCComAudio","fileData":{"path":"hit.wav","resourceType":0}})", ok));
    ASSERT_TRUE(ok);
    // The object has no "loop" member, and the flag is then off.
    EXPECT_FALSE(hit->isLoop());
    EXPECT_EQ(std::string(hit->getFile()), bundle + "hit.wav");
    EXPECT_EQ(audio::test::renderInBlocks(2048, sync).energy(), 0.0) << "nothing plays at read time";
    EXPECT_LT(hit->playEffect(), 267312043u);
    EXPECT_GT(audio::test::renderInBlocks(2048, sync).energy(), 0.0);
}

TEST_F(ComponentsRenderTest, ControllerInputSwitchesFollowTheModeAndPriority) {
    CCComController* controller = CCComController::create();
    ASSERT_NE(controller, nullptr);
    EXPECT_STREQ(controller->getName(), "CCComController");
    CCTouchDispatcher* touches = director->getTouchDispatcher();
    // The priority alone is stored while touch is off.
    controller->setTouchPriority(-5);
    // Setting a priority must not register the controller by itself; only the enabling switch does
    // that.
    EXPECT_EQ(touches->findHandler(controller), nullptr);
    controller->setTouchMode(kCCTouchesOneByOne);
    controller->setTouchEnabled(true);
    CCTouchHandler* handler = touches->findHandler(controller);
    ASSERT_NE(handler, nullptr);
    // The -5 stored while touch was off is used once the controller registers one by one.
    EXPECT_EQ(handler->getPriority(), -5);
    EXPECT_NE(dynamic_cast<CCTargetedTouchHandler*>(handler), nullptr);
    EXPECT_TRUE(static_cast<CCTargetedTouchHandler*>(handler)->isSwallowsTouches());
    // Back to all at once: re-registered as a standard delegate at 0.
    controller->setTouchMode(kCCTouchesAllAtOnce);
    // The handler is looked up again because the mode change registered the controller anew. The
    // pointer from before belongs to the old registration and must not be used any more.
    handler = touches->findHandler(controller);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getPriority(), 0);
    EXPECT_NE(dynamic_cast<CCStandardTouchHandler*>(handler), nullptr);
    controller->setTouchPriority(3);
    EXPECT_EQ(touches->findHandler(controller)->getPriority(), 0) << "mode 0 always registers at 0";
    // The getter returns the stored 3 although the dispatcher works with 0, so in this mode it
    // does not tell the priority in effect.
    EXPECT_EQ(controller->getTouchPriority(), 3);
    controller->setTouchEnabled(false);
    EXPECT_EQ(touches->findHandler(controller), nullptr);
    // Without an override the controller claims a touch, and it does so without needing the touch
    // or the event.
    EXPECT_TRUE(controller->ccTouchBegan(nullptr, nullptr));
    // Keypad: added and removed with the switch.
    controller->setKeypadEnabled(true);
    EXPECT_TRUE(controller->isKeypadEnabled());
    controller->setKeypadEnabled(false);
    EXPECT_FALSE(controller->isKeypadEnabled());
    AccelerometerDispatcher* accelerometer = AccelerometerDispatcher::sharedAccelerometerDispather();
    controller->setAccelerometerEnabled(true);
    EXPECT_TRUE(controller->isAccelerometerEnabled());
    // The controller has several base classes, and the dispatcher holds a pointer to its
    // accelerometer part. The cast gives the address of that same part for the comparison.
    EXPECT_EQ(accelerometer->getDelegate(), static_cast<CCAccelerometerDelegate*>(controller));
    controller->setAccelerometerEnabled(false);
    EXPECT_EQ(accelerometer->getDelegate(), nullptr);
    // A controller that goes while it listens is taken out: a reading after
    // it reaches nobody (under ASan, a freed delegate would be reached).
    CCComController* listening = new CCComController();
    // Made with new and not through create, so that the release below drops the last reference at
    // that moment instead of when the autorelease pool is emptied.
    listening->setAccelerometerEnabled(true);
    listening->release();
    // The dispatcher's pointer is cleared as the controller goes, although nobody switched the
    // accelerometer off first.
    EXPECT_EQ(accelerometer->getDelegate(), nullptr);
    accelerometer->didAccelerate(0.1, 0.2, 0.3, 1.0);
}

} // namespace

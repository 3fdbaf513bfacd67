// The ccs classes of the armature family from script: the namespace and its
// classes (descriptors, prototype chains, a namespace found already there),
// the argument rules and messages of their rows with the log lines each
// writes, identity of results, objects made by new, the event listeners
// and the main road of a game: a tagged background load reaches the
// scripts' character callback, which creates and plays an armature.
#include "ScriptTestSupport.h"

#include "unit/Studio/Armature/ArmatureNodeSupport.h"

#include "CCDirector.h"
#include "Studio/Armature/display/CCSkin.h"
#include "cocoa/CCAutoreleasePool.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"

#include <chrono>
#include <thread>
#include <vector>

namespace engine::test {
namespace {

using namespace engine::extension;

// The host with the whole registration list, a director on a fixed clock, a
// temporary bundle and the GL view (armatures take their shader from the
// cache). "hero" has a root bone b with child c and two movements: walk
// (30 frames, blend 10, once) and run (loop); the sprite frame "skin.png"
// is a 4 x 4 texture.
class StudioScriptRenderTest : public ArmatureFixtureT<DirectorFixture<ScriptHostTest>> {
protected:
    // The order matters: the armature data and the sprite frame are in place before the script
    // runs, and registerEngine defines ccs before the script names it. A fatal failure in the base
    // SetUp returns from that function alone, hence the check before going on.
    void SetUp() override {
        ASSERT_NE(requireGLContext(), nullptr);
        ArmatureFixtureT<DirectorFixture<ScriptHostTest>>::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ArmatureBuilder b("hero");
        b.bone("b");
        b.bone("c", "b");
        // The keys at frames 0 and 29 hold 0 and 58, so the bone moves 2 units a frame.
        CCMovementData* walk = b.movement("walk", 30, 10, 30, false);
        ArmatureBuilder::frame(walk, "b", 0, 0);
        ArmatureBuilder::frame(walk, "b", 29, 58);
        CCMovementData* running = b.movement("run", 10, 0, 10, true);
        ArmatureBuilder::frame(running, "b", 0, 0);
        ArmatureBuilder::frame(running, "b", 9, 9);
        // Four bytes for each of the 16 pixels make 64, all 255, which is opaque white in
        // RGBA8888.
        std::vector<uint8_t> pixels(4 * 4 * 4, 255);
        auto* texture = new CCTexture2D();
        texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4));
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
            CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 4, 4)), "skin.png");
        // The sprite frame holds its own reference by now, so the one from new is given up here
        // and the texture lives as long as the frame.
        texture->release();
        registerEngine();
        // Top-level vars become globals, so a, anim, bone and mgr are there for the scripts the
        // tests run later.
        run("var a = ccs.Armature.create('hero'); var anim = a.getAnimation(); var bone = a.getBone('b');"
            "var mgr = ccs.ArmatureDataManager.getInstance();");
    }
    // The sprite frame cache is shared by the whole process, so "skin.png" would otherwise still
    // be there for the next test.
    void TearDown() override {
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        ArmatureFixtureT<DirectorFixture<ScriptHostTest>>::TearDown();
    }
    void check(const char* expression) { EXPECT_TRUE(evalBool(expression)) << expression; }
    // Frames until the condition holds: the loader's thread reads the file
    // in real time, so each frame waits a little (at most about 10 s).
    void frameUntil(const char* condition) {
        // The condition is tried before the first wait, so one that already holds costs nothing.
        // Running out of rounds raises no failure here, so callers check the result themselves
        // afterwards.
        for (int i = 0; i < 1000 && !evalBool(condition); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            frame();
        }
    }
};

TEST_F(StudioScriptRenderTest, TheNamespaceHoldsTheClassesWithTheirChains) {
    // name, the prototype its prototype chains to ("null" for none).
    const std::pair<const char*, const char*> classes[] = {
        {"Tween", "Object.prototype"},
        {"DisplayManager", "Object.prototype"},
        {"ArmatureAnimation", "Object.prototype"},
        {"ColliderBody", "Object.prototype"},
        {"ArmatureDataManager", "Object.prototype"},
        {"Skin", "cc.Sprite.prototype"},
        {"ColliderFilter", "Object.prototype"},
        {"BatchNode", "cc.Node.prototype"},
        {"BaseData", "Object.prototype"},
        {"Armature", "cc.NodeRGBA.prototype"},
        {"Bone", "cc.NodeRGBA.prototype"},
        {"Label", "ccs.Widget.prototype"},
        {"LabelAtlas", "ccs.Widget.prototype"},
        {"LabelBMFont", "ccs.Widget.prototype"},
        {"Button", "ccs.Widget.prototype"},
        {"CheckBox", "ccs.Widget.prototype"},
        {"ImageView", "ccs.Widget.prototype"},
        {"LoadingBar", "ccs.Widget.prototype"},
        {"Slider", "ccs.Widget.prototype"},
        {"TextField", "ccs.Widget.prototype"},
        {"ActionManager", "Object.prototype"},
        {"ActionObject", "Object.prototype"},
        {"SceneReader", "Object.prototype"},
        {"InputDelegate", "Object.prototype"},
        {"ComRender", "cc.Component.prototype"},
        {"ComController", "cc.Component.prototype"},
        {"ComAttribute", "cc.Component.prototype"},
        {"ComAudio", "cc.Component.prototype"},
        {"Widget", "cc.Node.prototype"},
        {"Layout", "ccs.Widget.prototype"},
        {"ScrollView", "ccs.Layout.prototype"},
        {"ListView", "ccs.ScrollView.prototype"},
        {"PageView", "ccs.Layout.prototype"},
        {"UIHelper", "Object.prototype"},
        {"GUIReader", "Object.prototype"},
        {"LayoutParameter", "Object.prototype"},
        {"LinearLayoutParameter", "ccs.LayoutParameter.prototype"},
        {"RelativeLayoutParameter", "ccs.LayoutParameter.prototype"},
        {"UILayer", "cc.Layer.prototype"},
    };
    // A class added to the table or taken from it stops the build until this count is changed too.
    // The same number is compared with Object.keys(ccs) below.
    static_assert(sizeof classes / sizeof classes[0] == 39, "every class of the namespace has its row");
    // The parent is pasted in as script, not as a string. The Label row, for example, asks whether
    // Object.getPrototypeOf(ccs.Label.prototype) === ccs.Widget.prototype.
    for (const auto& [name, parent] : classes) {
        const std::string c = std::string("ccs.") + name;
        const std::string d = "Object.getOwnPropertyDescriptor(ccs, '" + std::string(name) + "')";
        EXPECT_TRUE(evalBool(
            ("typeof " + c + " === 'function' && Object.getPrototypeOf(" + c + ".prototype) === " + parent).c_str()))
            << name;
        // Each class must show up in a listing of ccs and must not be replaceable by plain
        // assignment.
        EXPECT_TRUE(evalBool((d + ".enumerable && !" + d + ".writable").c_str())) << name;
    }
    // In the registration order (the containers among them).
    EXPECT_EQ(evalString("Object.keys(ccs).join()"),
              "Widget,CheckBox,Label,SceneReader,Tween,LabelAtlas,LoadingBar,Layout,TextField,LabelBMFont,"
              "DisplayManager,ActionManager,ArmatureAnimation,UIHelper,ColliderBody,Slider,InputDelegate,"
              "ComRender,ScrollView,ListView,ComController,PageView,ActionObject,ComAttribute,Button,"
              "LayoutParameter,LinearLayoutParameter,ArmatureDataManager,Skin,ColliderFilter,GUIReader,ImageView,"
              "ComAudio,BatchNode,UILayer,BaseData,RelativeLayoutParameter,Armature,Bone");
    // The touch group is reached as the UI layer only; a list view answers
    // the methods of every class above it.
    check("Object.keys(ccs).length === 39 && !('TouchGroup' in ccs)");
    // The table checks one link of the chain at a time, while this follows the whole chain from a
    // live object: list view, scroll view, layout, widget, node.
    check("var lv = ccs.ListView.create(); lv instanceof ccs.ScrollView && lv instanceof ccs.Layout && "
          "lv instanceof ccs.Widget && lv instanceof cc.Node && typeof lv.scrollToTop === 'function' && "
          "typeof lv.setClippingEnabled === 'function' && typeof lv.isTouchEnabled === 'function' && "
          "typeof lv.getChildrenCount === 'function'");
    // The singletons cannot be made with new; the error can be caught.
    for (const char* name : {"GUIReader", "SceneReader", "ActionManager", "UIHelper"}) {
        // The try sits in a function called at once, so the script ends in true or false and the
        // exception never gets out to evalBool. A constructor that succeeds returns false and
        // fails the check.
        const std::string probe =
            std::string("(function () { try { new ccs.") + name + "(); return false; } catch (e) { return true; } })()";
        EXPECT_TRUE(evalBool(probe.c_str())) << name;
    }
    // getOwnPropertyNames lists hidden properties too and leaves out inherited ones, so this is
    // all the prototype itself holds: the class has no methods of its own.
    check("Object.getOwnPropertyNames(ccs.ColliderFilter.prototype).join() === 'constructor'");
    check("Object.getOwnPropertyNames(ccs.ColliderBody.prototype).join() === "
          "'constructor,getCalculatedVertexList'");
    check("a instanceof ccs.Armature && anim instanceof ccs.ArmatureAnimation && bone instanceof ccs.Bone");
}

// SetUp has already registered the classes on its engine, so the test starts a second engine whose
// global object has no ccs yet.
TEST_F(StudioScriptRenderTest, ANamespaceAlreadyThereIsKept) {
    CCScriptEngineManager::sharedManager()->removeScriptEngine();
    // Both core and cx are read again, since the ones SetUp left belong to the engine just
    // removed. Globals such as a and anim are gone with it.
    core = ScriptingCore::getInstance();
    CCScriptEngineManager::sharedManager()->setScriptEngine(core);
    core->start();
    cx = core->getGlobalContext();
    // This has to run before registerEngine, as the test is about registration finding an object
    // already there. The marker shows that the object was added to and not replaced.
    run("var ccs = {marker: 7};");
    registerEngine();
    check("ccs.marker === 7 && typeof ccs.Armature === 'function'");
}

// The rows share one armature, animation and bone, so a refused call that still took effect would
// be seen by the rows after it. The check at the end catches a play that had started.
TEST_F(StudioScriptRenderTest, RowsRaiseTheirMessagesAndLogWhatTheyLog) {
    // Raised when an argument cannot be converted or names something that is not there, such as
    // the movement 'nosuch'.
    const char* epa = "Error processing arguments";
    // Raised when an object has no native of the wanted class behind it, whether it is the
    // receiver, as in a.getBone.call({}, 'b'), or an argument, as in ccs.Tween.create({}).
    const char* ino = "Invalid Native Object";
    // This form carries no numbers. It also appears when the count is allowed but no form takes
    // the kinds given: create('hero', 5) has two arguments, as create('hero', {}) has, and still
    // ends here.
    const char* plain = "wrong number of arguments";
    // Where a message gives an expected count for a method with optional arguments, it is the
    // smallest one: anim.play names 1 both for no arguments and for six. Lists are refused as a
    // whole. The hero has two movements, so in [0, 7] the first index is good and the second is
    // not, and nothing may start. A nullptr in the last field marks a row without a log name.
    const MessageCase cases[] = {
        {"ccs.Armature.create('hero', 5)", plain, nullptr},
        {"ccs.Armature.create('hero', {})", ino, "js_engine_studio_CCArmature_create"},
        {"ccs.Armature.create(undefined)", plain, nullptr},
        {"ccs.Armature.create('a', 'b', 'c')", plain, nullptr},
        {"a.getBone(undefined)", epa, "js_engine_studio_CCArmature_getBone"},
        {"a.removeBone(bone)", "wrong number of arguments: 1, was expecting 2", nullptr},
        {"a.removeBone(null, true)", epa, "js_engine_studio_CCArmature_removeBone"},
        {"a.getBone.call({}, 'b')", ino, "js_engine_studio_CCArmature_getBone"},
        {"anim.play()", "wrong number of arguments: 0, was expecting 1", nullptr},
        {"anim.play('walk', 1, 2, 3, 4, 5)", "wrong number of arguments: 6, was expecting 1", nullptr},
        {"anim.play('walk', undefined)", epa, "js_engine_studio_CCArmatureAnimation_play"},
        {"anim.play('nosuch')", epa, "jsb_studio_movement_name"},
        {"anim.playWithIndex(99)", epa, "jsb_studio_movement_index"},
        {"anim.playByIndex(-1)", epa, "jsb_studio_movement_index"},
        {"anim.playWithIndexArray([1, {}])", epa, "js_engine_studio_CCArmatureAnimation_playWithIndexArray"},
        {"anim.playWithIndexArray([0, 7])", epa, "js_engine_studio_CCArmatureAnimation_playWithIndexArray"},
        {"anim.playWithIndexArray(['walk'])", epa, "js_engine_studio_CCArmatureAnimation_playWithIndexArray"},
        {"anim.playWithArray('walk')", epa, "js_engine_studio_CCArmatureAnimation_playWithArray"},
        {"anim.playWithArray(['walk', true])", epa, "js_engine_studio_CCArmatureAnimation_playWithArray"},
        {"anim.playWithArray(['walk', 'nosuch'])", epa, "js_engine_studio_CCArmatureAnimation_playWithArray"},
        {"anim.playWithArray()", "wrong number of arguments: 0, was expecting 1", nullptr},
        {"anim.setMovementEventCallFunc(function () {})", "Invalid number of arguments", nullptr},
        {"anim.setFrameEventCallFunc.call({}, function () {}, null)", ino,
         "js_engine_CCArmatureAnimation_setFrameEventCallFunc"},
        {"ccs.ArmatureAnimation.create(5)", epa, "js_engine_studio_CCArmatureAnimation_create"},
        {"mgr.addArmatureFileInfo(undefined)", plain, nullptr},
        {"mgr.addArmatureFileInfo('a', 'b')", plain, nullptr},
        {"mgr.addSpriteFrameFromFile('a')", "wrong number of arguments: 1, was expecting 2", nullptr},
        {"mgr.addSpriteFrameFromFile('a', null)", epa, "js_engine_studio_CCArmatureDataManager_addSpriteFrameFromFile"},
        {"mgr.removeAllAsyncArmatureFileInfo(1)", "wrong number of arguments: 1, was expecting 0", nullptr},
        {"mgr.addArmatureFileInfoAsync(1, 2, 3, 4)", "Invalid number of arguments", nullptr},
        {"ccs.ArmatureDataManager.purge(1)", plain, nullptr},
        {"bone.removeFromParent()", "wrong number of arguments: 0, was expecting 1", nullptr},
        {"bone.addDisplay({}, 0)", ino, "js_engine_studio_CCBone_addDisplay"},
        // The index fails the node form; a skin is no display data, so the
        // display-data form refuses it as the wrong native.
        {"bone.addDisplay(ccs.Skin.create(), undefined)", ino, "js_engine_studio_CCBone_addDisplay"},
        {"bone.addDisplay(ccs.Skin.create(), 0, 1)", plain, nullptr},
        {"bone.setOpacity(undefined)", epa, "js_engine_studio_CCBone_setOpacity"},
        {"bone.init('x', 'y')", plain, nullptr},
        {"ccs.Bone.create(1, 2)", plain, nullptr},
        {"ccs.BatchNode.create(1)", plain, nullptr},
        {"ccs.BatchNode.create().addChild(new cc.Node(), 1, 2, 3)", plain, nullptr},
        {"ccs.Skin.create(undefined)", plain, nullptr},
        {"ccs.Skin.createWithSpriteFrameName(undefined)", epa, "js_engine_studio_CCSkin_createWithSpriteFrameName"},
        {"ccs.Skin.create().initWithFile('a', 'b')", "wrong number of arguments: 2, was expecting 1", nullptr},
        {"ccs.DisplayManager.create({})", ino, "js_engine_studio_CCDisplayManager_create"},
        {"ccs.DisplayManager.create(5)", epa, "js_engine_studio_CCDisplayManager_create"},
        {"bone.getDisplayManager().containPoint(5)", plain, nullptr},
        {"bone.getDisplayManager().containPoint(1, 2, 3)", plain, nullptr},
        {"ccs.BaseData.create(1)", plain, nullptr},
        {"ccs.BaseData.create().getColor(1)", "wrong number of arguments: 1, was expecting 0", nullptr},
        {"ccs.BaseData.create().setColor(5)", epa, "js_engine_studio_CCBaseData_setColor"},
        {"ccs.Tween.create(5)", epa, "js_engine_studio_CCTween_create"},
        {"ccs.Tween.create({})", ino, "js_engine_studio_CCTween_create"},
        {"bone.getTween().play(1, 2, 3, 4)", "wrong number of arguments: 4, was expecting 5", nullptr},
        {"bone.getTween().play(null, 1, 2, 3, 4)", epa, "js_engine_studio_CCTween_play"},
    };
    for (const MessageCase& c : cases) {
        expectMessage(c);
    }
    // Nothing started: the failed plays left the armature at rest.
    check("anim.getCurrentMovementID() === null");
}

TEST_F(StudioScriptRenderTest, ResultsKeepTheirIdentityAndKinds) {
    // Both ways to the bone give the very same script object, so scripts can compare bones with
    // ===.
    check("a.getBoneDic().b === a.getBone('b') && a.getBone('b') === a.getBone('b')");
    check("Object.keys(a.getBoneDic()).join() === 'b,c'");
    // An armature without bones gives an empty object and not null, so a script can loop over the
    // result unchecked.
    check("Object.keys(ccs.Armature.create().getBoneDic()).length === 0");
    // Things that are absent read as null and raise nothing. An unknown bone name is an ordinary
    // answer here, unlike an unknown movement name given to play.
    check("a.getBone('nosuch') === null && a.getParentBone() === null && a.getBatchNode() === null");
    check("a.getArmatureData() === null && a.getTextureAtlas() === null && anim.getAnimationData() === null");
    // An unknown armature name gives null, while create without a name gives an empty armature
    // with a default name.
    check("ccs.Armature.create('nosuch') === null");
    check("ccs.Armature.create().getName() === 'new_armature'");
    check("ccs.Bone.create().getName() === null");
    check("a.getBone('c').getParentBone() === bone && bone.getArmature() === a");
    // The tween reaches the animation through the bone's armature. A bone without one gives null,
    // as the check on a lone ccs.Bone further down shows.
    check("bone.getTween().getAnimation() === anim && bone.getWorldInfo() instanceof ccs.BaseData");
    check("anim.getMovementCount() === 2");
    // Indexes follow the order in which SetUp added the movements: walk is 0 and run is 1.
    check("anim.playWithIndex(1) === undefined && anim.getCurrentMovementID() === 'run'");
    check("anim.playByIndex(0) === undefined && anim.getCurrentMovementID() === 'walk'");
    // The conditional always gives 'run'. The line before left walk current, so the new ID shows
    // that playing by name took effect.
    check("anim.play(3 === 3 ? 'run' : '') === undefined && anim.getCurrentMovementID() === 'run'");
    // The comma runs the setter first and yields the getter's value. 0.5 has an exact binary form,
    // so === holds even if it passes through a float.
    check("(anim.setSpeedScale(0.5), anim.getSpeedScale()) === 0.5");
    // A skin from the node-typed getter is a ccs.Skin; a display node of no
    // studio class reads as its own class.
    check("(bone.addDisplay(ccs.Skin.createWithSpriteFrameName('skin.png'), 0), bone.changeDisplayWithIndex(0, "
          "false), bone.getDisplayRenderNode() instanceof ccs.Skin)");
    // Type 0 goes with the skin now on show. Bone c, which has no display, answers 3 below.
    check("bone.getDisplayRenderNodeType() === 0 && bone.getDisplayRenderNode().getBone() === bone");
    // A skin has no bone until it is added to one as a display, as the line above shows for the
    // added one. An unknown frame name gives null, where undefined raised an error.
    check("ccs.Skin.create().getBone() === null && ccs.Skin.createWithSpriteFrameName('nosuch') === null");
    // This test registers no texture data for the skin, so there are no contours to make bodies
    // from. The collider test below adds some and gets two.
    check("bone.getColliderBodyList().length === 0");
    // A decorative display has no script class: it reads null.
    check("(function () { var l = bone.getDisplayManager().getDecorativeDisplayList();"
          " return l.length === 1 && l[0] === null; })()");
    // Bone c was never given a display. Its manager must still answer: index -1, a null node, and
    // zero sizes and anchor instead of an error.
    check("(function () { var m = a.getBone('c').getDisplayManager(); return m.getCurrentDisplayIndex() === -1 &&"
          " m.getDisplayRenderNodeType() === 3 && m.getDisplayRenderNode() === null &&"
          " m.getContentSize().width === 0 && m.getBoundingBox().height === 0 && m.getAnchorPoint().x === 0; })()");
    // The two forms are compared with each other, not with a fixed answer, so this shows that a
    // point object and two numbers are read alike.
    check("(function () { var m = bone.getDisplayManager(); return m.containPoint({x: 1, y: 1}) ==="
          " m.containPoint(1, 1); })()");
    check("(function () { var c = ccs.BaseData.create().getColor(); return c.r === 255 && c.g === 255 &&"
          " c.b === 255 && c.a === 255; })()");
    // Four different values are used so that two swapped channels would show.
    check("(function () { var d = ccs.BaseData.create(); d.setColor({r: 1, g: 2, b: 3, a: 4});"
          " var c = d.getColor(); return c.r === 1 && c.g === 2 && c.b === 3 && c.a === 4; })()");
    check("ccs.Tween.create(ccs.Bone.create('x')).getAnimation() === null");
    // No file of this name has been written. The call must return without raising, or the comma
    // would never reach the getter.
    check("(mgr.addArmatureFileInfo('none.json'), mgr.isAutoLoadSpriteFile()) === true");
}

// The expected corners are sums of positions. The armature at (100, 50) and the bone at (20, 30)
// put the contour's corner (0, 0) at (120, 80) and its corner (4, 4) at (124, 84).
TEST_F(StudioScriptRenderTest, ColliderVerticesFollowTheBoneAsPoints) {
    // "skin" has a square contour and an empty one; its pivot (0, 0) is the
    // skin's anchor.
    auto* texture = CCTextureData::create();
    texture->name = "skin";
    auto* square = CCContourData::create();
    for (CCPoint p : {CCPoint(0, 0), CCPoint(4, 0), CCPoint(4, 4), CCPoint(0, 4)}) {
        square->addVertex(&p);
    }
    texture->addContourData(square);
    // A contour without vertices must still get a body of its own, so the bodies keep the same
    // count as the contours.
    texture->addContourData(CCContourData::create());
    // The data is stored under the frame's name without its ending, before the script adds the
    // skin made from "skin.png".
    CCArmatureDataManager::sharedArmatureDataManager()->addTextureData("skin", texture);
    // A step of zero time brings the transforms up to date without moving the animation on. The
    // bone is marked dirty first so that its new position is taken up.
    run("bone.addDisplay(ccs.Skin.createWithSpriteFrameName('skin.png'), 0); bone.changeDisplayWithIndex(0, false);"
        "a.setPosition(100, 50); bone.setPosition(20, 30); bone.setTransformDirty(true); a.update(0);"
        "var bodies = bone.getColliderBodyList();");
    check("bodies.length === 2 && bodies[0] instanceof ccs.ColliderBody");
    EXPECT_EQ(evalString("JSON.stringify(bodies[0].getCalculatedVertexList())"),
              R"([{"x":120,"y":80},{"x":124,"y":80},{"x":124,"y":84},{"x":120,"y":84}])");
    // Array.isArray tells an empty list apart from null or a plain object, so scripts can read
    // length on it in either case.
    check("Array.isArray(bodies[1].getCalculatedVertexList()) && bodies[1].getCalculatedVertexList().length === 0");
    // Enumerable properties are what JSON.stringify writes out, so the comparison above depends on
    // this. Not configurable means that x cannot be deleted from a point.
    check("(function () { var d = Object.getOwnPropertyDescriptor(bodies[0].getCalculatedVertexList()[0], 'x');"
          " return d.enumerable && !d.configurable; })()");
    // The body is a real one, so the argument count alone is at fault. In the next case the
    // receiver is a plain object, which has no native behind it.
    expectMessage({"bodies[0].getCalculatedVertexList(1)", "wrong number of arguments: 1, was expecting 0", nullptr});
    expectMessage({"ccs.ColliderBody.prototype.getCalculatedVertexList.call({})", "Invalid Native Object",
                   "js_engine_studio_ColliderBody_getCalculatedVertexList"});
}

TEST_F(StudioScriptRenderTest, OutOfRangeDisplayIndexesAreIgnoredAndLogged) {
    // One display makes 0 the sole valid index. The calls below try 9, far outside, and 1, the
    // first index past the end.
    run("bone.addDisplay(new cc.Node(), 0);");
    // The outcome "ok" means that the call raised nothing. The captured output must then hold
    // exactly one line about it, so the index is reported once and not lost.
    std::string out = captureStdout([&] { EXPECT_EQ(outcome("bone.removeDisplay(9)"), "ok"); });
    EXPECT_EQ(linesWith(out, "removeDisplay(9)"), 1) << out;
    out = captureStdout([&] { EXPECT_EQ(outcome("bone.changeDisplayWithIndex(1, false)"), "ok"); });
    EXPECT_EQ(linesWith(out, "past the end"), 1) << out;
    // The refused removal left the display in the list.
    check("bone.getDisplayManager().getDecorativeDisplayList().length === 1");
    // Adding a display does not show it, and the refused change did not either, so the index is
    // still -1.
    check("bone.getDisplayManager().getCurrentDisplayIndex() === -1");
}

TEST_F(StudioScriptRenderTest, NewMakesObjectsThatAnswerAndDieOrFailsWhereNoneMayBeMade) {
    // These four have a constructor function on ccs, but calling it with new must raise an error.
    for (const char* name : {"ArmatureDataManager", "BatchNode", "ColliderBody", "ColliderFilter"}) {
        EXPECT_NE(outcome(std::string("new ccs.") + name + "()"), "ok") << name;
        // An exception left pending on the context would spoil the scripts run after it, so
        // outcome has to have cleared it.
        EXPECT_FALSE(JS_IsExceptionPending(cx));
    }
    // Each, with a getter that answers on the uninitialised native.
    expectNewObjectsAnswerThenDie(
        {
            {"Armature", "getName() === null"},
            {"Bone", "getDisplayRenderNode() === null"},
            {"Tween", "getAnimation() === null"},
            {"ArmatureAnimation", "getCurrentMovementID() === null"},
            {"DisplayManager", "getCurrentDisplayIndex() === -1"},
            {"Skin", "getBone() === null"},
            {"BaseData", "getColor().r === 255"},
        },
        [this] { frame(); });
}

// The script object outlives the native manager that the purge destroyed. A call through it must
// end in a script error and not reach freed memory. The fixture's mgr is as stale as old from here
// on.
TEST_F(StudioScriptRenderTest, APurgedManagersObjectIsInvalid) {
    run("var old = ccs.ArmatureDataManager.getInstance(); ccs.ArmatureDataManager.purge();");
    expectMessage({"old.isAutoLoadSpriteFile()", "Invalid Native Object",
                   "js_engine_studio_CCArmatureDataManager_isAutoLoadSpriteFile"});
    // After a purge getInstance gives a new manager with a new script object, and the next check
    // shows that this one is then handed out again and again.
    check("ccs.ArmatureDataManager.getInstance() !== old");
    check("ccs.ArmatureDataManager.getInstance() === ccs.ArmatureDataManager.getInstance()");
}

TEST_F(StudioScriptRenderTest, ATaggedLoadReachesTheCharacterCallbackWhichPlaysTheArmature) {
    // The bone's keys are the same as the hero's walk: 0 at frame 0 and 58 at frame 29, without a
    // loop.
    writeFile("walker.json",
              R"({"armature_data": [{"name": "walker", "version": 1.0, "bone_data": [{"name": "b"}]}],)"
              R"( "animation_data": [{"name": "walker", "mov_data": [{"name": "walk", "dr": 30, "to": 10,)"
              R"( "drTW": 30, "lp": false, "mov_bone_data": [{"name": "b", "frame_data": [)"
              R"({"fi": 0, "x": 0, "dI": -1}, {"fi": 29, "x": 58, "dI": -1}]}]}]}]})");
    // The callback adds the armature to the running scene, so a scene is started and given a frame
    // to take over before the load begins.
    CCScene* scene = CCScene::create();
    director->runWithScene(scene);
    frame();
    // The load looks up VCharacterUtil on the global object and calls the method by exactly this
    // spelling. The callback sets a movement listener twice, so the first must be dropped and
    // 'replaced' never recorded. The object given with the second becomes its `this`, which the
    // recorded tag proves.
    run("var calls = [], events = [], progress = [], walker = null;"
        "this.VCharacterUtil = {jsbingdingCallBack: function (tag) {"
        "  calls.push(tag);"
        "  walker = ccs.Armature.create('walker');"
        "  cc.Director.getInstance().getRunningScene().addChild(walker);"
        "  var listen = {tag: 'kept'};"
        "  walker.getAnimation().setMovementEventCallFunc(function () { events.push('replaced'); }, null);"
        "  walker.getAnimation().setMovementEventCallFunc(function (armature, type, id) {"
        "    events.push([armature === walker, type, id, this.tag]); }, listen);"
        "  walker.getAnimation().play('walk');"
        "}};"
        "ccs.ArmatureDataManager.getInstance().addArmatureFileInfoAsyncWithTag('', '', 'walker.json', 7,"
        "  function (p) { progress.push(p); }, null);");
    // The load is asynchronous, so the callback has not run by the time the script that asked for
    // it ends.
    check("calls.length === 0");
    frameUntil("calls.length > 0");
    // The tag 7 arrives once. The progress function was passed as well, yet a tagged load does not
    // call it.
    check("calls.length === 1 && calls[0] === 7 && progress.length === 0");
    // The plain `this` lives with its listener only.
    moveEverything();
    // The blend of 10 frames and the movement's 30 make 40, so 45 frames take the walk past its
    // end.
    for (int i = 0; i < 45; ++i) {
        frame();
    }
    // Type 0 comes when the movement starts and 1 when it is complete, once each as it does not
    // loop. The leading true shows that the listener receives the same script object create
    // returned.
    EXPECT_EQ(evalString("JSON.stringify(events)"), R"([[true,0,"walk","kept"],[true,1,"walk","kept"]])");
    // A finished movement leaves no current ID behind.
    check("walker.getAnimation().getCurrentMovementID() === null");
    // The bone rests where its last key put it, at 58. The small tolerance allows for rounding in
    // the transform's floats.
    check("Math.abs(walker.getBone('b').nodeToArmatureTransform().tx - 58) < 1e-3");
}

TEST_F(StudioScriptRenderTest, AnUntaggedLoadReportsItsProgress) {
    // The file has a bone but no animation data, which is enough for create to find the armature.
    writeFile("solo.json", R"({"armature_data": [{"name": "solo", "version": 1.0, "bone_data": [{"name": "b"}]}]})");
    CCScene* scene = CCScene::create();
    director->runWithScene(scene);
    run("var progress = [];"
        "ccs.ArmatureDataManager.getInstance().addArmatureFileInfoAsync('solo.json',"
        "  function (p) { progress.push(p); }, null);");
    // The frames run here also carry the scene in, so no separate frame is needed before the load.
    frameUntil("progress.length > 0");
    // The progress is a fraction: one file out of one gives 1, reported once. The armature can be
    // made as soon as that report is in.
    check("progress.length === 1 && progress[0] === 1 && ccs.Armature.create('solo') !== null");
}

} // namespace
} // namespace engine::test

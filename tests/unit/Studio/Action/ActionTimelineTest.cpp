// The studio action timeline: the store by file name, reading animations,
// nodes and key frames, jumping to a time, the easing types, and playing
// out at a fixed step with the finish callback, also after the widget tree
// is gone.
#include "DirectorTest.h"

#include "Studio/Action/CCActionEaseEx.h"
#include "Studio/Action/CCActionFrame.h"
#include "Studio/Action/CCActionManager.h"
#include "Studio/Action/CCActionNode.h"
#include "Studio/Action/CCActionObject.h"
#include "Studio/GUI/Layout.h"
#include "Studio/GUI/Widget.h"
#include "Studio/Json/DictionaryHelper.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "cocoa/CCArray.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "layers_scenes_transitions_nodes/CCScene.h"

#include <climits>
#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

using namespace engine;
using namespace engine::extension;
using namespace engine::test;

namespace {

// Counts the finish callbacks it is sent; may act on each.
class FinishCounter : public CCObject {
public:
    void onFinish() {
        // The count goes up before the hook runs, so it is right even when the hook stops or drops
        // the animation.
        ++runs;
        if (onRun) {
            onRun();
        }
    }
    // Each call makes a new autoreleased action. A caller that lets frames pass before handing it
    // over must retain it first.
    CCCallFunc* callFunc() { return CCCallFunc::create(this, callfunc_selector(FinishCounter::onFinish)); }
    int runs = 0;
    // Left empty, the hook is skipped and the callback only counts.
    std::function<void()> onRun;
};

// One animation "turn" over the widget with action tag 2: rotation 0 at
// frame 0 and 90 at frame 10, unit time 0.1 (a second in all).
const char* const kTurnAnimation = R"({"actionlist": [
  {"name": "turn", "loop": false, "unittime": 0.1, "actionnodelist": [
    {"ActionTag": 2, "actionframelist": [
      {"frameid": 0, "rotation": 0},
      {"frameid": 10, "rotation": 90}]}]}]})";

// Every test gets a small widget tree with action tags 1 (root), 2 (child) and 3 (leaf, below
// child). The ActionTag values in the JSON pick their widget from it by these numbers.
class ActionTimelineTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        root = ui::Layout::create();
        root->setActionTag(1);
        // The fixture keeps its own reference to the root, so the tree outlives its removal from
        // the scene. The child and leaf are owned by their parents only, and their pointers are
        // good just as long as the tree is.
        root->retain();
        child = ui::Widget::create();
        child->setActionTag(2);
        root->addChild(child);
        leaf = ui::Widget::create();
        leaf->setActionTag(3);
        child->addChild(leaf);
        manager = ActionManager::shareManager();
        // The tree runs on a scene, so the widgets' actions advance.
        CCScene* scene = CCScene::create();
        director->runWithScene(scene);
        // One frame makes the scene the running one, so the tree enters as soon as it is added.
        frame();
        scene->addChild(root);
    }
    void TearDown() override {
        // The stored animations go before the widgets they drive. The release accepts null, which
        // one test relies on after freeing the tree itself.
        ActionManager::purge();
        CC_SAFE_RELEASE(root);
        DirectorTest::TearDown();
    }
    // Parses text and hands it to the manager as file name's animations.
    void load(const char* name, const char* text, CCObject* over = nullptr) {
        // The document lives only for this call, so nothing kept by the manager may point into it.
        rapidjson::Document doc;
        DictionaryHelper::parse(doc, text, std::char_traits<char>::length(text));
        // A fatal assertion in a helper leaves the helper only. The calling test goes on, with no
        // animations loaded for that name.
        ASSERT_FALSE(doc.IsNull()) << "fixture is not JSON";
        manager->initWithDictionary(name, doc, over ? over : root);
    }
    // The counts in the tests take 60 frames to the second, so 20 frames are a third of a second.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            frame();
        }
    }

    ui::Layout* root = nullptr;
    ui::Widget* child = nullptr;
    ui::Widget* leaf = nullptr;
    ActionManager* manager = nullptr;
};

TEST_F(ActionTimelineTest, AnimationsAreStoredUnderTheFileNameWithoutDirectories) {
    load("ui/screens/Main.json", kTurnAnimation);
    EXPECT_NE(manager->getActionByName("Main.json", "turn"), nullptr);
    // Directories are cut off when storing but not when looking up, so the full path finds
    // nothing.
    EXPECT_EQ(manager->getActionByName("ui/screens/Main.json", "turn"), nullptr);
    EXPECT_EQ(manager->getActionByName("Main.json", "spin"), nullptr);
    EXPECT_EQ(manager->getActionByName("Other.json", "turn"), nullptr);
    // A null file name is answered with null, like a name that isn't stored.
    EXPECT_EQ(manager->getActionByName(nullptr, "turn"), nullptr);
    EXPECT_EQ(manager->playActionByName("Main.json", "spin"), nullptr);

    // A file read again without an animation object replaces its list with
    // an empty one.
    rapidjson::Document none;
    manager->initWithDictionary("Main.json", DictionaryHelper::getSubDictionary_json(none, "animation"), root);
    EXPECT_EQ(manager->getActionByName("Main.json", "turn"), nullptr);

    load("Main.json", kTurnAnimation);
    ASSERT_NE(manager->getActionByName("Main.json", "turn"), nullptr);
    manager->releaseActions();
    EXPECT_EQ(manager->getActionByName("Main.json", "turn"), nullptr);
}

TEST_F(ActionTimelineTest, ReadingGivesNamesLoopTotalTimeAndTheFirstMatchingAnimation) {
    load("ui.json", R"({"actionlist": [
      {"name": "span", "loop": true, "unittime": 0.1, "actionnodelist": [
        {"ActionTag": 2, "actionframelist": [{"frameid": 2, "positionx": 1}, {"frameid": 7, "positionx": 2}]},
        {"ActionTag": 3, "actionframelist": [{"frameid": 4, "opacity": 1}, {"frameid": 12, "opacity": 2}]},
        {"ActionTag": 99, "actionframelist": [{"frameid": 0, "scalex": 1}, {"frameid": 5, "scalex": 2}]}]},
      {"name": "span", "unittime": 0.5},
      {"loop": 1, "unittime": 0.25}]})");
    // Two entries share this name and the first wins, as its unit time of 0.1 instead of 0.5
    // shows. Its nodes span 7 - 2 = 5, 12 - 4 = 8 and 5 - 0 = 5 frames, each counted from the
    // node's own first frame and not from 0.
    ActionObject* span = manager->getActionByName("ui.json", "span");
    ASSERT_NE(span, nullptr);
    EXPECT_TRUE(span->getLoop());
    EXPECT_FLOAT_EQ(span->getUnitTime(), 0.1f);
    // The longest node's span (frames 4 to 12) at 0.1 s a frame.
    EXPECT_FLOAT_EQ(span->getTotalTime(), 0.8f);
    EXPECT_FALSE(span->isPlaying());

    // An entry without a name is stored under the empty string, and one without nodes has a total
    // time of 0.
    ActionObject* unnamed = manager->getActionByName("ui.json", "");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_STREQ(unnamed->getName(), "");
    EXPECT_FALSE(unnamed->getLoop()) << "only JSON true is true";
    EXPECT_FLOAT_EQ(unnamed->getTotalTime(), 0.0f);

    load("two.json", R"({"actionlist": [{"name": "t", "unittime": 0.1, "actionnodelist": [
        {"ActionTag": 2, "actionframelist": [{"frameid": 2, "positionx": 1}, {"frameid": 12, "rotation": 2}]}]}]})");
    // The node's span runs across kinds: from the move at frame 2 to the rotation at frame 12 is
    // 10 frames, or 1.0 s.
    EXPECT_FLOAT_EQ(manager->getActionByName("two.json", "t")->getTotalTime(), 1.0f);
}

TEST_F(ActionTimelineTest, OneFrameObjectYieldsAKeyFrameOfEveryKindItNames) {
    rapidjson::Document doc;
    const char* text = R"({"ActionTag": 3, "actionframelist": [
      {"frameid": 4, "tweenType": 2, "tweenParameter": [0.5, 1], "positionx": 7, "opacity": 300},
      {"frameid": 6, "colorr": 257, "colorg": -1, "colorb": 12, "scalex": 2},
      {"frameid": 8, "rotation": null}]})";
    DictionaryHelper::parse(doc, text, std::char_traits<char>::length(text));
    auto* node = new ActionNode();
    node->autorelease();
    node->initWithDictionary(doc, root);
    // Tag 3 belongs to a grandchild of the root, so the search has to go below the direct
    // children.
    EXPECT_EQ(node->getActionNode(), leaf);
    // First and last are taken over all five lists: 4 comes from the move and fade frames, 8 from
    // the rotation frame.
    EXPECT_EQ(node->getFirstFrameIndex(), 4);
    EXPECT_EQ(node->getLastFrameIndex(), 8);

    // The first object yields a move and a fade, the second a tint and a scale, the third a
    // rotation: three objects, five key frames, one in each list.
    const int counts[5] = {1, 1, 1, 1, 1};
    for (int kind = 0; kind < 5; ++kind) {
        ASSERT_EQ(node->getFrameList(kind)->count(), static_cast<unsigned int>(counts[kind])) << kind;
    }
    // Kinds outside 0 to 4 give null instead of indexing past the lists.
    EXPECT_EQ(node->getFrameList(5), nullptr);
    EXPECT_EQ(node->getFrameList(-1), nullptr);

    auto* move = static_cast<ActionMoveFrame*>(node->getFrameList(kKeyframeMove)->objectAtIndex(0));
    auto* fade = static_cast<ActionFadeFrame*>(node->getFrameList(kKeyframeFade)->objectAtIndex(0));
    EXPECT_EQ(move->getFrameIndex(), 4);
    EXPECT_EQ(fade->getFrameIndex(), 4);
    // Frames made from one object share its easing: the type is checked on the move, the
    // parameters on the fade.
    EXPECT_EQ(move->getEasingType(), 2);
    EXPECT_EQ(fade->getEasingParameter(), (std::vector<float>{0.5f, 1.0f}));
    EXPECT_EQ(move->getPosition().x, 7);
    EXPECT_EQ(move->getPosition().y, 0);
    // The frame keeps the full number, while the colour channels below are cut to a byte when
    // read.
    EXPECT_EQ(fade->getOpacity(), 300);

    auto* tint = static_cast<ActionTintFrame*>(node->getFrameList(kKeyframeTint)->objectAtIndex(0));
    // 257 keeps its low byte, 1, and -1 becomes 255.
    EXPECT_EQ(tint->getColor().r, 1);
    EXPECT_EQ(tint->getColor().g, 255);
    EXPECT_EQ(tint->getColor().b, 12);
    auto* scale = static_cast<ActionScaleFrame*>(node->getFrameList(kKeyframeScale)->objectAtIndex(0));
    EXPECT_EQ(scale->getScaleX(), 2);
    EXPECT_EQ(scale->getScaleY(), 0) << "a missing key reads its default 0";
    auto* turn = static_cast<ActionRotationFrame*>(node->getFrameList(kKeyframeRotate)->objectAtIndex(0));
    EXPECT_EQ(turn->getRotation(), 0) << "a present null key makes a frame with the default value";
}

TEST_F(ActionTimelineTest, JumpingToATimeSetsTheWidgetsOnTheirLines) {
    load("ui.json", R"({"actionlist": [{"name": "jump", "unittime": 0.1, "actionnodelist": [
      {"ActionTag": 2, "actionframelist": [{"frameid": 0, "rotation": 0}, {"frameid": 10, "rotation": 90}]},
      {"ActionTag": 3, "actionframelist": [
        {"frameid": 5, "positionx": 10, "positiony": 20},
        {"frameid": 15, "positionx": 30, "positiony": 60, "tweenType": 4}]}]}]})");
    ActionObject* jump = manager->getActionByName("ui.json", "jump");
    ASSERT_NE(jump, nullptr);

    struct Case {
        float time;
        float rotation;
        float x;
        float y;
    };
    const Case cases[] = {
        {0.5f, 45, 10, 20}, // halfway between the turn's frames; the move's first frame is a jump
        {0.0f, 0, 10, 20},  // at the first frames
        {1.0f, 90, 15, 30}, // the turn's last frame; the move a quarter in, eased t^2
        {2.0f, 90, 15, 30}, // past every frame: nothing changes
        {0.2f, 18, 10, 20}, // before the move's first frame: it jumps there
    };
    // The cases run in this order on the same widgets, and their order matters: the one at 2.0
    // changes nothing and so expects what the one at 1.0 left behind.
    for (const Case& c : cases) {
        // Time over unit time gives the frame. At 1.0 that is frame 10, halfway from 5 to 15 for
        // the move; squared, 0.5 becomes 0.25, so x = 10 + 20 * 0.25 = 15 and y = 20 + 40 * 0.25 =
        // 30. At 0.2 the turn is at frame 2 of 10, or 18 degrees.
        jump->updateToFrameByTime(c.time);
        EXPECT_FLOAT_EQ(jump->getCurrentTime(), c.time);
        EXPECT_NEAR(child->getRotation(), c.rotation, 1e-4) << "t = " << c.time;
        EXPECT_NEAR(leaf->getPosition().x, c.x, 1e-4) << "t = " << c.time;
        EXPECT_NEAR(leaf->getPosition().y, c.y, 1e-4) << "t = " << c.time;
    }
}

TEST_F(ActionTimelineTest, EasingTypesPickTheirEases) {
    struct Case {
        int type;
        std::type_index ease;
    };
    // Without an ease the frame hands back the bare move, so its type stands for "linear" in the
    // table.
    const std::type_index linear = typeid(CCMoveTo);
    // The table pins every number from 0 to 30, plus one value on each side that must fall back to
    // linear. The numbers come from data files, so renumbering would change how existing
    // animations play.
    const Case cases[] = {
        {0, linear},
        {1, typeid(CCEaseSineIn)},
        {2, typeid(CCEaseSineOut)},
        {3, typeid(CCEaseSineInOut)},
        {4, typeid(CCEaseQuadraticActionIn)},
        {5, typeid(CCEaseQuadraticActionOut)},
        {6, typeid(CCEaseQuadraticActionInOut)},
        {7, typeid(CCEaseCubicActionIn)},
        {8, typeid(CCEaseCubicActionOut)},
        {9, typeid(CCEaseCubicActionInOut)},
        {10, typeid(CCEaseQuarticActionIn)},
        {11, typeid(CCEaseQuadraticActionOut)},
        {12, typeid(CCEaseQuarticActionInOut)},
        {13, typeid(CCEaseQuinticActionIn)},
        {14, typeid(CCEaseQuinticActionOut)},
        {15, typeid(CCEaseQuinticActionInOut)},
        {16, typeid(CCEaseExponentialIn)},
        {17, typeid(CCEaseExponentialOut)},
        {18, typeid(CCEaseExponentialInOut)},
        {19, typeid(CCEaseCircleActionIn)},
        {20, typeid(CCEaseCircleActionOut)},
        {21, typeid(CCEaseCircleActionInOut)},
        {22, typeid(CCEaseElasticIn)},
        {23, typeid(CCEaseElasticOut)},
        {24, typeid(CCEaseElasticInOut)},
        {25, typeid(CCEaseBackIn)},
        {26, typeid(CCEaseBackOut)},
        {27, typeid(CCEaseBackInOut)},
        {28, typeid(CCEaseBounceIn)},
        {29, typeid(CCEaseBounceOut)},
        {30, typeid(CCEaseBounceInOut)},
        {31, linear},
        {-2, linear},
    };
    for (const Case& c : cases) {
        ActionMoveFrame frame;
        frame.setEasingType(c.type);
        CCActionInterval* action = frame.getAction(1);
        ASSERT_NE(action, nullptr) << c.type;
        // Typeid on the dereferenced pointer gives the exact dynamic type. A dynamic_cast would
        // also accept a subclass.
        EXPECT_EQ(std::type_index(typeid(*action)), c.ease) << "easing type " << c.type;
    }

    // -1: a Bezier over the first four parameters; with fewer it is linear.
    ActionRotationFrame bezier;
    bezier.setEasingType(-1);
    bezier.setRotation(100);
    // Only the first four numbers count; the 7 is there to show that extra ones are ignored.
    bezier.setEasingParameter({0, 0, 1, 1, 7});
    auto* eased = dynamic_cast<CCEaseBezierAction*>(bezier.getAction(1));
    ASSERT_NE(eased, nullptr);
    eased->startWithTarget(child);
    eased->update(0.25f);
    // With control values 0, 0, 1, 1 the curve at t = 0.25 is 3 * 0.75 * 0.0625 + 0.015625 =
    // 0.15625, and that share of a turn from 0 to 100 is 15.625.
    EXPECT_NEAR(child->getRotation(), 15.625f, 1e-4);
    // Neither an empty list nor three numbers make a curve, so the plain rotation comes back.
    for (std::vector<float> few : {std::vector<float>{}, {0, 0, 1}}) {
        bezier.setEasingParameter(few);
        CCActionInterval* plain = bezier.getAction(1);
        EXPECT_NE(dynamic_cast<CCRotateTo*>(plain), nullptr) << few.size() << " parameters";
    }
    // With no action to wrap there is nothing to ease, and the result is null.
    EXPECT_EQ(bezier.getEasingAction(nullptr), nullptr);
}

// An opacity is read as an int (past the int range it saturates) and kept as
// one: the fade goes to its low byte, also for values a float cannot hold.
TEST_F(ActionTimelineTest, AFadeFrameKeepsItsOpacityExactlyPastFloatPrecisionAndTheIntRange) {
    struct Case {
        const char* json;
        int opacity;
        GLubyte faded;
    };
    // The last column is the low byte of the middle one: 300 - 256 = 44, -1 gives 255, 16777217 is
    // 2^24 + 1 and gives 1, INT_MAX ends in 255 and INT_MIN in 0.
    const Case cases[] = {
        {"300", 300, 44},
        {"-1", -1, 255},
        {"16777217", 16777217, 1}, // a float holds 16777216
        {"2147483647", INT_MAX, 255},
        {"1e12", INT_MAX, 255},
        {"99999999999999999999", INT_MAX, 255},
        {"-1e12", INT_MIN, 0},
    };
    // One autoreleased layer serves all cases. No frame runs inside this test, so the pool isn't
    // drained under it.
    auto* target = CCLayerRGBA::create();
    for (const Case& c : cases) {
        rapidjson::Document doc;
        // The number is pasted in as text, so the parser sees each spelling as written: a plain
        // integer, an exponent, and digits beyond 64 bits.
        const std::string text =
            std::string(R"({"ActionTag": 3, "actionframelist": [{"frameid": 0, "opacity": )") + c.json + "}]}";
        DictionaryHelper::parse(doc, text.c_str(), text.size());
        auto* node = new ActionNode();
        node->autorelease();
        node->initWithDictionary(doc, root);
        ASSERT_EQ(node->getFrameList(kKeyframeFade)->count(), 1u) << c.json;
        auto* fade = static_cast<ActionFadeFrame*>(node->getFrameList(kKeyframeFade)->objectAtIndex(0));
        EXPECT_EQ(fade->getOpacity(), c.opacity) << c.json;
        CCActionInterval* action = fade->getAction(1);
        // No case ends at 128, so a fade that did nothing would be caught.
        target->setOpacity(128);
        action->startWithTarget(target);
        // Progress 1 sets the end value at once, with no need to run frames.
        action->update(1);
        EXPECT_EQ(target->getOpacity(), c.faded) << c.json;
    }
}

TEST_F(ActionTimelineTest, FrameKindsBuildTheirActions) {
    ActionRotationFrame from;
    from.setRotation(30);
    ActionRotationFrame to;
    to.setRotation(100);
    // From a source frame the rotation turns by the difference.
    auto* by = dynamic_cast<CCRotateBy*>(to.getAction(1, &from));
    ASSERT_NE(by, nullptr);
    // The difference is 100 - 30 = 70, so half of it on top of the starting 30 gives 65. The
    // widget has to stand at the source frame's angle for a relative turn to land on the target.
    child->setRotation(30);
    by->startWithTarget(child);
    by->update(0.5f);
    EXPECT_NEAR(child->getRotation(), 65, 1e-4);
    // Without a source frame there is no difference to take, so the turn goes to the absolute
    // angle.
    EXPECT_NE(dynamic_cast<CCRotateTo*>(to.getAction(1, nullptr)), nullptr);

    ActionFadeFrame fade;
    // New frames start from neutral values: opacity 255, white, scale 1.
    EXPECT_EQ(fade.getOpacity(), 255);
    EXPECT_NE(dynamic_cast<CCFadeTo*>(fade.getAction(1)), nullptr);
    ActionTintFrame tint;
    EXPECT_EQ(tint.getColor().r, 255);
    // A source frame of another kind does no harm: the tint still goes to its own colour.
    EXPECT_NE(dynamic_cast<CCTintTo*>(tint.getAction(1, &fade)), nullptr);
    ActionScaleFrame scale;
    EXPECT_EQ(scale.getScaleX(), 1);
    EXPECT_NE(dynamic_cast<CCScaleTo*>(scale.getAction(1)), nullptr);

    ActionFrame plain;
    // The variable starts with a real action, so the null checked below can only come from the
    // call.
    CCActionInterval* none = CCFadeTo::create(1, 1);
    const std::string out = captureStdout([&] { none = plain.getAction(1, &from); });
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(out.find("Need a definition of <getAction> for ActionFrame"), std::string::npos) << out;
}

TEST_F(ActionTimelineTest, AFinishCallbackMadeFramesEarlierRunsOnceWhenPlayedOut) {
    load("ui.json", kTurnAnimation);
    auto* counter = new FinishCounter();
    CCCallFunc* callback = counter->callFunc();
    // The callback is autoreleased, and the frames that follow drain the pool. Without this
    // reference it would be gone before it is played.
    callback->retain();
    frames(3); // made frames before it is handed over
    ActionObject* turn = manager->getActionByName("ui.json", "turn");
    ASSERT_NE(turn, nullptr);
    turn->play(callback);
    callback->release(); // only the animation keeps it now
    EXPECT_TRUE(turn->isPlaying());

    frames(20); // a third of a second
    // The turn lasts 60 frames, so after 20 it has moved the widget but not finished.
    EXPECT_EQ(counter->runs, 0);
    EXPECT_GT(child->getRotation(), 0);
    frames(60); // well past the one-second line
    EXPECT_EQ(counter->runs, 1);
    EXPECT_NEAR(child->getRotation(), 90, 1e-3);
    EXPECT_FALSE(turn->isPlaying());
    frames(30);
    EXPECT_EQ(counter->runs, 1) << "a finished animation runs its callback once, not on every later frame";

    // Played again, the stored callback runs once more.
    manager->playActionByName("ui.json", "turn");
    // Playing by name without a callback keeps the one from the earlier play. 80 frames cover the
    // whole second with some to spare.
    frames(80);
    EXPECT_EQ(counter->runs, 2);
    counter->release();
}

TEST_F(ActionTimelineTest, ALoopReplaysAndRunsTheCallbackEachTimeUntilStopped) {
    load("ui.json", R"({"actionlist": [{"name": "spin", "loop": true, "unittime": 0.1, "actionnodelist": [
      {"ActionTag": 2, "actionframelist": [{"frameid": 0, "rotation": 0}, {"frameid": 2, "rotation": 90}]}]}]})");
    auto* counter = new FinishCounter();
    // The callback goes straight into the play call with no frame in between, so it needs no extra
    // retain here. The call returns the animation it started.
    ActionObject* spin = manager->playActionByName("ui.json", "spin", counter->callFunc());
    ASSERT_NE(spin, nullptr);
    frames(60); // a second: five 0.2 s rounds, give or take the frame the check sees each end
    EXPECT_GE(counter->runs, 4);
    EXPECT_LE(counter->runs, 5);
    EXPECT_TRUE(spin->isPlaying());

    // A callback that stops the loop ends it.
    counter->onRun = [spin] { spin->stop(); };
    // A round takes 12 frames, so 30 are enough for the callback to come round again and stop the
    // loop from inside its own run.
    frames(30);
    // The count is taken after the stop. Another 30 frames, more than two rounds, must leave it as
    // it is.
    const int stoppedAt = counter->runs;
    EXPECT_FALSE(spin->isPlaying());
    frames(30);
    EXPECT_EQ(counter->runs, stoppedAt);
    counter->release();
}

TEST_F(ActionTimelineTest, FreeingTheUIWhileItsAnimationIsStoredThenPlayingAndStoppingIsClean) {
    load("ui.json", kTurnAnimation);
    ActionObject* turn = manager->getActionByName("ui.json", "turn");
    ASSERT_NE(turn, nullptr);
    turn->play();
    // Five frames put the turn well short of its end, so its action is still running when the tree
    // goes.
    frames(5);
    // The tree goes while its animation runs: removing it cleans its actions.
    root->removeFromParentAndCleanup(true);
    // Setting the pointer to null keeps TearDown from releasing the root again. From here on the
    // child and leaf pointers must not be used either.
    CC_SAFE_RELEASE_NULL(root);
    frames(2);

    auto* counter = new FinishCounter();
    turn->play(counter->callFunc());
    // Three frames are far less than the animation's second, so the callback can only come from
    // treating the missing widget as finished.
    frames(3);
    EXPECT_EQ(counter->runs, 1) << "a time line without its widget counts as done";
    // Jumping and stopping must also pass over a node whose widget is gone.
    turn->updateToFrameByTime(0.5f);
    turn->stop();
    manager->playActionByName("ui.json", "turn");
    frames(2);
    manager->getActionByName("ui.json", "turn")->stop();
    counter->release();
}

TEST_F(ActionTimelineTest, ACallbackMayDropTheAnimationsWhileTheyFinish) {
    load("ui.json", kTurnAnimation);
    auto* counter = new FinishCounter();
    // The callback drops the list holding the very animation that is calling it, so the animation
    // has to stay alive until its own update returns.
    counter->onRun = [this] { manager->releaseActions(); };
    manager->playActionByName("ui.json", "turn", counter->callFunc());
    frames(80);
    EXPECT_EQ(counter->runs, 1);
    EXPECT_EQ(manager->getActionByName("ui.json", "turn"), nullptr);
    // These frames would show an update still scheduled for an animation that has been dropped.
    frames(5);
    counter->release();
}

TEST_F(ActionTimelineTest, NodesAddedByHandTakeTheUnitTimeAndNullsAreIgnored) {
    load("ui.json", R"({"actionlist": [{"name": "a", "unittime": 0.2}]})");
    ActionObject* a = manager->getActionByName("ui.json", "a");
    ASSERT_NE(a, nullptr);
    // Adding or removing null must leave the animation unchanged.
    a->addActionNode(nullptr);
    a->removeActionNode(nullptr);

    rapidjson::Document doc;
    const char* text =
        R"({"ActionTag": 2, "actionframelist": [{"frameid": 0, "rotation": 0}, {"frameid": 5, "rotation": 60}]})";
    DictionaryHelper::parse(doc, text, std::char_traits<char>::length(text));
    auto* node = new ActionNode();
    node->initWithDictionary(doc, root);
    // Adding hands the node the animation's unit time, 0.2, and a later change reaches nodes
    // already added.
    a->addActionNode(node);
    EXPECT_FLOAT_EQ(node->getUnitTime(), 0.2f);
    a->setUnitTime(0.1f);
    EXPECT_FLOAT_EQ(node->getUnitTime(), 0.1f);
    a->updateToFrameByTime(0.25f);
    // 0.25 s at 0.1 s a frame is frame 2.5 of 5, halfway to 60 degrees.
    EXPECT_NEAR(child->getRotation(), 30, 1e-4);
    // The test still holds the reference from creating the node, so it outlives its removal and is
    // released at the end.
    a->removeActionNode(node);
    // The angle is put back to 0 first, or the 30 from the earlier jump would hide whether the
    // removed node still acts.
    child->setRotation(0);
    a->updateToFrameByTime(0.25f);
    EXPECT_EQ(child->getRotation(), 0) << "a removed node no longer moves its widget";
    node->release();
}

} // namespace

// The action bindings on a node that shows opacity and colour: the byte and
// short narrowings of the fade and tint arguments (the values the natives
// receive, read back from the target), and the ease curves driven through
// update on a move.
#include "ScriptTestSupport.h"

#include "actions/CCActionTween.h"
#include "base_nodes/CCNodeRGBA.h"
#include "jsb_cc.h"
#include "jsb_generated_support.h"

#include <string>

namespace engine::test {
namespace {

// A node that takes tweened values, recording the last one and its key.
class TweenProbe : public CCNode, public CCActionTweenDelegate {
public:
    void updateTweenAction(float value, const char* key) override {
        last = value;
        lastKey = key;
    }
    float last = -1;
    std::string lastKey;
};

class ActionBindingTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        registerEngine();
        // No script class shows opacity here: the native RGBA node reaches
        // scripts as a cc.Node, which is all the actions need.
        target = CCNodeRGBA::create();
        target->retain();
        JS::RootedObject global(cx, core->getGlobalObject());
        JS::RootedValue value(cx);
        ASSERT_TRUE(jsb::fromNative<CCNode>(cx, target, &value));
        ASSERT_TRUE(JS_SetProperty(cx, global, "target", value));
    }
    void TearDown() override {
        target->release();
        ScriptHostTest::TearDown();
    }

    // Runs make (an expression giving an action) to its end on the target.
    void runToEnd(const std::string& make) {
        JS::RootedValue v(cx);
        std::string text = "(function () { var a = " + make + "; a.startWithTarget(target); a.update(1); })()";
        ASSERT_TRUE(eval(text.c_str(), &v)) << make;
    }

    CCNodeRGBA* target = nullptr;
};

TEST_F(ActionBindingTest, OpacitiesAndEndColoursKeepTheLowByteOfTheTruncatedNumber) {
    struct Row {
        const char* value;
        int byte;
    };
    const Row rows[] = {{"255", 255}, {"256", 0}, {"300", 44}, {"127.9", 127}, {"-1", 255}, {"-0.5", 0}, {"1e12", 255}};
    for (const Row& row : rows) {
        target->setOpacity(7);
        runToEnd(std::string("cc.FadeTo.create(1, ") + row.value + ")");
        EXPECT_EQ(target->getOpacity(), row.byte) << row.value;
        target->setColor(ccc3(1, 2, 3));
        runToEnd(std::string("cc.TintTo.create(2, ") + row.value + ", 0, " + row.value + ")");
        EXPECT_EQ(target->getColor().r, row.byte) << row.value;
        EXPECT_EQ(target->getColor().g, 0);
        EXPECT_EQ(target->getColor().b, row.byte) << row.value;
    }
}

TEST_F(ActionBindingTest, ColourChangesKeepTheLowSixteenBitsAsASignedShort) {
    // From 100 each: 40000 arrives as -25536, -1 as -1, 65536 as 0; the
    // channel is the byte of start + change.
    target->setColor(ccc3(100, 100, 100));
    runToEnd("cc.TintBy.create(1, 40000, -1, 65536)");
    EXPECT_EQ(target->getColor().r, static_cast<GLubyte>(100 - 25536));
    EXPECT_EQ(target->getColor().g, 99);
    EXPECT_EQ(target->getColor().b, 100);
    // The reverse negates each change.
    target->setColor(ccc3(100, 100, 100));
    runToEnd("cc.TintBy.create(1, 40000, -1, 65536).reverse()");
    EXPECT_EQ(target->getColor().r, static_cast<GLubyte>(100 + 25536));
    EXPECT_EQ(target->getColor().g, 101);
    EXPECT_EQ(target->getColor().b, 100);
    target->setColor(ccc3(100, 100, 100));
    runToEnd("cc.TintBy.create(1, -32769, 32768, 70000)");
    EXPECT_EQ(target->getColor().r, static_cast<GLubyte>(100 + 32767));
    EXPECT_EQ(target->getColor().g, static_cast<GLubyte>(100 - 32768));
    EXPECT_EQ(target->getColor().b, static_cast<GLubyte>(100 + 4464));
}

TEST_F(ActionBindingTest, FadesAndTheirReversesRunOnTheTarget) {
    target->setOpacity(255);
    runToEnd("cc.FadeOut.create(0.5)");
    EXPECT_EQ(target->getOpacity(), 0);
    runToEnd("cc.FadeOut.create(0.5).reverse()");
    EXPECT_EQ(target->getOpacity(), 255);
    JS::RootedValue v(cx);
    ASSERT_TRUE(eval("var half = cc.FadeIn.create(1); half.startWithTarget(target); half.update(0.5);", &v));
    EXPECT_EQ(target->getOpacity(), 127);
}

TEST_F(ActionBindingTest, TweensHandTheirKeyAndValuesToTheDelegate) {
    auto* probe = new TweenProbe();
    JS::RootedObject global(cx, core->getGlobalObject());
    JS::RootedValue value(cx);
    ASSERT_TRUE(jsb::fromNative<CCNode>(cx, probe, &value));
    ASSERT_TRUE(JS_SetProperty(cx, global, "probe", value));
    ASSERT_TRUE(eval("var tween = cc.ActionTween.create(1, 5, 10, 20); tween.startWithTarget(probe);"
                     "tween.update(0.5);",
                     &value));
    EXPECT_EQ(probe->lastKey, "5") << "a number key arrives as its text";
    EXPECT_FLOAT_EQ(probe->last, 15);
    ASSERT_TRUE(eval("var back = tween.reverse(); back.startWithTarget(probe); back.update(1);", &value));
    EXPECT_FLOAT_EQ(probe->last, 10) << "the reverse swaps from and to";
    EXPECT_EQ(probe->lastKey, "5");
    EXPECT_EQ(evalString("String(back instanceof cc.ActionTween) + ' ' + back.getDuration()"), "true 1");
    probe->release();
}

TEST_F(ActionBindingTest, CallFunctionTargetsAreRetainedOnceAndReleasedOnReplace) {
    const unsigned before = target->retainCount();
    JS::RootedValue v(cx);
    ASSERT_TRUE(eval("var call = new cc.CallFunc(); call.retain(); call.setTargetCallback(target);", &v));
    EXPECT_EQ(target->retainCount(), before + 1);
    ASSERT_TRUE(eval("call.setTargetCallback(target);", &v));
    EXPECT_EQ(target->retainCount(), before + 1) << "the same target again changes nothing";
    EXPECT_TRUE(evalBool("call.getTargetCallback() === target"));
    ASSERT_TRUE(eval("call.setTargetCallback(cc.Node.create());", &v));
    EXPECT_EQ(target->retainCount(), before) << "the replaced target is released";
    ASSERT_TRUE(eval("call.release();", &v));
    // The internal holder of a script callback has no script class.
    EXPECT_TRUE(evalBool("cc.CallFunc.create(function () {}).getTargetCallback() === null"));
}

TEST_F(ActionBindingTest, EasesHandTheirCurveToTheInnerMove) {
    // [ease over a move by 100 along x, t, x]
    struct Row {
        const char* ease;
        double t;
        double x;
    };
    const Row rows[] = {
        {"cc.EaseIn.create(m, 2)", 0.5, 25},
        {"cc.EaseOut.create(m, 2)", 0.25, 50},
        {"cc.EaseSineIn.create(m)", 1, 100},
        {"cc.EaseExponentialOut.create(m)", 0, 0},
        {"cc.EaseBounceIn.create(m)", 0.5, 100 * (1 - 0.765625)},
        {"cc.EaseElasticIn.create(m)", 1, 100},
        {"cc.EaseRateAction.create(m, 3)", 0.5, 50},
        {"cc.ActionEase.create(m)", 0.75, 75},
    };
    for (const Row& row : rows) {
        target->setPosition(CCPoint(0, 0));
        std::string text = std::string("(function () { var m = cc.MoveBy.create(1, {x: 100, y: 0}); var e = ") +
                           row.ease + "; e.startWithTarget(target); e.update(" + std::to_string(row.t) +
                           "); return target.getPositionX(); })()";
        EXPECT_NEAR(evalNumber(text.c_str()), row.x, 1e-4) << row.ease;
    }
}

} // namespace
} // namespace engine::test

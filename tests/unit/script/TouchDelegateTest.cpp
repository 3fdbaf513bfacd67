// Script touch delegates: priority and swallowing between two targeted
// delegates, the map keeping the first of a twice-registered object, a
// targeted delegate without an object, and standard delegates.
#include "ScriptTestSupport.h"

#include "CCDirector.h"
#include "cocoa/CCSet.h"
#include "js_bindings_core.h"
#include "jsb_cc.h"
#include "jsb_touch_delegate.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

#include <string>

namespace engine::test {
namespace {

// Each test registers script objects made by receiver() with the touch dispatcher, sends one touch
// through it with tap(), and compares the script calls, in order, with an expected string. The
// script-side array calls is the shared record: receivers append to it and take() joins and
// empties it, so each tap() reports only its own calls. receiver() takes the value that
// onTouchBegan answers, which lets a test choose whether the delegate claims the touch.
class TouchDelegateTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        registerEngine();
        dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
        run("var calls = []; function L(s) { calls.push(s); }"
            "function take() { var t = calls.join(' '); calls = []; return t; }"
            "function receiver(name, claims) { return {"
            "  onTouchBegan: function () { L(name + ':began'); return claims; },"
            "  onTouchEnded: function () { L(name + ':ended'); },"
            "  onTouchesBegan: function (ts) { L(name + ':touches' + ts.length); } }; }");
    }
    // The dispatcher and director are cleared while the script host still exists; the base
    // TearDown comes last.
    void TearDown() override {
        dispatcher->removeAllDelegates();
        CCDirector::sharedDirector()->end();
        CCDirector::sharedDirector()->mainLoop();
        ScriptHostTest::TearDown();
    }
    // One touch down and up; the calls it gave.
    std::string tap() {
        // The set retains the touch, so the release below leaves the set as its owner.
        CCTouch* touch = new CCTouch();
        touch->setTouchInfo(1, 10, 10);
        CCSet* set = CCSet::create();
        set->addObject(touch);
        touch->release();
        dispatcher->touchesBegan(set, nullptr);
        dispatcher->touchesEnded(set, nullptr);
        return evalString("take()");
    }

    CCTouchDispatcher* dispatcher = nullptr;
};

// The lower priority number is asked first. While a claims and swallows, b sees neither began nor
// ended; once a is unregistered the same tap reaches b.
TEST_F(TouchDelegateTest, SwallowingDelegateKeepsTouchesFromLaterOnes) {
    run("var a = receiver('a', true), b = receiver('b', true);"
        "cc.registerTargetedDelegate(0, true, a); cc.registerTargetedDelegate(1, false, b);");
    EXPECT_EQ(tap(), "a:began a:ended");
    run("cc.unregisterTouchDelegate(a);");
    EXPECT_EQ(tap(), "b:began b:ended");
    run("cc.unregisterTouchDelegate(a); cc.unregisterTouchDelegate({});"); // unknown: nothing changes
    EXPECT_EQ(tap(), "b:began b:ended");
}

TEST_F(TouchDelegateTest, NonSwallowingOrRefusingDelegatesLetTouchesThrough) {
    // Swallowing takes effect only after a claim, so a and c are asked, get no ended, and do not
    // stop the touch from reaching b.
    run("var a = receiver('a', false), b = receiver('b', true), c = receiver('c', 1);"
        "cc.registerTargetedDelegate(0, true, a); cc.registerTargetedDelegate(1, true, c);"
        "cc.registerTargetedDelegate(2, false, b);");
    // a does not claim (false), c answers 1, which is not the boolean true.
    EXPECT_EQ(tap(), "a:began c:began b:began b:ended");
}

TEST_F(TouchDelegateTest, TwiceRegisteredObjectKeepsTheSecondDelegateAfterOneUnregister) {
    run("var a = receiver('a', true); cc.registerTargetedDelegate(0, false, a);"
        "cc.registerTargetedDelegate(1, false, a);");
    // The map counts one object, yet the dispatcher holds two delegates for it, so each phase of
    // the tap calls a twice.
    EXPECT_EQ(JSTouchDelegate::delegateCount(), 1u);
    EXPECT_EQ(tap(), "a:began a:began a:ended a:ended");
    run("cc.unregisterTouchDelegate(a);");
    EXPECT_EQ(tap(), "a:began a:ended");
}

// It has the earlier priority and asks to swallow, yet b still gets the touch; the count of 1 is b
// alone.
TEST_F(TouchDelegateTest, TargetedDelegateWithoutObjectClaimsNothing) {
    run("var b = receiver('b', true); cc.registerTargetedDelegate(0, true);"
        "cc.registerTargetedDelegate(1, true, b);");
    EXPECT_EQ(tap(), "b:began b:ended");
    EXPECT_EQ(JSTouchDelegate::delegateCount(), 1u);
}

TEST_F(TouchDelegateTest, StandardDelegateGetsTheTouchArrayAndArgumentErrors) {
    run("var s = receiver('s', true); cc.registerStandardDelegate(s, -5);");
    // receiver() defines no onTouchesEnded, so the touch's end leaves no entry.
    EXPECT_EQ(tap(), "s:touches1");
    run("var e1 = '', e2 = '', e3 = '';"
        "try { cc.registerStandardDelegate(); } catch (e) { e1 = e.message; }"
        "try { cc.registerTargetedDelegate(); } catch (e) { e2 = e.message; }"
        "try { cc.unregisterTouchDelegate(); } catch (e) { e3 = e.message; }");
    EXPECT_EQ(evalString("e1"), "wrong number of arguments: 0, was expecting >= 1");
    EXPECT_EQ(evalString("e2"), "wrong number of arguments: 0, was expecting >=1");
    EXPECT_EQ(evalString("e3"), "wrong number of arguments: 0, was expecting 1");
}

TEST_F(TouchDelegateTest, DelegateObjectSurvivesMovingCollections) {
    // The function's local is the only script name for the receiver, so after it returns just the
    // registration can keep the object alive.
    run("(function () { var hidden = receiver('h', true); cc.registerTargetedDelegate(0, true, hidden); })();");
    moveEverything();
    moveEverything();
    EXPECT_EQ(tap(), "h:began h:ended");
}

} // namespace
} // namespace engine::test

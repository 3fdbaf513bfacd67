// What natives that outlive a reset of the host hold of the old scripts: a
// studio widget's listeners, a node's schedule, an action's callback, a
// touch delegate, a control's target and a scroll view's delegate. After
// the reset none of them runs when its native fires, and none keeps the old
// global (and all it reaches) alive. The reset itself collects the old
// global: whatever the old game left (its data, a pending promise job, a
// physics space and its records, a schedule), nothing of it is alive after.
#include "StudioScriptSupport.h"

#include "CCDirector.h"
#include "GUI/CCControlExtension/CCControl.h"
#include "GUI/CCScrollView/CCScrollView.h"
#include "Studio/GUI/PageView.h"
#include "Studio/GUI/ScrollView.h"
#include "cocoa/CCSet.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

#include "jsb_registrations.h"

#include <js/GCAPI.h>

#include <memory>
#include <string>

namespace engine::test {
namespace {

// Every function handed to a native reaches `big` through the global: any
// one kept across the reset keeps it all.
constexpr const char* kOldScripts = R"(
var big = [];
for (var i = 0; i < 200000; ++i) big.push({i: i});
function note(what) { return function () { log('old: ' + what + ' ' + big.length); return true; }; }
var scene = cc.Scene.create();
cc.Director.getInstance().runWithScene(scene);
// On the scene itself: a touch group would look at the test's touches.
var ui = {addWidget: function (w) { scene.addChild(w); }};
function page() { var p = ccs.Layout.create(); p.setSize({width: 40, height: 40}); return p; }
var pages = ccs.PageView.create();
pages.setSize({width: 40, height: 40});
pages.addPage(page());
pages.addPage(page());
ui.addWidget(pages);
pages.addEventListenerPageView(note('page'), null);
var scroll = ccs.ScrollView.create();
scroll.setSize({width: 40, height: 40});
scroll.setInnerContainerSize({width: 40, height: 120});
ui.addWidget(scroll);
scroll.addEventListenerScrollView(note('scroll'), null);
var list = ccs.ListView.create();
ui.addWidget(list);
list.addEventListenerListView(note('list'), null);
var button = ccs.Button.create();
ui.addWidget(button);
button.addTouchEventListener(note('button'), null);
scene.schedule(note('schedule'), 0);
scene.runAction(cc.RepeatForever.create(
    cc.Sequence.create(cc.DelayTime.create(0.1), cc.CallFunc.create(note('callfunc')))));
cc.registerTargetedDelegate(0, true, {onTouchBegan: note('touch')});
var control = cc.ControlButton.create();
scene.addChild(control);
control.setTouchEnabled(false); // its event is sent by the test
control.addTargetWithActionForControlEvents(null, note('control'), 1);
var delegated = cc.ScrollView.create();
delegated.setDelegate({scrollViewDidScroll: note('delegate')});
scene.addChild(delegated);
delegated.setTouchEnabled(false); // scrolled by the test
true;
)";

class ResetBindingTest : public StudioScriptFixture {
protected:
    ResetBindingTest() : StudioScriptFixture("") {}
    void TearDown() override {
        CCDirector::sharedDirector()->getTouchDispatcher()->removeAllDelegates();
        StudioScriptFixture::TearDown();
    }
    // The native behind a global of the scripts.
    template <class T> T* nativeOf(const char* name) {
        JS::RootedValue v(cx);
        EXPECT_TRUE(eval(name, &v)) << name;
        return v.isObject() ? dynamic_cast<T*>(static_cast<CCObject*>(jsb_get_native(&v.toObject()))) : nullptr;
    }
    // A tap anywhere: the targeted delegate hears it.
    static void tap() {
        CCTouch* touch = new CCTouch();
        touch->setTouchInfo(1, 10, 10);
        CCSet* set = CCSet::create();
        set->addObject(touch);
        touch->release();
        CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
        dispatcher->touchesBegan(set, nullptr);
        dispatcher->touchesEnded(set, nullptr);
    }
    // What each native fires: the schedule, the action, a page turn (to
    // page), the scroll's events and the delegate's, a tap and the
    // control's event.
    std::string fireEverything(int page, ui::PageView* pages, ui::ScrollView* scroll,
                               extension::CCScrollView* delegated, extension::CCControl* control) {
        // Script errors and log() reach standard error, the binding's lines
        // standard output.
        ::testing::internal::CaptureStderr();
        std::string out = captureStdout([&] {
            pages->scrollToPage(page);
            scroll->jumpToTop();
            scroll->scrollToBottom(0.2f, false);
            delegated->setContentOffset(CCPoint(0, static_cast<float>(5 + page)));
            for (int i = 0; i < 10; ++i) {
                frame(50000);
            }
            tap();
            control->sendActionsForControlEvents(extension::kControlEventTouchDown);
        });
        return out + ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(ResetBindingTest, NativesThatOutliveAResetCallNothingAndKeepNothingOfTheOldScripts) {
    run(kOldScripts);
    frame();
    auto* pages = nativeOf<ui::PageView>("pages");
    auto* scroll = nativeOf<ui::ScrollView>("scroll");
    auto* delegated = nativeOf<extension::CCScrollView>("delegated");
    auto* control = nativeOf<extension::CCControl>("control");
    ASSERT_TRUE(pages && scroll && delegated && control);

    // Each one calls its script while the scripts live.
    std::string before = fireEverything(1, pages, scroll, delegated, control);
    for (const char* what : {"page", "scroll", "schedule", "callfunc", "touch", "control", "delegate"}) {
        EXPECT_NE(before.find(std::string("old: ") + what + " 200000"), std::string::npos) << what << "\n" << before;
    }
    core->garbageCollect(true);
    const uint32_t held = JS_GetGCParameter(cx, JSGC_BYTES);

    core->reset();
    std::string after = fireEverything(0, pages, scroll, delegated, control);
    EXPECT_EQ(after.find("old: "), std::string::npos) << after;
    EXPECT_EQ(after.find("Invalid Native Object"), std::string::npos) << after;
    EXPECT_EQ(after.find("Error"), std::string::npos) << after;

    // The 200,000 objects went with the old global.
    core->garbageCollect(true);
    const uint32_t left = JS_GetGCParameter(cx, JSGC_BYTES);
    EXPECT_LT(left, held / 2) << held << " -> " << left;
}

// What an old game leaves around at its reset: each row keeps `witness`
// (and through it the old global) where the row says, and the reset alone,
// with no collection asked for, must leave neither alive.
struct LeftOver {
    const char* where;
    const char* script;
};

const LeftOver kLeftOvers[] = {
    {"a global's data", "var witness = {}; var big = []; for (var i = 0; i < 200000; ++i) big.push({i: i});"},
    {"a pending promise job",
     "var witness = {}; Promise.resolve().then(function () { log('old: job ' + typeof witness); });"},
    {"a script root", "var witness = {}; __jsc__.addGCRootObject(witness);"},
    {"a member of a space", "var witness = {}; var space = new cp.Space();"
                            "space.addBody(new cp.Body(1, 1)).witness = witness;"},
    {"a body's user data that refers back to it",
     "var witness = {}; var space = new cp.Space(); var body = space.addBody(new cp.Body(1, 1));"
     "body.setUserData({body: body, witness: witness});"},
    {"the user data of a body made by the plain functions",
     "var witness = {}; var handle = cp.bodyNew(1, 1); cp.bodySetUserData(handle, {witness: witness});"},
    {"a space's handler", "var witness = {}; var space = new cp.Space();"
                          "space.addCollisionHandler(1, 2, function () { return witness; }, null, null, null);"},
    {"a node's schedule", "var witness = {}; var scene = cc.Scene.create(); var director = cc.Director.getInstance();"
                          "director.getRunningScene() ? director.replaceScene(scene) : director.runWithScene(scene);"
                          "scene.schedule(function () { log('old: schedule ' + typeof witness); }, 0);"},
};

class ResetCollectionTest : public DirectorFixture<ScriptHostTest> {
protected:
    void SetUp() override {
        ASSERT_NE(requireGLContext(), nullptr);
        DirectorFixture<ScriptHostTest>::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // Every reset makes the client's global again.
        jsb::addRegistrations(core);
        core->reset();
    }
};

TEST_F(ResetCollectionTest, AResetLeavesNothingOfTheOldGlobalAlive) {
    for (const LeftOver& row : kLeftOvers) {
        SCOPED_TRACE(row.where);
        run(row.script);
        std::unique_ptr<WeakHolder> witness;
        std::unique_ptr<WeakHolder> global;
        {
            JS::RootedValue v(cx);
            ASSERT_TRUE(eval("witness", &v));
            ASSERT_TRUE(v.isObject());
            witness = std::make_unique<WeakHolder>(cx, &v.toObject());
            global = std::make_unique<WeakHolder>(cx, core->getGlobalObject());
        }
        core->reset();
        EXPECT_FALSE(witness->alive());
        EXPECT_FALSE(global->alive());
        // Nothing of the old scripts runs in the new global's frames.
        ::testing::internal::CaptureStderr();
        std::string out = captureStdout([&] {
            for (int i = 0; i < 3; ++i) {
                core->frameStarted();
                frame();
            }
        });
        out += ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(out.find("old: "), std::string::npos) << out;
    }
}

} // namespace
} // namespace engine::test

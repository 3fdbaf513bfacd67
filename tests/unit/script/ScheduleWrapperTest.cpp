// Script schedules on a fixed-step clock: per-frame call logs of schedule,
// scheduleOnce, scheduleUpdate, unschedule from inside the callback and a
// node leaving and re-entering the tree; wrapper lifetimes under moving
// collections; retain/release across frames. Frames are 0.1 s apart; a
// timer counts from its first tick, so it fires one frame after scheduling.
#include "DirectorTest.h"
#include "ScriptTestSupport.h"

#include "CCDirector.h"
#include "CCScheduler.h"
#include "actions/CCActionInstant.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCAutoreleasePool.h"
#include "js_bindings_core.h"
#include "jsb_log.h"
#include "jsb_script_retains.h"
#include "jsb_templates.h"
#include "layers_scenes_transitions_nodes/CCScene.h"

#include <memory>
#include <string>

namespace engine::test {
namespace {

// Steps a director by hand and compares strings of what script callbacks logged in each frame.
// Callbacks push words with L, and frames() advances the clock and drains them with take(), so "|a
// b" means a silent frame followed by one in which a and then b ran. The entry counts of
// JSScheduleWrapper show whether a registration has gone, while a probe object with a counting
// finalizer, or a WeakHolder, shows whether its closure was collected. The wrapper tables and this
// counter outlive a single test, so the tables are emptied in TearDown and the counter is set to
// zero before use.
int g_probeFinalized = 0;
// Runs during a collection, when script objects must not be touched, so it does no more than
// count.
void probeFinalize(JS::GCContext*, JSObject*) { ++g_probeFinalized; }
const JSClassOps kProbeOps = [] {
    JSClassOps ops{};
    ops.finalize = probeFinalize;
    return ops;
}();
// Foreground finalizing keeps the finalizer on the thread that collects, so a plain int is enough
// and the count is up to date when the collection returns. The class and its ops are static
// because the engine keeps pointers to them for as long as probes exist.
const JSClass kProbeClass = [] {
    JSClass c{};
    c.name = "FinalizerProbe";
    c.flags = JSCLASS_FOREGROUND_FINALIZE;
    c.cOps = &kProbeOps;
    return c;
}();

// Script calls this to get an object whose death can be counted. On failure it returns false and
// leaves the exception from JS_NewObject for the caller.
bool makeProbe(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSObject* obj = JS_NewObject(cx, &kProbeClass);
    if (!obj) {
        return false;
    }
    args.rval().setObject(*obj);
    return true;
}

class ScheduleWrapperTest : public DirectorFixture<ScriptHostTest> {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        registerEngine();
        // Rooted because the calls below allocate and may move the global.
        JS::RootedObject global(cx, core->getGlobalObject());
        JS_DefineFunction(cx, global, "makeProbe", makeProbe, 0, 0);
        frameMicros = 100000; // 0.1 s a frame
        scene = CCScene::create();
        director->runWithScene(scene);
        // runWithScene only queues the scene; this frame makes it the running one. Nodes added
        // later then enter at once and their schedules start unpaused, on which the expected logs
        // depend.
        frame();
        js_proxy* proxy = js_get_or_create_proxy<CCNode>(cx, static_cast<CCNode*>(scene));
        ASSERT_NE(proxy, nullptr);
        JS::RootedValue sceneValue(cx, JS::ObjectValue(*proxy->obj.get()));
        JS_SetProperty(cx, global, "scene", sceneValue);
        // The scheduler is passed as a plain CCObject, so its script class is looked up and given
        // explicitly; the scripts need its scheduling methods.
        js_proxy* sched = jsb_create_proxy_of_type(cx, static_cast<CCObject*>(director->getScheduler()),
                                                   jsb_find_type_class(TypeTest<CCScheduler>::s_id()));
        ASSERT_NE(sched, nullptr);
        JS::RootedValue schedValue(cx, JS::ObjectValue(*sched->obj.get()));
        JS_SetProperty(cx, global, "scheduler", schedValue);
        // take() empties the log as it reads, so a callback's word appears in the group of the
        // frame that ran it and nowhere else.
        run("var calls = []; function L(s) { calls.push(s); }"
            "function take() { var t = calls.join(' '); calls = []; return t; }");
    }
    void TearDown() override {
        // The tables are static and would carry targets into the next test, whose counts start
        // from zero. They are emptied while the director still exists.
        JSScheduleWrapper::removeAllTargets();
        DirectorFixture::TearDown();
    }
    // The calls logged during n frames, one group per frame.
    std::string frames(int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            frame();
            std::string f = evalString("take()");
            // The bar goes before every group but the first: the groups "", "t" and "t" give
            // "|t|t", and a single silent frame gives an empty string.
            out += (i ? "|" : "") + f;
        }
        return out;
    }

    CCScene* scene = nullptr;
};

TEST_F(ScheduleWrapperTest, SchedulingScenariosGiveTheirPerFrameLogs) {
    struct Case {
        // Each setup must name its node n, because the clean-up after the comparison works through
        // that global.
        const char* setup;
        int frames;
        const char* expected;
    };
    const Case cases[] = {
        // A timer starts counting on its first tick; then every frame, with dt.
        {"var n = new cc.Node(); scene.addChild(n); n.schedule(function (dt) { L('t' + dt.toFixed(1)); });", 3,
         "|t0.1|t0.1"},
        // Interval 0.2 over 0.1 frames.
        {"var n = new cc.Node(); scene.addChild(n); n.schedule(function () { L('t'); }, 0.2);", 4, "||t|"},
        // Interval 0, repeat 1 (runs twice), no delay.
        {"var n = new cc.Node(); scene.addChild(n); n.schedule(function () { L('r'); }, 0, 1);", 4, "|r|r|"},
        // Once, after a delay of 0.15.
        {"var n = new cc.Node(); scene.addChild(n); n.scheduleOnce(function () { L('o'); }, 0.15);", 4, "||o|"},
        // Five arguments file the wrapper and schedule nothing.
        {"var n = new cc.Node(); scene.addChild(n); n.schedule(function () { L('x'); }, 1, 2, 3, 4);", 2, "|"},
        // The update function of the object, by name on every frame.
        {"var n = new cc.Node(); scene.addChild(n); n.update = function () { L('u'); }; n.scheduleUpdate();"
         "n.scheduleUpdate();",
         2, "u|u"},
        // Unschedule from inside the callback.
        {"var n = new cc.Node(); scene.addChild(n); var k = 0;"
         "var f = function () { L('c' + (++k)); if (k == 2) n.unschedule(f); }; n.schedule(f);",
         4, "|c1|c2|"},
        // Paused while out of the tree, resumed when it enters again.
        {"var n = new cc.Node(); n.retain(); scene.addChild(n); n.schedule(function () { L('p'); });", 2, "|p"},
        // A node that never ran schedules paused.
        {"var n = new cc.Node(); n.retain(); n.schedule(function () { L('q'); });", 2, "|"},
        // unscheduleUpdate stops the update; unscheduleAllCallbacks the timers.
        {"var n = new cc.Node(); scene.addChild(n); n.update = function () { L('u'); };"
         "n.scheduleUpdateWithPriority(-1); n.schedule(function () { L('t'); n.unscheduleUpdate(); });"
         "n.schedule(function () { n.unscheduleAllCallbacks(); }, 0.25);",
         5, "u|u t|t|t|"},
    };
    for (const Case& c : cases) {
        run(c.setup);
        // In the last row the 0.25 timer counts 0, 0.1, 0.2 and 0.3 over four frames, so it fires
        // in the fourth, after t has logged, and the fifth is silent. The update logs twice
        // because t first runs, and unschedules it, in the second frame.
        EXPECT_EQ(frames(c.frames), c.expected) << c.setup;
        // Unschedules n directly, since a row may leave its node outside the scene, where
        // removeAllChildren does not reach it.
        run("n.unscheduleAllCallbacks(); n.unscheduleUpdate(); scene.removeAllChildren();"
            "calls = [];");
    }
}

TEST_F(ScheduleWrapperTest, ExitPausesAndEnterResumesTheNodesSchedules) {
    run("var n = new cc.Node(); n.retain(); scene.addChild(n);"
        "n.schedule(function () { L('t'); }); n.update = function () { L('u'); }; n.scheduleUpdate();");
    EXPECT_EQ(frames(2), "u|u t");
    // The false argument asks for no cleanup, so the schedules stay registered and are merely
    // paused.
    run("scene.removeChild(n, false);");
    EXPECT_EQ(frames(2), "|");
    run("scene.addChild(n);");
    // The timer fires in the first frame after re-entry. Had it been registered afresh, that frame
    // would have gone to starting its count and shown just "u".
    EXPECT_EQ(frames(1), "u t");
    // Cleanup removes the wrappers from the tables.
    run("scene.removeChild(n, true);");
    EXPECT_EQ(frames(1), "");
    EXPECT_EQ(JSScheduleWrapper::objectEntryCount(), 0u);
    EXPECT_EQ(JSScheduleWrapper::functionEntryCount(), 0u);
    // Balances the retain made at the start, which kept n usable while it was outside the scene.
    run("n.release();");
}

TEST_F(ScheduleWrapperTest, SameFunctionOnTwoNodesIsTwoWrappersAndUnscheduleTakesOne) {
    // Without a target argument the callback's this is the node, which is how one function can log
    // a different letter for each. The second a.schedule(f, 0) must update the existing timer, or
    // a would appear twice in a frame.
    run("var a = new cc.Node(), b = new cc.Node(); scene.addChild(a); scene.addChild(b);"
        "var f = function () { L(this === a ? 'a' : 'b'); }; a.schedule(f); b.schedule(f); a.schedule(f, 0);");
    EXPECT_EQ(frames(2), "|a b");
    // One function is filed once however many nodes use it, while the object table has an entry
    // for both a and b.
    EXPECT_EQ(JSScheduleWrapper::functionEntryCount(), 1u);
    EXPECT_EQ(JSScheduleWrapper::objectEntryCount(), 2u);
    run("a.unschedule(f);");
    EXPECT_EQ(frames(1), "b");
    EXPECT_EQ(JSScheduleWrapper::objectEntryCount(), 1u);
}

TEST_F(ScheduleWrapperTest, UnscheduleLeavesUpdateWrappersToUnscheduleUpdate) {
    // The same function serves as n.update and is passed to unschedule, which must look at timers
    // alone and leave the update registration running.
    run("var n = new cc.Node(); scene.addChild(n); var u = function () { L('u'); }; n.update = u;"
        "n.scheduleUpdate(); n.unschedule(u);");
    EXPECT_EQ(frames(1), "u");
    EXPECT_EQ(JSScheduleWrapper::objectEntryCount(), 1u);
    run("n.unscheduleUpdate();");
    EXPECT_EQ(frames(1), "");
    EXPECT_EQ(JSScheduleWrapper::objectEntryCount(), 0u);
}

TEST_F(ScheduleWrapperTest, ScheduledCallbackSurvivesMovingCollections) {
    // The enclosing function leaves no global for the node, the data or the callback, so the
    // callback and data survive through the schedule alone.
    run("(function () { var n = new cc.Node(); scene.addChild(n); var data = {v: 'kept'};"
        "n.schedule(function () { L(data.v); }); })();");
    moveEverything();
    EXPECT_EQ(frames(2), "|kept");
    moveEverything();
    moveEverything();
    EXPECT_EQ(frames(1), "kept");
}

TEST_F(ScheduleWrapperTest, UnscheduledClosureIsCollectedWhileTheNodeStays) {
    g_probeFinalized = 0;
    // The probe is captured by the callback and reachable through nothing else, so its finalizer
    // tells when the callback itself has been collected.
    run("var n = new cc.Node(); scene.addChild(n);"
        "var f = (function () { var probe = makeProbe(); return function () { L(typeof probe); }; })();"
        "n.schedule(f);");
    EXPECT_EQ(frames(2), "|object");
    moveEverything();
    EXPECT_EQ(g_probeFinalized, 0) << "the wrapper keeps its callback alive";
    // Both steps are needed: unschedule ends the wrapper's hold and the null ends the global's.
    // Either one left would keep the probe alive.
    run("n.unschedule(f); f = null;");
    frame(); // the frame's pool lets go of the wrapper
    moveEverything();
    EXPECT_EQ(g_probeFinalized, 1);
    // A new node's tag is -1, so this shows that n still answers through its native after its
    // callback has gone.
    EXPECT_EQ(evalNumber("n.getTag()"), -1);
    EXPECT_EQ(JSScheduleWrapper::objectEntryCount(), 0u);
}

// A one-shot or a finite repeat that has run its last leaves both tables: its
// closure is collected while its node or target lives on, the schedules
// beside it keep running, and an unschedule of it afterwards does nothing.
TEST_F(ScheduleWrapperTest, AFinishedScheduleLeavesTheTablesAndItsClosureIsCollected) {
    struct Case {
        const char* schedule;
        const char* unschedule;
        // The total number of calls, one more than the repeat argument: schedule(f, 0, 3) runs
        // once and then repeats three times, giving 4.
        int runs;
    };
    const Case cases[] = {
        {"n.scheduleOnce(f, 0);", "n.unschedule(f);", 1},
        {"n.scheduleOnce(f, 0.25);", "n.unschedule(f);", 1},
        {"n.schedule(f, 0, 3);", "n.unschedule(f);", 4},
        {"n.schedule(f, 0.1, 2, 0.2);", "n.unschedule(f);", 3},
        {"scheduler.scheduleCallbackForTarget(t, f, 0, 0);", "scheduler.unscheduleCallbackForTarget(t, f);", 1},
        {"scheduler.scheduleCallbackForTarget(t, f, 0.2, 4, 0.1, false);",
         "scheduler.unscheduleCallbackForTarget(t, f);", 5},
    };
    // keep stays scheduled on both the node n and the plain object t. That fixes the resting state
    // of the tables at one function and two objects, against which each row is measured.
    run("var n = new cc.Node(); scene.addChild(n); var t = {}; var kept = 0;"
        "var keep = function () { kept++; }; n.schedule(keep, 0); scheduler.scheduleCallbackForTarget(t, keep, 0);");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.schedule);
        run("var runs = 0; var f = (function () { var mine = {}; return function () { runs++; mine.seen = true; };"
            " })();");
        std::unique_ptr<WeakHolder> closure;
        {
            JS::RootedValue v(cx);
            ASSERT_TRUE(eval("f", &v));
            closure = std::make_unique<WeakHolder>(cx, &v.toObject());
        }
        run(c.schedule);
        EXPECT_EQ(JSScheduleWrapper::functionEntryCount(), 2u);
        // The limit of 100 frames stops a schedule that never finishes from hanging the test. The
        // longest row needs about ten: a delay of 0.1 and four further intervals of 0.2.
        for (int i = 0; i < 100 && evalNumber("runs") < c.runs; ++i) {
            frame();
        }
        ASSERT_EQ(evalNumber("runs"), c.runs);
        // Its last run took it out: nothing of it is left to run.
        EXPECT_EQ(JSScheduleWrapper::functionEntryCount(), 1u);
        EXPECT_EQ(JSScheduleWrapper::objectEntryCount(), 2u);
        // Extra frames after the last run, so that a run too many would show in the count.
        frames(3);
        EXPECT_EQ(evalNumber("runs"), c.runs);

        const unsigned long lines = js_log_count();
        run("var keptBefore = kept;");
        run(c.unschedule);
        frame();
        EXPECT_EQ(js_log_count(), lines) << "an unschedule of a finished one says nothing";
        // One frame has passed and keep is scheduled on two targets, hence two calls.
        EXPECT_EQ(evalNumber("kept - keptBefore"), 2) << "the schedules beside it go on";
        EXPECT_EQ(JSScheduleWrapper::functionEntryCount(), 1u);
        EXPECT_EQ(JSScheduleWrapper::objectEntryCount(), 2u);

        run("f = null; forceGC();");
        EXPECT_FALSE(closure->alive()) << "nothing holds a finished schedule's closure";
    }
}

TEST_F(ScheduleWrapperTest, RetainKeepsAnUnparentedNodeAcrossFramesUntilRelease) {
    g_probeFinalized = 0;
    // The node has no parent, so the script's retain is what carries it past the end of the frame,
    // when the autorelease pool drops its own reference.
    run("var lone = new cc.Node(); lone.retain(); lone.setTag(7);");
    JS::RootedValue v(cx);
    ASSERT_TRUE(eval("lone", &v));
    // The native does not move with collections, so this pointer stays valid until the release
    // below; it must not be used after that.
    auto* native = static_cast<CCNode*>(jsb_get_native(&v.toObject()));
    ASSERT_NE(native, nullptr);
    frames(3);
    moveEverything();
    EXPECT_EQ(evalNumber("lone.getTag()"), 7);
    EXPECT_EQ(jsb_script_retain_count(native), 1u);
    size_t pairs = jsb_proxy_count();
    run("lone.release();");
    EXPECT_EQ(jsb_proxy_count(), pairs - 1) << "the last release frees the native and its pairing";
    // The script object outlives its native, so the call must throw an ordinary script error
    // instead of reaching freed memory.
    EXPECT_EQ(evalString("(function () { try { lone.getTag(); return 'alive'; } catch (e) { return 'gone'; } })()"),
              "gone");
}

TEST_F(ScheduleWrapperTest, SchedulerFunctionsServePureScriptTargets) {
    run("var t = {name: 'pure'}; var f = function (dt) { L(this.name); };"
        "scheduler.scheduleCallbackForTarget(t, f);"
        "var u = {update: function () { L('u'); }}; scheduler.scheduleUpdateForTarget(u, -1);"
        "var v = {update: function () { L('v'); }}; scheduler.scheduleUpdateForTarget(v, 3);");
    moveEverything();
    // Updates run before timers whatever their priority, so v at priority 3 still comes ahead of
    // t's callback. That callback is silent at first because its timer is just starting its count.
    EXPECT_EQ(frames(2), "u v|u v pure");
    run("scheduler.pauseTarget(t);");
    EXPECT_TRUE(evalBool("scheduler.isTargetPaused(t)"));
    // A target the scheduler has never seen gives undefined, which a script can tell apart from a
    // known target that is not paused.
    EXPECT_EQ(evalString("String(scheduler.isTargetPaused({}))"), "undefined");
    EXPECT_EQ(frames(1), "u v");
    run("scheduler.resumeTarget(t);");
    EXPECT_EQ(frames(1), "u v pure");
    // Minimum priority 0 keeps the negative update, drops the rest.
    run("scheduler.unscheduleAllCallbacksWithMinPriority(0);");
    // The update of u at priority -1 stays. The update of v at 3 goes, and so does t's timer,
    // which has no priority of its own.
    EXPECT_EQ(frames(1), "u");
    EXPECT_EQ(JSScheduleWrapper::objectEntryCount(), 1u);
    run("scheduler.unscheduleUpdateForTarget(u);");
    EXPECT_EQ(frames(1), "");
    EXPECT_EQ(JSScheduleWrapper::objectEntryCount(), 0u);
    EXPECT_EQ(JSScheduleWrapper::functionEntryCount(), 0u);
}

TEST_F(ScheduleWrapperTest, SchedulerUnscheduleByFunctionAndAll) {
    run("var t = {}; var f = function () { L('f'); }, g = function () { L('g'); };"
        "scheduler.scheduleCallbackForTarget(t, f, 0, 100, 0, false);"
        "scheduler.scheduleCallbackForTarget(t, g, 0);");
    EXPECT_EQ(frames(2), "|f g");
    run("scheduler.unscheduleCallbackForTarget(t, f);");
    EXPECT_EQ(frames(1), "g");
    run("scheduler.unscheduleAllCallbacksForTarget(t);");
    EXPECT_EQ(frames(1), "");
    EXPECT_EQ(JSScheduleWrapper::objectEntryCount(), 0u);
    // A call with too few arguments must throw, and the two functions word their messages
    // differently, so both texts are pinned.
    EXPECT_EQ(evalString("(function () { try { scheduler.unscheduleCallbackForTarget(t); return 'ok'; }"
                         " catch (e) { return e.message; } })()"),
              "wrong number of arguments: 1, was expecting 2");
    EXPECT_EQ(evalString("(function () { try { scheduler.scheduleCallbackForTarget(t); return 'ok'; }"
                         " catch (e) { return e.message; } })()"),
              "wrong number of arguments");
}

TEST_F(ScheduleWrapperTest, RepeatedRequestsUpdateTheRegistrationInsteadOfFailing) {
    // A resumed timer of a node out of the tree, scheduled again: the
    // scheduler's paused state follows the new request.
    run("var n = new cc.Node(); n.retain(); var f = function () { L('f'); }; n.schedule(f);"
        "scheduler.resumeTarget(n);");
    EXPECT_EQ(frames(2), "|f");
    run("n.schedule(f, 0);");
    // The node is outside the tree, so the new request asks for a paused timer. If it changed just
    // the interval, the resumed timer would go on firing here.
    EXPECT_EQ(frames(1), "");
    // A second update request with another priority re-registers it.
    run("var m = new cc.Node(); scene.addChild(m); m.update = function () { L('m'); };"
        "var w = {update: function () { L('w'); }}; scheduler.scheduleUpdateForTarget(w, 0);"
        "m.scheduleUpdateWithPriority(5); m.scheduleUpdateWithPriority(-5);");
    // w sits at priority 0, so the order shows which request counted: -5 puts m first, whereas the
    // earlier 5 would have given "w m".
    EXPECT_EQ(frames(1), "m w");
    run("n.release();");
}

TEST_F(ScheduleWrapperTest, CallFuncActionsCallWithTheirThisAndData) {
    run("var n = new cc.Node(); scene.addChild(n); var who = {name: 'target'};"
        "n.runAction(cc.CallFunc.create(function (node, data) {"
        "  L(this.name + ':' + (node === n) + ':' + data); }, who, 42));");
    // Moves everything between creating the action and running it, so the stored function, its
    // this object and its data must all be followed to their new places.
    moveEverything();
    EXPECT_EQ(frames(1), "target:true:42");
    // With no this argument the callback sees null, undefined or the global object. The argument
    // count of 1 shows that absent data is left out and not passed as undefined.
    run("n.runAction(cc.CallFunc.create(function (node) {"
        "  L(String(this === null || this === undefined || this === globalThis) + ':' + arguments.length); }));");
    EXPECT_EQ(frames(1), "true:1");
    EXPECT_EQ(evalString("(function () { try { cc.CallFunc.create(); return 'ok'; }"
                         " catch (e) { return e.message; } })()"),
              "Invalid number of arguments");
}

} // namespace
} // namespace engine::test

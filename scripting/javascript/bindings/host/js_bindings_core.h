// Native holders that carry script functions into the engine's services:
// JSCallbackWrapper (function, this, extra data), JSCallFuncWrapper (the
// target of a call-function action) and JSScheduleWrapper (one script
// function scheduled for one script object, with the two tables that find
// wrappers by function and by object), and the schedule policy the script
// schedules and the host's node events share (jsb::schedule*). The touch
// delegate is in jsb_touch_delegate.h. Below the script host: calls go
// through jsb_call.h.
//
// Every script value a wrapper holds is a JS::Heap member traced strongly by
// the host for the wrapper's whole life, so a moving collection updates it and
// nothing a wrapper may still pass on is collected under it. The tables are
// GC-aware hash maps keyed by those script objects (the key is updated when
// its object moves, and its hash does not change), so a schedule call looks
// its wrappers up without a walk. A wrapper whose timer has run its last
// repeat (a one-shot, a finite repeat) leaves both tables as an unschedule
// takes it out, told so by the scheduler: nothing can find or call it any
// more, and a node that lives the whole level gives its one-shots fresh
// closures by the thousand. Main thread only.
#pragma once

#include "CCScheduler.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCObject.h"
#include "js_proxy.h"
#include "jsb_call.h"

#include <js/RootingAPI.h>
#include <js/Value.h>

#include <memory>

namespace engine {
class CCNode;
} // namespace engine

class JSCallbackWrapper : public engine::CCObject, public JSBTraced {
public:
    JSCallbackWrapper() = default;
    ~JSCallbackWrapper() override = default;

    void setJSCallbackFunc(const JS::Value& func) {
        m_callback = func;
        m_noFunction.reset();
    }
    // The callback as a script's registration gives it (registeredBy: the
    // registering function's script name). A value that is no function is
    // kept as given, and one line names it and the script's file and line of
    // the registration, where the report of its failed call points too: that
    // call comes from the engine, with no script on the stack.
    void setJSCallbackFunc(JSContext* cx, const JS::Value& func, const char* registeredBy);
    void setJSCallbackThis(const JS::Value& thisValue) { m_this = thisValue; }
    void setJSExtraData(const JS::Value& data) { m_extra = data; }
    JS::Value getJSCallbackFunc() const { return m_callback.get(); }
    JS::Value getJSCallbackThis() const { return m_this.get(); }
    JS::Value getJSExtraData() const { return m_extra.get(); }

    void trace(JSTracer* trc) override;
    // Callback, this and extra data become undefined: the wrapper calls
    // nothing from then on.
    void dropScriptValues() override;

protected:
    // Calls the callback with thisValue (undefined gives null). For a callback
    // registered as no function its call's TypeError is reported once, at its
    // registration, and nothing is called: it would fail alike at every event.
    void callJSCallback(JSContext* cx, JS::HandleValue thisValue, const JS::HandleValueArray& args);

    JS::Heap<JS::Value> m_callback{JS::UndefinedValue()};
    JS::Heap<JS::Value> m_this{JS::UndefinedValue()};
    JS::Heap<JS::Value> m_extra{JS::UndefinedValue()};

private:
    // The report of a callback that is no function (the TypeError its call
    // throws, at its registration), and whether it was made; null for a
    // function.
    struct NoFunction {
        jsb::ErrorReport report;
        bool reported = false;
    };
    std::unique_ptr<NoFunction> m_noFunction;
};

class JSCallFuncWrapper : public JSCallbackWrapper {
public:
    // The action's selector: calls the function with the node's script object
    // (and the extra data when there is one).
    void callbackFunc(engine::CCNode* node);
    // No operation files call-function wrappers by node: always null.
    static engine::CCArray* getTargetForNativeNode(engine::CCNode* node);
};

class JSScheduleWrapper : public JSCallbackWrapper, public engine::CCTimerEndListener {
public:
    JSScheduleWrapper() = default;
    ~JSScheduleWrapper() override = default;

    // --- the two tables (each array retains its wrappers) ---
    static void setTargetForSchedule(const JS::Value& func, JSScheduleWrapper* wrapper);
    static engine::CCArray* getTargetForSchedule(const JS::Value& func);
    static void setTargetForJSObject(JSObject* obj, JSScheduleWrapper* wrapper);
    static engine::CCArray* getTargetForJSObject(JSObject* obj);
    static void removeTargetForJSObject(JSObject* obj, JSScheduleWrapper* wrapper);
    static void removeAllTargetsForJSObject(JSObject* obj);
    static void removeAllTargetsForMinPriority(int minPriority);
    static void removeAllTargets();
    // Entries of each table (tests and leak checks).
    static size_t functionEntryCount();
    static size_t objectEntryCount();

    // The first wrapper of obj whose callback is func, or null.
    static JSScheduleWrapper* findForObject(JSObject* obj, const JS::Value& func);
    // Pauses, resumes or removes every wrapper of obj in scheduler (the host's
    // node exit, enter and cleanup events).
    static void pauseAllForJSObject(JSObject* obj, engine::CCScheduler* scheduler);
    static void resumeAllForJSObject(JSObject* obj, engine::CCScheduler* scheduler);
    static void cleanupForJSObject(JSObject* obj, engine::CCScheduler* scheduler);

    // Timer selector of timer wrappers.
    void scheduleFunc(float dt);
    // Per-frame update of update wrappers: calls "update" of the this object.
    void update(float dt) override;
    // Its timer ran its last repeat (scheduleOnce, a finite repeat): it
    // leaves both tables, unless the scheduler still holds it.
    void timerEnded(engine::CCScheduler* scheduler) override;

    void setTargetForNativeNode(engine::CCObject* target) { m_pTarget = target; }
    engine::CCObject* getTargetForNativeNode() const { return m_pTarget; }
    void setPureJSTarget(JSObject* obj) { m_pPureJSTarget = obj; }
    JSObject* getPureJSTarget() const { return m_pPureJSTarget.get(); }
    void setPriority(int priority) { m_priority = priority; }
    int getPriority() const { return m_priority; }
    void setUpdateSchedule(bool isUpdate) { m_isUpdateSchedule = isUpdate; }
    bool isUpdateSchedule() const { return m_isUpdateSchedule; }

    void trace(JSTracer* trc) override;
    void dropScriptValues() override;

private:
    engine::CCObject* m_pTarget = nullptr;
    JS::Heap<JSObject*> m_pPureJSTarget;
    int m_priority = 0;
    bool m_isUpdateSchedule = false;
};

namespace jsb {

// A schedule's repeat count: the fraction dropped; negative and non-finite
// counts become 0 (run once), counts past the range repeat forever. False
// when the number conversion throws.
bool toRepeat(JSContext* cx, JS::HandleValue v, unsigned int* out);

// The wrapper for (object, function), made and filed in both tables when
// there is none yet; nativeTarget is the native of a node's schedule (null
// for the scheduler's targets).
// registeredBy names the schedule function for the line of a callback that is
// no function (null for the update functions, whose value is only a key).
JSScheduleWrapper* scheduleWrapperFor(JSObject* obj, JS::HandleValue func, engine::CCObject* nativeTarget, bool update,
                                      const char* registeredBy);
// Schedules the wrapper's timer; the scheduler refuses a second timer of a
// target in another paused state, so the wrapper's state follows the request
// instead. withRepeat: the repeat and delay form.
void scheduleTimer(engine::CCScheduler* scheduler, JSScheduleWrapper* wrapper, float interval, unsigned int repeat,
                   float delay, bool paused, bool withRepeat);
// (Re)registers the wrapper's per-frame update: a live registration takes the
// new priority and paused state instead of tripping the scheduler's check.
void scheduleUpdate(engine::CCScheduler* scheduler, JSScheduleWrapper* wrapper, int priority, bool paused);
// Takes wrapper out of the scheduler (as the update or the callback it is)
// and out of owner's table, holding it across both: the table may hold its
// last reference.
void unschedule(engine::CCScheduler* scheduler, JSScheduleWrapper* wrapper, JSObject* owner);
// unschedule() for the first wrapper of the list that matches.
template <typename Matches>
void unscheduleFirst(engine::CCScheduler* scheduler, engine::CCArray* wrappers, JSObject* owner, Matches matches) {
    for (unsigned int i = 0; wrappers && i < wrappers->count(); ++i) {
        auto* wrapper = static_cast<JSScheduleWrapper*>(wrappers->objectAtIndex(i));
        if (matches(wrapper)) {
            unschedule(scheduler, wrapper, owner);
            return;
        }
    }
}
// A node's script schedules follow it: resumed when it enters the running
// tree (the host's node event 0), paused when it leaves (1), removed with
// its call-function wrappers at its cleanup (4). Objects without wrappers
// are untouched.
void scheduleNodeEvent(JSObject* nodeObj, engine::CCNode* node, int kind);

} // namespace jsb

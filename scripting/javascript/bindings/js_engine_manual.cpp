// Hand-written engine bindings and their registration. Script schedules go
// through JSScheduleWrapper (one wrapper per function and script object,
// filed in both tables); the point functions compute in single precision on
// plain {x, y} objects; script retain/release are counted per native so a
// script can give back only what it took.
#include "js_engine_manual.h"
#include "js_engine_manual_sprites.h"

#include "CCDirector.h"
#include "CCScheduler.h"
#include "ScriptingCore.h"
#include "actions/CCActionInstant.h"
#include "base_nodes/CCAtlasNode.h"
#include "base_nodes/CCNode.h"
#include "js_bindings_core.h"
#include "js_engine_manual_core.h"
#include "js_engine_manual_misc.h"
#include "js_manual_conversions.h"
#include "jsb_actions_manual.h"
#include "jsb_entry.h"
#include "jsb_generated_support.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/CCPointExtension.h"
#include "support/Checks.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

#include <js/CallArgs.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/SourceText.h>
#include <jsapi.h>

#include <cmath>
#include <unordered_map>

using engine::CCNode;
using engine::CCObject;
using engine::CCPoint;
using engine::CCScheduler;
using engine::CCSize;

namespace {

// The call's this as an object (computed by the engine when it is not one).
JSObject* thisObject(JSContext* cx, JS::CallArgs& args) {
    // An object is returned as it is. Any other value goes through ToObject, which boxes a
    // primitive and gives null with a pending exception for null and undefined.
    if (args.thisv().isObject()) {
        return &args.thisv().toObject();
    }
    return JS::ToObject(cx, args.thisv());
}

CCObject* thisNative(JSContext* cx, JS::CallArgs& args) {
    // Rooted because ToObject may allocate and so collect. The result is a plain CCObject,
    // whatever its class, which lets retain, release and clone serve animations and sprite frames
    // as well as nodes.
    JS::RootedObject self(cx, thisObject(cx, args));
    return self ? static_cast<CCObject*>(jsb_get_native(self)) : nullptr;
}

CCNode* thisNode(JSContext* cx, JS::CallArgs& args) {
    JS::RootedObject self(cx, thisObject(cx, args));
    // Null stands both for a missing this object and for one without a usable native; callers
    // report either as an invalid native.
    return self ? jsb::nativeAs<CCNode>(jsb_get_native(self)) : nullptr;
}

using jsb::toFloat;

// Repeat counts: the fraction dropped; negative and non-finite counts
// become 0 (run once), counts past the range repeat forever.
bool toRepeat(JSContext* cx, JS::HandleValue v, unsigned int* out) {
    double d = 0;
    if (!JS::ToNumber(cx, v, &d)) {
        return false;
    }
    // Written as a negated comparison so that NaN, which fails every comparison, lands here with
    // the negatives. Positive infinity passes and ends in the repeat-forever branch. The range
    // test must come before the cast, as converting an out-of-range double to an unsigned int is
    // undefined. So -1 gives 0, and 2.9 gives 2.
    if (!(d >= 0)) {
        *out = 0;
    } else if (d >= static_cast<double>(engine::kCCRepeatForever)) {
        *out = engine::kCCRepeatForever;
    } else {
        *out = static_cast<unsigned int>(d);
    }
    return true;
}

// The wrapper for (object, function), made and filed in both tables when
// there is none yet.
JSScheduleWrapper* findOrMakeWrapper(JSObject* obj, JS::HandleValue func, CCObject* nativeTarget, bool update) {
    // An existing wrapper comes back as it is: nativeTarget and update are applied only to a new
    // one. Scheduling the same function twice on one object therefore reuses one wrapper and
    // changes its timer.
    if (JSScheduleWrapper* existing = JSScheduleWrapper::findForObject(obj, func)) {
        return existing;
    }
    auto* wrapper = new JSScheduleWrapper();
    // The creation reference goes to the autorelease pool, and from then on the tables' arrays
    // keep the wrapper alive. obj must not be null, as it is dereferenced on the next line.
    wrapper->autorelease();
    wrapper->setJSCallbackThis(JS::ObjectValue(*obj));
    wrapper->setJSCallbackFunc(func);
    wrapper->setTargetForNativeNode(nativeTarget);
    wrapper->setUpdateSchedule(update);
    // Both filings are needed: unschedule on a node starts from the function, while pausing,
    // cleanup and the scheduler's functions start from the object.
    JSScheduleWrapper::setTargetForSchedule(func, wrapper);
    JSScheduleWrapper::setTargetForJSObject(obj, wrapper);
    return wrapper;
}

// The scheduler refuses a second timer of a target in another paused state;
// a script asking for that gets the wrapper's state changed instead.
void scheduleTimer(CCScheduler* scheduler, JSScheduleWrapper* wrapper, float interval, unsigned int repeat, float delay,
                   bool paused, bool withRepeat) {
    // The state is brought into line first, so that the paused value given to scheduleSelector
    // below agrees with the one the scheduler already has for this wrapper.
    if (scheduler->isTargetPaused(wrapper) != paused) {
        if (paused) {
            scheduler->pauseTarget(wrapper);
        } else {
            scheduler->resumeTarget(wrapper);
        }
    }
    auto selector = schedule_selector(JSScheduleWrapper::scheduleFunc);
    // The short form takes neither repeat nor delay, so the values passed in for them are ignored
    // there. A caller that cares about either must ask for the long form.
    if (withRepeat) {
        scheduler->scheduleSelector(selector, wrapper, interval, repeat, delay, paused);
    } else {
        scheduler->scheduleSelector(selector, wrapper, interval, paused);
    }
}

// Unscheduling has to name the same selector that scheduleTimer registered; keep the two in step.
engine::SEL_SCHEDULE scheduleFuncSelector() { return schedule_selector(JSScheduleWrapper::scheduleFunc); }

// A live update registration is re-registered (priority and paused state
// follow the new request) instead of tripping the scheduler's check.
void scheduleUpdateOf(CCScheduler* scheduler, JSScheduleWrapper* wrapper, int priority, bool paused) {
    // The scheduler may hold the last reference, and taking the update out would then free the
    // wrapper before it is registered again.
    wrapper->retain();
    scheduler->unscheduleUpdateForTarget(wrapper);
    scheduler->scheduleUpdateForTarget(wrapper, priority, paused);
    wrapper->release();
}

// Counts the references scripts have taken on each native. An entry exists only while its count is
// above 0, and those references keep the native alive, so a key does not outlast its object while
// native code keeps its own counts balanced.
std::unordered_map<CCObject*, unsigned>& scriptRetains() {
    static auto* map = new std::unordered_map<CCObject*, unsigned>();
    return *map;
}

} // namespace

// --- object lifetime -------------------------------------------------------------

unsigned jsb_script_retain_count(void* native) {
    // The lookup compares addresses, so the pointer must be that of the CCObject itself. A native
    // that no script has retained gives 0.
    auto it = scriptRetains().find(static_cast<CCObject*>(native));
    return it == scriptRetains().end() ? 0 : it->second;
}

bool js_engine_retain(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    CCObject* native = thisNative(cx, args);
    if (!native) {
        JS_ReportErrorUTF8(cx, "Invalid Native Object.");
        return false;
    }
    native->retain();
    // A first retain creates the entry at 0 and raises it to 1. The native is retained just
    // before, so the count never claims a reference that was not taken.
    ++scriptRetains()[native];
    return true;
}

bool js_engine_release(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    CCObject* native = thisNative(cx, args);
    if (!native) {
        JS_ReportErrorUTF8(cx, "Invalid Native Object.");
        return false;
    }
    // Only references the script took can be given back: any other release
    // would free an object an autorelease pool, a parent or a container
    // still holds.
    auto it = scriptRetains().find(native);
    if (it == scriptRetains().end()) {
        JS_ReportErrorUTF8(cx, "release without retain");
        return false;
    }
    // The bookkeeping ends before the native release, because that release may delete the object.
    // After two retains, the releases take the count from 2 to 1 and then to 0, where the entry is
    // erased; a third release gets the error above.
    if (--it->second == 0) {
        scriptRetains().erase(it);
    }
    native->release();
    return true;
}

bool js_doNothing(JSContext*, unsigned argc, JS::Value* vp) {
    // Registered for node names such as onEnter, onExit and init, so that a script calling them on
    // the node prototype succeeds without effect.
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}

bool js_forceGC(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    // Runs a collection before returning to the script. Script objects held natively survive it
    // only if they are traced or rooted.
    JS_GC(cx, JS::GCReason::API);
    return true;
}

bool js_engine_CCNode_copy(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    if (argc != 0) {
        return jsb::plainCountError(cx);
    }
    CCObject* native = thisNative(cx, args);
    if (!native) {
        JS_ReportErrorUTF8(cx, "%s", jsb::kInvalidNative);
        return false;
    }
    // Classes without a copy operation fail the engine's check; a script
    // gets the error of a failed copy instead of a stopped program.
    CCObject* copy = nullptr;
    // A copy that throws and a copy that returns null end the same way: no pairing is made and the
    // script gets an error.
    try {
        copy = native->copy();
    } catch (const engine::ScriptError&) {
        copy = nullptr;
    }
    js_proxy* proxy = copy ? js_get_or_create_proxy<CCObject>(cx, copy) : nullptr;
    // Gives back the reference that came with the copy, also when the pairing failed. It comes
    // after the pairing so that the copy is certainly alive while its script object is made.
    if (copy) {
        copy->autorelease();
    }
    if (!proxy) {
        return jsb::plainCountError(cx);
    }
    // The autorelease pool still holds the copy at this point; a script that wants to keep it past
    // the pool's drain has to retain it or hand it to something that does.
    args.rval().setObject(*proxy->obj.get());
    return true;
}

// --- node schedules --------------------------------------------------------------

bool js_CCNode_schedule(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    if (argc < 1) {
        return jsb::plainCountError(cx);
    }
    CCNode* node = thisNode(cx, args);
    JSB_PRECONDITION2(node, cx, false, jsb::kInvalidNative);
    float interval = 0;
    float delay = 0;
    unsigned int repeat = 0;
    bool ok = true;
    // Each argument given is converted even if an earlier one failed, and the failure is reported
    // once, before any wrapper is made. A bad argument therefore leaves the tables untouched.
    if (argc >= 2) {
        ok &= toFloat(cx, args[1], &interval);
    }
    if (argc >= 3) {
        ok &= toRepeat(cx, args[2], &repeat);
    }
    if (argc >= 4) {
        ok &= toFloat(cx, args[3], &delay);
    }
    JSB_PRECONDITION2(ok, cx, false, jsb::kErrorProcessing);
    JS::RootedObject self(cx, thisObject(cx, args));
    JSScheduleWrapper* wrapper = findOrMakeWrapper(self, args[0], node, false);
    // A node that is not running gets its timer paused. The wrapper is then resumed through
    // resumeAllForJSObject, on the host's enter event for the node.
    bool paused = !node->isRunning();
    CCScheduler* scheduler = node->getScheduler();
    // The argument count picks the scheduler's form. schedule(fn, 0.5) uses the short form with
    // interval 0.5; schedule(fn, 1, 2, 3) uses the long one with interval 1, repeat 2 and delay 3.
    // With three arguments the delay stays 0.
    if (argc <= 2) {
        scheduleTimer(scheduler, wrapper, interval, 0, 0, paused, false);
    } else if (argc <= 4) {
        scheduleTimer(scheduler, wrapper, interval, repeat, delay, paused, true);
    }
    args.rval().setUndefined();
    return true;
}

bool js_CCNode_scheduleOnce(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    if (argc < 1) {
        return jsb::plainCountError(cx);
    }
    CCNode* node = thisNode(cx, args);
    JSB_PRECONDITION2(node, cx, false, jsb::kInvalidNative);
    float delay = 0;
    // Without a delay argument the delay is 0. The conversion fails before a wrapper exists, so
    // nothing has to be undone.
    if (argc >= 2) {
        JSB_PRECONDITION2(toFloat(cx, args[1], &delay), cx, false, jsb::kErrorProcessing);
    }
    JS::RootedObject self(cx, thisObject(cx, args));
    JSScheduleWrapper* wrapper = findOrMakeWrapper(self, args[0], node, false);
    // Interval 0 and repeat 0 with the long form: the repeat of 0 is what makes it a single call.
    // The short form would drop both the repeat and the delay. scheduleOnce(fn, 2) thus passes 0,
    // 0 and 2.
    scheduleTimer(node->getScheduler(), wrapper, 0, 0, delay, !node->isRunning(), true);
    args.rval().setUndefined();
    return true;
}

namespace {
// Takes the first wrapper of the list that matches out of the scheduler (as
// the update or the callback it is) and out of owner's table, holding it
// across both: the table may hold its last reference.
template <typename Matches>
void unscheduleFirst(CCScheduler* scheduler, engine::CCArray* wrappers, JS::HandleObject owner, Matches matches) {
    // A null list, from an object or function with nothing scheduled, skips the loop, so the
    // unschedule functions succeed quietly when there is nothing to remove.
    for (unsigned int i = 0; wrappers && i < wrappers->count(); ++i) {
        auto* wrapper = static_cast<JSScheduleWrapper*>(wrappers->objectAtIndex(i));
        if (!matches(wrapper)) {
            continue;
        }
        wrapper->retain();
        // Updates and timers are separate registrations in the scheduler, so the wrapper's kind
        // decides which one is taken out. The wrapper's flag must match how it was scheduled.
        if (wrapper->isUpdateSchedule()) {
            scheduler->unscheduleUpdateForTarget(wrapper);
        } else {
            scheduler->unscheduleSelector(scheduleFuncSelector(), wrapper);
        }
        // The scheduler has let go by now, and this takes the wrapper out of both tables, not just
        // owner's. If it was the last one, its array is freed with the entry.
        JSScheduleWrapper::removeTargetForJSObject(owner, wrapper);
        wrapper->release();
        // The walk must end here: the removal above may have freed the very array that wrappers
        // points to.
        return;
    }
}

bool nodeScheduleUpdate(JSContext* cx, JS::CallArgs& args, CCNode* node, bool withPriority, int priority) {
    JS::RootedObject self(cx, thisObject(cx, args));
    JS::RootedValue update(cx);
    // This fails only when reading the property throws. The exception is dropped, nothing is
    // scheduled and the script sees undefined. An object without the property is not a failure:
    // the value is undefined and a wrapper is still made.
    if (!JS_GetProperty(cx, self, "update", &update)) {
        JS_ClearPendingException(cx);
        args.rval().setUndefined();
        return true;
    }
    JSScheduleWrapper* wrapper = findOrMakeWrapper(self, update, node, true);
    if (withPriority) {
        // The wrapper keeps its own copy of the priority for removeAllTargetsForMinPriority, which
        // cannot ask the scheduler.
        wrapper->setPriority(priority);
    }
    // Without a priority argument the scheduler is given 0. The paused state follows the node, as
    // it does for timers.
    scheduleUpdateOf(node->getScheduler(), wrapper, withPriority ? priority : 0, !node->isRunning());
    args.rval().setUndefined();
    return true;
}
} // namespace

bool js_engine_CCNode_scheduleUpdate(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    CCNode* node = thisNode(cx, args);
    JSB_PRECONDITION2(node, cx, false, jsb::kInvalidNative);
    if (argc != 0) {
        return jsb::countError(cx, argc, 0);
    }
    // The priority argument is unused when withPriority is false.
    return nodeScheduleUpdate(cx, args, node, false, 0);
}

bool js_engine_CCNode_scheduleUpdateWithPriority(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    CCNode* node = thisNode(cx, args);
    JSB_PRECONDITION2(node, cx, false, jsb::kInvalidNative);
    if (argc != 1) {
        return jsb::countError(cx, argc, 1);
    }
    int32_t priority = 0;
    // Converted before anything is scheduled, so a value that cannot become an integer leaves an
    // existing update as it was.
    JSB_PRECONDITION2(jsval_to_int32(cx, args[0], &priority), cx, false, jsb::kErrorProcessing);
    return nodeScheduleUpdate(cx, args, node, true, priority);
}

bool js_CCNode_unschedule(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    // Any other argument count is accepted and does nothing, unlike the neighbouring functions,
    // which report an error.
    if (argc != 1) {
        return true;
    }
    CCNode* node = thisNode(cx, args);
    JSB_PRECONDITION2(node, cx, false, jsb::kInvalidNative);
    // The search starts from the function, whose list may hold wrappers of several nodes; the
    // match on the native target below picks the one of this node.
    engine::CCArray* wrappers = JSScheduleWrapper::getTargetForSchedule(args[0]);
    // Without wrappers the script object is not needed, and unscheduleFirst does not read it.
    JS::RootedObject self(cx, wrappers ? thisObject(cx, args) : nullptr);
    // Update wrappers belong to unscheduleUpdate: taking one out of the
    // tables here would leave its update running out of every reach.
    unscheduleFirst(node->getScheduler(), wrappers, self, [node](JSScheduleWrapper* wrapper) {
        return wrapper->getTargetForNativeNode() == node && !wrapper->isUpdateSchedule();
    });
    return true;
}

bool js_engine_CCNode_unscheduleUpdate(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    CCNode* node = thisNode(cx, args);
    if (!node) {
        JS_ReportErrorUTF8(cx, "%s", jsb::kInvalidNative);
        return false;
    }
    if (argc != 0) {
        return jsb::countError(cx, argc, 0);
    }
    // Stops an update registered for the native node itself. The script's update is registered
    // under its wrapper, a different target, and is taken out by the search below.
    node->unscheduleUpdate();
    JS::RootedObject self(cx, thisObject(cx, args));
    unscheduleFirst(node->getScheduler(), JSScheduleWrapper::getTargetForJSObject(self), self,
                    [](JSScheduleWrapper* wrapper) { return wrapper->isUpdateSchedule(); });
    return true;
}

bool js_engine_CCNode_unscheduleAllSelectors(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    CCNode* node = thisNode(cx, args);
    if (!node) {
        JS_ReportErrorUTF8(cx, "%s", jsb::kInvalidNative);
        return false;
    }
    if (argc != 0) {
        return jsb::countError(cx, argc, 0);
    }
    // Covers the selectors whose target is the native node. Script schedules have their wrappers
    // as targets, so they need the cleanup that follows.
    node->unscheduleAllSelectors();
    JS::RootedObject self(cx, thisObject(cx, args));
    if (!JSScheduleWrapper::getTargetForJSObject(self)) {
        return true;
    }
    // Takes every wrapper of the object out of the scheduler and then out of both tables, timers
    // and updates alike.
    JSScheduleWrapper::cleanupForJSObject(self, node->getScheduler());
    args.rval().setUndefined();
    return true;
}

// --- scheduler schedules -----------------------------------------------------------

namespace {

CCScheduler* thisScheduler(JSContext* cx, JS::CallArgs& args) {
    JS::RootedObject self(cx, thisObject(cx, args));
    return self ? jsb::nativeAs<CCScheduler>(jsb_get_native(self)) : nullptr;
}

// A target that is not an object becomes null. The scheduling functions report that as an error,
// while the unschedule, pause and resume functions find no wrappers for it and do nothing.
JSObject* targetObject(const JS::Value& v) { return v.isObject() ? &v.toObject() : nullptr; }

bool invalidNative(JSContext* cx) {
    JS_ReportErrorUTF8(cx, "%s", jsb::kInvalidNative);
    return false;
}

// A wrapper for a target of the scheduler's functions; a target without a
// native partner is a pure script target.
JSScheduleWrapper* findOrMakeTargetWrapper(JSContext* cx, JS::HandleObject target, JS::HandleValue func, bool update) {
    // Looked up before findOrMakeWrapper, which does not tell whether it made the wrapper. Only a
    // new one may get the pure script target.
    JSScheduleWrapper* existing = JSScheduleWrapper::findForObject(target, func);
    // These wrappers carry no native target even when the script object has a native partner.
    // js_CCNode_unschedule matches on that target and so passes them by; they are removed through
    // the scheduler's functions or a cleanup of the object.
    JSScheduleWrapper* wrapper = findOrMakeWrapper(target, func, nullptr, update);
    if (!existing && !jsb_get_js_proxy(target)) {
        wrapper->setPureJSTarget(target);
    }
    return wrapper;
}

} // namespace

bool js_CCScheduler_schedule(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    if (argc < 2) {
        return jsb::plainCountError(cx);
    }
    CCScheduler* scheduler = thisScheduler(cx, args);
    if (!scheduler) {
        return invalidNative(cx);
    }
    // The arguments are, in order: target, function, interval, repeat, delay and paused. Only the
    // first two are required. A call (target, fn, 0.5) runs with interval 0.5, repeats forever,
    // has no delay and starts unpaused.
    JS::RootedObject target(cx, targetObject(args[0]));
    float interval = 0;
    float delay = 0;
    unsigned int repeat = engine::kCCRepeatForever;
    // A target that is not an object marks the call as failed here, but the error waits until the
    // optional arguments have been converted. No wrapper is made in that case.
    bool ok = target != nullptr;
    if (argc >= 3) {
        ok &= toFloat(cx, args[2], &interval);
    }
    if (argc >= 4) {
        ok &= toRepeat(cx, args[3], &repeat);
    }
    if (argc >= 5) {
        ok &= toFloat(cx, args[4], &delay);
    }
    // Takes any value by truthiness, so 1 or a non-empty string also starts the timer paused. The
    // paused state comes from the caller here, not from a node.
    bool paused = argc >= 6 ? JS::ToBoolean(args[5]) : false;
    JSB_PRECONDITION2(ok, cx, false, jsb::kErrorProcessing);
    JSScheduleWrapper* wrapper = findOrMakeTargetWrapper(cx, target, args[1], false);
    // The long form is used for every argument count, so that the repeat default above and a given
    // delay take effect.
    scheduleTimer(scheduler, wrapper, interval, repeat, delay, paused, true);
    return true;
}

bool js_CCScheduler_scheduleUpdateForTarget(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    if (argc < 1) {
        return jsb::plainCountError(cx);
    }
    CCScheduler* scheduler = thisScheduler(cx, args);
    if (!scheduler) {
        return invalidNative(cx);
    }
    JS::RootedObject target(cx, targetObject(args[0]));
    JSB_PRECONDITION2(target, cx, false, jsb::kErrorProcessing);
    JS::RootedValue update(cx);
    // As for nodes, a getter that throws means no schedule and no error, while a missing property
    // still leads to a wrapper.
    if (!JS_GetProperty(cx, target, "update", &update)) {
        JS_ClearPendingException(cx);
        return true;
    }
    int32_t priority = 0;
    // An absent priority counts as converted and stays 0; the conversion is attempted only when a
    // second argument was given.
    bool ok = argc < 2 || jsval_to_int32(cx, args[1], &priority);
    bool paused = argc >= 3 ? JS::ToBoolean(args[2]) : false;
    JSB_PRECONDITION2(ok, cx, false, jsb::kErrorProcessing);
    JSScheduleWrapper* wrapper = findOrMakeTargetWrapper(cx, target, update, true);
    // Set on an existing wrapper too, so a repeated request moves the update to the new priority
    // both here and in the scheduler.
    wrapper->setPriority(priority);
    scheduleUpdateOf(scheduler, wrapper, priority, paused);
    return true;
}

bool js_CCScheduler_unscheduleCallbackForTarget(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    CCScheduler* scheduler = thisScheduler(cx, args);
    if (!scheduler) {
        return invalidNative(cx);
    }
    if (argc != 2) {
        return jsb::countError(cx, argc, 2);
    }
    JS::RootedObject target(cx, targetObject(args[0]));
    unscheduleFirst(scheduler, JSScheduleWrapper::getTargetForJSObject(target), target,
                    [&args](JSScheduleWrapper* wrapper) {
                        // The kind is tested as well as the function: if the object's "update"
                        // function is passed here, its per-frame registration stays in place and
                        // is left to unscheduleUpdateForTarget.
                        return wrapper->getJSCallbackFunc() == args[1].get() && !wrapper->isUpdateSchedule();
                    });
    return true;
}

bool js_CCScheduler_unscheduleUpdateForTarget(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    CCScheduler* scheduler = thisScheduler(cx, args);
    if (!scheduler) {
        return invalidNative(cx);
    }
    if (argc != 1) {
        return jsb::countError(cx, argc, 1);
    }
    JS::RootedObject target(cx, targetObject(args[0]));
    // The function is not compared, as it need not be known: the first update wrapper in the
    // object's list is the one taken out.
    unscheduleFirst(scheduler, JSScheduleWrapper::getTargetForJSObject(target), target,
                    [](JSScheduleWrapper* wrapper) { return wrapper->isUpdateSchedule(); });
    return true;
}

bool js_engine_CCScheduler_unscheduleAllSelectorsForTarget(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    CCScheduler* scheduler = thisScheduler(cx, args);
    if (!scheduler) {
        return invalidNative(cx);
    }
    if (argc != 1) {
        return jsb::countError(cx, argc, 1);
    }
    JS::RootedObject target(cx, targetObject(args[0]));
    // Reaches only what was scheduled through wrappers. Unlike the node's version, it makes no
    // call for selectors registered with a native target.
    JSScheduleWrapper::cleanupForJSObject(target, scheduler);
    return true;
}

bool js_engine_CCScheduler_unscheduleAll(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    CCScheduler* scheduler = thisScheduler(cx, args);
    JSB_PRECONDITION2(scheduler, cx, false, jsb::kInvalidNative);
    if (argc != 0) {
        return jsb::countError(cx, argc, 0);
    }
    scheduler->unscheduleAll();
    // The scheduler has dropped all its targets, so each remaining table entry would describe a
    // schedule that no longer exists. The tables are emptied for all objects, whichever scheduler
    // their wrappers were given to.
    JSScheduleWrapper::removeAllTargets();
    return true;
}

bool js_engine_CCScheduler_unscheduleAllCallbacksWithMinPriority(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    CCScheduler* scheduler = thisScheduler(cx, args);
    JSB_PRECONDITION2(scheduler, cx, false, jsb::kInvalidNative);
    if (argc != 1) {
        return jsb::countError(cx, argc, 1);
    }
    int32_t minimum = 0;
    JSB_PRECONDITION2(jsval_to_int32(cx, args[0], &minimum), cx, false, jsb::kErrorProcessing);
    // The scheduler and the tables get the same limit and must agree on what goes, or a table
    // would keep a wrapper that is no longer scheduled. The table side drops every timer and the
    // updates at or above the limit.
    scheduler->unscheduleAllWithMinPriority(minimum);
    JSScheduleWrapper::removeAllTargetsForMinPriority(minimum);
    return true;
}

namespace {
bool pauseOrResume(JSContext* cx, unsigned argc, JS::Value* vp, bool pause) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    // The count is tested before the native, so a call wrong in both ways reports the count.
    if (argc != 1) {
        return jsb::countError(cx, argc, 1);
    }
    CCScheduler* scheduler = thisScheduler(cx, args);
    if (!scheduler) {
        return invalidNative(cx);
    }
    JS::RootedObject target(cx, targetObject(args[0]));
    if (pause) {
        // Works on the wrappers of the script object. If the target has no entry, the call
        // succeeds without effect.
        JSScheduleWrapper::pauseAllForJSObject(target, scheduler);
    } else {
        JSScheduleWrapper::resumeAllForJSObject(target, scheduler);
    }
    return true;
}
} // namespace

bool js_engine_CCScheduler_pauseTarget(JSContext* cx, unsigned argc, JS::Value* vp) {
    return pauseOrResume(cx, argc, vp, true);
}

bool js_engine_CCScheduler_resumeTarget(JSContext* cx, unsigned argc, JS::Value* vp) {
    return pauseOrResume(cx, argc, vp, false);
}

bool js_engine_CCScheduler_isTargetPaused(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    CCScheduler* scheduler = thisScheduler(cx, args);
    JSB_PRECONDITION2(scheduler, cx, false, jsb::kInvalidNative);
    if (argc != 1) {
        return jsb::countError(cx, argc, 1);
    }
    JS::RootedObject target(cx, targetObject(args[0]));
    engine::CCArray* wrappers = JSScheduleWrapper::getTargetForJSObject(target);
    // The first wrapper's state stands for the target. pauseTarget and resumeTarget switch all
    // wrappers of an object together, but a schedule call can set its own wrapper apart. With no
    // wrappers the result stays undefined rather than false.
    if (wrappers && wrappers->count() > 0) {
        args.rval().setBoolean(scheduler->isTargetPaused(wrappers->objectAtIndex(0)));
    }
    return true;
}

// --- call-function actions ----------------------------------------------------------

bool js_callFunc(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    if (argc < 1 || argc > 3) {
        JS_ReportErrorUTF8(cx, "Invalid number of arguments");
        return false;
    }
    auto* wrapper = new JSCallFuncWrapper();
    // The pool takes over the creation reference, so the early return below needs no cleanup.
    wrapper->autorelease();
    wrapper->setJSCallbackFunc(args[0]);
    // With one argument the this value stays undefined, and without a third the extra data does;
    // callbackFunc reads an undefined extra as no second argument.
    if (argc >= 2) {
        wrapper->setJSCallbackThis(args[1]);
    }
    if (argc == 3) {
        wrapper->setJSExtraData(args[2]);
    }
    // The action retains its target, so it owns the wrapper.
    engine::CCCallFuncN* action =
        engine::CCCallFuncN::create(wrapper, callfuncN_selector(JSCallFuncWrapper::callbackFunc));
    // The action is paired as a CCCallFunc, so its script object has that class although the
    // native is the variant that passes the node on.
    js_proxy* proxy = js_get_or_create_proxy<engine::CCCallFunc>(cx, action);
    // A failed pairing gives the script null, not an exception.
    if (!proxy) {
        args.rval().setNull();
        return true;
    }
    JS::RootedObject obj(cx, proxy->obj.get());
    // The function and the this value are stored in slots on the script object as well as in the
    // wrapper. The extra data is held by the wrapper alone.
    jsb_set_reserved_slot(obj, JSB_SLOT_CALLBACK, args[0]);
    if (argc >= 2) {
        jsb_set_reserved_slot(obj, JSB_SLOT_THIS, args[1]);
    }
    args.rval().setObject(*obj);
    return true;
}

// --- two-form node setters ---------------------------------------------------------

// A setter taking either one record (a size or a point) or its two numbers.
template <typename Value, bool (*FromRecord)(JSContext*, JS::HandleValue, Value*), void (CCNode::*Setter)(const Value&)>
bool twoFormNodeSetter(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    CCNode* node = thisNode(cx, args);
    if (!node) {
        JS_ReportErrorUTF8(cx, "%s", jsb::kInvalidNative);
        return false;
    }
    Value value;
    // Two arguments are read as two numbers and one as a record: setContentSize(30, 40) and
    // setContentSize with an equal size record set the same value. The second number is not
    // converted when the first fails, and the setter runs only after every conversion has
    // succeeded.
    if (argc == 2) {
        float a = 0;
        float b = 0;
        bool ok = toFloat(cx, args[0], &a);
        ok = ok && toFloat(cx, args[1], &b);
        JSB_PRECONDITION2(ok, cx, false, jsb::kErrorProcessing);
        value = Value(a, b);
    } else if (argc == 1) {
        JSB_PRECONDITION2(FromRecord(cx, args[0], &value), cx, false, jsb::kErrorProcessing);
    } else {
        return jsb::countError(cx, argc, 1);
    }
    (node->*Setter)(value);
    return true;
}

bool js_engine_CCNode_setContentSize(JSContext* cx, unsigned argc, JS::Value* vp) {
    // The record converter and the setter are template arguments, so a further two-form setter
    // needs only a line like this one.
    return twoFormNodeSetter<CCSize, jsval_to_ccsize, &CCNode::setContentSize>(cx, argc, vp);
}

bool js_engine_CCNode_setAnchorPoint(JSContext* cx, unsigned argc, JS::Value* vp) {
    return twoFormNodeSetter<CCPoint, jsval_to_ccpoint, &CCNode::setAnchorPoint>(cx, argc, vp);
}

// --- touch delegates ---------------------------------------------------------------

bool js_engine_JSTouchDelegate_registerStandardDelegate(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    if (argc < 1) {
        JS_ReportErrorUTF8(cx, "wrong number of arguments: %d, was expecting >= 1", static_cast<int>(argc));
        return false;
    }
    JSObject* obj = args[0].isObject() ? &args[0].toObject() : nullptr;
    if (!obj) {
        return jsb_raise(cx, jsb::kErrorProcessing);
    }
    // A priority that is missing or not stored as an int32, such as 1.5 or a string, becomes 0
    // without an error.
    int priority = argc >= 2 && args[1].isInt32() ? args[1].toInt32() : 0;
    auto* delegate = new JSTouchDelegate();
    delegate->autorelease();
    // The delegate holds its script object by a traced member. It must be set before any touch
    // arrives, as a delegate without an object forwards nothing.
    delegate->setJSObject(obj);
    engine::CCDirector::sharedDirector()->getTouchDispatcher()->addStandardDelegate(delegate, priority);
    // The map does not retain the delegate; it is what lets unregisterTouchDelegate find the
    // delegate from the script object later.
    JSTouchDelegate::setDelegateForJSObject(obj, delegate);
    return true;
}

bool js_engine_JSTouchDelegate_registerTargetedDelegate(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    if (argc < 1) {
        JS_ReportErrorUTF8(cx, "wrong number of arguments: %d, was expecting >=1", static_cast<int>(argc));
        return false;
    }
    int priority = args[0].isInt32() ? args[0].toInt32() : 0;
    // Swallowing is the default: only a real boolean changes it. A second argument of false turns
    // it off, while 0 leaves it on.
    bool swallows = argc >= 2 && args[1].isBoolean() ? args[1].toBoolean() : true;
    // The object is read only when there are exactly three arguments, in the order priority,
    // swallows, object. In all other cases it is null.
    JSObject* obj = argc == 3 && args[2].isObject() ? &args[2].toObject() : nullptr;
    auto* delegate = new JSTouchDelegate();
    delegate->autorelease();
    delegate->setJSObject(obj);
    engine::CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(delegate, priority, swallows);
    // A delegate without an object cannot be unregistered by object; it
    // answers no touch (began gives false) and is kept out of the map.
    if (obj) {
        JSTouchDelegate::setDelegateForJSObject(obj, delegate);
    }
    return true;
}

bool js_engine_JSTouchDelegate_unregisterTouchDelegate(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    if (argc != 1) {
        return jsb::countError(cx, argc, 1);
    }
    JSObject* obj = args[0].isObject() ? &args[0].toObject() : nullptr;
    JSTouchDelegate* delegate = obj ? JSTouchDelegate::delegateForJSObject(obj) : nullptr;
    // A value that is not an object, or one never registered, is no error: there is nothing to
    // take out and the script gets undefined.
    if (!delegate) {
        return true;
    }
    // The dispatcher may give up the last reference here, so the delegate is not touched
    // afterwards. The map entry is found by the script object, not through the delegate.
    engine::CCDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(delegate);
    JSTouchDelegate::removeDelegateForJSObject(obj);
    return true;
}

// --- point math ----------------------------------------------------------------------

namespace {

// Checks the count, converts every argument, then reports one failure.
template <unsigned N> bool pointArgs(JSContext* cx, JS::CallArgs& args, const char* function, CCPoint (&points)[N]) {
    // N is deduced from the caller's array, so the count checked, the count converted and the
    // storage cannot differ.
    if (args.length() != N) {
        return jsb::countError(cx, args.length(), N);
    }
    bool ok = true;
    for (unsigned i = 0; i < N; ++i) {
        ok &= jsval_to_ccpoint(cx, args[i], &points[i]);
    }
    if (!ok) {
        // One error is raised however many arguments failed, and it carries the name of the bound
        // function given by the macro.
        return jsb_raise_check(cx, __FILE__, __LINE__, function, jsb::kErrorProcessing);
    }
    return true;
}

void setPoint(JSContext* cx, JS::CallArgs& args, const CCPoint& p) { args.rval().set(ccpoint_to_jsval(cx, p)); }
// The result widens from float to double without a change of value, so a script sees
// single-precision rounding. The canonical form keeps a NaN result from being read as a tagged
// value.
void setNumber(JS::CallArgs& args, float f) { args.rval().set(JS::CanonicalizedDoubleValue(f)); }

} // namespace

// Makes one native function: count points are converted into p, then body computes from them and
// sets the result. The stringized name reaches the error report. A body must not contain a comma
// outside parentheses, as the preprocessor would take it for a fourth argument.
#define JSB_POINT_FN(name, count, body)                                                                                \
    bool name(JSContext* cx, unsigned argc, JS::Value* vp) {                                                           \
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);                                                              \
        CCPoint p[count];                                                                                              \
        if (!pointArgs<count>(cx, args, #name, p)) {                                                                   \
            return false;                                                                                              \
        }                                                                                                              \
        body;                                                                                                          \
        return true;                                                                                                   \
    }

// Each row gives the point count and the formula. Some worked values: pCross of (1, 0) and (0, 1)
// is 1 * 1 - 0 * 0 = 1. pProject of (3, 4) onto (2, 0) has k = 6 / 4 = 1.5 and gives (3, 0).
// pRotate multiplies the points as complex numbers, so (1, 0) by (0, 1) gives (0, 1), a quarter
// turn; a second point whose length is not 1 also scales the result.
JSB_POINT_FN(js_engine_ccpAdd, 2, setPoint(cx, args, p[0] + p[1]))
JSB_POINT_FN(js_engine_ccpSub, 2, setPoint(cx, args, p[0] - p[1]))
JSB_POINT_FN(js_engine_ccpNeg, 1, setPoint(cx, args, -p[0]))
JSB_POINT_FN(js_engine_ccpMidpoint, 2, setPoint(cx, args, (p[0] + p[1]) / 2.0f))
JSB_POINT_FN(js_engine_ccpDot, 2, setNumber(args, p[0].x* p[1].x + p[0].y * p[1].y))
JSB_POINT_FN(js_engine_ccpCross, 2, setNumber(args, p[0].x* p[1].y - p[0].y * p[1].x))
JSB_POINT_FN(js_engine_ccpPerp, 1, setPoint(cx, args, CCPoint(-p[0].y, p[0].x)))
JSB_POINT_FN(js_engine_ccpRPerp, 1, setPoint(cx, args, CCPoint(p[0].y, -p[0].x)))
JSB_POINT_FN(js_engine_ccpProject, 2, {
    float k = (p[0].x * p[1].x + p[0].y * p[1].y) / (p[1].x * p[1].x + p[1].y * p[1].y);
    setPoint(cx, args, CCPoint(p[1].x * k, p[1].y * k));
})
JSB_POINT_FN(js_engine_ccpRotate, 2,
             setPoint(cx, args, CCPoint(p[0].x* p[1].x - p[0].y * p[1].y, p[0].x* p[1].y + p[0].y * p[1].x)))
JSB_POINT_FN(js_engine_ccpNormalize, 1, setPoint(cx, args, engine::ccpNormalize(p[0])))
JSB_POINT_FN(js_engine_ccpClamp, 3, setPoint(cx, args, engine::ccpClamp(p[0], p[1], p[2])))
JSB_POINT_FN(js_engine_ccpLengthSQ, 1, setNumber(args, p[0].x* p[0].x + p[0].y * p[0].y))
JSB_POINT_FN(js_engine_ccpLength, 1, setNumber(args, engine::ccpLength(p[0])))
JSB_POINT_FN(js_engine_ccpDistance, 2, setNumber(args, engine::ccpDistance(p[0], p[1])))
#undef JSB_POINT_FN

bool js_engine_ccpMult(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    // Written out instead of using the macro, since the second argument is a number and pointArgs
    // converts points only.
    if (argc != 2) {
        return jsb::countError(cx, argc, 2);
    }
    CCPoint p;
    double s = 0;
    bool ok = jsval_to_ccpoint(cx, args[0], &p);
    ok &= JS::ToNumber(cx, args[1], &s);
    if (!ok) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    // The factor is narrowed to float before the multiplication, which keeps the result in single
    // precision like the other point functions.
    setPoint(cx, args, p * static_cast<float>(s));
    return true;
}

// --- registration ----------------------------------------------------------------------

void jsb::defineRows(JSContext* cx, JS::HandleObject target, const Row* rows, size_t count) {
    // A null target is skipped without an error. It comes from prototypeOf for a type that is not
    // registered, or from evaluatedObject for an expression that gave no object.
    if (!target) {
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!JS_DefineFunction(cx, target, rows[i].name, rows[i].native, rows[i].nargs, rows[i].flags)) {
            // A row that cannot be defined is dropped and the rest still go in. The exception is
            // cleared because the calls that follow must not start with one pending.
            JS_ClearPendingException(cx);
        }
    }
}

JSObject* jsb::prototypeOf(uint32_t typeId) {
    js_type_class* type = jsb_find_type_class(typeId);
    // Returns a bare pointer, which the callers root at once; a collection could otherwise move or
    // free the object under them.
    return type ? type->proto.get() : nullptr;
}

JSObject* jsb::evaluatedObject(JSContext* cx, const char* text) {
    JS::CompileOptions options(cx);
    options.setFileAndLine("(string)", 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    JS::RootedValue result(cx);
    // Borrowed means the text is not copied, so it must stay valid until Evaluate has finished.
    // The string literals passed in this file do.
    if (!source.init(cx, text, strlen(text), JS::SourceOwnership::Borrowed) ||
        !JS::Evaluate(cx, options, source, &result)) {
        // An expression that fails, for example because cc is not defined, is treated like one
        // without an object result: the caller gets null and no exception remains.
        JS_ClearPendingException(cx);
        return nullptr;
    }
    return result.isObject() ? &result.toObject() : nullptr;
}

namespace {
using jsb::defineRows;
using jsb::kFixed;
using jsb::kListed;
using jsb::prototypeOf;
using jsb::Row;
} // namespace

// Must run after the class prototypes and the cc classes have been set up, because a target that
// cannot be found is skipped silently and its functions would then be missing. The order within is
// loose: the node and scheduler rows need only prototypes, while cc.CallFunc and cc.Animation are
// looked up through script.
void register_engine_js_extensions(JSContext* cx, JS::HandleObject global) {
    JS::RootedValue ccValue(cx);
    JS::RootedObject ns(cx);
    JS_GetProperty(cx, global, "cc", &ccValue);
    // An existing cc object is extended, not replaced, so what is already defined on it stays.
    // Only when the property is undefined is a new object made and stored on the global.
    if (ccValue.isUndefined()) {
        ns = JS_NewPlainObject(cx);
        JS::RootedValue nsValue(cx, JS::ObjectValue(*ns));
        JS_SetProperty(cx, global, "cc", nsValue);
    } else {
        ns = JS::ToObject(cx, ccValue);
    }
    // Drops whatever the lookup or creation of cc left pending, so that the definitions below
    // start without an exception.
    JS_ClearPendingException(cx);

    JS::RootedObject node(cx, prototypeOf(TypeTest<CCNode>::s_id()));
    // Each row holds the script name, the native, the function's length and its flags. The length
    // is only what a script reads as the function's length property: setContentSize declares 1 yet
    // also takes two arguments, and each native tests argc itself where it matters.
    static const Row nodeRows[] = {
        {"retain", JSB_NATIVE(js_engine_retain), 0, kFixed},
        {"release", JSB_NATIVE(js_engine_release), 0, kFixed},
        {"clone", JSB_NATIVE(js_engine_CCNode_copy), 1, kFixed},
        {"onExit", JSB_NATIVE(js_doNothing), 1, kListed},
        {"onEnter", JSB_NATIVE(js_doNothing), 1, kListed},
        {"onEnterTransitionDidFinish", JSB_NATIVE(js_doNothing), 0, kListed},
        {"onExitTransitionDidStart", JSB_NATIVE(js_doNothing), 0, kListed},
        {"init", JSB_NATIVE(js_doNothing), 0, kListed},
        {"schedule", JSB_NATIVE(js_CCNode_schedule), 1, kFixed},
        {"scheduleOnce", JSB_NATIVE(js_CCNode_scheduleOnce), 1, kFixed},
        {"scheduleUpdateWithPriority", JSB_NATIVE(js_engine_CCNode_scheduleUpdateWithPriority), 1, kFixed},
        {"unscheduleUpdate", JSB_NATIVE(js_engine_CCNode_unscheduleUpdate), 0, kFixed},
        {"scheduleUpdate", JSB_NATIVE(js_engine_CCNode_scheduleUpdate), 0, kFixed},
        {"unschedule", JSB_NATIVE(js_CCNode_unschedule), 1, kFixed},
        {"unscheduleAllCallbacks", JSB_NATIVE(js_engine_CCNode_unscheduleAllSelectors), 0, kFixed},
        {"setContentSize", JSB_NATIVE(js_engine_CCNode_setContentSize), 1, kFixed},
        {"setAnchorPoint", JSB_NATIVE(js_engine_CCNode_setAnchorPoint), 1, kFixed},
    };
    defineRows(cx, node, nodeRows);

    JS::RootedObject scheduler(cx, prototypeOf(TypeTest<CCScheduler>::s_id()));
    // The script names speak of callbacks where several natives speak of selectors:
    // scheduleCallbackForTarget, for example, leads to js_CCScheduler_schedule.
    static const Row schedulerRows[] = {
        {"resumeTarget", JSB_NATIVE(js_engine_CCScheduler_resumeTarget), 1, kFixed},
        {"pauseTarget", JSB_NATIVE(js_engine_CCScheduler_pauseTarget), 1, kFixed},
        {"scheduleUpdateForTarget", JSB_NATIVE(js_CCScheduler_scheduleUpdateForTarget), 1, kFixed},
        {"unscheduleUpdateForTarget", JSB_NATIVE(js_CCScheduler_unscheduleUpdateForTarget), 1, kFixed},
        {"scheduleCallbackForTarget", JSB_NATIVE(js_CCScheduler_schedule), 1, kFixed},
        {"unscheduleCallbackForTarget", JSB_NATIVE(js_CCScheduler_unscheduleCallbackForTarget), 1, kFixed},
        {"unscheduleAllCallbacksForTarget", JSB_NATIVE(js_engine_CCScheduler_unscheduleAllSelectorsForTarget), 1,
         kFixed},
        {"unscheduleAllCallbacks", JSB_NATIVE(js_engine_CCScheduler_unscheduleAll), 1, kFixed},
        {"unscheduleAllCallbacksWithMinPriority",
         JSB_NATIVE(js_engine_CCScheduler_unscheduleAllCallbacksWithMinPriority), 1, kFixed},
        {"isTargetPaused", JSB_NATIVE(js_engine_CCScheduler_isTargetPaused), 1, kFixed},
    };
    defineRows(cx, scheduler, schedulerRows);

    static const Row ccRows[] = {
        {"registerTargetedDelegate", JSB_NATIVE(js_engine_JSTouchDelegate_registerTargetedDelegate), 1, kFixed},
        {"registerStandardDelegate", JSB_NATIVE(js_engine_JSTouchDelegate_registerStandardDelegate), 1, kFixed},
        {"unregisterTouchDelegate", JSB_NATIVE(js_engine_JSTouchDelegate_unregisterTouchDelegate), 1, kFixed},
    };
    // These go on cc itself, so a script calls cc.registerTargetedDelegate and its neighbours
    // without an instance.
    defineRows(cx, ns, ccRows);

    // A plain call of a non-strict function has the global object as its this, so the script's own
    // view of the global is the one that receives garbageCollect.
    JS::RootedObject evaluatedGlobal(cx, jsb::evaluatedObject(cx, "(function () { return this; })()"));
    static const Row globalRows[] = {
        {"garbageCollect", JSB_NATIVE(js_forceGC), 1, kFixed},
    };
    defineRows(cx, evaluatedGlobal, globalRows);

    // Actions: clone, retain and release on every action; the list creators.
    register_action_js_extensions(cx, ns);

    // create belongs to the class object and not to the prototype, so the class is fetched by
    // evaluating its name. If cc.CallFunc is not an object, the row is skipped.
    JS::RootedObject callFunc(cx, jsb::evaluatedObject(cx, "(function () { return cc.CallFunc; })()"));
    static const Row callFuncRows[] = {
        {"create", JSB_NATIVE(js_callFunc), 1, kFixed},
    };
    defineRows(cx, callFunc, callFuncRows);

    // Sprites, atlas nodes, sprite frames and animations.
    static const Row spriteRows[] = {
        {"setBlendFunc", JSB_NATIVE(js_engine_CCSprite_setBlendFunc), 2, kFixed},
    };
    JS::RootedObject sprite(cx, prototypeOf(TypeTest<engine::CCSprite>::s_id()));
    // Sprites, batch nodes and atlas nodes each get setBlendFunc on their own prototype, each with
    // a native of its own.
    defineRows(cx, sprite, spriteRows);
    static const Row batchNodeRows[] = {
        {"setBlendFunc", JSB_NATIVE(js_engine_CCSpriteBatchNode_setBlendFunc), 2, kFixed},
    };
    JS::RootedObject batchNode(cx, prototypeOf(TypeTest<engine::CCSpriteBatchNode>::s_id()));
    defineRows(cx, batchNode, batchNodeRows);
    static const Row atlasNodeRows[] = {
        {"setBlendFunc", JSB_NATIVE(js_engine_CCAtlasNode_setBlendFunc), 2, kFixed},
    };
    JS::RootedObject atlasNode(cx, prototypeOf(TypeTest<engine::CCAtlasNode>::s_id()));
    defineRows(cx, atlasNode, atlasNodeRows);
    // Animations have a table of their own with the natives that nodes use. Those natives treat
    // this as a plain CCObject, so they work for both.
    static const Row animationRows[] = {
        {"clone", JSB_NATIVE(js_engine_CCNode_copy), 1, kFixed},
        {"retain", JSB_NATIVE(js_engine_retain), 0, kFixed},
        {"release", JSB_NATIVE(js_engine_release), 0, kFixed},
    };
    JS::RootedObject animation(cx, prototypeOf(TypeTest<engine::CCAnimation>::s_id()));
    defineRows(cx, animation, animationRows);
    // Sprite frames get only the lifetime pair here; no clone row is added for them.
    static const Row spriteFrameRows[] = {
        {"retain", JSB_NATIVE(js_engine_retain), 0, kFixed},
        {"release", JSB_NATIVE(js_engine_release), 0, kFixed},
    };
    JS::RootedObject spriteFrame(cx, prototypeOf(TypeTest<engine::CCSpriteFrame>::s_id()));
    defineRows(cx, spriteFrame, spriteFrameRows);
    // As with cc.CallFunc, create is a function of the class, so it is defined on the evaluated
    // class object and not on the prototype handled above.
    JS::RootedObject animationClass(cx, jsb::evaluatedObject(cx, "(function () { return cc.Animation; })()"));
    static const Row animationClassRows[] = {
        {"create", JSB_NATIVE(js_engine_CCAnimation_create), 0, kFixed},
    };
    defineRows(cx, animationClass, animationClassRows);

    // Plain functions on cc that take {x, y} records and need no this object.
    static const Row pointRows[] = {
        {"pAdd", JSB_NATIVE(js_engine_ccpAdd), 1, kFixed},
        {"pDistance", JSB_NATIVE(js_engine_ccpDistance), 1, kFixed},
        {"pSub", JSB_NATIVE(js_engine_ccpSub), 0, kFixed},
        {"pNeg", JSB_NATIVE(js_engine_ccpNeg), 0, kFixed},
        {"pMult", JSB_NATIVE(js_engine_ccpMult), 0, kFixed},
        {"pMidpoint", JSB_NATIVE(js_engine_ccpMidpoint), 0, kFixed},
        {"pDot", JSB_NATIVE(js_engine_ccpDot), 0, kFixed},
        {"pCross", JSB_NATIVE(js_engine_ccpCross), 0, kFixed},
        {"pPerp", JSB_NATIVE(js_engine_ccpPerp), 0, kFixed},
        {"pRPerp", JSB_NATIVE(js_engine_ccpRPerp), 0, kFixed},
        {"pProject", JSB_NATIVE(js_engine_ccpProject), 0, kFixed},
        {"pRotate", JSB_NATIVE(js_engine_ccpRotate), 0, kFixed},
        {"pNormalize", JSB_NATIVE(js_engine_ccpNormalize), 0, kFixed},
        {"pClamp", JSB_NATIVE(js_engine_ccpClamp), 2, kFixed},
        {"pLengthSQ", JSB_NATIVE(js_engine_ccpLengthSQ), 1, kFixed},
        {"pLength", JSB_NATIVE(js_engine_ccpLength), 1, kFixed},
    };
    defineRows(cx, ns, pointRows);

    // Shader program, texture, camera, colour layer, multiplex and set rows.
    register_engine_core_rows(cx, ns);
    // Clears anything the core rows left pending before the last group of registrations runs.
    JS_ClearPendingException(cx);

    // File utilities, caches and menus (js_engine_manual_misc.cpp).
    register_engine_js_misc(cx, global, ns);
}

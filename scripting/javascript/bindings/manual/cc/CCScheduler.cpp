// Bodies of the scheduler's hand-written rows: schedules of script targets.
// A target without a native partner is a pure script target.
#include "jsb_cc.h"

#include "js_bindings_core.h"
#include "js_manual_conversions.h"

using engine::CCScheduler;

namespace {

// Turns script calls on the scheduler into work on JSScheduleWrapper objects, which are found by
// target object and callback value. Scheduling calls check their arguments, get a wrapper through
// targetWrapper and hand it on as a timer or an update. Calls that stop, pause or query start from
// the target and look up its wrappers. The scheduler and the wrapper tables both keep track of
// schedules, so the bulk removals address the two together.
JSObject* targetObject(const JS::Value& v) { return v.isObject() ? &v.toObject() : nullptr; }

// The lookup runs before scheduleWrapperFor so that existing tells whether this target and
// callback already had a wrapper. Only a new wrapper whose target has no native partner is marked
// as a pure script target.
JSScheduleWrapper* targetWrapper(JS::HandleObject target, JS::HandleValue func, bool update) {
    JSScheduleWrapper* existing = JSScheduleWrapper::findForObject(target, func);
    JSScheduleWrapper* wrapper =
        jsb::scheduleWrapperFor(target, func, nullptr, update, update ? nullptr : "scheduleCallbackForTarget");
    if (!existing && !jsb_get_js_proxy(target)) {
        wrapper->setPureJSTarget(target);
    }
    return wrapper;
}

bool pauseOrResume(JS::CallArgs& args, CCScheduler* scheduler, bool pause) {
    JSObject* target = targetObject(args[0]);
    if (pause) {
        JSScheduleWrapper::pauseAllForJSObject(target, scheduler);
    } else {
        JSScheduleWrapper::resumeAllForJSObject(target, scheduler);
    }
    return true;
}

} // namespace

bool js_CCScheduler_schedule(JSContext* cx, JS::CallArgs& args, CCScheduler* self) {
    unsigned given = args.length();
    JS::RootedObject target(cx, targetObject(args[0]));
    float interval = 0;
    float delay = 0;
    unsigned int repeat = engine::kCCRepeatForever;
    // A target that is no object fails the call just as a bad number does. The conversions still
    // run, because &= does not short-circuit, and one error is reported after them. With two
    // arguments the timer gets interval 0, no delay and endless repeats.
    bool ok = target != nullptr;
    if (given >= 3) {
        ok &= jsb::toFloat(cx, args[2], &interval);
    }
    if (given >= 4) {
        ok &= jsb::toRepeat(cx, args[3], &repeat);
    }
    if (given >= 5) {
        ok &= jsb::toFloat(cx, args[4], &delay);
    }
    bool paused = given >= 6 ? JS::ToBoolean(args[5]) : false;
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    JSScheduleWrapper* wrapper = targetWrapper(target, args[1], false);
    jsb::scheduleTimer(self, wrapper, interval, repeat, delay, paused, true);
    return true;
}

bool js_CCScheduler_scheduleUpdateForTarget(JSContext* cx, JS::CallArgs& args, CCScheduler* self) {
    unsigned given = args.length();
    JS::RootedObject target(cx, targetObject(args[0]));
    if (!target) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    JS::RootedValue update(cx);
    // A getter that throws ends the call quietly with nothing scheduled. A missing property is no
    // failure: update is then undefined and the call goes on.
    if (!JS_GetProperty(cx, target, "update", &update)) {
        JS_ClearPendingException(cx);
        return true;
    }
    int32_t priority = 0;
    bool ok = given < 2 || jsval_to_int32(cx, args[1], &priority);
    bool paused = given >= 3 ? JS::ToBoolean(args[2]) : false;
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    JSScheduleWrapper* wrapper = targetWrapper(target, update, true);
    wrapper->setPriority(priority);
    jsb::scheduleUpdate(self, wrapper, priority, paused);
    return true;
}

bool js_CCScheduler_unscheduleCallbackForTarget(JSContext*, JS::CallArgs& args, CCScheduler* self) {
    JSObject* target = targetObject(args[0]);
    JS::HandleValue func = args[1];
    // Functions match by identity, so a new closure with the same text finds nothing. Update
    // wrappers are passed over even when func is the target's update function;
    // unscheduleUpdateForTarget looks for those.
    jsb::unscheduleFirst(self, JSScheduleWrapper::getTargetForJSObject(target), target,
                         [func](JSScheduleWrapper* wrapper) {
                             return wrapper->getJSCallbackFunc() == func.get() && !wrapper->isUpdateSchedule();
                         });
    return true;
}

bool js_CCScheduler_unscheduleUpdateForTarget(JSContext*, JS::CallArgs& args, CCScheduler* self) {
    JSObject* target = targetObject(args[0]);
    jsb::unscheduleFirst(self, JSScheduleWrapper::getTargetForJSObject(target), target,
                         [](JSScheduleWrapper* wrapper) { return wrapper->isUpdateSchedule(); });
    return true;
}

bool js_engine_CCScheduler_unscheduleAllSelectorsForTarget(JSContext*, JS::CallArgs& args, CCScheduler* self) {
    JSScheduleWrapper::cleanupForJSObject(targetObject(args[0]), self);
    return true;
}

bool js_engine_CCScheduler_unscheduleAll(JSContext*, JS::CallArgs&, CCScheduler* self) {
    self->unscheduleAll();
    JSScheduleWrapper::removeAllTargets();
    return true;
}

bool js_engine_CCScheduler_unscheduleAllCallbacksWithMinPriority(JSContext*, JS::CallArgs&, CCScheduler* self,
                                                                 int32_t minimum) {
    // Both sides get the same minimum, to keep the wrapper tables in step with the scheduler.
    self->unscheduleAllWithMinPriority(minimum);
    JSScheduleWrapper::removeAllTargetsForMinPriority(minimum);
    return true;
}

bool js_engine_CCScheduler_pauseTarget(JSContext*, JS::CallArgs& args, CCScheduler* self) {
    return pauseOrResume(args, self, true);
}

bool js_engine_CCScheduler_resumeTarget(JSContext*, JS::CallArgs& args, CCScheduler* self) {
    return pauseOrResume(args, self, false);
}

bool js_engine_CCScheduler_isTargetPaused(JSContext*, JS::CallArgs& args, CCScheduler* self) {
    engine::CCArray* wrappers = JSScheduleWrapper::getTargetForJSObject(targetObject(args[0]));
    // Only the first wrapper is asked, and its answer stands for the whole target; without
    // wrappers the return value is not set here.
    if (wrappers && wrappers->count() > 0) {
        args.rval().setBoolean(self->isTargetPaused(wrappers->objectAtIndex(0)));
    }
    return true;
}

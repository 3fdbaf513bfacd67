// The hand-written engine bindings: script functions the generator cannot
// express (schedules and touches with script callbacks, point math on plain
// objects, reference counting, two-form setters), and the registration that
// adds them to the global object, to `cc` and to generated prototypes after
// register_all_engine has run. Every native is registered through JSB_NATIVE.
#pragma once

#include "jsb_generated_support.h"

#include <js/PropertyDescriptor.h>
#include <js/TypeDecls.h>

#include <cstddef>
#include <cstdint>

// The rows the hand-written files add to prototypes, class objects and
// namespaces, and the lookups that find those targets.
namespace jsb {

constexpr unsigned kFixed = JSPROP_READONLY | JSPROP_PERMANENT;   // 6
constexpr unsigned kListed = JSPROP_ENUMERATE | JSPROP_PERMANENT; // 5
constexpr unsigned kKept = JSPROP_PERMANENT;                      // 4

struct Row {
    const char* name;
    JSNative native;
    unsigned nargs;
    unsigned flags;
};

// Defines each row as a function on target; a null target (a class not
// registered in this build) leaves its rows out, and a row that cannot be
// defined is skipped.
void defineRows(JSContext* cx, JS::HandleObject target, const Row* rows, size_t count);

template <size_t N> void defineRows(JSContext* cx, JS::HandleObject target, const Row (&rows)[N]) {
    defineRows(cx, target, rows, N);
}

// The native of `this` as a T, or null (missing, or of another class).
template <class T> T* thisAs(JSContext* cx, const JS::CallArgs& args) {
    T* native = nullptr;
    return thisNative<T>(cx, args, &native) ? native : nullptr;
}

// The prototype registered for a native type, or null.
JSObject* prototypeOf(uint32_t typeId);

// The object a fixed text evaluates to in the global object, or null (also
// when the evaluation throws: the exception is cleared).
JSObject* evaluatedObject(JSContext* cx, const char* text);

} // namespace jsb

// The registration callback; runs after register_all_engine in every global.
void register_engine_js_extensions(JSContext* cx, JS::HandleObject global);

// Script retains per native still outstanding (tests).
unsigned jsb_script_retain_count(void* native);

bool js_engine_retain(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_release(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCNode_copy(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_doNothing(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_forceGC(JSContext* cx, unsigned argc, JS::Value* vp);

bool js_CCNode_schedule(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_CCNode_scheduleOnce(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCNode_scheduleUpdate(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCNode_scheduleUpdateWithPriority(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_CCNode_unschedule(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCNode_unscheduleUpdate(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCNode_unscheduleAllSelectors(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCNode_setContentSize(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCNode_setAnchorPoint(JSContext* cx, unsigned argc, JS::Value* vp);

bool js_CCScheduler_schedule(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_CCScheduler_scheduleUpdateForTarget(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_CCScheduler_unscheduleCallbackForTarget(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_CCScheduler_unscheduleUpdateForTarget(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCScheduler_unscheduleAllSelectorsForTarget(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCScheduler_unscheduleAll(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCScheduler_unscheduleAllCallbacksWithMinPriority(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCScheduler_pauseTarget(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCScheduler_resumeTarget(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCScheduler_isTargetPaused(JSContext* cx, unsigned argc, JS::Value* vp);

bool js_callFunc(JSContext* cx, unsigned argc, JS::Value* vp);

bool js_engine_JSTouchDelegate_registerStandardDelegate(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_JSTouchDelegate_registerTargetedDelegate(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_JSTouchDelegate_unregisterTouchDelegate(JSContext* cx, unsigned argc, JS::Value* vp);

bool js_engine_ccpAdd(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_ccpSub(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_ccpNeg(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_ccpMult(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_ccpMidpoint(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_ccpDot(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_ccpCross(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_ccpPerp(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_ccpRPerp(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_ccpProject(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_ccpRotate(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_ccpNormalize(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_ccpClamp(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_ccpLengthSQ(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_ccpLength(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_ccpDistance(JSContext* cx, unsigned argc, JS::Value* vp);

// The single entry wrapper of every native function scripts can call,
// generated and hand-written alike. It opens a ScriptCallScope (so failed
// engine preconditions throw ScriptError instead of stopping the process) and
// turns ScriptError, any std::exception and anything else thrown into a
// script exception: no C++ exception crosses a SpiderMonkey frame.
//
// Stable API:
//   JSB_NATIVE(fn)            the JSNative to register for
//                             bool fn(JSContext*, unsigned argc, JS::Value* vp)
//   jsb_entry<fn>             the same, as a template
//   jsb_raise(cx, message)    raises message unless an exception is pending;
//                             returns false (the failing result)
//   jsb_raise_check(cx, file, line, function, message)
//                             the binding error form: logs
//                             "jsb: ERROR: File %s: Line: %d, Function: %s"
//                             and the message through CCLog, then raises it
//                             unless an exception is pending; returns false
//
// Example: JS_FN("setPosition", JSB_NATIVE(js_engine_CCNode_setPosition), 2,
//                JSPROP_ENUMERATE | JSPROP_PERMANENT)
#pragma once

#include "js_bindings_config.h"

#include "support/Checks.h"

#include <js/CallArgs.h>
#include <js/TypeDecls.h>

namespace jsb_internal {
// Inside a catch block: turns the exception being handled into a pending
// script exception (false).
bool raiseCaught(JSContext* cx) noexcept;
} // namespace jsb_internal

// Runs Fn inside a ScriptCallScope and converts whatever it throws into a
// pending script exception (false). Inline, so the binding is called
// directly (or inlined) and the scope costs two increments.
template <JSNative Fn> bool jsb_entry(JSContext* cx, unsigned argc, JS::Value* vp) noexcept {
    try {
        engine::ScriptCallScope scope;
        return Fn(cx, argc, vp);
    } catch (...) {
        return jsb_internal::raiseCaught(cx);
    }
}

#define JSB_NATIVE(fn) (&::jsb_entry<fn>)

// Raises message as a script error (fixed format, message never a format)
// unless an exception is already pending. Always returns false.
JSB_RETURN_CONVENTION bool jsb_raise(JSContext* cx, const char* message);

// The binding error form: the log line with file, line and function, the
// message through CCLog, then jsb_raise. Always returns false.
JSB_RETURN_CONVENTION bool jsb_raise_check(JSContext* cx, const char* file, int line, const char* function,
                                           const char* message);

// In a binding: fail with the binding error form when cond does not hold.
#define JSB_PRECONDITION2(cond, cx, ret, msg)                                                                          \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            ::jsb_raise_check((cx), __FILE__, __LINE__, __func__, (msg));                                              \
            return (ret);                                                                                              \
        }                                                                                                              \
    } while (0)

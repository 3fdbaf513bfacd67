// The entry wrapper's catch and the raise helpers.
#include "jsb_entry.h"

#include "platform/CCCommon.h"
#include "support/Checks.h"

#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <jsapi.h>

#include <exception>

namespace jsb_internal {

// The bare throw rethrows the exception the caller is handling, so the choice by type is made once
// here and not in each jsb_entry instance. With no exception being handled it would end the
// process.
bool raiseCaught(JSContext* cx) noexcept {
    try {
        throw;
    } catch (const engine::ScriptError& e) {
        return jsb_raise(cx, e.what());
    } catch (const std::exception& e) {
        return jsb_raise(cx, e.what());
    } catch (...) {
        return jsb_raise(cx, "native error");
    }
}

} // namespace jsb_internal

bool jsb_raise(JSContext* cx, const char* message) {
    // The first exception wins: a caller may raise a general message after a helper raised a
    // precise one, and the script still receives the precise one.
    if (!JS_IsExceptionPending(cx)) {
        JS_ReportErrorUTF8(cx, "%s", message ? message : "");
    }
    return false;
}

// The log lines are written even when an exception is already pending, so the log can show a
// message the script never receives.
bool jsb_raise_check(JSContext* cx, const char* file, int line, const char* function, const char* message) {
    engine::CCLog("jsb: ERROR: File %s: Line: %d, Function: %s", file, line, function);
    engine::CCLog("%s", message ? message : "");
    return jsb_raise(cx, message);
}

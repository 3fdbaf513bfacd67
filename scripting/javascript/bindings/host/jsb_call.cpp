// Script calls from native code and the report of what they throw.
#include "jsb_call.h"

#include "jsb_log.h"

#include <js/CallAndConstruct.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/PropertyAndElement.h>
#include <js/Realm.h>
#include <jsapi.h>

namespace {

// Both host pointers are borrowed: setHost overwrites them and nothing here frees what they point
// to.
JSContext* s_cx = nullptr;
// The host's own root of its global object (the host owns it).
const JS::PersistentRootedObject* s_global = nullptr;
jsb::ErrorReport s_lastReport;
unsigned long s_reportCount = 0;

} // namespace

namespace jsb {

JSContext* hostContext() { return s_cx; }

JSObject* hostGlobal() { return s_global ? s_global->get() : nullptr; }

// False covers every outcome but a completed call, so a caller cannot tell a missing property from
// a call that threw by the result alone; errorReportCount() rises only in the second case or when
// the lookup itself throws. A property that holds something uncallable, such as the number 5,
// passes the checks here, makes JS_CallFunctionValue fail with a TypeError and is reported like
// any other failed call.
bool callFunctionOf(JSContext* cx, JS::HandleValue owner, const char* name, const JS::HandleValueArray& args,
                    JS::MutableHandleValue result) {
    if (!cx || !owner.isObject() || !name) {
        return false;
    }
    JS::RootedObject obj(cx, &owner.toObject());
    // The lookup and the call both run in the realm of owner, whatever realm the caller was in;
    // the previous one returns when this goes out of scope.
    JSAutoRealm realm(cx, obj);
    bool has = false;
    if (!JS_HasProperty(cx, obj, name, &has)) {
        reportPendingException(cx);
        return false;
    }
    if (!has) {
        return false;
    }
    JS::RootedValue function(cx);
    if (!JS_GetProperty(cx, obj, name, &function)) {
        reportPendingException(cx);
        return false;
    }
    // A property can exist and still hold undefined, which the test above lets through. Calling it
    // would report an error, so it counts as absent.
    if (function.isUndefined()) {
        return false;
    }
    bool ok = JS_CallFunctionValue(cx, obj, function, args, result);
    if (!ok) {
        reportPendingException(cx);
    }
    return ok;
}

void callFunctionWithThis(JSContext* cx, JS::HandleValue thisValue, JS::HandleValue callback,
                          const JS::HandleValueArray& args, JS::MutableHandleValue result) {
    // The global is required even when thisValue is an object, so after the host has passed a null
    // global to setHost no callback runs through here.
    if (!cx || !hostGlobal() || (thisValue.isUndefined() && callback.isUndefined())) {
        return;
    }
    JS::RootedObject thisObj(cx, thisValue.isObject() ? &thisValue.toObject() : nullptr);
    JS::RootedObject realmObj(cx, thisObj ? thisObj.get() : hostGlobal());
    JSAutoRealm realm(cx, realmObj);
    if (!JS_CallFunctionValue(cx, thisObj, callback, args, result)) {
        reportPendingException(cx);
    }
}

void reportError(const ErrorReport& report) {
    js_log("%s:%u:%s\n", report.file.empty() ? "<no filename=\"filename\">" : report.file.c_str(), report.line,
           report.message.c_str());
    s_lastReport = report;
    ++s_reportCount;
}

void reportError(const char* message, JSErrorReport* report) {
    reportError(ErrorReport{report && report->filename ? report->filename : "", report ? report->lineno : 0,
                            message ? message : ""});
}

const ErrorReport& lastErrorReport() { return s_lastReport; }

unsigned long errorReportCount() { return s_reportCount; }

bool reportPendingException(JSContext* cx) {
    if (!cx || !JS_IsExceptionPending(cx)) {
        return false;
    }
    JS::ExceptionStack stack(cx);
    // The exception leaves the context before the builder below runs, since building the message
    // can run script, which must not start with an exception pending.
    if (!JS::StealPendingExceptionStack(cx, &stack)) {
        JS_ClearPendingException(cx);
        reportError(ErrorReport{"", 0, "uncaught exception"});
        return true;
    }
    JS::ErrorReportBuilder builder(cx);
    if (!builder.init(cx, stack, JS::ErrorReportBuilder::WithSideEffects)) {
        JS_ClearPendingException(cx);
        reportError(ErrorReport{"", 0, "uncaught exception"});
        return true;
    }
    // The message and the report belong to builder, so they are passed on while it is still alive.
    reportError(builder.toStringResult().c_str(), builder.report());
    // Reporting may run script (toString); leave nothing behind either way.
    JS_ClearPendingException(cx);
    return true;
}

} // namespace jsb

// The address of the host's root is kept, not the object, so hostGlobal() follows any change to
// that root. The root must stay alive until this is called again with null or another root.
void jsb_internal::setHost(JSContext* cx, const JS::PersistentRootedObject* global) {
    s_cx = cx;
    s_global = global;
}

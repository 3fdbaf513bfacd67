// Calling script functions from native code, and reporting what they throw.
// Below the script host (ScriptingCore) so the native holders of script
// callbacks can call without reaching up to it: the host records its context
// and global here when it makes them.
//
// There is no error reporter in this engine generation: every failed call
// takes the pending exception, reports it ("file:line:message" to js_log)
// and clears it, so nothing stays pending. Main thread only.
#pragma once

#include <js/RootingAPI.h>
#include <js/TypeDecls.h>
#include <js/Value.h>
#include <js/ValueArray.h>

#include <string>

struct JSErrorReport;

namespace jsb {

// The host's context and global object; null while no global exists.
JSContext* hostContext();
JSObject* hostGlobal();

// Calls owner[name](...args); false, calling nothing, when the property is
// missing, unreadable or undefined. A failed call is reported.
bool callFunctionOf(JSContext* cx, JS::HandleValue owner, const char* name, const JS::HandleValueArray& args,
                    JS::MutableHandleValue result);
// Calls callback with thisValue (undefined gives null) in the realm of this
// (or of the host's global); nothing when both are undefined. A failed call
// is reported.
void callFunctionWithThis(JSContext* cx, JS::HandleValue thisValue, JS::HandleValue callback,
                          const JS::HandleValueArray& args, JS::MutableHandleValue result);

// A script error as reported: its file (empty when the script has no name),
// line (0 when none) and message.
struct ErrorReport {
    std::string file;
    unsigned line = 0;
    std::string message;
};
// Passes "%s:%u:%s\n" (file or <no filename="filename">, line, message) to
// js_log, and keeps the report as the last one.
void reportError(const ErrorReport& report);
void reportError(const char* message, JSErrorReport* report);
// The last error reported (empty before any), and how many have been: what
// shows a failed script to the player.
const ErrorReport& lastErrorReport();
unsigned long errorReportCount();
// Takes the pending exception, reports it and clears it; false when none.
bool reportPendingException(JSContext* cx);

} // namespace jsb

namespace jsb_internal {
// The host's side: its context and its root of the global object (null when
// torn down).
void setHost(JSContext* cx, const JS::PersistentRootedObject* global);
} // namespace jsb_internal

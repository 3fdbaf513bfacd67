#include "support/Checks.h"

#include "platform/CCCommon.h"
#include "script_support/CCScriptSupport.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {
thread_local int g_scriptCallDepth = 0;
}

ScriptCallScope::ScriptCallScope() { ++g_scriptCallDepth; }
ScriptCallScope::~ScriptCallScope() { --g_scriptCallDepth; }
bool ScriptCallScope::active() { return g_scriptCallDepth > 0; }

void ccReportFailedCheck(const char* message) {
    const char* text = message ? message : "";
    if (!cc_assert_script_compatible(text) && text[0] != '\0') {
        CCLog("Assert failed: %s", text);
    }
}

void ccFatal(const char* condition, const char* message, const char* file, int line,
             const char* function) {
    (void)message;
    // The platform's assertion routine, written out so that it stops in
    // release builds too (assert() would vanish under NDEBUG).
    std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, function, condition);
    std::fflush(stderr);
    std::abort();
}

void ccAssertFailed(const char* condition, const char* message, const char* file, int line,
                    const char* function) {
    ccReportFailedCheck(message);
    if (ScriptCallScope::active()) {
        throw ScriptError(message && message[0] ? message : condition);
    }
    ccFatal(condition, message, file, line, function);
}

} // namespace engine

#include "support/Checks.h"

#include "platform/CCCommon.h"
#include "script_support/CCScriptSupport.h"

#include <cstdio>
#include <cstdlib>

// The C library's assertion routine, declared here because <assert.h> hides
// it under NDEBUG and the checks must stop release builds too. (Plain abort()
// is taken over by the script engine's allocator library.)
extern "C" [[noreturn]] void __assert_fail(const char* assertion, const char* file, unsigned int line,
                                           const char* function) noexcept;

namespace engine {

void ccReportFailedCheck(const char* message) {
    const char* text = message ? message : "";
    if (!cc_assert_script_compatible(text) && text[0] != '\0') {
        CCLog("Assert failed: %s", text);
    }
}

bool ccRefuse(const char* message) {
    const char* text = message ? message : "";
    if (ScriptCallScope::active()) {
        throw ScriptError(text);
    }
    CCLog("%s", text);
    return false;
}

void ccFatal(const char* condition, const char* message, const char* file, int line, const char* function) {
    (void)message;
    __assert_fail(condition, file, static_cast<unsigned>(line), function);
}

void ccAssertFailed(const char* condition, const char* message, const char* file, int line, const char* function) {
    ccReportFailedCheck(message);
    if (ScriptCallScope::active()) {
        throw ScriptError(message && message[0] ? message : condition);
    }
    ccFatal(condition, message, file, line, function);
}

} // namespace engine

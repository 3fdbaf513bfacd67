// The engine's three kinds of precondition check, built once:
//
//  - CCAssert(cond, msg): a programming error. The message is offered to the
//    installed script engine, logged as "Assert failed: %s" and the process
//    stops through the platform's assertion routine. While a call from script
//    into native code runs (ScriptCallScope), the same failure instead throws
//    ScriptError, which that call's entry wrapper turns into a script error:
//    script arguments must not be able to stop the process.
//  - CCCheck(cond, msg): a check on the content of a resource. Logs the same
//    way and yields the condition, so the caller fails or goes on.
//  - CCRefuse(cond, msg): a misuse that scripts can reach and that the engine
//    mends instead of stopping for (a position outside a grid, an effect
//    whose node lost its grid). Inside a call from script it throws
//    ScriptError with the message; otherwise it logs the message as one line
//    and yields the condition, so the caller skips the operation.
//  - ScriptError: raised directly where a binding refuses its input.
//
// No C++ exception may cross a script-engine frame; only entry wrappers catch.
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

// A failed check inside a call from script; carries the script-visible message.
class ScriptError : public std::runtime_error {
public:
    explicit ScriptError(const std::string& message) : std::runtime_error(message) {}
};

// Marks the extent of one call from script into native code on this thread.
// Nested scopes count; checks raise ScriptError while any is open.
// Inline: every call from script opens one.
class ScriptCallScope {
public:
    ScriptCallScope() { ++s_depth; }
    ~ScriptCallScope() { --s_depth; }
    ScriptCallScope(const ScriptCallScope&) = delete;
    ScriptCallScope& operator=(const ScriptCallScope&) = delete;

    static bool active() { return s_depth > 0; }

private:
    static inline thread_local int s_depth = 0;
};

// Offers the message to the script engine and logs "Assert failed: %s" when it
// is not handled and not empty.
void ccReportFailedCheck(const char* message);

// The failure path of CCAssert: report, then throw ScriptError inside a script
// call, else stop the process. Either way it never returns, so nothing after
// a failed CCAssert runs: no guard or fallback value is needed behind one.
[[noreturn]] void ccAssertFailed(const char* condition, const char* message, const char* file, int line,
                                 const char* function);

// Stops the process through the platform's assertion routine, whatever runs.
[[noreturn]] void ccFatal(const char* condition, const char* message, const char* file, int line, const char* function);

// The failure path of CCRefuse: throws ScriptError inside a script call, else
// logs the message; false.
bool ccRefuse(const char* message);

inline bool ccCheck(bool ok, const char* message) {
    if (!ok) {
        ccReportFailedCheck(message);
    }
    return ok;
}

} // namespace engine

#define CCAssert(cond, msg)                                                                                            \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            ::engine::ccAssertFailed(#cond, (msg), __FILE__, __LINE__, __func__);                                      \
        }                                                                                                              \
    } while (0)

// An internal invariant that no input can break: always stops.
#define CCAssertFatal(cond, msg)                                                                                       \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            ::engine::ccFatal(#cond, (msg), __FILE__, __LINE__, __func__);                                             \
        }                                                                                                              \
    } while (0)

#define CCCheck(cond, msg) ::engine::ccCheck(static_cast<bool>(cond), (msg))

#define CCRefuse(cond, msg) (static_cast<bool>(cond) || ::engine::ccRefuse(msg))

// The engine's kinds of check, built once: here, and CCRefuseInput in
// support/InputRefusal.h. The kind follows from whose fault a failure is,
// and fixes what it prints (through CCLog, on standard output after
// "Engine: ") and whether the code after it runs:
//
//   kind           whose fault                          prints                              returns
//   CCAssert       a programming error (the native      "Assert failed: <msg>" (1), then    never: stops (2)
//                  caller's)                            the C library's assertion line
//   CCAssertFatal  ours: an invariant no input can      the C library's assertion line      never: stops, whatever runs
//                  break                                alone (on standard error)
//   CCCheck        a resource's content (4)             "Assert failed: <msg>" (1)          the condition
//   CCRefuse       a script's misuse that the engine    "<msg>" (3)                         the condition (3)
//                  mends (a position outside a grid,
//                  an effect whose node lost its grid)
//   CCRefuseInput  outside input the client does not    "Input refused: <file>: <reason>"   the condition
//                  take (a file, an answer, an entry)
//   ScriptError    a script's: an argument a binding    nothing itself: the script's        thrown, to the call's entry
//                  refuses, raised directly             error carries the message           wrapper
//
// (1) Offered first to the installed script engine, which may take it; an
//     empty message prints nothing.
// (2) While a call from script into native code runs (ScriptCallScope), the
//     same failure throws ScriptError instead, which that call's entry
//     wrapper turns into a script error: script arguments must not be able
//     to stop the process. Either way nothing after a failed CCAssert runs,
//     so no guard or fallback belongs behind one.
// (3) Inside a call from script it throws ScriptError with the message
//     instead, and prints nothing; the caller skips the operation either way.
// (4) Where the engine has always printed "Assert failed:" for a bundle's
//     file; a new refusal of outside input is a CCRefuseInput, so that a
//     studio grepping its logs for assertions finds crashes only.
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

// Engine-wide macros: the precondition checks and the small ownership helpers
// every class uses.
#pragma once

#include "support/Checks.h"

// Deleting null does nothing, so no test is needed. The argument is expanded twice and assigned
// to, so it must be a plain variable without side effects. The do/while (0) makes the macro one
// statement, usable before an else without braces.
#define CC_SAFE_DELETE(p)                                                                                              \
    do {                                                                                                               \
        delete (p);                                                                                                    \
        (p) = nullptr;                                                                                                 \
    } while (0)
// Only for memory from new[]; mixing the array and single forms of delete is undefined behaviour.
#define CC_SAFE_DELETE_ARRAY(p)                                                                                        \
    do {                                                                                                               \
        delete[](p);                                                                                                   \
        (p) = nullptr;                                                                                                 \
    } while (0)
// For memory from the malloc family only, since no destructor runs. std::free must be declared
// wherever the macro is expanded.
#define CC_SAFE_FREE(p)                                                                                                \
    do {                                                                                                               \
        std::free(p);                                                                                                  \
        (p) = nullptr;                                                                                                 \
    } while (0)
// Leaves the pointer unchanged, so it may dangle afterwards. Use it where the variable is about to
// go away, as in a destructor, or is overwritten at once.
#define CC_SAFE_RELEASE(p)                                                                                             \
    do {                                                                                                               \
        if (p) {                                                                                                       \
            (p)->release();                                                                                            \
        }                                                                                                              \
    } while (0)
// The pointer is cleared after release() returns, so code run by the object's destructor still
// sees the old value. A second use on the same variable then does nothing.
#define CC_SAFE_RELEASE_NULL(p)                                                                                        \
    do {                                                                                                               \
        if (p) {                                                                                                       \
            (p)->release();                                                                                            \
            (p) = nullptr;                                                                                             \
        }                                                                                                              \
    } while (0)
// When swapping a held pointer, retain the new object before releasing the old one: if both are
// the same object with a count of 1, releasing first would destroy it.
#define CC_SAFE_RETAIN(p)                                                                                              \
    do {                                                                                                               \
        if (p) {                                                                                                       \
            (p)->retain();                                                                                             \
        }                                                                                                              \
    } while (0)
// Has no do/while (0) wrapper because the break would then leave only the wrapper. It leaves the
// innermost enclosing loop or switch, and an else written after it would bind to this if.
#define CC_BREAK_IF(cond)                                                                                              \
    if (cond)                                                                                                          \
    break

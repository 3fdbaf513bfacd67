// What the files of the physics shim share (see ChipmunkShim.h): the
// conversions to and from Chipmunk's doubles, the refusal that stands in for
// Chipmunk's assertions, and the tables the object kinds keep of each other.
// Private to extensions/physics_nodes/ChipmunkShim*.cpp, the only code that
// includes Chipmunk's own headers.
#pragma once

#include "ChipmunkShim.h"

#include "support/Checks.h"

#include <chipmunk/chipmunk_private.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_set>

namespace cp61::shim {

inline constexpr float kInf = INFINITY;
// A change of a locked space, and a sleep asked for in one. The older
// interface's advice, a post-step callback, is none here: cp offers no such
// callback, so they say what works instead.
inline constexpr const char* kLocked =
    "This operation cannot be done safely during a call to cpSpaceStep() or during a query. "
    "cp has no post-step callback: note the change in the callback and make it after the step returns (in the "
    "scheduled update that calls the space's step, for example).";
inline constexpr const char* kSleepLocked =
    "Bodies cannot be put to sleep during a query or a call to cpSpaceStep(). "
    "cp has no post-step callback: note the change in the callback and make it after the step returns (in the "
    "scheduled update that calls the space's step, for example).";

[[noreturn]] inline void refuse(const char* message) { throw engine::ScriptError(message); }

inline void require(bool cond, const char* message) {
    if (!cond) {
        refuse(message);
    }
}

inline cpVect in(Vect v) { return ::cpv(v.x, v.y); }
inline Vect out(cpVect v) { return Vect{static_cast<float>(v.x), static_cast<float>(v.y)}; }
inline cpBB in(BB b) { return ::cpBBNew(b.l, b.b, b.r, b.t); }
inline BB out(cpBB b) {
    return BB{static_cast<float>(b.l), static_cast<float>(b.b), static_cast<float>(b.r), static_cast<float>(b.t)};
}

// The object left the shim's tables (its serial too) and the binding is told.
void notifyFreed(void* object, Kind kind);
// Objects whose destroy already ran: a second destroy does nothing and a
// free only releases the memory.
std::unordered_set<void*>& destroyed();
// Objects whose owning script object went while they were in a space: freed
// once they leave it.
void freeOrphan(void* object, Kind kind);

// Refuses a change of a space that is stepping or being queried.
void requireUnlocked(cpSpace* space);
// What Chipmunk's body sanity check stops the process for, as an error.
void checkBody(cpBody* body, void*);
// Wakes the shape's body, if it has one.
void wake(cpShape* shape);

// The collision handlers set from script, by space and (ordered) type pair.
struct Handler {
    HandlerFns fns;
    // The pair's functions before ours.
    cpCollisionBeginFunc begin = nullptr;
    cpCollisionPreSolveFunc pre = nullptr;
    cpCollisionPostSolveFunc post = nullptr;
    cpCollisionSeparateFunc separate = nullptr;
    bool active = false;
    bool swap = false; // 7 keeps the first order of the pair: shapes come swapped
};
using HandlerKey = std::tuple<cpSpace*, uint32_t, uint32_t>;
std::map<HandlerKey, Handler>& handlers();
// The pair's functions before ours back in place; the handler inactive.
void restoreDefaults(cpSpace* space, uint32_t a, uint32_t b, Handler& h);

} // namespace cp61::shim

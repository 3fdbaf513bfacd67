// The arbiters and collision handlers of the older physics interface over
// Chipmunk 7 (see ChipmunkShim.h): the older pair order of shapes, normals
// and impulses.
#include "ChipmunkShimPrivate.h"

#include <algorithm>

namespace cp61 {

using namespace shim;

// -- collision handlers ----------------------------------------------------
namespace {

// The two types are sorted, so (5, 2) and (2, 5) give the same key {space, 2, 5}. One pair has one
// Handler whichever way round the caller names it.
HandlerKey keyOf(cpSpace* space, uint32_t a, uint32_t b) { return {space, std::min(a, b), std::max(a, b)}; }

// Null when the pair has no handler set from here, or when restoreDefaults has cleared userData.
// Callers then keep Chipmunk's own order of the pair.
Handler* handlerOf(cpArbiter* arb) {
    if (!arb->handler || !arb->handler->userData) {
        return nullptr;
    }
    return static_cast<Handler*>(arb->handler->userData);
}

// data is the Handler that setCollisionHandler stored as userData. The four trampolines do not
// test their function, because each is installed only when the matching member of fns is set.
cpBool beginTrampoline(cpArbiter* arb, cpSpace* space, cpDataPointer data) {
    auto* h = static_cast<Handler*>(data);
    return h->fns.begin(arb, space, h->fns.data);
}
cpBool preTrampoline(cpArbiter* arb, cpSpace* space, cpDataPointer data) {
    auto* h = static_cast<Handler*>(data);
    return h->fns.pre(arb, space, h->fns.data);
}
void postTrampoline(cpArbiter* arb, cpSpace* space, cpDataPointer data) {
    auto* h = static_cast<Handler*>(data);
    h->fns.post(arb, space, h->fns.data);
}
void separateTrampoline(cpArbiter* arb, cpSpace* space, cpDataPointer data) {
    auto* h = static_cast<Handler*>(data);
    h->fns.separate(arb, space, h->fns.data);
}

} // namespace

// Chipmunk holds raw pointers to these Handlers, so the container must not move them: a std::map
// node stays put while others come and go. The table is never deleted, so it also outlives static
// destruction.
std::map<HandlerKey, Handler>& shim::handlers() {
    static auto* table = new std::map<HandlerKey, Handler>();
    return *table;
}

// cpSpaceAddCollisionHandler gives back the existing entry for a known pair, so this overwrites
// our trampolines instead of adding a second handler.
void shim::restoreDefaults(cpSpace* space, uint32_t a, uint32_t b, Handler& h) {
    cpCollisionHandler* ch = ::cpSpaceAddCollisionHandler(space, a, b);
    ch->beginFunc = h.begin;
    ch->preSolveFunc = h.pre;
    ch->postSolveFunc = h.post;
    ch->separateFunc = h.separate;
    ch->userData = nullptr;
    h.active = false;
    h.fns = HandlerFns{};
}

void setCollisionHandler(cpSpace* space, uint32_t a, uint32_t b, const HandlerFns& fns) {
    requireUnlocked(space);
    auto [it, fresh] = handlers().try_emplace(keyOf(space, a, b));
    Handler& h = it->second;
    cpCollisionHandler* ch = ::cpSpaceAddCollisionHandler(space, a, b);
    // Only the first call for a pair sees the functions that were there before. On a later call ch
    // may already hold trampolines, and saving those would make them the "defaults" to restore.
    if (fresh) {
        h.begin = ch->beginFunc;
        h.pre = ch->preSolveFunc;
        h.post = ch->postSolveFunc;
        h.separate = ch->separateFunc;
    }
    h.fns = fns;
    h.active = true;
    // Chipmunk keeps the type order of the first registration. If (1, 2) came first and (2, 1) is
    // set now, typeA is 1 while a is 2, so swap is true and the arbiter functions below turn the
    // pair round. Equal types have no order to keep.
    h.swap = a != b && static_cast<uint32_t>(ch->typeA) != a;
    // A callback left out falls back to the saved function, not to null, as Chipmunk calls these
    // pointers without a test.
    ch->beginFunc = fns.begin ? beginTrampoline : h.begin;
    ch->preSolveFunc = fns.pre ? preTrampoline : h.pre;
    ch->postSolveFunc = fns.post ? postTrampoline : h.post;
    ch->separateFunc = fns.separate ? separateTrampoline : h.separate;
    ch->userData = &h;
}
void removeCollisionHandler(cpSpace* space, uint32_t a, uint32_t b) {
    requireUnlocked(space);
    auto it = handlers().find(keyOf(space, a, b));
    if (it == handlers().end() || !it->second.active) {
        return;
    }
    // The entry stays in the table, inactive, so a later set is not fresh and the saved functions
    // remain the original ones.
    restoreDefaults(space, a, b, it->second);
}

// -- arbiters --------------------------------------------------------------
namespace {
// Valid indices run from 0 to count - 1; an arbiter without contacts refuses every index.
void requireContact(cpArbiter* arb, int i) {
    require(i >= 0 && i < ::cpArbiterGetCount(arb),
            "Index error: The specified contact index is invalid for this arbiter");
}
} // namespace
int cpArbiterGetCount(cpArbiter* arb) { return ::cpArbiterGetCount(arb); }
float cpArbiterGetDepth(cpArbiter* arb, int i) {
    requireContact(arb, i);
    return static_cast<float>(::cpArbiterGetDepth(arb, i));
}
Vect cpArbiterGetNormal(cpArbiter* arb, int i) {
    requireContact(arb, i);
    // Chipmunk 7 has one normal for all contacts, so i is checked but does not change the result.
    cpVect n = ::cpArbiterGetNormal(arb);
    Handler* h = handlerOf(arb);
    return out(h && h->swap ? ::cpvneg(n) : n);
}
Vect cpArbiterGetPoint(cpArbiter* arb, int i) {
    requireContact(arb, i);
    // Chipmunk 7 reports a point on each shape's surface; the older single point is taken halfway
    // between them.
    return out(::cpvlerp(::cpArbiterGetPointA(arb, i), ::cpArbiterGetPointB(arb, i), 0.5));
}
float cpArbiterGetElasticity(cpArbiter* arb) { return static_cast<float>(::cpArbiterGetRestitution(arb)); }
void cpArbiterSetElasticity(cpArbiter* arb, float e) { ::cpArbiterSetRestitution(arb, e); }
float cpArbiterGetFriction(cpArbiter* arb) { return static_cast<float>(::cpArbiterGetFriction(arb)); }
void cpArbiterSetFriction(cpArbiter* arb, float u) { ::cpArbiterSetFriction(arb, u); }
Vect cpArbiterGetSurfaceVelocity(cpArbiter* arb) { return out(::cpArbiterGetSurfaceVelocity(arb)); }
void cpArbiterSetSurfaceVelocity(cpArbiter* arb, Vect v) { ::cpArbiterSetSurfaceVelocity(arb, in(v)); }
void cpArbiterIgnore(cpArbiter* arb) { ::cpArbiterIgnore(arb); }
int cpArbiterIsFirstContact(cpArbiter* arb) { return ::cpArbiterIsFirstContact(arb); }
// The normal part of the impulse only, as before (7's total has friction).
Vect cpArbiterTotalImpulse(cpArbiter* arb) {
    cpVect sum = ::cpvzero;
    for (int i = 0, count = ::cpArbiterGetCount(arb); i < count; i++) {
        sum = ::cpvadd(sum, ::cpvmult(arb->n, arb->contacts[i].jnAcc));
    }
    Handler* h = handlerOf(arb);
    // Two reversals cancel out: Chipmunk's own swapped flag and the handler's swap. The sum is
    // used as it is when exactly one is set, and negated when both or neither are.
    bool swapped = (arb->swapped != 0) != (h && h->swap);
    return out(swapped ? sum : ::cpvneg(sum));
}
Vect cpArbiterTotalImpulseWithFriction(cpArbiter* arb) {
    // Chipmunk's total already accounts for arb->swapped, so only the handler's swap is left to
    // apply, unlike in cpArbiterTotalImpulse above.
    cpVect sum = ::cpArbiterTotalImpulse(arb);
    Handler* h = handlerOf(arb);
    return out(h && h->swap ? ::cpvneg(sum) : sum);
}
float cpArbiterTotalKE(cpArbiter* arb) { return static_cast<float>(::cpArbiterTotalKE(arb)); }
void arbiterShapes(cpArbiter* arb, cpShape** a, cpShape** b) {
    ::cpArbiterGetShapes(arb, a, b);
    Handler* h = handlerOf(arb);
    // The caller gets the shapes in the order of the types it gave to setCollisionHandler.
    if (h && h->swap) {
        std::swap(*a, *b);
    }
}
void arbiterBodies(cpArbiter* arb, cpBody** a, cpBody** b) {
    cpShape* sa = nullptr;
    cpShape* sb = nullptr;
    // Going through arbiterShapes keeps bodies and shapes in the same order.
    arbiterShapes(arb, &sa, &sb);
    *a = sa->body;
    *b = sb->body;
}

} // namespace cp61

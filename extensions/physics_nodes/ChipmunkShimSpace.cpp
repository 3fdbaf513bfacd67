// The spaces of the older physics interface over Chipmunk 7 (see
// ChipmunkShim.h): their checks, queries and the contact graph flag.
#include "ChipmunkShimPrivate.h"

#include <cstring>
#include <unordered_map>
#include <vector>

namespace cp61 {

using namespace shim;

namespace {

// Null until setSpaceGoneHook is called; one hook serves all spaces.
void (*spaceGoneHook)(cpSpace*) = nullptr;

// Drops the space's handlers (told to the binding first) and removes its
// members, so Chipmunk keeps no pointer into a space that goes.
void emptySpace(cpSpace* space) {
    // The hook runs before anything is taken apart, so it still sees the space with its handlers
    // and members in place.
    if (spaceGoneHook) {
        spaceGoneHook(space);
    }
    auto& table = handlers();
    // restoreDefaults reads the entry, so it comes before the erase. The erase hands back the next
    // iterator; advancing the erased one would be invalid, hence no increment in the loop head.
    for (auto it = table.begin(); it != table.end();) {
        if (std::get<0>(it->first) == space) {
            restoreDefaults(space, std::get<1>(it->first), std::get<2>(it->first), it->second);
            it = table.erase(it);
        } else {
            ++it;
        }
    }
    // The members are copied out first: Chipmunk locks the space while it iterates and refuses
    // removals from a locked space.
    std::vector<cpShape*> shapes;
    std::vector<cpConstraint*> constraints;
    std::vector<cpBody*> bodies;
    ::cpSpaceEachShape(
        space, [](cpShape* s, void* d) { static_cast<std::vector<cpShape*>*>(d)->push_back(s); }, &shapes);
    ::cpSpaceEachConstraint(
        space, [](cpConstraint* c, void* d) { static_cast<std::vector<cpConstraint*>*>(d)->push_back(c); },
        &constraints);
    ::cpSpaceEachBody(
        space, [](cpBody* b, void* d) { static_cast<std::vector<cpBody*>*>(d)->push_back(b); }, &bodies);
    // Shapes and constraints leave while their bodies are still in the space, because Chipmunk
    // activates the attached bodies when it removes either.
    for (cpShape* s : shapes) {
        ::cpSpaceRemoveShape(space, s);
    }
    for (cpConstraint* c : constraints) {
        ::cpSpaceRemoveConstraint(space, c);
    }
    for (cpBody* b : bodies) {
        ::cpSpaceRemoveBody(space, b);
    }
    // freeOrphan waits until every member is out, since the removals above still follow pointers
    // between shapes, constraints and bodies.
    for (cpShape* s : shapes) {
        freeOrphan(s, Kind::Shape);
    }
    for (cpConstraint* c : constraints) {
        freeOrphan(c, Kind::Constraint);
    }
    for (cpBody* b : bodies) {
        freeOrphan(b, Kind::Body);
    }
}

} // namespace

// The lock is a count that Chipmunk raises during a step, an iteration or a query, so a callback
// that tries to change the space's structure is refused here.
void shim::requireUnlocked(cpSpace* space) { require(!space->locked, kLocked); }

// -- spaces ----------------------------------------------------------------
cpSpace* cpSpaceNew() { return ::cpSpaceNew(); }
// Resets a space that is already initialised. Raw memory must not be passed: the lock, the members
// and the indexes are all read before the new init. Settings such as gravity and damping return to
// Chipmunk's defaults.
cpSpace* cpSpaceInit(cpSpace* space) {
    requireUnlocked(space);
    emptySpace(space);
    ::cpSpaceDestroy(space);
    // The init sets the static body up from scratch, as a fresh body: one
    // still typed static would be refused its mass.
    std::memset(static_cast<void*>(&space->_staticBody), 0, sizeof space->_staticBody);
    return ::cpSpaceInit(space);
}
// Destroying keeps the space a valid empty one, so a later free or a second
// destroy does not release its parts twice.
void cpSpaceDestroy(cpSpace* space) { cp61::cpSpaceInit(space); }
void cpSpaceFree(cpSpace* space) {
    requireUnlocked(space);
    emptySpace(space);
    // Both notices go out before the free, because the static body is read through the space and
    // by default lies inside its memory.
    notifyFreed(space->staticBody, Kind::Body);
    notifyFreed(space, Kind::Space);
    ::cpSpaceFree(space);
}
cpBody* cpSpaceAddBody(cpSpace* space, cpBody* body) {
    // The two checks on the space pointer differ only in their message: this one catches a repeat,
    // the next a body held by another space. A kinematic body passes the type check below.
    require(body->space != space, "You have already added this body to this space. You must not add it a second time.");
    require(!body->space, "You have already added this body to another space. You cannot add it to a second.");
    require(body != space->staticBody && ::cpBodyGetType(body) != CP_BODY_TYPE_STATIC,
            "Static bodies are not added to a space.");
    requireUnlocked(space);
    return ::cpSpaceAddBody(space, body);
}
cpShape* cpSpaceAddShape(cpSpace* space, cpShape* shape) {
    require(shape->space != space,
            "You have already added this shape to this space. You must not add it a second time.");
    require(!shape->space, "You have already added this shape to another space. You cannot add it to a second.");
    // Only the presence of a body is required, not that the body is itself in the space.
    require(shape->body, "The shape has no body.");
    requireUnlocked(space);
    return ::cpSpaceAddShape(space, shape);
}
cpShape* cpSpaceAddStaticShape(cpSpace* space, cpShape* shape) {
    // The null test comes first because the type is read from the body. A kinematic body is
    // refused as well as a dynamic one.
    require(shape->body && ::cpBodyGetType(shape->body) == CP_BODY_TYPE_STATIC,
            "You are adding a static shape to a dynamic body.");
    // No static mark is passed on: Chipmunk chooses the static or dynamic index from the body's
    // type.
    return cp61::cpSpaceAddShape(space, shape);
}
cpConstraint* cpSpaceAddConstraint(cpSpace* space, cpConstraint* constraint) {
    require(constraint->space != space,
            "You have already added this constraint to this space. You must not add it a second time.");
    require(!constraint->space,
            "You have already added this constraint to another space. You cannot add it to a second.");
    require(constraint->a && constraint->b, "Constraint is attached to a NULL body.");
    requireUnlocked(space);
    return ::cpSpaceAddConstraint(space, constraint);
}
void cpSpaceRemoveBody(cpSpace* space, cpBody* body) {
    // Needs its own check: Chipmunk points the static body's space field at its space, so it would
    // pass the membership test below.
    require(body != space->staticBody, "Cannot remove the designated static body for the space.");
    require(body->space == space && ::cpSpaceContainsBody(space, body),
            "Cannot remove a body that was not added to the space. (Removed twice maybe?)");
    requireUnlocked(space);
    ::cpSpaceRemoveBody(space, body);
    freeOrphan(body, Kind::Body);
}
void cpSpaceRemoveShape(cpSpace* space, cpShape* shape) {
    require(shape->space == space, "Cannot remove a shape that was not added to the space. (Removed twice maybe?)");
    requireUnlocked(space);
    ::cpSpaceRemoveShape(space, shape);
    freeOrphan(shape, Kind::Shape);
}
// Takes the same path as any shape; whether its body is static is not checked.
void cpSpaceRemoveStaticShape(cpSpace* space, cpShape* shape) { cp61::cpSpaceRemoveShape(space, shape); }
void cpSpaceRemoveConstraint(cpSpace* space, cpConstraint* constraint) {
    require(constraint->space == space,
            "Cannot remove a constraint that was not added to the space. (Removed twice maybe?)");
    requireUnlocked(space);
    ::cpSpaceRemoveConstraint(space, constraint);
    freeOrphan(constraint, Kind::Constraint);
}
// Compares the pointer only, so the space's own static body also counts as contained.
int cpSpaceContainsBody(cpSpace* space, cpBody* body) { return body->space == space; }
int cpSpaceContainsShape(cpSpace* space, cpShape* shape) { return shape->space == space; }
int cpSpaceContainsConstraint(cpSpace* space, cpConstraint* constraint) { return constraint->space == space; }
int cpSpaceIsLocked(cpSpace* space) { return static_cast<int>(space->locked); }
void cpSpaceStep(cpSpace* space, float dt) {
    // NaN is the one value unequal to itself. Zero and negative steps pass this check.
    require(dt == dt, "Time step is NaN.");
    requireUnlocked(space);
    // Zero damping is accepted, despite the message; NaN and negative values are refused.
    require(space->damping == space->damping && space->damping >= 0.0, "Damping must be positive.");
    require(std::isfinite(space->gravity.x) && std::isfinite(space->gravity.y), "Space's gravity is invalid.");
    // Collected first: the iteration locks the space, and a refusal must not
    // leave it locked.
    std::vector<cpBody*> bodies;
    ::cpSpaceEachBody(
        space, [](cpBody* b, void* d) { static_cast<std::vector<cpBody*>*>(d)->push_back(b); }, &bodies);
    // All bodies are checked before the step begins, so a refusal leaves none of them half moved.
    for (cpBody* body : bodies) {
        checkBody(body, nullptr);
    }
    ::cpSpaceStep(space, dt);
}
void cpSpaceUseSpatialHash(cpSpace* space, float dim, int count) {
    // A NaN cell size is refused too, since it compares false with zero.
    require(dim > 0.0f && count > 0, "The cell size and the cell count must be positive.");
    requireUnlocked(space);
    ::cpSpaceUseSpatialHash(space, dim, count);
}
// The layers serve as both categories and mask, matching cpShapeSetLayers: a query with layers 4
// can find a shape with layers 6 (they share bit 4) but not one with 8. A nonzero group skips
// shapes of the same group; group 0 skips none. Returns null when nothing matches.
cpShape* cpSpacePointQueryFirst(cpSpace* space, Vect point, uint32_t layers, uint32_t group) {
    struct Found {
        cpShape* shape = nullptr;
    } found;
    ::cpSpacePointQuery(
        space, in(point), 0, ::cpShapeFilterNew(group, layers, layers),
        [](cpShape* shape, cpVect, cpFloat distance, cpVect, void* data) {
            auto* f = static_cast<Found*>(data);
            // Chipmunk reports each match and the callback cannot stop it, so later hits are
            // ignored. The one kept is the first in the index's order, not the nearest. Distance
            // is negative inside a shape, so a point exactly on the edge does not count, nor does
            // a sensor.
            if (!f->shape && distance < 0 && !shape->sensor) {
                f->shape = shape;
            }
        },
        &found);
    return found.shape;
}
void cpSpaceActivateShapesTouchingShape(cpSpace* space, cpShape* shape) {
    // The callback wakes bodies while the query holds the lock; Chipmunk defers their return to
    // the active list until it unlocks. The query itself must start unlocked.
    requireUnlocked(space);
    ::cpSpaceShapeQuery(
        space, shape, [](cpShape* touching, cpContactPointSet*, void*) { wake(touching); }, nullptr);
}
void cpSpaceReindexShape(cpSpace* space, cpShape* shape) {
    require(shape->space == space, "Cannot reindex a shape that is not in the space.");
    requireUnlocked(space);
    ::cpSpaceReindexShape(space, shape);
}
void cpSpaceReindexShapesForBody(cpSpace* space, cpBody* body) {
    requireUnlocked(space);
    for (cpShape* s = body->shapeList; s; s = s->next) {
        // A shape of this body held by another space is passed over, as it is not in this space's
        // index.
        if (s->space == space) {
            ::cpSpaceReindexShape(space, s);
        }
    }
}
void cpSpaceReindexStatic(cpSpace* space) {
    // A step does not refresh the boxes of static shapes, so this is needed after a static body
    // has moved.
    requireUnlocked(space);
    ::cpSpaceReindexStatic(space);
}
// These settings widen from float when stored, so a value set here reads back unchanged;
// Chipmunk's own defaults may be rounded.
float cpSpaceGetCollisionBias(cpSpace* space) { return static_cast<float>(space->collisionBias); }
void cpSpaceSetCollisionBias(cpSpace* space, float v) { space->collisionBias = v; }
uint32_t cpSpaceGetCollisionPersistence(cpSpace* space) { return static_cast<uint32_t>(space->collisionPersistence); }
void cpSpaceSetCollisionPersistence(cpSpace* space, uint32_t v) { space->collisionPersistence = v; }
float cpSpaceGetCollisionSlop(cpSpace* space) { return static_cast<float>(space->collisionSlop); }
void cpSpaceSetCollisionSlop(cpSpace* space, float v) { space->collisionSlop = v; }
// The dt of the last step, or 0 before the first.
float cpSpaceGetCurrentTimeStep(cpSpace* space) { return static_cast<float>(space->curr_dt); }
float cpSpaceGetDamping(cpSpace* space) { return static_cast<float>(space->damping); }
// Stored unchecked: a negative or NaN value is refused only at the next cpSpaceStep, as is a
// gravity that is not finite.
void cpSpaceSetDamping(cpSpace* space, float v) { space->damping = v; }
namespace {
std::unordered_map<cpSpace*, int>& contactGraphFlags() {
    // Allocated once and not destroyed at exit, so other static objects can still use it while
    // they are torn down.
    static auto* table = new std::unordered_map<cpSpace*, int>();
    return *table;
}
} // namespace
// Chipmunk 7 always keeps the contact graph: the flag is only stored.
int cpSpaceGetEnableContactGraph(cpSpace* space) {
    // Looks up with find, so that reading a space never set gives 0 without adding an entry.
    auto it = contactGraphFlags().find(space);
    return it == contactGraphFlags().end() ? 0 : it->second;
}
void cpSpaceSetEnableContactGraph(cpSpace* space, int v) { contactGraphFlags()[space] = v; }
Vect cpSpaceGetGravity(cpSpace* space) { return out(space->gravity); }
// Written straight to the field, so the change wakes no sleeping body.
void cpSpaceSetGravity(cpSpace* space, Vect v) { space->gravity = in(v); }
float cpSpaceGetIdleSpeedThreshold(cpSpace* space) { return static_cast<float>(space->idleSpeedThreshold); }
// With 0, Chipmunk derives the threshold from gravity times the step: gravity 100 and dt 0.01 give
// a speed of 1.
void cpSpaceSetIdleSpeedThreshold(cpSpace* space, float v) { space->idleSpeedThreshold = v; }
int cpSpaceGetIterations(cpSpace* space) { return space->iterations; }
// Any count is kept, as before: a step runs no solver pass for 0 or less.
void cpSpaceSetIterations(cpSpace* space, int v) { space->iterations = v; }
float cpSpaceGetSleepTimeThreshold(cpSpace* space) { return static_cast<float>(space->sleepTimeThreshold); }
void cpSpaceSetSleepTimeThreshold(cpSpace* space, float v) { space->sleepTimeThreshold = v; }
cpBody* cpSpaceGetStaticBody(cpSpace* space) { return space->staticBody; }
// The space is locked while fn runs, so fn cannot add or remove members; collect them and act
// afterwards, as emptySpace does. The same holds for the two below.
void spaceEachShape(cpSpace* space, void (*fn)(cpShape*, void*), void* data) { ::cpSpaceEachShape(space, fn, data); }
void spaceEachConstraint(cpSpace* space, void (*fn)(cpConstraint*, void*), void* data) {
    ::cpSpaceEachConstraint(space, fn, data);
}
void spaceEachBody(cpSpace* space, void (*fn)(cpBody*, void*), void* data) { ::cpSpaceEachBody(space, fn, data); }
// Replaces the earlier hook; null turns it off. Init, destroy and free all reach it through
// emptySpace, so it can run more than once for one space.
void setSpaceGoneHook(void (*hook)(cpSpace*)) { spaceGoneHook = hook; }

} // namespace cp61

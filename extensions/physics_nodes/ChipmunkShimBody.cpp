// The bodies of the older physics interface over Chipmunk 7 (see
// ChipmunkShim.h), with the velocity limits Chipmunk 7 has no more.
#include "ChipmunkShimPrivate.h"

#include <unordered_map>

namespace cp61 {

using namespace shim;

namespace {

// -- velocity limits: not in Chipmunk 7; a velocity function clamps --------
struct Limits {
    // Infinity means no limit: no finite speed is above it, and the clamp of w changes nothing.
    cpFloat v = INFINITY;
    cpFloat w = INFINITY;
};
// Keyed by address, so an entry must go when its body is freed or initialised again. Otherwise a
// new body at the same address would inherit the old limits.
std::unordered_map<cpBody*, Limits>& limits() {
    static auto* table = new std::unordered_map<cpBody*, Limits>();
    return *table;
}

// Installed as the body's velocity_func by limitsOf. Chipmunk's update runs first, so the limits
// hold for the velocity after gravity, damping and forces.
void limitedVelocity(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt) {
    ::cpBodyUpdateVelocity(body, gravity, damping, dt);
    auto it = limits().find(body);
    if (it == limits().end()) {
        return;
    }
    // Squares are compared to spare a root. With a limit of 10, a velocity of (30, 40) has 2500 >
    // 100 and becomes (0.6, 0.8) * 10 = (6, 8): the direction stays.
    if (::cpvlengthsq(body->v) > it->second.v * it->second.v) {
        body->v = ::cpvmult(::cpvnormalize(body->v), it->second.v);
    }
    // Spin is limited both ways: with a limit of 2, -5 becomes -2.
    body->w = ::cpfclamp(body->w, -it->second.w, it->second.w);
}

// The first limit set on a body installs the clamping function and creates an entry with both
// limits infinite, so setting one leaves the other open. For reading, use find on the table
// instead, as the getters do.
Limits& limitsOf(cpBody* body) {
    body->velocity_func = limitedVelocity;
    return limits()[body];
}

// The transform Chipmunk keeps beside position and angle (centre of gravity
// at the origin, as bodies made here have it).
void setTransform(cpBody* body) {
    cpVect rot = ::cpvforangle(body->a);
    cpVect c = body->cog;
    // The translation is p less the rotated centre of gravity, so that the centre lands on p. With
    // the centre at the origin, p = (5, 5) and a quarter turn, local (1, 0) goes to (5, 6). Any
    // direct write of p or a must be followed by this, or local and world conversions use the old
    // placement.
    body->transform = ::cpTransformNewTranspose(rot.x, -rot.y, body->p.x - (c.x * rot.x - c.y * rot.y), rot.y, rot.x,
                                                body->p.y - (c.x * rot.y + c.y * rot.x));
}

void writeMass(cpBody* body, float m) {
    // NaN is refused too, since it compares false. Infinity passes and gives an inverse of 0, a
    // body that forces and impulses cannot push.
    require(m > 0.0f, "Mass must be positive and non-zero.");
    ::cpBodyActivate(body);
    body->m = m;
    // The solver works with the inverse, so both are written together: a mass of 4 gives 0.25.
    body->m_inv = 1.0 / body->m;
}

void writeMoment(cpBody* body, float i) {
    // Same rule as for the mass: NaN is refused, and an infinite moment gives an inverse of 0, a
    // body that does not turn.
    require(i > 0.0f, "Moment of Inertia must be positive and non-zero.");
    ::cpBodyActivate(body);
    body->i = i;
    body->i_inv = 1.0 / body->i;
}

} // namespace

// What Chipmunk's body sanity check stops the process for, as an error.
void shim::checkBody(cpBody* body, void*) {
    // NaN is the one value not equal to itself, so f == f rejects it; fabs covers both infinities.
    auto finite = [](cpFloat f) { return f == f && std::fabs(f) != INFINITY; };
    auto sane = [&](cpVect v) { return finite(v.x) && finite(v.y); };
    // Mass and moment may be infinite, as in static bodies, so these are tested for NaN and sign
    // only. Position, velocity, force, angle, spin and torque must be finite.
    require(body->m == body->m && body->m_inv == body->m_inv, "Body's mass is NaN.");
    require(body->i == body->i && body->i_inv == body->i_inv, "Body's moment is NaN.");
    require(body->m >= 0.0f, "Body's mass is negative.");
    require(body->i >= 0.0f, "Body's moment is negative.");
    require(sane(body->p), "Body's position is invalid.");
    require(sane(body->v), "Body's velocity is invalid.");
    require(sane(body->f), "Body's force is invalid.");
    require(finite(body->a), "Body's angle is invalid.");
    require(finite(body->w), "Body's angular velocity is invalid.");
    require(finite(body->t), "Body's torque is invalid.");
}

// -- bodies ----------------------------------------------------------------
namespace {
// Mass and moment as the older library took them: infinite values kept.
void initBody(cpBody* body, float m, float i) {
    ::cpBodyInit(body, 0, 0);
    // Written straight into the body after an init with zeros, each with its inverse, so an
    // infinite value ends up with an inverse of 0.
    body->m = m;
    body->m_inv = 1.0 / body->m;
    body->i = i;
    body->i_inv = 1.0 / body->i;
}
void requireMassMoment(float m, float i) {
    require(m > 0.0f, "Mass must be positive and non-zero.");
    require(i > 0.0f, "Moment of Inertia must be positive and non-zero.");
}
} // namespace

cpBody* cpBodyNew(float m, float i) {
    // Checked before the allocation, so a refused call leaves no memory behind.
    requireMassMoment(m, i);
    cpBody* body = ::cpBodyAlloc();
    initBody(body, m, i);
    return body;
}
cpBody* cpBodyNewStatic() { return ::cpBodyNewStatic(); }
cpBody* cpBodyInit(cpBody* body, float m, float i) {
    requireMassMoment(m, i);
    // space and shapeList are read before the init, so the body must have been initialised once
    // already. Resetting one in use would cut the links its space and shapes rely on.
    require(!body->space, "Cannot initialise a body that is in a space. Remove it first.");
    require(!body->shapeList, "Cannot initialise a body that has shapes.");
    // Limits from the body's earlier use are dropped; the init below also puts Chipmunk's own
    // velocity function back.
    limits().erase(body);
    initBody(body, m, i);
    return body;
}
cpBody* cpBodyInitStatic(cpBody* body) {
    require(!body->space, "Cannot initialise a body that is in a space. Remove it first.");
    require(!body->shapeList, "Cannot initialise a body that has shapes.");
    // As in cpBodyInit, old limits must not carry over to the body's new life.
    limits().erase(body);
    ::cpBodyInit(body, 0, 0);
    ::cpBodySetType(body, CP_BODY_TYPE_STATIC);
    return body;
}
// Does nothing; the limits entry goes in cpBodyFree or at the next init.
void cpBodyDestroy(cpBody*) {}
void cpBodyFree(cpBody* body) {
    require(!body->space, "Cannot free a body that is in a space. Remove it first.");
    // Shapes and constraints hold plain pointers to their body, so they have to go first.
    require(!body->shapeList && !body->constraintList,
            "Cannot free a body that shapes or constraints still use. Free them first.");
    // Told before the memory is released, while the address can still belong to no other object.
    notifyFreed(body, Kind::Body);
    limits().erase(body);
    ::cpBodyFree(body);
}
void cpBodyActivate(cpBody* body) { ::cpBodyActivate(body); }
void cpBodyActivateStatic(cpBody* body, cpShape* filter) {
    require(::cpBodyGetType(body) == CP_BODY_TYPE_STATIC, "cpBodyActivateStatic() called on a non-static body.");
    ::cpBodyActivateStatic(body, filter);
}
// The cp61:: is needed: the argument's type also brings in Chipmunk's global function of the same
// name and signature, and a bare call would be ambiguous.
void cpBodySleep(cpBody* body) { cp61::cpBodySleepWithGroup(body, nullptr); }
void cpBodySleepWithGroup(cpBody* body, cpBody* group) {
    // These tests turn conditions on which Chipmunk would stop the process into script errors.
    // Their order matters: body->space must be known to be set before its lock and threshold are
    // read.
    require(::cpBodyGetType(body) == CP_BODY_TYPE_DYNAMIC, "Non-dynamic bodies cannot be put to sleep.");
    require(body->space, "Cannot put a rogue body to sleep.");
    require(!body->space->locked, kSleepLocked);
    require(body->space->sleepTimeThreshold < INFINITY,
            "Sleeping is not enabled on the space. You cannot sleep a body without setting a sleep time threshold on "
            "the space.");
    if (::cpBodyIsSleeping(body)) {
        // Asleep already: nothing to do, unless another group is asked for.
        require(!group || group->sleeping.root == body->sleeping.root,
                "The body is already sleeping and it's group cannot be reassigned.");
        return;
    }
    require(!group || ::cpBodyIsSleeping(group), "Cannot use a non-sleeping body as a group identifier.");
    require(!group || group->space == body->space, "The group's body must be in the same space.");
    ::cpBodySleepWithGroup(body, group);
}
int cpBodyIsRogue(cpBody* body) { return body->space == nullptr; }
int cpBodyIsSleeping(cpBody* body) { return ::cpBodyIsSleeping(body); }
int cpBodyIsStatic(cpBody* body) { return ::cpBodyGetType(body) == CP_BODY_TYPE_STATIC; }
// r is the offset from the body's centre in world directions. A force (0, 3) at r = (2, 0) adds a
// torque of 2 * 3 = 6.
void cpBodyApplyForce(cpBody* body, Vect f, Vect r) {
    ::cpBodyActivate(body);
    body->f = ::cpvadd(body->f, in(f));
    body->t += ::cpvcross(in(r), in(f));
}
void cpBodyApplyImpulse(cpBody* body, Vect j, Vect r) {
    ::cpBodyActivate(body);
    // An impulse changes the velocity at once: (4, 0) on a mass of 2 adds (2, 0). With infinite
    // mass the inverse is 0 and nothing changes.
    body->v = ::cpvadd(body->v, ::cpvmult(in(j), body->m_inv));
    body->w += body->i_inv * ::cpvcross(in(r), in(j));
}
void cpBodyResetForces(cpBody* body) {
    ::cpBodyActivate(body);
    body->f = ::cpvzero;
    body->t = 0;
}
void cpBodyUpdatePosition(cpBody* body, float dt) {
    require(dt == dt, "Time step is NaN.");
    checkBody(body, nullptr);
    ::cpBodyUpdatePosition(body, dt);
}
void cpBodyUpdateVelocity(cpBody* body, Vect gravity, float damping, float dt) {
    require(dt == dt, "Time step is NaN.");
    require(damping == damping && gravity.x == gravity.x && gravity.y == gravity.y,
            "Gravity and damping must be numbers.");
    checkBody(body, nullptr);
    // Called through the body's own function, so that the limits apply here as they do in a step.
    body->velocity_func(body, in(gravity), damping, dt);
}
float cpBodyKineticEnergy(cpBody* body) { return static_cast<float>(::cpBodyKineticEnergy(body)); }
Vect cpBodyLocal2World(cpBody* body, Vect v) { return out(::cpBodyLocalToWorld(body, in(v))); }
Vect cpBodyWorld2Local(cpBody* body, Vect v) { return out(::cpBodyWorldToLocal(body, in(v))); }
Vect cpBodyGetVelAtLocalPoint(cpBody* body, Vect p) {
    // The local point is first turned into world directions. At angle 0, with v zero and w = 2,
    // the point (1, 0) moves at (0, 2).
    return out(::cpvadd(body->v, ::cpvmult(::cpvperp(::cpvrotate(in(p), ::cpvforangle(body->a))), body->w)));
}
Vect cpBodyGetVelAtWorldPoint(cpBody* body, Vect p) {
    // The point is already in world coordinates, so only the body's position is taken off.
    return out(::cpvadd(body->v, ::cpvmult(::cpvperp(::cpvsub(in(p), body->p)), body->w)));
}
float cpBodyGetAngle(cpBody* body) { return static_cast<float>(body->a); }
void cpBodySetAngle(cpBody* body, float a) {
    ::cpBodyActivate(body);
    body->a = a;
    // Chipmunk's conversions read the transform and not the angle, so it has to be rebuilt here.
    setTransform(body);
}
float cpBodyGetAngVel(cpBody* body) { return static_cast<float>(body->w); }
void cpBodySetAngVel(cpBody* body, float w) {
    ::cpBodyActivate(body);
    body->w = w;
}
float cpBodyGetAngVelLimit(cpBody* body) {
    // A lookup with find adds no entry; a body without one reports infinity.
    auto it = limits().find(body);
    return it == limits().end() ? kInf : static_cast<float>(it->second.w);
}
void cpBodySetAngVelLimit(cpBody* body, float limit) {
    ::cpBodyActivate(body);
    limitsOf(body).w = limit;
}
Vect cpBodyGetForce(cpBody* body) { return out(body->f); }
void cpBodySetForce(cpBody* body, Vect f) {
    ::cpBodyActivate(body);
    body->f = in(f);
}
float cpBodyGetMass(cpBody* body) { return static_cast<float>(body->m); }
void cpBodySetMass(cpBody* body, float m) { writeMass(body, m); }
float cpBodyGetMoment(cpBody* body) { return static_cast<float>(body->i); }
void cpBodySetMoment(cpBody* body, float i) { writeMoment(body, i); }
Vect cpBodyGetPos(cpBody* body) { return out(body->p); }
void cpBodySetPos(cpBody* body, Vect p) {
    ::cpBodyActivate(body);
    body->p = in(p);
    // Keeps the transform in step with the new position, as in cpBodySetAngle.
    setTransform(body);
}
float cpBodyGetTorque(cpBody* body) { return static_cast<float>(body->t); }
void cpBodySetTorque(cpBody* body, float t) {
    ::cpBodyActivate(body);
    body->t = t;
}
Vect cpBodyGetVel(cpBody* body) { return out(body->v); }
void cpBodySetVel(cpBody* body, Vect v) {
    ::cpBodyActivate(body);
    body->v = in(v);
}
float cpBodyGetVelLimit(cpBody* body) {
    auto it = limits().find(body);
    return it == limits().end() ? kInf : static_cast<float>(it->second.v);
}
void cpBodySetVelLimit(cpBody* body, float limit) {
    ::cpBodyActivate(body);
    limitsOf(body).v = limit;
}
Vect cpBodyGetRot(cpBody* body) { return out(::cpvforangle(body->a)); }
cpSpace* cpBodyGetSpace(cpBody* body) { return body->space; }
float bodyIdleTime(cpBody* body) { return static_cast<float>(body->sleeping.idleTime); }

} // namespace cp61

// The constraints (joints, springs, motors) of the older physics interface
// over Chipmunk 7 (see ChipmunkShim.h), behind the kind checks Chipmunk 7
// would stop the process for.
#include "ChipmunkShimPrivate.h"

#include <cstdlib>

namespace cp61 {

using namespace shim;

namespace {
// is may be any predicate on a constraint, here Chipmunk's cpConstraintIs functions. A wrong kind
// throws before Chipmunk's own accessor, with its assertion, is reached.
template <typename Is> cpConstraint* kindOf(cpConstraint* c, Is is, const char* message) {
    require(is(c), message);
    return c;
}
} // namespace

// -- constraints -----------------------------------------------------------
cpBody* cpConstraintGetA(cpConstraint* c) { return c->a; }
cpBody* cpConstraintGetB(cpConstraint* c) { return c->b; }
cpSpace* cpConstraintGetSpace(cpConstraint* c) { return c->space; }
float cpConstraintGetImpulse(cpConstraint* c) { return static_cast<float>(::cpConstraintGetImpulse(c)); }
float cpConstraintGetMaxForce(cpConstraint* c) { return static_cast<float>(c->maxForce); }
float cpConstraintGetErrorBias(cpConstraint* c) { return static_cast<float>(c->errorBias); }
float cpConstraintGetMaxBias(cpConstraint* c) { return static_cast<float>(c->maxBias); }
// The setters below write fields directly, so they call this first: a sleeping body would not be
// solved and the new value would have no effect until something else woke it.
void cpConstraintActivateBodies(cpConstraint* c) {
    if (c->a) {
        ::cpBodyActivate(c->a);
    }
    if (c->b) {
        ::cpBodyActivate(c->b);
    }
}
void cpConstraintSetMaxForce(cpConstraint* c, float v) {
    // The cp61:: is needed: Chipmunk's private header has a global function of the same name and
    // signature, found through the argument's type, and a bare call would be ambiguous.
    cp61::cpConstraintActivateBodies(c);
    c->maxForce = v;
}
void cpConstraintSetErrorBias(cpConstraint* c, float v) {
    cp61::cpConstraintActivateBodies(c);
    c->errorBias = v;
}
void cpConstraintSetMaxBias(cpConstraint* c, float v) {
    cp61::cpConstraintActivateBodies(c);
    c->maxBias = v;
}
void cpConstraintDestroy(cpConstraint* c) {
    require(!c->space, "Cannot destroy a constraint that is in a space. Remove it first.");
    // insert reports false when the address is already listed, so Chipmunk's destroy runs only
    // once however often this is called.
    if (destroyed().insert(c).second) {
        ::cpConstraintDestroy(c);
    }
}
void cpConstraintFree(cpConstraint* c) {
    // A space still lists the constraint and would go on solving freed memory.
    require(!c->space, "Cannot free a constraint that is in a space. Remove it first.");
    notifyFreed(c, Kind::Constraint);
    // Chipmunk's free runs destroy itself, so after an earlier cpConstraintDestroy only the memory
    // may be released. Erasing the address also keeps a later constraint at the same place from
    // being taken for a destroyed one.
    if (destroyed().erase(c)) {
        std::free(c);
    } else {
        ::cpConstraintFree(c);
    }
}

namespace {
// Both bodies are needed, as Chipmunk reads them when it solves the joint. Each constructor below
// calls this first, before anything is allocated.
void requireBodies(cpBody* a, cpBody* b) { require(a && b, "Constraint is attached to a NULL body."); }
} // namespace
cpConstraint* cpDampedRotarySpringNew(cpBody* a, cpBody* b, float restAngle, float stiffness, float damping) {
    requireBodies(a, b);
    return ::cpDampedRotarySpringNew(a, b, restAngle, stiffness, damping);
}
// Both anchors are in the local coordinates of their own body.
cpConstraint* cpDampedSpringNew(cpBody* a, cpBody* b, Vect anchr1, Vect anchr2, float restLength, float stiffness,
                                float damping) {
    requireBodies(a, b);
    return ::cpDampedSpringNew(a, b, in(anchr1), in(anchr2), restLength, stiffness, damping);
}
cpConstraint* cpGearJointNew(cpBody* a, cpBody* b, float phase, float ratio) {
    requireBodies(a, b);
    return ::cpGearJointNew(a, b, phase, ratio);
}
// The groove's two ends are local to a, and the anchor that slides along it is local to b.
cpConstraint* cpGrooveJointNew(cpBody* a, cpBody* b, Vect grooveA, Vect grooveB, Vect anchr2) {
    requireBodies(a, b);
    return ::cpGrooveJointNew(a, b, in(grooveA), in(grooveB), in(anchr2));
}
// Chipmunk takes the joint's length from the present distance of the two anchors, so the bodies
// should be in place before this call. cpPinJointSetDist changes it afterwards.
cpConstraint* cpPinJointNew(cpBody* a, cpBody* b, Vect anchr1, Vect anchr2) {
    requireBodies(a, b);
    return ::cpPinJointNew(a, b, in(anchr1), in(anchr2));
}
// pivot is a world point. Chipmunk converts it to a local anchor on each body with their present
// placement, so later moves of a body do not shift its anchor.
cpConstraint* cpPivotJointNew(cpBody* a, cpBody* b, Vect pivot) {
    requireBodies(a, b);
    return ::cpPivotJointNew(a, b, in(pivot));
}
// Here the anchors are given in local coordinates. If they do not meet in the world, the solver
// pulls the bodies together.
cpConstraint* cpPivotJointNew2(cpBody* a, cpBody* b, Vect anchr1, Vect anchr2) {
    requireBodies(a, b);
    return ::cpPivotJointNew2(a, b, in(anchr1), in(anchr2));
}
cpConstraint* cpRatchetJointNew(cpBody* a, cpBody* b, float phase, float ratchet) {
    requireBodies(a, b);
    return ::cpRatchetJointNew(a, b, phase, ratchet);
}
cpConstraint* cpRotaryLimitJointNew(cpBody* a, cpBody* b, float min, float max) {
    requireBodies(a, b);
    return ::cpRotaryLimitJointNew(a, b, min, max);
}
cpConstraint* cpSimpleMotorNew(cpBody* a, cpBody* b, float rate) {
    requireBodies(a, b);
    return ::cpSimpleMotorNew(a, b, rate);
}
// min and max bound the distance between the two anchors; within that range the joint leaves the
// bodies free.
cpConstraint* cpSlideJointNew(cpBody* a, cpBody* b, Vect anchr1, Vect anchr2, float min, float max) {
    requireBodies(a, b);
    return ::cpSlideJointNew(a, b, in(anchr1), in(anchr2), min, max);
}

namespace {
// The overloads are chosen by argument type, so one macro body serves both float and Vect
// properties. pass converts on the way to Chipmunk and back on the way from it.
inline float pass(float v) { return v; }
inline cpVect pass(Vect v) { return in(v); }
inline float back(cpFloat v) { return static_cast<float>(v); }
inline Vect back(cpVect v) { return out(v); }
} // namespace

// Getter and setter of a joint property over 7's accessor (name7), behind
// the kind check that 7 would stop the process for.
#define CP61_ACCESSORS(kind, name, name7, type)                                                                        \
    type cp##kind##Get##name(cpConstraint* c) {                                                                        \
        kindOf(c, ::cpConstraintIs##kind, "Constraint is not a cp" #kind);                                             \
        return back(::cp##kind##Get##name7(c));                                                                        \
    }                                                                                                                  \
    void cp##kind##Set##name(cpConstraint* c, type v) {                                                                \
        kindOf(c, ::cpConstraintIs##kind, "Constraint is not a cp" #kind);                                             \
        ::cp##kind##Set##name7(c, pass(v));                                                                            \
    }
// Each line defines two functions, here cpDampedRotarySpringGetRestAngle and
// cpDampedRotarySpringSetRestAngle. The second name is the older one and the third Chipmunk 7's;
// they differ for anchors, where Anchr1 maps to AnchorA and Anchr2 to AnchorB. The kind is also
// pasted into the predicate's name, so it must match Chipmunk's spelling.
CP61_ACCESSORS(DampedRotarySpring, RestAngle, RestAngle, float)
CP61_ACCESSORS(DampedRotarySpring, Stiffness, Stiffness, float)
CP61_ACCESSORS(DampedRotarySpring, Damping, Damping, float)
CP61_ACCESSORS(DampedSpring, Anchr1, AnchorA, Vect)
CP61_ACCESSORS(DampedSpring, Anchr2, AnchorB, Vect)
CP61_ACCESSORS(DampedSpring, RestLength, RestLength, float)
CP61_ACCESSORS(DampedSpring, Stiffness, Stiffness, float)
CP61_ACCESSORS(DampedSpring, Damping, Damping, float)
CP61_ACCESSORS(GearJoint, Phase, Phase, float)
CP61_ACCESSORS(GearJoint, Ratio, Ratio, float)
CP61_ACCESSORS(GrooveJoint, GrooveA, GrooveA, Vect)
CP61_ACCESSORS(GrooveJoint, GrooveB, GrooveB, Vect)
CP61_ACCESSORS(GrooveJoint, Anchr2, AnchorB, Vect)
CP61_ACCESSORS(PinJoint, Anchr1, AnchorA, Vect)
CP61_ACCESSORS(PinJoint, Anchr2, AnchorB, Vect)
CP61_ACCESSORS(PinJoint, Dist, Dist, float)
CP61_ACCESSORS(PivotJoint, Anchr1, AnchorA, Vect)
CP61_ACCESSORS(PivotJoint, Anchr2, AnchorB, Vect)
CP61_ACCESSORS(RatchetJoint, Angle, Angle, float)
CP61_ACCESSORS(RatchetJoint, Phase, Phase, float)
CP61_ACCESSORS(RatchetJoint, Ratchet, Ratchet, float)
CP61_ACCESSORS(RotaryLimitJoint, Min, Min, float)
CP61_ACCESSORS(RotaryLimitJoint, Max, Max, float)
CP61_ACCESSORS(SimpleMotor, Rate, Rate, float)
CP61_ACCESSORS(SlideJoint, Anchr1, AnchorA, Vect)
CP61_ACCESSORS(SlideJoint, Anchr2, AnchorB, Vect)
CP61_ACCESSORS(SlideJoint, Min, Min, float)
CP61_ACCESSORS(SlideJoint, Max, Max, float)
#undef CP61_ACCESSORS

JointKind jointKind(cpConstraint* c) {
    // A constraint has exactly one kind, so the order of these tests does not affect the answer.
    if (::cpConstraintIsPinJoint(c)) {
        return JointKind::Pin;
    }
    if (::cpConstraintIsSlideJoint(c)) {
        return JointKind::Slide;
    }
    if (::cpConstraintIsPivotJoint(c)) {
        return JointKind::Pivot;
    }
    if (::cpConstraintIsGrooveJoint(c)) {
        return JointKind::Groove;
    }
    if (::cpConstraintIsDampedSpring(c)) {
        return JointKind::DampedSpring;
    }
    // What remains are the kinds that act on angles alone: gears, ratchets, motors, rotary limits
    // and rotary springs.
    return JointKind::Other;
}

void jointWorldAnchors(cpConstraint* c, Vect* a, Vect* b) {
    cpVect la = ::cpvzero;
    cpVect lb = ::cpvzero;
    switch (jointKind(c)) {
    case JointKind::Pin:
        // The anchors are read as local points and turned into world points after the switch, with
        // each body's present transform.
        la = ::cpPinJointGetAnchorA(c);
        lb = ::cpPinJointGetAnchorB(c);
        break;
    case JointKind::Slide:
        la = ::cpSlideJointGetAnchorA(c);
        lb = ::cpSlideJointGetAnchorB(c);
        break;
    case JointKind::Pivot:
        la = ::cpPivotJointGetAnchorA(c);
        lb = ::cpPivotJointGetAnchorB(c);
        break;
    // A groove has no single anchor on a, so la stays at a's local origin; grooveWorldEnds gives
    // the groove itself.
    case JointKind::Groove: lb = ::cpGrooveJointGetAnchorB(c); break;
    default: break;
    }
    *a = out(::cpBodyLocalToWorld(c->a, la));
    *b = out(::cpBodyLocalToWorld(c->b, lb));
}

// Both ends belong to body a, so both go through its transform. c must be a groove joint, which
// callers can tell from jointKind: Chipmunk's getters stop the process for another kind.
void grooveWorldEnds(cpConstraint* c, Vect* a, Vect* b) {
    *a = out(::cpBodyLocalToWorld(c->a, ::cpGrooveJointGetGrooveA(c)));
    *b = out(::cpBodyLocalToWorld(c->a, ::cpGrooveJointGetGrooveB(c)));
}

} // namespace cp61

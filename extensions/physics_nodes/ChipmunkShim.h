// The physics calls of the cp script namespace, with the older physics
// interface's names and single-precision results, over the installed
// Chipmunk 7 (doubles). The shim's files (ChipmunkShim*.cpp and their
// private header) are the only code that sees Chipmunk's own headers:
// everything else takes its objects as the opaque pointers declared here.
//
// Chipmunk 7 stops the process when a precondition breaks (a joint of the
// wrong kind, an index past the count, a change of a locked space, a double
// add, a NaN body state in a step). Every function here checks those first
// and throws engine::ScriptError with the library's own text ("Constraint
// is not a cpPinJoint"), which a call from script turns into a script error.
// Values the older interface kept without a check (a NaN position, NaN
// damping, an infinite mass) are written into the structures directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct cpBody;
struct cpShape;
struct cpSpace;
struct cpConstraint;
struct cpArbiter;

namespace cp61 {

struct Vect {
    float x = 0;
    float y = 0;
};
struct BB {
    float l = 0;
    float b = 0;
    float r = 0;
    float t = 0;
};

// Kinds of objects scripts hold by handle; constraints share one kind, the
// joint's own kind is checked by its accessors.
enum class Kind : uint32_t { Any = 100, Body = 101, Shape = 102, Space = 103, Constraint = 104, Arbiter = 105 };

// Frees an object whose script object owned it, never refusing: an object
// still in a space stays (its space keeps using it), a body that shapes or
// constraints still use is freed when the last of them goes. Arbiters
// belong to their space. For finalizers, which must not fail.
void releaseOwned(void* object, Kind kind);

// About how many bytes of the heap the object holds: its own structure and,
// for a space, the buffers, pools and tables it has allocated so far, which
// it keeps until it is freed. A space's buffers (contacts, arbiters) are
// counted exactly; its indexes' and hash sets' pools are estimated from the
// shapes and arbiters they hold. Grows as the space is used; the collector
// is told so that what a script object owns counts at its collection.
size_t heldBytes(void* object, Kind kind);

// A serial number for a live object (given on first ask), and the object of
// a serial: null once the object was freed, even when its memory now holds
// another one. The nodes hold their body and space this way.
uint64_t objectId(void* object);
void* objectById(uint64_t id);

// -- vectors and scalars (float arithmetic) ---------------------------------
Vect cpvadd(Vect a, Vect b);
Vect cpvclamp(Vect v, float len);
float cpvcross(Vect a, Vect b);
float cpvdist(Vect a, Vect b);
float cpvdistsq(Vect a, Vect b);
float cpvdot(Vect a, Vect b);
int cpveql(Vect a, Vect b);
Vect cpvforangle(float a);
float cpvlength(Vect v);
float cpvlengthsq(Vect v);
Vect cpvlerp(Vect a, Vect b, float t);
Vect cpvlerpconst(Vect a, Vect b, float d);
Vect cpvmult(Vect v, float s);
int cpvnear(Vect a, Vect b, float d);
Vect cpvneg(Vect v);
Vect cpvnormalize(Vect v);
Vect cpvnormalize_safe(Vect v);
Vect cpvperp(Vect v);
Vect cpvproject(Vect a, Vect b);
Vect cpvrotate(Vect a, Vect b);
Vect cpvrperp(Vect v);
Vect cpvslerp(Vect a, Vect b, float t);
Vect cpvslerpconst(Vect a, Vect b, float a2);
Vect cpvsub(Vect a, Vect b);
float cpvtoangle(Vect v);
Vect cpvunrotate(Vect a, Vect b);
float cpfabs(float f);
float cpfclamp(float f, float min, float max);
float cpfclamp01(float f);
float cpflerp(float a, float b, float t);
float cpflerpconst(float a, float b, float d);
float cpfmax(float a, float b);
float cpfmin(float a, float b);

// -- boxes, moments, areas -------------------------------------------------
float cpBBArea(BB bb);
Vect cpBBClampVect(BB bb, Vect v);
int cpBBContainsBB(BB a, BB b);
int cpBBContainsVect(BB bb, Vect v);
BB cpBBExpand(BB bb, Vect v);
int cpBBIntersects(BB a, BB b);
int cpBBIntersectsSegment(BB bb, Vect a, Vect b);
BB cpBBMerge(BB a, BB b);
float cpBBMergedArea(BB a, BB b);
BB cpBBNew(float l, float b, float r, float t);
BB cpBBNewForCircle(Vect p, float r);
float cpBBSegmentQuery(BB bb, Vect a, Vect b);
Vect cpBBWrapVect(BB bb, Vect v);
float cpAreaForCircle(float r1, float r2);
float cpAreaForSegment(Vect a, Vect b, float r);
float cpMomentForBox(float m, float width, float height);
float cpMomentForBox2(float m, BB box);
float cpMomentForCircle(float m, float r1, float r2, Vect offset);
float cpMomentForSegment(float m, Vect a, Vect b);
float cpAreaForPoly(const std::vector<Vect>& verts);
float cpMomentForPoly(float m, const std::vector<Vect>& verts, Vect offset);
Vect cpCentroidForPoly(const std::vector<Vect>& verts);
void cpInitChipmunk();
void cpResetShapeIdCounter();

// -- bodies ----------------------------------------------------------------
cpBody* cpBodyNew(float m, float i);
cpBody* cpBodyNewStatic();
cpBody* cpBodyInit(cpBody* body, float m, float i);
cpBody* cpBodyInitStatic(cpBody* body);
void cpBodyDestroy(cpBody* body);
// Frees the body; refused while it is in a space.
void cpBodyFree(cpBody* body);
void cpBodyActivate(cpBody* body);
void cpBodyActivateStatic(cpBody* body, cpShape* filter);
void cpBodySleep(cpBody* body);
void cpBodySleepWithGroup(cpBody* body, cpBody* group);
int cpBodyIsRogue(cpBody* body);
int cpBodyIsSleeping(cpBody* body);
int cpBodyIsStatic(cpBody* body);
void cpBodyApplyForce(cpBody* body, Vect f, Vect r);
void cpBodyApplyImpulse(cpBody* body, Vect j, Vect r);
void cpBodyResetForces(cpBody* body);
void cpBodyUpdatePosition(cpBody* body, float dt);
void cpBodyUpdateVelocity(cpBody* body, Vect gravity, float damping, float dt);
float cpBodyKineticEnergy(cpBody* body);
Vect cpBodyLocal2World(cpBody* body, Vect v);
Vect cpBodyWorld2Local(cpBody* body, Vect v);
Vect cpBodyGetVelAtLocalPoint(cpBody* body, Vect p);
Vect cpBodyGetVelAtWorldPoint(cpBody* body, Vect p);
float cpBodyGetAngle(cpBody* body);
void cpBodySetAngle(cpBody* body, float a);
float cpBodyGetAngVel(cpBody* body);
void cpBodySetAngVel(cpBody* body, float w);
float cpBodyGetAngVelLimit(cpBody* body);
void cpBodySetAngVelLimit(cpBody* body, float limit);
Vect cpBodyGetForce(cpBody* body);
void cpBodySetForce(cpBody* body, Vect f);
float cpBodyGetMass(cpBody* body);
void cpBodySetMass(cpBody* body, float m);
float cpBodyGetMoment(cpBody* body);
void cpBodySetMoment(cpBody* body, float i);
Vect cpBodyGetPos(cpBody* body);
void cpBodySetPos(cpBody* body, Vect p);
float cpBodyGetTorque(cpBody* body);
void cpBodySetTorque(cpBody* body, float t);
Vect cpBodyGetVel(cpBody* body);
void cpBodySetVel(cpBody* body, Vect v);
float cpBodyGetVelLimit(cpBody* body);
void cpBodySetVelLimit(cpBody* body, float limit);
Vect cpBodyGetRot(cpBody* body);
cpSpace* cpBodyGetSpace(cpBody* body);
// What the debug node draws by: idle time of the body.
float bodyIdleTime(cpBody* body);

// -- shapes ----------------------------------------------------------------
cpShape* cpCircleShapeNew(cpBody* body, float radius, Vect offset);
cpShape* cpSegmentShapeNew(cpBody* body, Vect a, Vect b, float radius);
cpShape* cpPolyShapeNew(cpBody* body, const std::vector<Vect>& verts, Vect offset);
cpShape* cpBoxShapeNew(cpBody* body, float width, float height);
cpShape* cpBoxShapeNew2(cpBody* body, BB box);
void cpShapeDestroy(cpShape* shape);
void cpShapeFree(cpShape* shape);
BB cpShapeCacheBB(cpShape* shape);
BB cpShapeUpdate(cpShape* shape, Vect pos, Vect rot);
int cpShapePointQuery(cpShape* shape, Vect p);
BB cpShapeGetBB(cpShape* shape);
cpBody* cpShapeGetBody(cpShape* shape);
void cpShapeSetBody(cpShape* shape, cpBody* body);
uint32_t cpShapeGetCollisionType(cpShape* shape);
void cpShapeSetCollisionType(cpShape* shape, uint32_t type);
float cpShapeGetElasticity(cpShape* shape);
void cpShapeSetElasticity(cpShape* shape, float e);
float cpShapeGetFriction(cpShape* shape);
void cpShapeSetFriction(cpShape* shape, float u);
uint32_t cpShapeGetGroup(cpShape* shape);
void cpShapeSetGroup(cpShape* shape, uint32_t group);
uint32_t cpShapeGetLayers(cpShape* shape);
void cpShapeSetLayers(cpShape* shape, uint32_t layers);
int cpShapeGetSensor(cpShape* shape);
void cpShapeSetSensor(cpShape* shape, int sensor);
cpSpace* cpShapeGetSpace(cpShape* shape);
Vect cpShapeGetSurfaceVelocity(cpShape* shape);
void cpShapeSetSurfaceVelocity(cpShape* shape, Vect v);
Vect cpCircleShapeGetOffset(cpShape* shape);
float cpCircleShapeGetRadius(cpShape* shape);
Vect cpSegmentShapeGetA(cpShape* shape);
Vect cpSegmentShapeGetB(cpShape* shape);
Vect cpSegmentShapeGetNormal(cpShape* shape);
float cpSegmentShapeGetRadius(cpShape* shape);
void cpSegmentShapeSetNeighbors(cpShape* shape, Vect prev, Vect next);
int cpPolyShapeGetNumVerts(cpShape* shape);
Vect cpPolyShapeGetVert(cpShape* shape, int index);

// What the debug node draws: the world geometry Chipmunk last computed.
enum class ShapeKind { Circle, Segment, Poly };
ShapeKind shapeKind(cpShape* shape);
Vect circleWorldCenter(cpShape* shape);
void segmentWorldEnds(cpShape* shape, Vect* a, Vect* b);
std::vector<Vect> polyWorldVerts(cpShape* shape);

// -- spaces ----------------------------------------------------------------
cpSpace* cpSpaceNew();
cpSpace* cpSpaceInit(cpSpace* space);
// Both remove every member first (handlers go first, so no callback runs).
void cpSpaceDestroy(cpSpace* space);
void cpSpaceFree(cpSpace* space);
cpBody* cpSpaceAddBody(cpSpace* space, cpBody* body);
cpShape* cpSpaceAddShape(cpSpace* space, cpShape* shape);
cpShape* cpSpaceAddStaticShape(cpSpace* space, cpShape* shape);
cpConstraint* cpSpaceAddConstraint(cpSpace* space, cpConstraint* constraint);
void cpSpaceRemoveBody(cpSpace* space, cpBody* body);
void cpSpaceRemoveShape(cpSpace* space, cpShape* shape);
void cpSpaceRemoveStaticShape(cpSpace* space, cpShape* shape);
void cpSpaceRemoveConstraint(cpSpace* space, cpConstraint* constraint);
int cpSpaceContainsBody(cpSpace* space, cpBody* body);
int cpSpaceContainsShape(cpSpace* space, cpShape* shape);
int cpSpaceContainsConstraint(cpSpace* space, cpConstraint* constraint);
int cpSpaceIsLocked(cpSpace* space);
// Checks dt, the space and its bodies before the step.
void cpSpaceStep(cpSpace* space, float dt);
void cpSpaceUseSpatialHash(cpSpace* space, float dim, int count);
cpShape* cpSpacePointQueryFirst(cpSpace* space, Vect point, uint32_t layers, uint32_t group);
void cpSpaceActivateShapesTouchingShape(cpSpace* space, cpShape* shape);
void cpSpaceReindexShape(cpSpace* space, cpShape* shape);
void cpSpaceReindexShapesForBody(cpSpace* space, cpBody* body);
void cpSpaceReindexStatic(cpSpace* space);
float cpSpaceGetCollisionBias(cpSpace* space);
void cpSpaceSetCollisionBias(cpSpace* space, float v);
uint32_t cpSpaceGetCollisionPersistence(cpSpace* space);
void cpSpaceSetCollisionPersistence(cpSpace* space, uint32_t v);
float cpSpaceGetCollisionSlop(cpSpace* space);
void cpSpaceSetCollisionSlop(cpSpace* space, float v);
float cpSpaceGetCurrentTimeStep(cpSpace* space);
float cpSpaceGetDamping(cpSpace* space);
void cpSpaceSetDamping(cpSpace* space, float v);
int cpSpaceGetEnableContactGraph(cpSpace* space);
void cpSpaceSetEnableContactGraph(cpSpace* space, int v);
Vect cpSpaceGetGravity(cpSpace* space);
void cpSpaceSetGravity(cpSpace* space, Vect v);
float cpSpaceGetIdleSpeedThreshold(cpSpace* space);
void cpSpaceSetIdleSpeedThreshold(cpSpace* space, float v);
int cpSpaceGetIterations(cpSpace* space);
void cpSpaceSetIterations(cpSpace* space, int v);
float cpSpaceGetSleepTimeThreshold(cpSpace* space);
void cpSpaceSetSleepTimeThreshold(cpSpace* space, float v);
cpBody* cpSpaceGetStaticBody(cpSpace* space);
void spaceEachShape(cpSpace* space, void (*fn)(cpShape*, void*), void* data);
void spaceEachConstraint(cpSpace* space, void (*fn)(cpConstraint*, void*), void* data);
void spaceEachBody(cpSpace* space, void (*fn)(cpBody*, void*), void* data);

// Collision handlers. The callbacks get the arbiter, the space and data;
// begin and pre answer whether the collision goes on. Chipmunk 7 keeps one
// handler per unordered pair: setting (b, a) replaces (a, b), and the
// arbiter's shapes then come in the order last set. remove restores the
// pair's defaults. Hooks are told when the space's handlers go.
struct HandlerFns {
    bool (*begin)(cpArbiter*, cpSpace*, void*) = nullptr;
    bool (*pre)(cpArbiter*, cpSpace*, void*) = nullptr;
    void (*post)(cpArbiter*, cpSpace*, void*) = nullptr;
    void (*separate)(cpArbiter*, cpSpace*, void*) = nullptr;
    void* data = nullptr;
};
void setCollisionHandler(cpSpace* space, uint32_t a, uint32_t b, const HandlerFns& fns);
void removeCollisionHandler(cpSpace* space, uint32_t a, uint32_t b);
// Called (with the space) before a space is destroyed or freed, so the
// binding drops its records first; one hook.
void setSpaceGoneHook(void (*hook)(cpSpace*));
// Called when an object is freed, so handles to it stop working.
void setFreedHook(void (*hook)(void* object, Kind kind));

// -- arbiters --------------------------------------------------------------
int cpArbiterGetCount(cpArbiter* arb);
float cpArbiterGetDepth(cpArbiter* arb, int i);
Vect cpArbiterGetNormal(cpArbiter* arb, int i);
Vect cpArbiterGetPoint(cpArbiter* arb, int i);
float cpArbiterGetElasticity(cpArbiter* arb);
void cpArbiterSetElasticity(cpArbiter* arb, float e);
float cpArbiterGetFriction(cpArbiter* arb);
void cpArbiterSetFriction(cpArbiter* arb, float u);
Vect cpArbiterGetSurfaceVelocity(cpArbiter* arb);
void cpArbiterSetSurfaceVelocity(cpArbiter* arb, Vect v);
void cpArbiterIgnore(cpArbiter* arb);
int cpArbiterIsFirstContact(cpArbiter* arb);
Vect cpArbiterTotalImpulse(cpArbiter* arb);
Vect cpArbiterTotalImpulseWithFriction(cpArbiter* arb);
float cpArbiterTotalKE(cpArbiter* arb);
// In the order of the handler's first and second collision types.
void arbiterShapes(cpArbiter* arb, cpShape** a, cpShape** b);
void arbiterBodies(cpArbiter* arb, cpBody** a, cpBody** b);

// -- constraints -----------------------------------------------------------
cpBody* cpConstraintGetA(cpConstraint* c);
cpBody* cpConstraintGetB(cpConstraint* c);
cpSpace* cpConstraintGetSpace(cpConstraint* c);
float cpConstraintGetImpulse(cpConstraint* c);
float cpConstraintGetMaxForce(cpConstraint* c);
void cpConstraintSetMaxForce(cpConstraint* c, float v);
float cpConstraintGetErrorBias(cpConstraint* c);
void cpConstraintSetErrorBias(cpConstraint* c, float v);
float cpConstraintGetMaxBias(cpConstraint* c);
void cpConstraintSetMaxBias(cpConstraint* c, float v);
void cpConstraintActivateBodies(cpConstraint* c);
void cpConstraintDestroy(cpConstraint* c);
void cpConstraintFree(cpConstraint* c);

cpConstraint* cpDampedRotarySpringNew(cpBody* a, cpBody* b, float restAngle, float stiffness, float damping);
cpConstraint* cpDampedSpringNew(cpBody* a, cpBody* b, Vect anchr1, Vect anchr2, float restLength, float stiffness,
                                float damping);
cpConstraint* cpGearJointNew(cpBody* a, cpBody* b, float phase, float ratio);
cpConstraint* cpGrooveJointNew(cpBody* a, cpBody* b, Vect grooveA, Vect grooveB, Vect anchr2);
cpConstraint* cpPinJointNew(cpBody* a, cpBody* b, Vect anchr1, Vect anchr2);
cpConstraint* cpPivotJointNew(cpBody* a, cpBody* b, Vect pivot);
cpConstraint* cpPivotJointNew2(cpBody* a, cpBody* b, Vect anchr1, Vect anchr2);
cpConstraint* cpRatchetJointNew(cpBody* a, cpBody* b, float phase, float ratchet);
cpConstraint* cpRotaryLimitJointNew(cpBody* a, cpBody* b, float min, float max);
cpConstraint* cpSimpleMotorNew(cpBody* a, cpBody* b, float rate);
cpConstraint* cpSlideJointNew(cpBody* a, cpBody* b, Vect anchr1, Vect anchr2, float min, float max);

#define CP61_PROPERTY(kind, name, type)                                                                                \
    type cp##kind##Get##name(cpConstraint* c);                                                                         \
    void cp##kind##Set##name(cpConstraint* c, type v);
CP61_PROPERTY(DampedRotarySpring, RestAngle, float)
CP61_PROPERTY(DampedRotarySpring, Stiffness, float)
CP61_PROPERTY(DampedRotarySpring, Damping, float)
CP61_PROPERTY(DampedSpring, Anchr1, Vect)
CP61_PROPERTY(DampedSpring, Anchr2, Vect)
CP61_PROPERTY(DampedSpring, RestLength, float)
CP61_PROPERTY(DampedSpring, Stiffness, float)
CP61_PROPERTY(DampedSpring, Damping, float)
CP61_PROPERTY(GearJoint, Phase, float)
CP61_PROPERTY(GearJoint, Ratio, float)
CP61_PROPERTY(GrooveJoint, GrooveA, Vect)
CP61_PROPERTY(GrooveJoint, GrooveB, Vect)
CP61_PROPERTY(GrooveJoint, Anchr2, Vect)
CP61_PROPERTY(PinJoint, Anchr1, Vect)
CP61_PROPERTY(PinJoint, Anchr2, Vect)
CP61_PROPERTY(PinJoint, Dist, float)
CP61_PROPERTY(PivotJoint, Anchr1, Vect)
CP61_PROPERTY(PivotJoint, Anchr2, Vect)
CP61_PROPERTY(RatchetJoint, Angle, float)
CP61_PROPERTY(RatchetJoint, Phase, float)
CP61_PROPERTY(RatchetJoint, Ratchet, float)
CP61_PROPERTY(RotaryLimitJoint, Min, float)
CP61_PROPERTY(RotaryLimitJoint, Max, float)
CP61_PROPERTY(SimpleMotor, Rate, float)
CP61_PROPERTY(SlideJoint, Anchr1, Vect)
CP61_PROPERTY(SlideJoint, Anchr2, Vect)
CP61_PROPERTY(SlideJoint, Min, float)
CP61_PROPERTY(SlideJoint, Max, float)
#undef CP61_PROPERTY

// What the debug node draws by.
enum class JointKind { Pin, Slide, Pivot, Groove, DampedSpring, Other };
JointKind jointKind(cpConstraint* c);
// World positions of the two anchors (groove: anchor 2 and the groove ends).
void jointWorldAnchors(cpConstraint* c, Vect* a, Vect* b);
void grooveWorldEnds(cpConstraint* c, Vect* a, Vect* b);

} // namespace cp61

// The older physics interface over Chipmunk 7 (see ChipmunkShim.h): renamed
// calls, emulated ones (velocity limits, layers and groups as shape filters,
// static shapes, the contact graph flag), the older formulas where 7's give
// other values (normalising the zero vector, polygon areas and moments), and
// the checks that keep Chipmunk's own assertions from stopping the process.
//
// Its tables are made at first use and never destroyed: physics objects are
// freed by script finalizers up to the script host's very end, which must
// not depend on where static destruction stands.
#include "ChipmunkShim.h"

#include "support/Checks.h"

#include <chipmunk/chipmunk_private.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace cp61 {
namespace {

constexpr float kInf = INFINITY;
const char* const kLocked = "This operation cannot be done safely during a call to cpSpaceStep() or during a query. "
                            "Put these calls into a post-step callback.";

[[noreturn]] void refuse(const char* message) { throw engine::ScriptError(message); }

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

void (*freedHook)(void*, Kind) = nullptr;

// Objects whose owning script object went while they were in a space: freed
// once they leave it.
void freeOrphan(void* object, Kind kind);
void (*spaceGoneHook)(cpSpace*) = nullptr;

struct Serials {
    uint64_t next = 1;
    std::unordered_map<void*, uint64_t> byObject;
    std::unordered_map<uint64_t, void*> byId;
};
Serials& serials() {
    static auto* s = new Serials();
    return *s;
}

void notifyFreed(void* object, Kind kind) {
    auto it = serials().byObject.find(object);
    if (it != serials().byObject.end()) {
        serials().byId.erase(it->second);
        serials().byObject.erase(it);
    }
    if (freedHook) {
        freedHook(object, kind);
    }
}

// Objects whose destroy already ran: a second destroy does nothing and a
// free only releases the memory.
std::unordered_set<void*>& destroyed() {
    static auto* set = new std::unordered_set<void*>();
    return *set;
}

// -- velocity limits: not in Chipmunk 7; a velocity function clamps --------
struct Limits {
    cpFloat v = INFINITY;
    cpFloat w = INFINITY;
};
std::unordered_map<cpBody*, Limits>& limits() {
    static auto* table = new std::unordered_map<cpBody*, Limits>();
    return *table;
}

void limitedVelocity(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt) {
    ::cpBodyUpdateVelocity(body, gravity, damping, dt);
    auto it = limits().find(body);
    if (it == limits().end()) {
        return;
    }
    if (::cpvlengthsq(body->v) > it->second.v * it->second.v) {
        body->v = ::cpvmult(::cpvnormalize(body->v), it->second.v);
    }
    body->w = ::cpfclamp(body->w, -it->second.w, it->second.w);
}

Limits& limitsOf(cpBody* body) {
    body->velocity_func = limitedVelocity;
    return limits()[body];
}

// The transform Chipmunk keeps beside position and angle (centre of gravity
// at the origin, as bodies made here have it).
void setTransform(cpBody* body) {
    cpVect rot = ::cpvforangle(body->a);
    cpVect c = body->cog;
    body->transform = ::cpTransformNewTranspose(rot.x, -rot.y, body->p.x - (c.x * rot.x - c.y * rot.y), rot.y, rot.x,
                                                body->p.y - (c.x * rot.y + c.y * rot.x));
}

void writeMass(cpBody* body, float m) {
    require(m > 0.0f, "Mass must be positive and non-zero.");
    ::cpBodyActivate(body);
    body->m = m;
    body->m_inv = 1.0 / body->m;
}

void writeMoment(cpBody* body, float i) {
    require(i > 0.0f, "Moment of Inertia must be positive and non-zero.");
    ::cpBodyActivate(body);
    body->i = i;
    body->i_inv = 1.0 / body->i;
}

void requireUnlocked(cpSpace* space) { require(!space->locked, kLocked); }

// What Chipmunk's body sanity check stops the process for, as an error.
void checkBody(cpBody* body, void*) {
    auto finite = [](cpFloat f) { return f == f && std::fabs(f) != INFINITY; };
    auto sane = [&](cpVect v) { return finite(v.x) && finite(v.y); };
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

// -- collision handlers ----------------------------------------------------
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
std::map<HandlerKey, Handler>& handlers() {
    static auto* table = new std::map<HandlerKey, Handler>();
    return *table;
}
HandlerKey keyOf(cpSpace* space, uint32_t a, uint32_t b) { return {space, std::min(a, b), std::max(a, b)}; }

Handler* handlerOf(cpArbiter* arb) {
    if (!arb->handler || !arb->handler->userData) {
        return nullptr;
    }
    return static_cast<Handler*>(arb->handler->userData);
}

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

void restoreDefaults(cpSpace* space, uint32_t a, uint32_t b, Handler& h) {
    cpCollisionHandler* ch = ::cpSpaceAddCollisionHandler(space, a, b);
    ch->beginFunc = h.begin;
    ch->preSolveFunc = h.pre;
    ch->postSolveFunc = h.post;
    ch->separateFunc = h.separate;
    ch->userData = nullptr;
    h.active = false;
    h.fns = HandlerFns{};
}

// Drops the space's handlers (told to the binding first) and removes its
// members, so Chipmunk keeps no pointer into a space that goes.
void emptySpace(cpSpace* space) {
    if (spaceGoneHook) {
        spaceGoneHook(space);
    }
    auto& table = handlers();
    for (auto it = table.begin(); it != table.end();) {
        if (std::get<0>(it->first) == space) {
            restoreDefaults(space, std::get<1>(it->first), std::get<2>(it->first), it->second);
            it = table.erase(it);
        } else {
            ++it;
        }
    }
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
    for (cpShape* s : shapes) {
        ::cpSpaceRemoveShape(space, s);
    }
    for (cpConstraint* c : constraints) {
        ::cpSpaceRemoveConstraint(space, c);
    }
    for (cpBody* b : bodies) {
        ::cpSpaceRemoveBody(space, b);
    }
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

template <typename Is> cpConstraint* kindOf(cpConstraint* c, Is is, const char* message) {
    require(is(c), message);
    return c;
}

void requireShape(cpShape* shape, cpShapeType type, const char* message) {
    require(shape->klass->type == type, message);
}

} // namespace

// -- vectors and scalars ---------------------------------------------------
Vect cpvadd(Vect a, Vect b) { return {a.x + b.x, a.y + b.y}; }
float cpvdot(Vect a, Vect b) { return a.x * b.x + a.y * b.y; }
float cpvcross(Vect a, Vect b) { return a.x * b.y - a.y * b.x; }
Vect cpvsub(Vect a, Vect b) { return {a.x - b.x, a.y - b.y}; }
Vect cpvmult(Vect v, float s) { return {v.x * s, v.y * s}; }
float cpvlengthsq(Vect v) { return cpvdot(v, v); }
float cpvlength(Vect v) { return std::sqrt(cpvdot(v, v)); }
Vect cpvnormalize(Vect v) { return cpvmult(v, 1.0f / cpvlength(v)); }
Vect cpvnormalize_safe(Vect v) { return (v.x == 0.0f && v.y == 0.0f) ? Vect{} : cpvnormalize(v); }
Vect cpvclamp(Vect v, float len) { return (cpvdot(v, v) > len * len) ? cpvmult(cpvnormalize(v), len) : v; }
float cpvdist(Vect a, Vect b) { return cpvlength(cpvsub(a, b)); }
float cpvdistsq(Vect a, Vect b) { return cpvlengthsq(cpvsub(a, b)); }
int cpveql(Vect a, Vect b) { return a.x == b.x && a.y == b.y; }
Vect cpvforangle(float a) { return {std::cos(a), std::sin(a)}; }
Vect cpvlerp(Vect a, Vect b, float t) { return cpvadd(cpvmult(a, 1.0f - t), cpvmult(b, t)); }
Vect cpvlerpconst(Vect a, Vect b, float d) { return cpvadd(a, cpvclamp(cpvsub(b, a), d)); }
int cpvnear(Vect a, Vect b, float d) { return cpvdistsq(a, b) < d * d; }
Vect cpvneg(Vect v) { return {-v.x, -v.y}; }
Vect cpvperp(Vect v) { return {-v.y, v.x}; }
Vect cpvrperp(Vect v) { return {v.y, -v.x}; }
Vect cpvproject(Vect a, Vect b) { return cpvmult(b, cpvdot(a, b) / cpvdot(b, b)); }
Vect cpvrotate(Vect a, Vect b) { return {a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x}; }
Vect cpvunrotate(Vect a, Vect b) { return {a.x * b.x + a.y * b.y, a.y * b.x - a.x * b.y}; }
float cpvtoangle(Vect v) { return std::atan2(v.y, v.x); }
float cpfabs(float f) { return std::fabs(f); }
float cpfmax(float a, float b) { return a > b ? a : b; }
float cpfmin(float a, float b) { return a < b ? a : b; }
float cpfclamp(float f, float min, float max) { return cpfmin(cpfmax(f, min), max); }
float cpfclamp01(float f) { return cpfmax(0.0f, cpfmin(f, 1.0f)); }
float cpflerp(float a, float b, float t) { return a * (1.0f - t) + b * t; }
float cpflerpconst(float a, float b, float d) { return a + cpfclamp(b - a, -d, d); }

Vect cpvslerp(Vect a, Vect b, float t) {
    float dot = cpvdot(cpvnormalize(a), cpvnormalize(b));
    float omega = std::acos(cpfclamp(dot, -1.0f, 1.0f));
    if (omega < 1e-3f) {
        return cpvlerp(a, b, t);
    }
    float denom = 1.0f / std::sin(omega);
    return cpvadd(cpvmult(a, std::sin((1.0f - t) * omega) * denom), cpvmult(b, std::sin(t * omega) * denom));
}

Vect cpvslerpconst(Vect a, Vect b, float angle) {
    float dot = cpvdot(cpvnormalize(a), cpvnormalize(b));
    float omega = std::acos(cpfclamp(dot, -1.0f, 1.0f));
    return cpvslerp(a, b, cpfmin(angle, omega) / omega);
}

// -- boxes, moments, areas -------------------------------------------------
BB cpBBNew(float l, float b, float r, float t) { return {l, b, r, t}; }
BB cpBBNewForCircle(Vect p, float r) { return {p.x - r, p.y - r, p.x + r, p.y + r}; }
float cpBBArea(BB bb) { return (bb.r - bb.l) * (bb.t - bb.b); }
int cpBBContainsBB(BB a, BB b) { return a.l <= b.l && a.r >= b.r && a.b <= b.b && a.t >= b.t; }
int cpBBContainsVect(BB bb, Vect v) { return bb.l <= v.x && bb.r >= v.x && bb.b <= v.y && bb.t >= v.y; }
int cpBBIntersects(BB a, BB b) { return a.l <= b.r && b.l <= a.r && a.b <= b.t && b.b <= a.t; }
BB cpBBMerge(BB a, BB b) { return {cpfmin(a.l, b.l), cpfmin(a.b, b.b), cpfmax(a.r, b.r), cpfmax(a.t, b.t)}; }
BB cpBBExpand(BB bb, Vect v) { return {cpfmin(bb.l, v.x), cpfmin(bb.b, v.y), cpfmax(bb.r, v.x), cpfmax(bb.t, v.y)}; }
float cpBBMergedArea(BB a, BB b) { return cpBBArea(cpBBMerge(a, b)); }
Vect cpBBClampVect(BB bb, Vect v) { return {cpfclamp(v.x, bb.l, bb.r), cpfclamp(v.y, bb.b, bb.t)}; }

float cpBBSegmentQuery(BB bb, Vect a, Vect b) {
    float idx = 1.0f / (b.x - a.x);
    float tx1 = (bb.l == a.x ? -kInf : (bb.l - a.x) * idx);
    float tx2 = (bb.r == a.x ? kInf : (bb.r - a.x) * idx);
    float txmin = cpfmin(tx1, tx2);
    float txmax = cpfmax(tx1, tx2);
    float idy = 1.0f / (b.y - a.y);
    float ty1 = (bb.b == a.y ? -kInf : (bb.b - a.y) * idy);
    float ty2 = (bb.t == a.y ? kInf : (bb.t - a.y) * idy);
    float tymin = cpfmin(ty1, ty2);
    float tymax = cpfmax(ty1, ty2);
    if (tymin <= txmax && txmin <= tymax) {
        float min = cpfmax(txmin, tymin);
        float max = cpfmin(txmax, tymax);
        if (0.0f <= max && min <= 1.0f) {
            return cpfmax(min, 0.0f);
        }
    }
    return kInf;
}
int cpBBIntersectsSegment(BB bb, Vect a, Vect b) { return cpBBSegmentQuery(bb, a, b) != kInf; }

Vect cpBBWrapVect(BB bb, Vect v) {
    float ix = std::fabs(bb.r - bb.l);
    float modx = std::fmod(v.x - bb.l, ix);
    float x = (modx > 0.0f) ? modx : modx + ix;
    float iy = std::fabs(bb.t - bb.b);
    float mody = std::fmod(v.y - bb.b, iy);
    float y = (mody > 0.0f) ? mody : mody + iy;
    return {x + bb.l, y + bb.b};
}

float cpAreaForCircle(float r1, float r2) { return static_cast<float>(M_PI) * std::fabs(r1 * r1 - r2 * r2); }
float cpAreaForSegment(Vect a, Vect b, float r) { return r * (static_cast<float>(M_PI) * r + 2.0f * cpvdist(a, b)); }
float cpMomentForBox(float m, float width, float height) { return m * (width * width + height * height) / 12.0f; }
float cpMomentForBox2(float m, BB box) {
    Vect offset = cpvmult(Vect{box.l + box.r, box.b + box.t}, 0.5f);
    return cpMomentForBox(m, box.r - box.l, box.t - box.b) + m * cpvlengthsq(offset);
}
float cpMomentForCircle(float m, float r1, float r2, Vect offset) {
    return m * (0.5f * (r1 * r1 + r2 * r2) + cpvlengthsq(offset));
}
float cpMomentForSegment(float m, Vect a, Vect b) {
    Vect offset = cpvmult(cpvadd(a, b), 0.5f);
    return m * (cpvdistsq(b, a) / 12.0f + cpvlengthsq(offset));
}

// The older sign convention: clockwise outlines have a positive area.
float cpAreaForPoly(const std::vector<Vect>& verts) {
    float area = 0.0f;
    size_t n = verts.size();
    for (size_t i = 0; i < n; i++) {
        area += cpvcross(verts[i], verts[(i + 1) % n]);
    }
    return -area / 2.0f;
}

float cpMomentForPoly(float m, const std::vector<Vect>& verts, Vect offset) {
    float sum1 = 0.0f;
    float sum2 = 0.0f;
    size_t n = verts.size();
    for (size_t i = 0; i < n; i++) {
        Vect v1 = cpvadd(verts[i], offset);
        Vect v2 = cpvadd(verts[(i + 1) % n], offset);
        float a = cpvcross(v2, v1);
        float b = cpvdot(v1, v1) + cpvdot(v1, v2) + cpvdot(v2, v2);
        sum1 += a * b;
        sum2 += a;
    }
    return (m * sum1) / (6.0f * sum2);
}

Vect cpCentroidForPoly(const std::vector<Vect>& verts) {
    float sum = 0.0f;
    Vect vsum;
    size_t n = verts.size();
    for (size_t i = 0; i < n; i++) {
        Vect v1 = verts[i];
        Vect v2 = verts[(i + 1) % n];
        float cross = cpvcross(v1, v2);
        sum += cross;
        vsum = cpvadd(vsum, cpvmult(cpvadd(v1, v2), cross));
    }
    return cpvmult(vsum, 1.0f / (3.0f * sum));
}

void cpInitChipmunk() {}
void cpResetShapeIdCounter() {}

// -- bodies ----------------------------------------------------------------
namespace {
// Mass and moment as the older library took them: infinite values kept.
void initBody(cpBody* body, float m, float i) {
    ::cpBodyInit(body, 0, 0);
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
    requireMassMoment(m, i);
    cpBody* body = ::cpBodyAlloc();
    initBody(body, m, i);
    return body;
}
cpBody* cpBodyNewStatic() { return ::cpBodyNewStatic(); }
cpBody* cpBodyInit(cpBody* body, float m, float i) {
    requireMassMoment(m, i);
    require(!body->space, "Cannot initialise a body that is in a space. Remove it first.");
    require(!body->shapeList, "Cannot initialise a body that has shapes.");
    limits().erase(body);
    initBody(body, m, i);
    return body;
}
cpBody* cpBodyInitStatic(cpBody* body) {
    require(!body->space, "Cannot initialise a body that is in a space. Remove it first.");
    require(!body->shapeList, "Cannot initialise a body that has shapes.");
    limits().erase(body);
    ::cpBodyInit(body, 0, 0);
    ::cpBodySetType(body, CP_BODY_TYPE_STATIC);
    return body;
}
void cpBodyDestroy(cpBody*) {}
void cpBodyFree(cpBody* body) {
    require(!body->space, "Cannot free a body that is in a space. Remove it first.");
    require(!body->shapeList && !body->constraintList,
            "Cannot free a body that shapes or constraints still use. Free them first.");
    notifyFreed(body, Kind::Body);
    limits().erase(body);
    ::cpBodyFree(body);
}
void cpBodyActivate(cpBody* body) { ::cpBodyActivate(body); }
void cpBodyActivateStatic(cpBody* body, cpShape* filter) {
    require(::cpBodyGetType(body) == CP_BODY_TYPE_STATIC, "cpBodyActivateStatic() called on a non-static body.");
    ::cpBodyActivateStatic(body, filter);
}
void cpBodySleep(cpBody* body) { cp61::cpBodySleepWithGroup(body, nullptr); }
void cpBodySleepWithGroup(cpBody* body, cpBody* group) {
    require(::cpBodyGetType(body) == CP_BODY_TYPE_DYNAMIC, "Non-dynamic bodies cannot be put to sleep.");
    require(body->space, "Cannot put a rogue body to sleep.");
    require(!body->space->locked, "Bodies cannot be put to sleep during a query or a call to cpSpaceStep(). "
                                  "Put these calls into a post-step callback.");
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
void cpBodyApplyForce(cpBody* body, Vect f, Vect r) {
    ::cpBodyActivate(body);
    body->f = ::cpvadd(body->f, in(f));
    body->t += ::cpvcross(in(r), in(f));
}
void cpBodyApplyImpulse(cpBody* body, Vect j, Vect r) {
    ::cpBodyActivate(body);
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
    body->velocity_func(body, in(gravity), damping, dt);
}
float cpBodyKineticEnergy(cpBody* body) { return static_cast<float>(::cpBodyKineticEnergy(body)); }
Vect cpBodyLocal2World(cpBody* body, Vect v) { return out(::cpBodyLocalToWorld(body, in(v))); }
Vect cpBodyWorld2Local(cpBody* body, Vect v) { return out(::cpBodyWorldToLocal(body, in(v))); }
Vect cpBodyGetVelAtLocalPoint(cpBody* body, Vect p) {
    return out(::cpvadd(body->v, ::cpvmult(::cpvperp(::cpvrotate(in(p), ::cpvforangle(body->a))), body->w)));
}
Vect cpBodyGetVelAtWorldPoint(cpBody* body, Vect p) {
    return out(::cpvadd(body->v, ::cpvmult(::cpvperp(::cpvsub(in(p), body->p)), body->w)));
}
float cpBodyGetAngle(cpBody* body) { return static_cast<float>(body->a); }
void cpBodySetAngle(cpBody* body, float a) {
    ::cpBodyActivate(body);
    body->a = a;
    setTransform(body);
}
float cpBodyGetAngVel(cpBody* body) { return static_cast<float>(body->w); }
void cpBodySetAngVel(cpBody* body, float w) {
    ::cpBodyActivate(body);
    body->w = w;
}
float cpBodyGetAngVelLimit(cpBody* body) {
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

// -- shapes ----------------------------------------------------------------
cpShape* cpCircleShapeNew(cpBody* body, float radius, Vect offset) {
    return ::cpCircleShapeNew(body, radius, in(offset));
}
cpShape* cpSegmentShapeNew(cpBody* body, Vect a, Vect b, float radius) {
    return ::cpSegmentShapeNew(body, in(a), in(b), radius);
}
cpShape* cpPolyShapeNew(cpBody* body, const std::vector<Vect>& verts, Vect offset) {
    require(!verts.empty(), "Polygons need at least one vertex.");
    std::vector<cpVect> v;
    v.reserve(verts.size());
    for (Vect p : verts) {
        v.push_back(in(p));
    }
    return ::cpPolyShapeNew(body, static_cast<int>(v.size()), v.data(), ::cpTransformTranslate(in(offset)), 0);
}
cpShape* cpBoxShapeNew(cpBody* body, float width, float height) { return ::cpBoxShapeNew(body, width, height, 0); }
cpShape* cpBoxShapeNew2(cpBody* body, BB box) { return ::cpBoxShapeNew2(body, in(box), 0); }
void cpShapeDestroy(cpShape* shape) {
    require(!shape->space, "Cannot destroy a shape that is in a space. Remove it first.");
    if (destroyed().insert(shape).second) {
        ::cpShapeDestroy(shape);
    }
}
void cpShapeFree(cpShape* shape) {
    require(!shape->space, "Cannot free a shape that is in a space. Remove it first.");
    notifyFreed(shape, Kind::Shape);
    if (destroyed().erase(shape)) {
        std::free(shape);
    } else {
        ::cpShapeFree(shape);
    }
}
BB cpShapeCacheBB(cpShape* shape) { return out(::cpShapeCacheBB(shape)); }
BB cpShapeUpdate(cpShape* shape, Vect pos, Vect rot) {
    return out(::cpShapeUpdate(shape, ::cpTransformNew(rot.x, rot.y, -rot.y, rot.x, pos.x, pos.y)));
}
int cpShapePointQuery(cpShape* shape, Vect p) {
    cpPointQueryInfo info;
    return ::cpShapePointQuery(shape, in(p), &info) < 0.0;
}
BB cpShapeGetBB(cpShape* shape) { return out(shape->bb); }
cpBody* cpShapeGetBody(cpShape* shape) { return shape->body; }
void cpShapeSetBody(cpShape* shape, cpBody* body) {
    require(!shape->space, "You cannot change the body on an active shape. You must remove the shape from the space "
                           "before changing the body.");
    ::cpShapeSetBody(shape, body);
}
namespace {
void wake(cpShape* shape) {
    if (shape->body) {
        ::cpBodyActivate(shape->body);
    }
}
} // namespace
uint32_t cpShapeGetCollisionType(cpShape* shape) { return static_cast<uint32_t>(shape->type); }
void cpShapeSetCollisionType(cpShape* shape, uint32_t type) {
    wake(shape);
    shape->type = type;
}
float cpShapeGetElasticity(cpShape* shape) { return static_cast<float>(shape->e); }
void cpShapeSetElasticity(cpShape* shape, float e) { shape->e = e; }
float cpShapeGetFriction(cpShape* shape) { return static_cast<float>(shape->u); }
void cpShapeSetFriction(cpShape* shape, float u) {
    wake(shape);
    shape->u = u;
}
uint32_t cpShapeGetGroup(cpShape* shape) { return static_cast<uint32_t>(shape->filter.group); }
void cpShapeSetGroup(cpShape* shape, uint32_t group) {
    wake(shape);
    shape->filter.group = group;
}
// Layers are both the categories and the mask: two shapes collide when their
// layers share a bit, as before.
uint32_t cpShapeGetLayers(cpShape* shape) { return static_cast<uint32_t>(shape->filter.categories); }
void cpShapeSetLayers(cpShape* shape, uint32_t layers) {
    wake(shape);
    shape->filter.categories = layers;
    shape->filter.mask = layers;
}
int cpShapeGetSensor(cpShape* shape) { return shape->sensor; }
void cpShapeSetSensor(cpShape* shape, int sensor) {
    wake(shape);
    shape->sensor = static_cast<cpBool>(sensor);
}
cpSpace* cpShapeGetSpace(cpShape* shape) { return shape->space; }
Vect cpShapeGetSurfaceVelocity(cpShape* shape) { return out(shape->surfaceV); }
void cpShapeSetSurfaceVelocity(cpShape* shape, Vect v) {
    wake(shape);
    shape->surfaceV = in(v);
}
Vect cpCircleShapeGetOffset(cpShape* shape) {
    requireShape(shape, CP_CIRCLE_SHAPE, "Shape is not a circle shape");
    return out(::cpCircleShapeGetOffset(shape));
}
float cpCircleShapeGetRadius(cpShape* shape) {
    requireShape(shape, CP_CIRCLE_SHAPE, "Shape is not a circle shape");
    return static_cast<float>(::cpCircleShapeGetRadius(shape));
}
Vect cpSegmentShapeGetA(cpShape* shape) {
    requireShape(shape, CP_SEGMENT_SHAPE, "Shape is not a segment shape.");
    return out(::cpSegmentShapeGetA(shape));
}
Vect cpSegmentShapeGetB(cpShape* shape) {
    requireShape(shape, CP_SEGMENT_SHAPE, "Shape is not a segment shape.");
    return out(::cpSegmentShapeGetB(shape));
}
Vect cpSegmentShapeGetNormal(cpShape* shape) {
    requireShape(shape, CP_SEGMENT_SHAPE, "Shape is not a segment shape.");
    return out(::cpSegmentShapeGetNormal(shape));
}
float cpSegmentShapeGetRadius(cpShape* shape) {
    requireShape(shape, CP_SEGMENT_SHAPE, "Shape is not a segment shape.");
    return static_cast<float>(::cpSegmentShapeGetRadius(shape));
}
void cpSegmentShapeSetNeighbors(cpShape* shape, Vect prev, Vect next) {
    requireShape(shape, CP_SEGMENT_SHAPE, "Shape is not a segment shape.");
    ::cpSegmentShapeSetNeighbors(shape, in(prev), in(next));
}
int cpPolyShapeGetNumVerts(cpShape* shape) {
    requireShape(shape, CP_POLY_SHAPE, "Shape is not a poly shape.");
    return ::cpPolyShapeGetCount(shape);
}
Vect cpPolyShapeGetVert(cpShape* shape, int index) {
    requireShape(shape, CP_POLY_SHAPE, "Shape is not a poly shape.");
    require(index >= 0 && index < ::cpPolyShapeGetCount(shape), "Index out of range.");
    return out(::cpPolyShapeGetVert(shape, index));
}

ShapeKind shapeKind(cpShape* shape) {
    switch (shape->klass->type) {
    case CP_CIRCLE_SHAPE: return ShapeKind::Circle;
    case CP_SEGMENT_SHAPE: return ShapeKind::Segment;
    default: return ShapeKind::Poly;
    }
}
Vect circleWorldCenter(cpShape* shape) { return out(reinterpret_cast<cpCircleShape*>(shape)->tc); }
void segmentWorldEnds(cpShape* shape, Vect* a, Vect* b) {
    auto* seg = reinterpret_cast<cpSegmentShape*>(shape);
    *a = out(seg->ta);
    *b = out(seg->tb);
}
std::vector<Vect> polyWorldVerts(cpShape* shape) {
    auto* poly = reinterpret_cast<cpPolyShape*>(shape);
    std::vector<Vect> verts;
    for (int i = 0; i < poly->count; i++) {
        verts.push_back(out(poly->planes[i].v0));
    }
    return verts;
}

// -- spaces ----------------------------------------------------------------
cpSpace* cpSpaceNew() { return ::cpSpaceNew(); }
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
    notifyFreed(space->staticBody, Kind::Body);
    notifyFreed(space, Kind::Space);
    ::cpSpaceFree(space);
}
cpBody* cpSpaceAddBody(cpSpace* space, cpBody* body) {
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
    require(shape->body, "The shape has no body.");
    requireUnlocked(space);
    return ::cpSpaceAddShape(space, shape);
}
cpShape* cpSpaceAddStaticShape(cpSpace* space, cpShape* shape) {
    require(shape->body && ::cpBodyGetType(shape->body) == CP_BODY_TYPE_STATIC,
            "You are adding a static shape to a dynamic body.");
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
void cpSpaceRemoveStaticShape(cpSpace* space, cpShape* shape) { cp61::cpSpaceRemoveShape(space, shape); }
void cpSpaceRemoveConstraint(cpSpace* space, cpConstraint* constraint) {
    require(constraint->space == space,
            "Cannot remove a constraint that was not added to the space. (Removed twice maybe?)");
    requireUnlocked(space);
    ::cpSpaceRemoveConstraint(space, constraint);
    freeOrphan(constraint, Kind::Constraint);
}
int cpSpaceContainsBody(cpSpace* space, cpBody* body) { return body->space == space; }
int cpSpaceContainsShape(cpSpace* space, cpShape* shape) { return shape->space == space; }
int cpSpaceContainsConstraint(cpSpace* space, cpConstraint* constraint) { return constraint->space == space; }
int cpSpaceIsLocked(cpSpace* space) { return static_cast<int>(space->locked); }
void cpSpaceStep(cpSpace* space, float dt) {
    require(dt == dt, "Time step is NaN.");
    requireUnlocked(space);
    require(space->damping == space->damping && space->damping >= 0.0, "Damping must be positive.");
    require(std::isfinite(space->gravity.x) && std::isfinite(space->gravity.y), "Space's gravity is invalid.");
    // Collected first: the iteration locks the space, and a refusal must not
    // leave it locked.
    std::vector<cpBody*> bodies;
    ::cpSpaceEachBody(
        space, [](cpBody* b, void* d) { static_cast<std::vector<cpBody*>*>(d)->push_back(b); }, &bodies);
    for (cpBody* body : bodies) {
        checkBody(body, nullptr);
    }
    ::cpSpaceStep(space, dt);
}
void cpSpaceUseSpatialHash(cpSpace* space, float dim, int count) {
    require(dim > 0.0f && count > 0, "The cell size and the cell count must be positive.");
    requireUnlocked(space);
    ::cpSpaceUseSpatialHash(space, dim, count);
}
cpShape* cpSpacePointQueryFirst(cpSpace* space, Vect point, uint32_t layers, uint32_t group) {
    struct Found {
        cpShape* shape = nullptr;
    } found;
    ::cpSpacePointQuery(
        space, in(point), 0, ::cpShapeFilterNew(group, layers, layers),
        [](cpShape* shape, cpVect, cpFloat distance, cpVect, void* data) {
            auto* f = static_cast<Found*>(data);
            if (!f->shape && distance < 0 && !shape->sensor) {
                f->shape = shape;
            }
        },
        &found);
    return found.shape;
}
void cpSpaceActivateShapesTouchingShape(cpSpace* space, cpShape* shape) {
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
        if (s->space == space) {
            ::cpSpaceReindexShape(space, s);
        }
    }
}
void cpSpaceReindexStatic(cpSpace* space) {
    requireUnlocked(space);
    ::cpSpaceReindexStatic(space);
}
float cpSpaceGetCollisionBias(cpSpace* space) { return static_cast<float>(space->collisionBias); }
void cpSpaceSetCollisionBias(cpSpace* space, float v) { space->collisionBias = v; }
uint32_t cpSpaceGetCollisionPersistence(cpSpace* space) { return static_cast<uint32_t>(space->collisionPersistence); }
void cpSpaceSetCollisionPersistence(cpSpace* space, uint32_t v) { space->collisionPersistence = v; }
float cpSpaceGetCollisionSlop(cpSpace* space) { return static_cast<float>(space->collisionSlop); }
void cpSpaceSetCollisionSlop(cpSpace* space, float v) { space->collisionSlop = v; }
float cpSpaceGetCurrentTimeStep(cpSpace* space) { return static_cast<float>(space->curr_dt); }
float cpSpaceGetDamping(cpSpace* space) { return static_cast<float>(space->damping); }
void cpSpaceSetDamping(cpSpace* space, float v) { space->damping = v; }
namespace {
std::unordered_map<cpSpace*, int>& contactGraphFlags() {
    static auto* table = new std::unordered_map<cpSpace*, int>();
    return *table;
}
} // namespace
// Chipmunk 7 always keeps the contact graph: the flag is only stored.
int cpSpaceGetEnableContactGraph(cpSpace* space) {
    auto it = contactGraphFlags().find(space);
    return it == contactGraphFlags().end() ? 0 : it->second;
}
void cpSpaceSetEnableContactGraph(cpSpace* space, int v) { contactGraphFlags()[space] = v; }
Vect cpSpaceGetGravity(cpSpace* space) { return out(space->gravity); }
void cpSpaceSetGravity(cpSpace* space, Vect v) { space->gravity = in(v); }
float cpSpaceGetIdleSpeedThreshold(cpSpace* space) { return static_cast<float>(space->idleSpeedThreshold); }
void cpSpaceSetIdleSpeedThreshold(cpSpace* space, float v) { space->idleSpeedThreshold = v; }
int cpSpaceGetIterations(cpSpace* space) { return space->iterations; }
// Any count is kept, as before: a step runs no solver pass for 0 or less.
void cpSpaceSetIterations(cpSpace* space, int v) { space->iterations = v; }
float cpSpaceGetSleepTimeThreshold(cpSpace* space) { return static_cast<float>(space->sleepTimeThreshold); }
void cpSpaceSetSleepTimeThreshold(cpSpace* space, float v) { space->sleepTimeThreshold = v; }
cpBody* cpSpaceGetStaticBody(cpSpace* space) { return space->staticBody; }
void spaceEachShape(cpSpace* space, void (*fn)(cpShape*, void*), void* data) { ::cpSpaceEachShape(space, fn, data); }
void spaceEachConstraint(cpSpace* space, void (*fn)(cpConstraint*, void*), void* data) {
    ::cpSpaceEachConstraint(space, fn, data);
}
void spaceEachBody(cpSpace* space, void (*fn)(cpBody*, void*), void* data) { ::cpSpaceEachBody(space, fn, data); }

void setCollisionHandler(cpSpace* space, uint32_t a, uint32_t b, const HandlerFns& fns) {
    requireUnlocked(space);
    auto [it, fresh] = handlers().try_emplace(keyOf(space, a, b));
    Handler& h = it->second;
    cpCollisionHandler* ch = ::cpSpaceAddCollisionHandler(space, a, b);
    if (fresh) {
        h.begin = ch->beginFunc;
        h.pre = ch->preSolveFunc;
        h.post = ch->postSolveFunc;
        h.separate = ch->separateFunc;
    }
    h.fns = fns;
    h.active = true;
    h.swap = a != b && static_cast<uint32_t>(ch->typeA) != a;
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
    restoreDefaults(space, a, b, it->second);
}
void setSpaceGoneHook(void (*hook)(cpSpace*)) { spaceGoneHook = hook; }
void setFreedHook(void (*hook)(void*, Kind)) { freedHook = hook; }

// -- arbiters --------------------------------------------------------------
namespace {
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
    cpVect n = ::cpArbiterGetNormal(arb);
    Handler* h = handlerOf(arb);
    return out(h && h->swap ? ::cpvneg(n) : n);
}
Vect cpArbiterGetPoint(cpArbiter* arb, int i) {
    requireContact(arb, i);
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
    bool swapped = (arb->swapped != 0) != (h && h->swap);
    return out(swapped ? sum : ::cpvneg(sum));
}
Vect cpArbiterTotalImpulseWithFriction(cpArbiter* arb) {
    cpVect sum = ::cpArbiterTotalImpulse(arb);
    Handler* h = handlerOf(arb);
    return out(h && h->swap ? ::cpvneg(sum) : sum);
}
float cpArbiterTotalKE(cpArbiter* arb) { return static_cast<float>(::cpArbiterTotalKE(arb)); }
void arbiterShapes(cpArbiter* arb, cpShape** a, cpShape** b) {
    ::cpArbiterGetShapes(arb, a, b);
    Handler* h = handlerOf(arb);
    if (h && h->swap) {
        std::swap(*a, *b);
    }
}
void arbiterBodies(cpArbiter* arb, cpBody** a, cpBody** b) {
    cpShape* sa = nullptr;
    cpShape* sb = nullptr;
    arbiterShapes(arb, &sa, &sb);
    *a = sa->body;
    *b = sb->body;
}

// -- constraints -----------------------------------------------------------
cpBody* cpConstraintGetA(cpConstraint* c) { return c->a; }
cpBody* cpConstraintGetB(cpConstraint* c) { return c->b; }
cpSpace* cpConstraintGetSpace(cpConstraint* c) { return c->space; }
float cpConstraintGetImpulse(cpConstraint* c) { return static_cast<float>(::cpConstraintGetImpulse(c)); }
float cpConstraintGetMaxForce(cpConstraint* c) { return static_cast<float>(c->maxForce); }
float cpConstraintGetErrorBias(cpConstraint* c) { return static_cast<float>(c->errorBias); }
float cpConstraintGetMaxBias(cpConstraint* c) { return static_cast<float>(c->maxBias); }
void cpConstraintActivateBodies(cpConstraint* c) {
    if (c->a) {
        ::cpBodyActivate(c->a);
    }
    if (c->b) {
        ::cpBodyActivate(c->b);
    }
}
void cpConstraintSetMaxForce(cpConstraint* c, float v) {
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
    if (destroyed().insert(c).second) {
        ::cpConstraintDestroy(c);
    }
}
void cpConstraintFree(cpConstraint* c) {
    require(!c->space, "Cannot free a constraint that is in a space. Remove it first.");
    notifyFreed(c, Kind::Constraint);
    if (destroyed().erase(c)) {
        std::free(c);
    } else {
        ::cpConstraintFree(c);
    }
}

namespace {
void requireBodies(cpBody* a, cpBody* b) { require(a && b, "Constraint is attached to a NULL body."); }
} // namespace
cpConstraint* cpDampedRotarySpringNew(cpBody* a, cpBody* b, float restAngle, float stiffness, float damping) {
    requireBodies(a, b);
    return ::cpDampedRotarySpringNew(a, b, restAngle, stiffness, damping);
}
cpConstraint* cpDampedSpringNew(cpBody* a, cpBody* b, Vect anchr1, Vect anchr2, float restLength, float stiffness,
                                float damping) {
    requireBodies(a, b);
    return ::cpDampedSpringNew(a, b, in(anchr1), in(anchr2), restLength, stiffness, damping);
}
cpConstraint* cpGearJointNew(cpBody* a, cpBody* b, float phase, float ratio) {
    requireBodies(a, b);
    return ::cpGearJointNew(a, b, phase, ratio);
}
cpConstraint* cpGrooveJointNew(cpBody* a, cpBody* b, Vect grooveA, Vect grooveB, Vect anchr2) {
    requireBodies(a, b);
    return ::cpGrooveJointNew(a, b, in(grooveA), in(grooveB), in(anchr2));
}
cpConstraint* cpPinJointNew(cpBody* a, cpBody* b, Vect anchr1, Vect anchr2) {
    requireBodies(a, b);
    return ::cpPinJointNew(a, b, in(anchr1), in(anchr2));
}
cpConstraint* cpPivotJointNew(cpBody* a, cpBody* b, Vect pivot) {
    requireBodies(a, b);
    return ::cpPivotJointNew(a, b, in(pivot));
}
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
cpConstraint* cpSlideJointNew(cpBody* a, cpBody* b, Vect anchr1, Vect anchr2, float min, float max) {
    requireBodies(a, b);
    return ::cpSlideJointNew(a, b, in(anchr1), in(anchr2), min, max);
}

namespace {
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
    return JointKind::Other;
}

void jointWorldAnchors(cpConstraint* c, Vect* a, Vect* b) {
    cpVect la = ::cpvzero;
    cpVect lb = ::cpvzero;
    switch (jointKind(c)) {
    case JointKind::Pin:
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
    case JointKind::Groove: lb = ::cpGrooveJointGetAnchorB(c); break;
    default: break;
    }
    *a = out(::cpBodyLocalToWorld(c->a, la));
    *b = out(::cpBodyLocalToWorld(c->b, lb));
}

void grooveWorldEnds(cpConstraint* c, Vect* a, Vect* b) {
    *a = out(::cpBodyLocalToWorld(c->a, ::cpGrooveJointGetGrooveA(c)));
    *b = out(::cpBodyLocalToWorld(c->a, ::cpGrooveJointGetGrooveB(c)));
}

namespace {
std::unordered_set<void*>& pendingBodies() {
    static auto* set = new std::unordered_set<void*>();
    return *set;
}
bool bodyFreeable(cpBody* body) { return !body->space && !body->shapeList && !body->constraintList; }
void freePendingBody(cpBody* body) {
    if (body && pendingBodies().count(body) && bodyFreeable(body)) {
        pendingBodies().erase(body);
        cp61::cpBodyFree(body);
    }
}
} // namespace

namespace {
std::unordered_set<void*>& orphans() {
    static auto* set = new std::unordered_set<void*>();
    return *set;
}
void freeOrphan(void* object, Kind kind) {
    if (orphans().erase(object)) {
        releaseOwned(object, kind);
    }
}
bool inSpace(void* object, Kind kind) {
    switch (kind) {
    case Kind::Body: return static_cast<cpBody*>(object)->space != nullptr;
    case Kind::Shape: return static_cast<cpShape*>(object)->space != nullptr;
    case Kind::Constraint: return static_cast<cpConstraint*>(object)->space != nullptr;
    default: return false;
    }
}
} // namespace

uint64_t objectId(void* object) {
    if (!object) {
        return 0;
    }
    auto [it, fresh] = serials().byObject.try_emplace(object, serials().next);
    if (fresh) {
        serials().byId[serials().next++] = object;
    }
    return it->second;
}

void* objectById(uint64_t id) {
    auto it = serials().byId.find(id);
    return it == serials().byId.end() ? nullptr : it->second;
}

void releaseOwned(void* object, Kind kind) {
    if (inSpace(object, kind)) {
        orphans().insert(object);
        return;
    }
    switch (kind) {
    case Kind::Body: {
        auto* body = static_cast<cpBody*>(object);
        if (bodyFreeable(body)) {
            cp61::cpBodyFree(body);
        } else if (!body->space) {
            pendingBodies().insert(body);
        }
        break;
    }
    case Kind::Shape: {
        auto* shape = static_cast<cpShape*>(object);
        if (!shape->space) {
            cpBody* body = shape->body;
            cp61::cpShapeFree(shape);
            freePendingBody(body);
        }
        break;
    }
    case Kind::Constraint: {
        auto* c = static_cast<cpConstraint*>(object);
        if (!c->space) {
            cpBody* a = c->a;
            cpBody* b = c->b;
            cp61::cpConstraintFree(c);
            freePendingBody(a);
            freePendingBody(b);
        }
        break;
    }
    case Kind::Space:
        if (!static_cast<cpSpace*>(object)->locked) {
            cp61::cpSpaceFree(static_cast<cpSpace*>(object));
        }
        break;
    case Kind::Arbiter:
    case Kind::Any: break;
    }
}

} // namespace cp61

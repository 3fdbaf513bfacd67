// The older physics interface over Chipmunk 7 (see ChipmunkShim.h): renamed
// calls, emulated ones (velocity limits, layers and groups as shape filters,
// static shapes, the contact graph flag), the older formulas where 7's give
// other values (normalising the zero vector, polygon areas and moments), and
// the checks that keep Chipmunk's own assertions from stopping the process.
// One file per object kind (ChipmunkShimBody, -Shape, -Space, -Constraint,
// -Arbiter with the collision handlers, -Math for vectors, boxes and
// moments); this one holds the objects' lifetime: their serials, what a free
// tells the binding, and the objects freed once a space or a shape lets go.
//
// Its tables are made at first use and never destroyed: physics objects are
// freed by script finalizers up to the script host's very end, which must
// not depend on where static destruction stands.
#include "ChipmunkShimPrivate.h"

#include <cstdlib>
#include <unordered_map>

namespace cp61 {

using namespace shim;

namespace {

void (*freedHook)(void*, Kind) = nullptr;

struct Serials {
    uint64_t next = 1;
    std::unordered_map<void*, uint64_t> byObject;
    std::unordered_map<uint64_t, void*> byId;
};
Serials& serials() {
    static auto* s = new Serials();
    return *s;
}

} // namespace

namespace shim {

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

} // namespace shim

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
bool inSpace(void* object, Kind kind) {
    switch (kind) {
    case Kind::Body: return static_cast<cpBody*>(object)->space != nullptr;
    case Kind::Shape: return static_cast<cpShape*>(object)->space != nullptr;
    case Kind::Constraint: return static_cast<cpConstraint*>(object)->space != nullptr;
    default: return false;
    }
}
} // namespace

void shim::freeOrphan(void* object, Kind kind) {
    if (orphans().erase(object)) {
        releaseOwned(object, kind);
    }
}

void setFreedHook(void (*hook)(void*, Kind)) { freedHook = hook; }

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

namespace {
// What a fresh space allocates besides its structure (its arrays, hash sets
// and the indexes' own records); what an index takes once it holds a shape
// (blocks of the leaf set's bins and of the tree's nodes, and for the
// dynamic index its pairs) and per shape; and the arbiter cache's block and
// bins. Measured on Chipmunk 7.0.3 with mallinfo over spaces of 40 and 400
// balls in three cups: once they had stepped, within a tenth of the heap the
// space held. A tree crowded with 3,000 balls holds more pairs than its
// shapes tell: half as much again as the estimate.
constexpr size_t kSpaceTables = 7 * 1024;
constexpr size_t kStaticIndexBlocks = 2;
constexpr size_t kStaticBytesPerShape = 256;
constexpr size_t kDynamicIndexBlocks = 3;
constexpr size_t kDynamicBytesPerShape = 512;
constexpr size_t kCacheBytesPerArbiter = 32;

size_t poolBytes(cpSpatialIndex* index, size_t blocks, size_t perShape) {
    const size_t count = index ? static_cast<size_t>(::cpSpatialIndexCount(index)) : 0;
    return count ? blocks * CP_BUFFER_BYTES + count * perShape : 0;
}

size_t shapeBytes(const cpShape* shape) {
    switch (shape->klass->type) {
    case CP_CIRCLE_SHAPE: return sizeof(cpCircleShape);
    case CP_SEGMENT_SHAPE: return sizeof(cpSegmentShape);
    case CP_POLY_SHAPE: {
        const auto* poly = reinterpret_cast<const cpPolyShape*>(shape);
        // Past the inline planes a polygon allocates its own.
        const size_t outside = poly->count > CP_POLY_SHAPE_INLINE_ALLOC ? 2 * poly->count : 0;
        return sizeof(cpPolyShape) + outside * sizeof(cpSplittingPlane);
    }
    default: return sizeof(cpPolyShape);
    }
}

size_t constraintBytes(const cpConstraint* c) {
    static const struct {
        cpBool (*is)(const cpConstraint*);
        size_t bytes;
    } kinds[] = {
        {::cpConstraintIsPinJoint, sizeof(cpPinJoint)},
        {::cpConstraintIsSlideJoint, sizeof(cpSlideJoint)},
        {::cpConstraintIsPivotJoint, sizeof(cpPivotJoint)},
        {::cpConstraintIsGrooveJoint, sizeof(cpGrooveJoint)},
        {::cpConstraintIsDampedSpring, sizeof(cpDampedSpring)},
        {::cpConstraintIsDampedRotarySpring, sizeof(cpDampedRotarySpring)},
        {::cpConstraintIsRotaryLimitJoint, sizeof(cpRotaryLimitJoint)},
        {::cpConstraintIsRatchetJoint, sizeof(cpRatchetJoint)},
        {::cpConstraintIsGearJoint, sizeof(cpGearJoint)},
        {::cpConstraintIsSimpleMotor, sizeof(cpSimpleMotor)},
    };
    for (const auto& kind : kinds) {
        if (kind.is(c)) {
            return kind.bytes;
        }
    }
    return sizeof(cpConstraint);
}

size_t spaceBytes(cpSpace* space) {
    size_t bytes = sizeof(cpSpace) + kSpaceTables;
    bytes += static_cast<size_t>(space->allocatedBuffers->num) * CP_BUFFER_BYTES;
    bytes += poolBytes(space->staticShapes, kStaticIndexBlocks, kStaticBytesPerShape);
    bytes += poolBytes(space->dynamicShapes, kDynamicIndexBlocks, kDynamicBytesPerShape);
    // The cache holds at least the step's arbiters (the library's header
    // gives the set's own count no C linkage).
    const size_t cached = static_cast<size_t>(space->arbiters->num);
    return bytes + (cached ? CP_BUFFER_BYTES + cached * kCacheBytesPerArbiter : 0);
}
} // namespace

size_t heldBytes(void* object, Kind kind) {
    if (!object) {
        return 0;
    }
    switch (kind) {
    case Kind::Body: return sizeof(cpBody);
    case Kind::Shape: return shapeBytes(static_cast<cpShape*>(object));
    case Kind::Constraint: return constraintBytes(static_cast<cpConstraint*>(object));
    case Kind::Space: return spaceBytes(static_cast<cpSpace*>(object));
    case Kind::Arbiter:
    case Kind::Any: break;
    }
    return 0;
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

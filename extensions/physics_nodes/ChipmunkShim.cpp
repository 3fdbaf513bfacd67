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

// The cp classes' pairing (CpClasses.h).
#include "CpClasses.h"

#include "CpConversions.h"
#include "CpHandlers.h"
#include "js_bindings_config.h"
#include "js_proxy.h"
#include "jsb_c_proxy.h"
#include "jsb_entry.h"
#include "jsb_host_state.h"

#include <js/Object.h>
#include <js/Realm.h>
#include <jsapi.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace jsb {
namespace {

constexpr uint32_t kBorrowed = 1;
constexpr uint32_t kFreedElsewhere = 2;

struct CpClassInfo {
    const JSClass* jsclass = nullptr;
    cp61::Kind kind = cp61::Kind::Any;
};

// Prototypes of the current global's classes, traced.
struct CpPrototypes final : JSBTraced {
    std::map<std::string, JS::Heap<JSObject*>> byPath;
    // The arbiter class's, for the collision callbacks, which make an object
    // each call.
    JS::Heap<JSObject*> arbiter;
    void trace(JSTracer* trc) override {
        for (auto& [path, proto] : byPath) {
            JS::TraceEdge(trc, &proto, "cp prototype");
        }
        JS::TraceEdge(trc, &arbiter, "cp arbiter prototype");
    }
    // The new global's registration defines them again.
    void dropScriptValues() override {
        byPath.clear();
        arbiter = nullptr;
    }
};

struct MemberRoot final : JSBTraced {
    cpSpace* space = nullptr;
    JS::Heap<JSObject*> object;
    // Traced by its space's object instead of as a root, when that object
    // owns the space: a member whose object leads back to its space (a
    // record {space: s}, a level layer that holds the space) is then a cycle
    // the collector takes whole, where a root would keep the space and all
    // its members for good.
    bool tracedBySpace = false;
    void trace(JSTracer* trc) override {
        if (!tracedBySpace) {
            traceEdge(trc);
        }
    }
    void traceEdge(JSTracer* trc) { JS::TraceEdge(trc, &object, "cp space member"); }
    // The scripts go, and with them every way to reach the member's object:
    // kept, it would keep the old global, and the space it reaches, alive
    // for good. The native stays safe: an owned member whose object goes is
    // freed when its space lets it go (cp61::releaseOwned).
    void dropScriptValues() override { object = nullptr; }
};

// What the classes keep for the host's lifetime. The class records stay
// until the context's last collection, whose finalizers still ask them.
struct CpClassState final : jsb::HostState {
    CpPrototypes prototypes;
    std::map<std::string, CpClassInfo> classesByPath;
    std::map<const JSClass*, cp61::Kind> kindByClass;
    std::map<void*, std::unique_ptr<MemberRoot>> memberRoots;
    // The members of each space that has any, for its object's trace.
    std::map<cpSpace*, std::set<void*>> membersBySpace;
    const JSClass* arbiterClass = nullptr;
    void release() override {
        prototypes.byPath.clear();
        prototypes.arbiter = nullptr;
        arbiterClass = nullptr;
        memberRoots.clear();
        membersBySpace.clear();
    }
};

CpClassState& classState() { return jsb::hostState<CpClassState>(); }
CpPrototypes& prototypes() { return classState().prototypes; }
std::map<std::string, CpClassInfo>& classesByPath() { return classState().classesByPath; }
std::map<const JSClass*, cp61::Kind>& kindByClass() { return classState().kindByClass; }

void eraseMember(void* member) {
    CpClassState& state = classState();
    auto it = state.memberRoots.find(member);
    if (it == state.memberRoots.end()) {
        return;
    }
    auto members = state.membersBySpace.find(it->second->space);
    if (members != state.membersBySpace.end()) {
        members->second.erase(member);
        if (members->second.empty()) {
            state.membersBySpace.erase(members);
        }
    }
    state.memberRoots.erase(it);
}

uint32_t kindBits(cp61::Kind kind) { return (static_cast<uint32_t>(kind) - 100) << 8; }

// The prototype for a new object of jsclass made in cx's realm. The state
// keeps the current global's prototypes, but a realm the host left at a
// restart lives on while its scripts run (a scheduled step, its callbacks),
// and an object made there must not take a prototype of another
// compartment: the collector knows no such edge. That realm finds its own
// prototype through its global (path.prototype, of the class); null
// (reported) when there is none.
JSObject* prototypeInRealm(JSContext* cx, JSObject* current, const JSClass* jsclass, const char* path) {
    if (current && JS::GetObjectRealmOrNull(current) == JS::GetCurrentRealmOrNull(cx)) {
        return current;
    }
    JS::RootedObject holder(cx, JS::CurrentGlobalOrNull(cx));
    std::string rest = std::string(path) + ".prototype";
    while (holder) {
        size_t dot = rest.find('.');
        JS::RootedValue step(cx);
        if (!JS_GetProperty(cx, holder, rest.substr(0, dot).c_str(), &step)) {
            return nullptr;
        }
        holder = step.isObject() ? &step.toObject() : nullptr;
        if (dot == std::string::npos) {
            break;
        }
        rest.erase(0, dot + 1);
    }
    if (!holder || JS::GetClass(holder) != jsclass) {
        JS_ReportErrorUTF8(cx, "%s", "No constructor");
        return nullptr;
    }
    return holder;
}

} // namespace

void defineCpClass(JSContext* cx, JS::HandleObject global, const char* path, const JSClass* jsclass, JSNative ctor,
                   const char* parentPath, const JSFunctionSpec* funcs, cp61::Kind kind) {
    std::string full(path);
    std::string ns = full.substr(0, full.rfind('.'));
    std::string name = full.substr(full.rfind('.') + 1);
    JS::RootedObject target(cx);
    if (!objectOfGlobal(cx, global, ns.c_str(), ObjectCreation::Missing, &target)) {
        return;
    }
    JS::RootedObject parent(cx);
    if (parentPath) {
        auto it = prototypes().byPath.find(parentPath);
        if (it != prototypes().byPath.end()) {
            parent = it->second;
        }
    }
    JS::RootedObject proto(cx, JS_InitClass(cx, target, parent, jsclass, ctor, 0, nullptr, funcs, nullptr, nullptr));
    if (!proto) {
        return;
    }
    prototypes().byPath[full] = proto;
    if (kind == cp61::Kind::Arbiter) {
        prototypes().arbiter = proto;
        classState().arbiterClass = jsclass;
    }
    classesByPath()[full] = CpClassInfo{jsclass, kind};
    kindByClass()[jsclass] = kind;
    JS::RootedValue ctorValue(cx);
    if (JS_GetProperty(cx, target, name.c_str(), &ctorValue)) {
        JS_DefineProperty(cx, target, name.c_str(), ctorValue, JSPROP_ENUMERATE | JSPROP_READONLY);
    }
}

JSObject* newCpObject(JSContext* cx, const char* path) {
    auto it = classesByPath().find(path);
    auto pt = prototypes().byPath.find(path);
    if (it == classesByPath().end() || pt == prototypes().byPath.end()) {
        JS_ReportErrorUTF8(cx, "%s", "No constructor");
        return nullptr;
    }
    JS::RootedObject proto(cx, prototypeInRealm(cx, pt->second, it->second.jsclass, path));
    return proto ? JS_NewObjectWithGivenProto(cx, it->second.jsclass, proto) : nullptr;
}

bool cpRecord(JSObject* obj, jsb_c_proxy_s* out) {
    if (!obj || !kindByClass().count(JS::GetClass(obj))) {
        return false;
    }
    return jsb_read_c_proxy(obj, out);
}

cp61::Kind cpRecordKind(const jsb_c_proxy_s& record) {
    return static_cast<cp61::Kind>(((record.flags >> 8) & 0xFF) + 100);
}

void pairCpObject(JSObject* obj, void* object, uint32_t flags, cp61::Kind kind) {
    if (kind == cp61::Kind::Any) {
        kind = kindByClass()[JS::GetClass(obj)];
    }
    jsb_set_jsobject_for_proxy(obj, object);
    jsb_set_c_proxy_for_jsobject(obj, object, flags | kindBits(kind));
    if (!(flags & kBorrowed)) {
        jsb_set_c_proxy_held(obj, cp61::heldBytes(object, kind));
    }
}

void unpairCpObject(JSObject* obj) {
    jsb_c_proxy_s record;
    if (!cpRecord(obj, &record)) {
        return;
    }
    // What the object traced for the physics object it owned is rooted
    // again: the physics object lives on, owned by no script object.
    if (record.handle && !(record.flags & (kBorrowed | kFreedElsewhere))) {
        jsb_cp_ownerUnpaired(record.handle, cpRecordKind(record));
    }
    if (record.handle && jsb_get_jsobject_for_proxy(record.handle) == obj) {
        jsb_del_jsobject_for_proxy(record.handle);
    }
    jsb_del_c_proxy_for_jsobject(obj);
}

bool cpThis(JSContext* cx, const JS::CallArgs& args, cp61::Kind kind, const char* function, void** out) {
    if (!args.thisv().isObject()) {
        return jsb_raise_check(cx, __FILE__, __LINE__, function, "Invalid jsthis object");
    }
    jsb_c_proxy_s record;
    if (!cpRecord(&args.thisv().toObject(), &record) || (record.flags & kFreedElsewhere) || !record.handle ||
        (kind != cp61::Kind::Any && cpRecordKind(record) != kind)) {
        return jsb_raise_check(cx, __FILE__, __LINE__, function, "Invalid Native Object");
    }
    *out = record.handle;
    return true;
}

bool toCpObject(JSContext* cx, JS::HandleValue v, cp61::Kind kind, bool noneAllowed, void** out) {
    *out = nullptr;
    if (noneAllowed && v.isNullOrUndefined()) {
        return true;
    }
    JS::RootedObject obj(cx);
    if (v.isNullOrUndefined() || !JS_ValueToObject(cx, v, &obj) || !obj) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Error converting jsval to object");
    }
    jsb_c_proxy_s record;
    if (!cpRecord(obj, &record) || (record.flags & kFreedElsewhere) || !record.handle || cpRecordKind(record) != kind) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Invalid Native Object");
    }
    *out = record.handle;
    return true;
}

JS::Value cpObjectValue(JSContext* cx, void* object, const char* path) {
    if (!object) {
        return JS::NullValue();
    }
    if (JSObject* existing = jsb_get_jsobject_for_proxy(object)) {
        jsb_c_proxy_s record;
        if (cpRecord(existing, &record) && !(record.flags & kFreedElsewhere)) {
            return JS::ObjectValue(*existing);
        }
    }
    JS::RootedObject obj(cx, newCpObject(cx, path));
    if (!obj) {
        return JS::UndefinedValue();
    }
    pairCpObject(obj, object, kBorrowed);
    return JS::ObjectValue(*obj);
}

void finalizeCpObject(JSObject* obj, cp61::Kind kind, CpFinalizer mode) {
    jsb_c_proxy_s record;
    if (!jsb_read_c_proxy(obj, &record)) {
        return;
    }
    void* object = record.handle;
    bool owned = !(record.flags & kBorrowed) && !(record.flags & kFreedElsewhere);
    if (object && jsb_get_jsobject_for_proxy(object) == obj) {
        jsb_del_jsobject_for_proxy(object);
    }
    jsb_del_c_proxy_for_jsobject(obj);
    if (!owned || !object || mode == CpFinalizer::Keep) {
        return;
    }
    if (mode == CpFinalizer::Space) {
        unrootCpMembers(static_cast<cpSpace*>(object));
    }
    if (mode == CpFinalizer::Body) {
        jsb_cp_bodyOwnerGone(static_cast<cpBody*>(object));
    }
    cp61::releaseOwned(object, kind);
}

void traceCpSpace(JSTracer* trc, JSObject* obj) {
    jsb_c_proxy_s record;
    if (jsb_read_c_proxy(obj, &record) && record.handle && !(record.flags & (kBorrowed | kFreedElsewhere))) {
        auto* space = static_cast<cpSpace*>(record.handle);
        jsb_cp_traceSpaceHandlers(trc, space);
        CpClassState& state = classState();
        auto members = state.membersBySpace.find(space);
        if (members != state.membersBySpace.end()) {
            for (void* member : members->second) {
                MemberRoot& root = *state.memberRoots.at(member);
                if (root.tracedBySpace) {
                    root.traceEdge(trc);
                }
            }
        }
    }
}

void traceCpBody(JSTracer* trc, JSObject* obj) {
    jsb_c_proxy_s record;
    if (jsb_read_c_proxy(obj, &record) && record.handle && !(record.flags & (kBorrowed | kFreedElsewhere))) {
        jsb_cp_traceBodyUserData(trc, static_cast<cpBody*>(record.handle));
    }
}

bool cpOwns(JSObject* obj) {
    jsb_c_proxy_s record;
    return cpRecord(obj, &record) && !(record.flags & (kBorrowed | kFreedElsewhere));
}

namespace {
// The object the handle table holds for the physics object answers as freed
// and leaves the table.
void markTableObjectFreed(void* object) {
    JSObject* obj = jsb_get_jsobject_for_proxy(object);
    jsb_c_proxy_s record;
    if (cpRecord(obj, &record)) {
        jsb_set_c_proxy_flags(obj, record.flags | kFreedElsewhere);
        // What it owned is gone, whenever the object itself goes.
        jsb_set_c_proxy_held(obj, 0);
        jsb_del_jsobject_for_proxy(object);
    }
}
} // namespace

void cpHeldGrew(void* object, cp61::Kind kind) {
    JSObject* owner = jsb_get_jsobject_for_proxy(object);
    jsb_c_proxy_s* record = owner ? jsb_get_c_proxy_for_jsobject(owner) : nullptr;
    if (!record || (record->flags & (kBorrowed | kFreedElsewhere))) {
        return;
    }
    // A space never gives back what it allocated until it is freed.
    const size_t bytes = cp61::heldBytes(object, kind);
    if (bytes > record->held) {
        jsb_set_c_proxy_held(owner, bytes);
    }
}

void cpObjectFreed(void* object) {
    markTableObjectFreed(object);
    eraseMember(object);
}

JSObject* newCpArbiterObject(JSContext* cx, cpArbiter* arb) {
    // One look-up of the host's state per callback.
    CpClassState& state = classState();
    const JSClass* jsclass = state.arbiterClass;
    if (!jsclass) {
        JS_ReportErrorUTF8(cx, "%s", "No constructor");
        return nullptr;
    }
    JS::RootedObject proto(cx, prototypeInRealm(cx, state.prototypes.arbiter, jsclass, "cp.Arbiter"));
    JSObject* obj = proto ? JS_NewObjectWithGivenProto(cx, jsclass, proto) : nullptr;
    if (obj) {
        jsb_set_c_proxy_for_jsobject(obj, arb, kBorrowed | kindBits(cp61::Kind::Arbiter));
    }
    return obj;
}

void cpArbiterEnded(cpArbiter* arb, JSObject* obj, bool paired) {
    jsb_c_proxy_s record;
    if (obj && jsb_read_c_proxy(obj, &record)) {
        jsb_set_c_proxy_flags(obj, record.flags | kFreedElsewhere);
    }
    // An object a script paired with the arbiter's handle (a cp.Base).
    if (paired) {
        markTableObjectFreed(arb);
    }
}

void rootCpMember(JSContext*, cpSpace* space, void* member, JS::HandleObject obj) {
    eraseMember(member);
    CpClassState& state = classState();
    auto& slot = state.memberRoots[member];
    slot = std::make_unique<MemberRoot>();
    slot->space = space;
    slot->object = obj;
    JSObject* owner = jsb_get_jsobject_for_proxy(space);
    slot->tracedBySpace = owner && cpOwns(owner);
    state.membersBySpace[space].insert(member);
}

void unrootCpMember(void* member) { eraseMember(member); }

void unrootCpMembers(cpSpace* space) {
    CpClassState& state = classState();
    auto members = state.membersBySpace.find(space);
    if (members == state.membersBySpace.end()) {
        return;
    }
    for (void* member : members->second) {
        state.memberRoots.erase(member);
    }
    state.membersBySpace.erase(members);
}

void spaceMembersRooted(cpSpace* space) {
    CpClassState& state = classState();
    auto members = state.membersBySpace.find(space);
    if (members == state.membersBySpace.end()) {
        return;
    }
    for (void* member : members->second) {
        MemberRoot& root = *state.memberRoots.at(member);
        if (root.tracedBySpace) {
            root.tracedBySpace = false;
            // Read through the barrier: a collection under way marks it
            // now, as its roots were traced before the change.
            [[maybe_unused]] JSObject* kept = root.object.get();
        }
    }
}

} // namespace jsb

// Bodies of the hand-written cp functions: collision handlers, body user
// data, an arbiter's bodies and shapes, the polygon functions, the two-form
// pivot joint and the step that hands a failed callback's exception back.
//
// Handler records and user-data records hold their script values in traced
// JS::Heap members, so they survive a moving collection. What belongs to a
// physics object that its script object owns (the method-form handlers of
// a space, the user data of a body) is traced through that object instead
// of as a root: a port's user data {body: b, shape: s, sprite: sp} leads
// back to the body's own object, and as a root it would keep the body, its
// record and all they reach alive for good. Collision callbacks run inside
// a step: a callback that throws is logged, its exception is kept aside
// (the first one) while later callbacks run, and the step throws it when
// the library returns.
#include "jsb_cp.h"

#include "CpClasses.h"
#include "CpConversions.h"
#include "CpHandlers.h"
#include "js_proxy.h"
#include "jsb_c_proxy.h"
#include "jsb_call.h"
#include "jsb_entry.h"
#include "jsb_host_state.h"
#include "jsb_log.h"

#include <jsapi.h>

#include <array>
#include <map>
#include <memory>

namespace {

const char* const kCallbackNames[4] = {"begin", "pre", "Post", "Separate"};
const char* const kRootNames[4] = {"begin collision_handler", "pre collision_handler", "post collision_handler",
                                   "separate collision_handler"};

// One registered handler: its four functions (or none) and the call's this.
struct HandlerRecord final : JSBTraced {
    cpSpace* space = nullptr;
    uint32_t typeA = 0;
    uint32_t typeB = 0;
    uint32_t key = 0;
    bool objects = false; // the method form: callbacks get cp objects
    std::array<JS::Heap<JSObject*>, 4> functions;
    JS::Heap<JS::Value> self;
    // The method form's space object, weak: the space is not kept alive by
    // its own handlers. Each callback hands it on without a table look-up;
    // the collection clears it when the object dies (the next callback
    // looks the space's object up again and keeps that).
    JS::Heap<JSObject*> spaceObject;

    // Traced by its space's object instead of as a root (the method form on
    // an owned space).
    bool tracedBySpace = false;

    void trace(JSTracer* trc) override {
        if (!tracedBySpace) {
            traceEdges(trc);
        }
    }
    void traceEdges(JSTracer* trc) {
        for (size_t i = 0; i < functions.size(); i++) {
            JS::TraceEdge(trc, &functions[i], kRootNames[i]);
        }
        JS::TraceEdge(trc, &self, "collision_handler this");
    }
    // A step after the scripts went calls no function of theirs.
    void dropScriptValues() override {
        for (JS::Heap<JSObject*>& function : functions) {
            function = nullptr;
        }
        self = JS::UndefinedValue();
        spaceObject = nullptr;
    }
};

using HandlerKey = std::pair<cpSpace*, uint32_t>;

// The first exception a callback threw during the running step.
struct KeptException final : JSBTraced {
    JS::Heap<JS::Value> value;
    bool held = false;
    void trace(JSTracer* trc) override { JS::TraceEdge(trc, &value, "collision callback exception"); }
    void dropScriptValues() override {
        value = JS::UndefinedValue();
        held = false;
    }
};

// A body's user data, kept outside the body: traced by the body's object
// when that object owns the body (it lives exactly as long as the body is
// the script's), else a root until the body lets it go.
struct UserData final : JSBTraced {
    JS::Heap<JSObject*> object;
    bool tracedByOwner = false;
    void trace(JSTracer* trc) override {
        if (!tracedByOwner) {
            traceEdge(trc);
        }
    }
    void traceEdge(JSTracer* trc) { JS::TraceEdge(trc, &object, "cpBody user data"); }
    // Read back as null from then on.
    void dropScriptValues() override { object = nullptr; }
};

// What the handlers and user data keep for the host's lifetime. Released
// before the context's last collection, whose finalizers free the spaces:
// a space goes with its handlers restored first, so no callback reaches a
// released record.
struct CpScriptState final : jsb::HostState {
    std::map<HandlerKey, std::unique_ptr<HandlerRecord>> handlers;
    KeptException kept;
    std::map<cpBody*, std::unique_ptr<UserData>> userData;
    void release() override {
        handlers.clear();
        kept.held = false;
        kept.value = JS::UndefinedValue();
        userData.clear();
    }
};

CpScriptState& scriptState() { return jsb::hostState<CpScriptState>(); }
std::map<HandlerKey, std::unique_ptr<HandlerRecord>>& handlerRegistry() { return scriptState().handlers; }
KeptException& keptException() { return scriptState().kept; }
std::map<cpBody*, std::unique_ptr<UserData>>& userData() { return scriptState().userData; }

uint32_t pairingKey(uint32_t a, uint32_t b) {
    uint32_t k1 = a < b ? a : b;
    uint32_t k2 = a < b ? b : a;
    uint32_t sum = k1 + k2;
    // (sum)(sum + 1)/2 + k2 in wrapping 32-bit arithmetic; one factor is even.
    uint32_t half = (sum % 2 == 0) ? (sum / 2) * (sum + 1) : sum * ((sum + 1) / 2);
    return half + k2;
}

bool callCallback(int kind, cpArbiter* arb, cpSpace* space, void* data, bool* result) {
    auto* record = static_cast<HandlerRecord*>(data);
    JSContext* cx = jsb::hostContext();
    *result = true;
    if (!cx || !record->functions[kind]) {
        return true;
    }
    // No handle and no table entry of the arbiter lives before the call
    // (each callback ends what it made of its arbiter, below): when neither
    // count moves there is nothing to release or mark.
    const uint64_t registrations = jsb_handle_registrations();
    const uint64_t insertions = jsb_c_proxy_table_insertions();
    JS::RootedValueArray<2> argv(cx);
    JS::RootedObject arbObject(cx);
    if (record->objects) {
        arbObject = jsb::newCpArbiterObject(cx, arb);
        argv[0].set(arbObject ? JS::ObjectValue(*arbObject) : JS::UndefinedValue());
        if (JSObject* kept = record->spaceObject.get()) {
            argv[1].setObject(*kept);
        } else {
            argv[1].set(jsb::cpObjectValue(cx, space, "cp.Space"));
            record->spaceObject = argv[1].isObject() ? &argv[1].toObject() : nullptr;
        }
    } else {
        argv[0].set(jsb::cpHandleValue(arb, cp61::Kind::Arbiter));
        argv[1].set(jsb::cpHandleValue(space, cp61::Kind::Space));
    }
    JS::RootedValue fn(cx, JS::ObjectValue(*record->functions[kind]));
    // The method form calls with the space's own object, which the record
    // does not root: a space is not kept alive by its own handlers.
    JS::RootedValue self(cx, record->objects ? argv[1].get() : record->self.get());
    JS::RootedValue rval(cx);
    bool ok = JS::Call(cx, self, fn, argv, &rval);
    // Arbiters are reused by the library: handle and object end with the callback.
    if (jsb_handle_registrations() != registrations) {
        jsb::releaseCpHandle(arb, cp61::Kind::Arbiter);
    }
    jsb::cpArbiterEnded(arb, arbObject, jsb_c_proxy_table_insertions() != insertions);
    if (!ok) {
        char message[64];
        snprintf(message, sizeof message, "Error calling collision callback: %s", kCallbackNames[kind]);
        [[maybe_unused]] bool raised = jsb_raise_check(cx, __FILE__, __LINE__, "JSB_cpSpaceStep", message);
        KeptException& kept = keptException();
        JS::RootedValue exception(cx);
        if (JS_GetPendingException(cx, &exception) && !kept.held) {
            kept.value = exception;
            kept.held = true;
        }
        JS_ClearPendingException(cx);
        *result = false;
        return false;
    }
    *result = !rval.isBoolean() || rval.toBoolean();
    return true;
}

bool beginCallback(cpArbiter* arb, cpSpace* space, void* data) {
    bool result = true;
    callCallback(0, arb, space, data, &result);
    return result;
}
bool preCallback(cpArbiter* arb, cpSpace* space, void* data) {
    bool result = true;
    callCallback(1, arb, space, data, &result);
    return result;
}
void postCallback(cpArbiter* arb, cpSpace* space, void* data) {
    bool result = true;
    callCallback(2, arb, space, data, &result);
}
void separateCallback(cpArbiter* arb, cpSpace* space, void* data) {
    bool result = true;
    callCallback(3, arb, space, data, &result);
}

bool readTypes(JSContext* cx, JS::HandleValue a, JS::HandleValue b, uint32_t* typeA, uint32_t* typeB) {
    int32_t ia = 0;
    int32_t ib = 0;
    bool okA = jsb::toInt32(cx, a, &ia);
    bool okB = jsb::toInt32(cx, b, &ib);
    *typeA = static_cast<uint32_t>(ia);
    *typeB = static_cast<uint32_t>(ib);
    return okA && okB;
}

// The space's handlers go (it is freed or destroyed): the library's side is
// restored by the shim, the records and their roots go here.
void spaceGone(cpSpace* space) {
    auto& registry = handlerRegistry();
    for (auto it = registry.begin(); it != registry.end();) {
        it = it->first.first == space ? registry.erase(it) : std::next(it);
    }
}

// The handlers' weak space objects after a collection: moved ones follow,
// dead ones are cleared.
void updateSpaceObjects(JSTracer* trc, void*) {
    for (auto& entry : handlerRegistry()) {
        if (entry.second->spaceObject) {
            JS_UpdateWeakPointerAfterGC(trc, &entry.second->spaceObject);
        }
    }
}

void objectFreed(void* object, cp61::Kind kind) {
    if (kind == cp61::Kind::Body) {
        userData().erase(static_cast<cpBody*>(object));
    }
    jsb::cpObjectFreed(object);
    jsb::releaseCpHandle(object, kind);
}

} // namespace

bool jsb_cp_addCollisionHandler(JSContext* cx, JS::CallArgs& args, cpSpace* space, unsigned first, bool objects,
                                const char* function) {
    uint32_t typeA = 0;
    uint32_t typeB = 0;
    bool typesOk = readTypes(cx, args[first], args[first + 1], &typeA, &typeB);
    auto record = std::make_unique<HandlerRecord>();
    for (unsigned i = 0; i < 4; i++) {
        JS::HandleValue v = args[first + 2 + i];
        if (v.isNullOrUndefined()) {
            continue;
        }
        if (!v.isObject() || !JS::IsCallable(&v.toObject())) {
            return jsb::fail(cx, __FILE__, __LINE__, function, "Collision callbacks must be functions");
        }
        record->functions[i] = &v.toObject();
    }
    if (!typesOk) {
        return jsb::fail(cx, __FILE__, __LINE__, function, "Error parsing arguments");
    }
    if (!objects) {
        record->self = jsb::thisValue(args);
    } else {
        record->tracedBySpace = jsb::cpOwns(jsb::thisObject(args));
        record->spaceObject = jsb::thisObject(args);
    }
    record->space = space;
    record->typeA = typeA;
    record->typeB = typeB;
    record->key = pairingKey(typeA, typeB);
    record->objects = objects;
    cp61::HandlerFns fns;
    fns.begin = record->functions[0] ? beginCallback : nullptr;
    fns.pre = record->functions[1] ? preCallback : nullptr;
    fns.post = record->functions[2] ? postCallback : nullptr;
    fns.separate = record->functions[3] ? separateCallback : nullptr;
    fns.data = record.get();
    cp61::setCollisionHandler(space, typeA, typeB, fns);
    handlerRegistry()[{space, record->key}] = std::move(record);
    return true;
}

bool jsb_cp_removeCollisionHandler(JSContext* cx, JS::CallArgs& args, cpSpace* space, unsigned first,
                                   const char* function) {
    uint32_t typeA = 0;
    uint32_t typeB = 0;
    if (!readTypes(cx, args[first], args[first + 1], &typeA, &typeB)) {
        return jsb::fail(cx, __FILE__, __LINE__, function, "Error parsing arguments");
    }
    cp61::removeCollisionHandler(space, typeA, typeB);
    handlerRegistry().erase({space, pairingKey(typeA, typeB)});
    return true;
}

bool jsb_cp_step(JSContext* cx, cpSpace* space, float dt) {
    KeptException& kept = keptException();
    kept.held = false;
    kept.value = JS::UndefinedValue();
    cp61::cpSpaceStep(space, dt);
    // Steps are where a space allocates its contact and arbiter buffers.
    jsb::cpHeldGrew(space, cp61::Kind::Space);
    if (kept.held) {
        JS::RootedValue exception(cx, kept.value);
        kept.held = false;
        kept.value = JS::UndefinedValue();
        JS_SetPendingException(cx, exception);
        return false;
    }
    return true;
}

JS::Value jsb_cp_userData(cpBody* body) {
    auto it = userData().find(body);
    return it == userData().end() || !it->second->object ? JS::NullValue() : JS::ObjectValue(*it->second->object);
}

bool jsb_cp_setUserData(JSContext* cx, cpBody* body, JS::HandleValue value, const char* function) {
    JS::RootedObject obj(cx);
    if (!value.isNullOrUndefined() && !JS_ValueToObject(cx, value, &obj)) {
        return jsb::fail(cx, __FILE__, __LINE__, function, "Error parsing arguments");
    }
    cp61::cpBodyActivate(body);
    if (!obj) {
        userData().erase(body);
        return true;
    }
    auto& slot = userData()[body];
    if (!slot) {
        slot = std::make_unique<UserData>();
    }
    slot->object = obj;
    JSObject* owner = jsb_get_jsobject_for_proxy(body);
    slot->tracedByOwner = owner && jsb::cpOwns(owner);
    return true;
}

void jsb_cp_traceBodyUserData(JSTracer* trc, cpBody* body) {
    auto& records = userData();
    if (records.empty()) {
        return;
    }
    auto it = records.find(body);
    if (it != records.end() && it->second->tracedByOwner) {
        it->second->traceEdge(trc);
    }
}

void jsb_cp_bodyOwnerGone(cpBody* body) {
    auto it = userData().find(body);
    if (it != userData().end() && it->second->tracedByOwner) {
        userData().erase(it);
    }
}

void jsb_cp_ownerUnpaired(void* object, cp61::Kind kind) {
    if (kind == cp61::Kind::Body) {
        auto it = userData().find(static_cast<cpBody*>(object));
        if (it != userData().end() && it->second->tracedByOwner) {
            it->second->tracedByOwner = false;
            // Read through the barrier: a collection under way marks it
            // now, as its roots were traced before the change.
            [[maybe_unused]] JSObject* kept = it->second->object.get();
        }
    } else if (kind == cp61::Kind::Space) {
        auto& registry = handlerRegistry();
        auto* space = static_cast<cpSpace*>(object);
        jsb::spaceMembersRooted(space);
        for (auto it = registry.lower_bound({space, 0}); it != registry.end() && it->first.first == space; ++it) {
            if (it->second->tracedBySpace) {
                it->second->tracedBySpace = false;
                for (JS::Heap<JSObject*>& function : it->second->functions) {
                    [[maybe_unused]] JSObject* kept = function.get();
                }
            }
        }
    }
}

void jsb_cp_traceSpaceHandlers(JSTracer* trc, cpSpace* space) {
    auto& registry = handlerRegistry();
    for (auto it = registry.lower_bound({space, 0}); it != registry.end() && it->first.first == space; ++it) {
        if (it->second->tracedBySpace) {
            it->second->traceEdges(trc);
        }
    }
}

size_t jsb_cp_handlerCount() { return handlerRegistry().size(); }

void jsb_cp_registered(JSContext* cx, JS::HandleObject) {
    // Once per context, however often the bindings are registered.
    JS_RemoveWeakPointerZonesCallback(cx, updateSpaceObjects);
    JS_AddWeakPointerZonesCallback(cx, updateSpaceObjects, nullptr);
    cp61::setFreedHook(objectFreed);
    cp61::setSpaceGoneHook(spaceGone);
}

// -- the plain functions ---------------------------------------------------

bool JSB_cpSpaceAddCollisionHandler(JSContext* cx, JS::CallArgs& args, cpSpace* space) {
    return jsb_cp_addCollisionHandler(cx, args, space, 1, false, "JSB_cpSpaceAddCollisionHandler");
}

bool JSB_cpSpaceRemoveCollisionHandler(JSContext* cx, JS::CallArgs& args, cpSpace* space) {
    return jsb_cp_removeCollisionHandler(cx, args, space, 1, "JSB_cpSpaceRemoveCollisionHandler");
}

bool JSB_cpArbiterGetBodies(JSContext* cx, JS::CallArgs& args, cpArbiter* arb) {
    cpBody* a = nullptr;
    cpBody* b = nullptr;
    cp61::arbiterBodies(arb, &a, &b);
    JS::RootedValueArray<2> items(cx);
    items[0].set(jsb::cpHandleValue(a, cp61::Kind::Body));
    items[1].set(jsb::cpHandleValue(b, cp61::Kind::Body));
    JSObject* array = JS::NewArrayObject(cx, items);
    if (!array) {
        return false;
    }
    args.rval().setObject(*array);
    return true;
}

bool JSB_cpArbiterGetShapes(JSContext* cx, JS::CallArgs& args, cpArbiter* arb) {
    cpShape* a = nullptr;
    cpShape* b = nullptr;
    cp61::arbiterShapes(arb, &a, &b);
    JS::RootedValueArray<2> items(cx);
    items[0].set(jsb::cpHandleValue(a, cp61::Kind::Shape));
    items[1].set(jsb::cpHandleValue(b, cp61::Kind::Shape));
    JSObject* array = JS::NewArrayObject(cx, items);
    if (!array) {
        return false;
    }
    args.rval().setObject(*array);
    return true;
}

bool JSB_cpBodyGetUserData(JSContext*, JS::CallArgs& args, cpBody* body) {
    args.rval().set(jsb_cp_userData(body));
    return true;
}

bool JSB_cpBodySetUserData(JSContext* cx, JS::CallArgs& args, cpBody* body) {
    return jsb_cp_setUserData(cx, body, args[1], "JSB_cpBodySetUserData");
}

bool JSB_cpAreaForPoly(JSContext* cx, JS::CallArgs& args) {
    std::vector<cp61::Vect> verts;
    if (!jsval_to_array_of_cpvect(cx, args[0], &verts)) {
        return jsb::fail(cx, __FILE__, __LINE__, "JSB_cpAreaForPoly", "Error parsing array");
    }
    return jsb::fromFloat(cx, cp61::cpAreaForPoly(verts), args.rval());
}

bool JSB_cpMomentForPoly(JSContext* cx, JS::CallArgs& args) {
    float mass = 0;
    std::vector<cp61::Vect> verts;
    cp61::Vect offset;
    bool ok = jsb::toFloat(cx, args[0], &mass);
    ok &= jsval_to_array_of_cpvect(cx, args[1], &verts);
    ok &= jsb::toCpVect(cx, args[2], &offset);
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, "JSB_cpMomentForPoly", "Error parsing args");
    }
    return jsb::fromFloat(cx, cp61::cpMomentForPoly(mass, verts, offset), args.rval());
}

bool JSB_cpCentroidForPoly(JSContext* cx, JS::CallArgs& args) {
    std::vector<cp61::Vect> verts;
    if (!jsval_to_array_of_cpvect(cx, args[0], &verts)) {
        return jsb::fail(cx, __FILE__, __LINE__, "JSB_cpCentroidForPoly", "Error parsing args");
    }
    return jsb::fromCpVect(cx, cp61::cpCentroidForPoly(verts), args.rval());
}

// Never built: a catchable error instead of ending the script silently.
bool JSB_cpRecenterPoly(JSContext* cx, JS::CallArgs&) {
    return jsb::fail(cx, __FILE__, __LINE__, "JSB_cpRecenterPoly", "recenterPoly is not implemented");
}

bool JSB_cpPivotJointNew(JSContext* cx, JS::CallArgs& args) {
    cpBody* a = nullptr;
    cpBody* b = nullptr;
    cp61::Vect p1;
    cp61::Vect p2;
    bool ok = jsb::toCpBody(cx, args[0], &a);
    ok &= jsb::toCpBody(cx, args[1], &b);
    ok &= jsb::toCpVect(cx, args[2], &p1);
    if (args.length() == 4) {
        ok &= jsb::toCpVect(cx, args[3], &p2);
    }
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, "JSB_cpPivotJointNew", jsb::kErrorProcessing);
    }
    cpConstraint* joint = args.length() == 4 ? cp61::cpPivotJointNew2(a, b, p1, p2) : cp61::cpPivotJointNew(a, b, p1);
    return jsb::fromCpConstraint(cx, joint, args.rval());
}

bool JSB_cpSpaceStep(JSContext* cx, JS::CallArgs&, cpSpace* space, float dt) { return jsb_cp_step(cx, space, dt); }

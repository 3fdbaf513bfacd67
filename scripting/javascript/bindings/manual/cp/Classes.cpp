// Bodies of the hand-written members of the cp classes: the root class's
// handle functions, the body and polygon constructors, the space's
// membership (members added through the space's methods stay alive while
// they are in it), its collision handlers and step, body user data and an
// arbiter's bodies and shapes as cp objects.
#include "jsb_cp.h"

#include "CpClasses.h"
#include "CpConversions.h"
#include "CpHandlers.h"
#include "jsb_c_proxy.h"
#include "jsb_entry.h"

#include <jsapi.h>

#include <cmath>

namespace {

// The kinds anyHandle tries, in this order. Kind::Any is left out: it is only the callers'
// starting value before a match.
const cp61::Kind kCpKinds[] = {cp61::Kind::Body, cp61::Kind::Shape, cp61::Kind::Space, cp61::Kind::Constraint,
                               cp61::Kind::Arbiter};

// A handle of any cp kind: the object and its kind.
bool anyHandle(JSContext* cx, JS::HandleValue v, void** object, cp61::Kind* kind) {
    for (cp61::Kind k : kCpKinds) {
        if (jsb::toCpHandle(cx, v, k, false, object)) {
            *kind = k;
            return true;
        }
        // A plain refusal means the value is of another kind and the search goes on. A pending
        // exception ends it, so that no further conversion runs on top of an error.
        if (JS_IsExceptionPending(cx)) {
            return false;
        }
    }
    return false;
}

// Shared end of the four add methods, run once the library has the member. It roots the member's
// script object for the space, reports that the space holds more, and returns the argument itself,
// so a script can write body = space.addBody(new cp.Body(1, 1)). args[0] must already be known to
// be an object, as toObject does not check.
bool addMember(JSContext* cx, JS::CallArgs& args, cpSpace* space, void* member) {
    JS::RootedObject obj(cx, &args[0].toObject());
    jsb::rootCpMember(cx, space, member, obj);
    jsb::cpHeldGrew(space, cp61::Kind::Space);
    args.rval().set(args[0]);
    return true;
}

// Takes handles because making the array can collect. Null means the array could not be made; the
// callers then return false.
JSObject* arrayOfTwo(JSContext* cx, JS::HandleValue a, JS::HandleValue b) {
    JS::RootedValueArray<2> items(cx);
    items[0].set(a);
    items[1].set(b);
    return JS::NewArrayObject(cx, items);
}

} // namespace

// Wraps an object that already exists, given by its handle. It is paired with 1, where the
// constructors that own what they make pass 0, and with the kind anyHandle found.
bool JSB_cpBase_constructor(JSContext* cx, JS::CallArgs& args) {
    void* object = nullptr;
    cp61::Kind kind = cp61::Kind::Any;
    if (!anyHandle(cx, args[0], &object, &kind)) {
        return jsb::fail(cx, __FILE__, __LINE__, "JSB_cpBase_constructor",
                         "Error converting arguments for JSB_cpBase_constructor");
    }
    JS::RootedObject obj(cx, jsb::newCpObject(cx, "cp.Base"));
    if (!obj) {
        return false;
    }
    jsb::pairCpObject(obj, object, 1, kind);
    args.rval().setObject(*obj);
    return true;
}

// The kind comes from the record, not the class: a cp.Base made from a shape's handle gives a
// shape handle back.
bool JSB_cpBase_getHandle(JSContext*, JS::CallArgs& args, void* self) {
    jsb_c_proxy_s record;
    // cpThis already found the record.
    [[maybe_unused]] bool found = jsb::cpRecord(jsb::thisObject(args), &record);
    args.rval().set(jsb::cpHandleValue(self, jsb::cpRecordKind(record)));
    return true;
}

bool JSB_cpBase_setHandle(JSContext* cx, JS::CallArgs& args, void*) {
    void* object = nullptr;
    cp61::Kind kind = cp61::Kind::Any;
    if (!anyHandle(cx, args[0], &object, &kind)) {
        return jsb::fail(cx, __FILE__, __LINE__, "JSB_cpBase_setHandle", "Invalid parsing arguments");
    }
    JS::RootedObject obj(cx, jsb::thisObject(args));
    // The new handle has been converted by now, so a bad argument leaves the old pairing as it
    // was. The old record must go before the object is paired again.
    jsb::unpairCpObject(obj);
    jsb::pairCpObject(obj, object, 1, kind);
    return true;
}

// Both Infinity: a static body. It is owned like any other, so it is freed
// with its object instead of leaking.
bool JSB_cpBody_constructor(JSContext* cx, JS::CallArgs& args) {
    double mass = 0;
    double moment = 0;
    bool ok = jsb::toDouble(cx, args[0], &mass);
    ok &= jsb::toDouble(cx, args[1], &moment);
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, "JSB_cpBody_constructor", jsb::kErrorProcessing);
    }
    // The script object comes first: if it cannot be made, no body exists yet that nothing would
    // free.
    JS::RootedObject obj(cx, jsb::newCpObject(cx, "cp.Body"));
    if (!obj) {
        return false;
    }
    // One infinite value is not enough: (Infinity, 10) goes to cpBodyNew.
    cpBody* body = (mass == INFINITY && moment == INFINITY)
                       ? cp61::cpBodyNewStatic()
                       : cp61::cpBodyNew(static_cast<float>(mass), static_cast<float>(moment));
    jsb::pairCpObject(obj, body, 0);
    args.rval().setObject(*obj);
    return true;
}

// Owned, so the shape is freed with its object instead of leaking.
bool JSB_cpPolyShape_constructor(JSContext* cx, JS::CallArgs& args) {
    cpBody* body = nullptr;
    std::vector<cp61::Vect> verts;
    cp61::Vect offset;
    // With &= each argument is converted even after one has failed; the result is checked once,
    // before anything is made.
    bool ok = jsb::toCpBodyObject(cx, args[0], &body);
    ok &= jsval_to_array_of_cpvect(cx, args[1], &verts);
    ok &= jsb::toCpVect(cx, args[2], &offset);
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, "JSB_cpPolyShape_constructor", jsb::kErrorProcessing);
    }
    JS::RootedObject obj(cx, jsb::newCpObject(cx, "cp.PolyShape"));
    if (!obj) {
        return false;
    }
    jsb::pairCpObject(obj, cp61::cpPolyShapeNew(body, verts, offset), 0);
    args.rval().setObject(*obj);
    return true;
}

// The body is this, so the value is args[0]; the plain function finds it in args[1]. Null or
// undefined erases the entry.
bool JSB_cpBody_setUserData(JSContext* cx, JS::CallArgs& args, cpBody* self) {
    return jsb_cp_setUserData(cx, self, args[0], "JSB_cpBody_setUserData");
}

// Null when the body has no entry or its script value was dropped.
bool JSB_cpBody_getUserData(JSContext*, JS::CallArgs& args, cpBody* self) {
    args.rval().set(jsb_cp_userData(self));
    return true;
}

// False means a collision callback threw: jsb_cp_step has set the first such exception pending
// again, after the library finished the step.
bool JSB_cpSpace_step(JSContext* cx, JS::CallArgs&, cpSpace* self, float dt) { return jsb_cp_step(cx, self, dt); }

// 0 is the index of the first collision type: types in args[0] and args[1], callbacks in args[2]
// to args[5]. The plain function passes 1, its space being args[0]. true makes the callbacks
// receive cp objects instead of handles.
bool JSB_cpSpace_addCollisionHandler(JSContext* cx, JS::CallArgs& args, cpSpace* self) {
    return jsb_cp_addCollisionHandler(cx, args, self, 0, true, "JSB_cpSpace_addCollisionHandler");
}

// The record is found whichever way round the types come: pairingKey(2, 5) and pairingKey(5, 2)
// are both 28 + 5 = 33.
bool JSB_cpSpace_removeCollisionHandler(JSContext* cx, JS::CallArgs& args, cpSpace* self) {
    return jsb_cp_removeCollisionHandler(cx, args, self, 0, "JSB_cpSpace_removeCollisionHandler");
}

bool JSB_cpSpace_addBody(JSContext* cx, JS::CallArgs& args, cpSpace* self, cpBody* body) {
    cp61::cpSpaceAddBody(self, body);
    return addMember(cx, args, self, body);
}

bool JSB_cpSpace_addShape(JSContext* cx, JS::CallArgs& args, cpSpace* self, cpShape* shape) {
    cp61::cpSpaceAddShape(self, shape);
    return addMember(cx, args, self, shape);
}

// Rooted just as addShape does; only the library call differs, and removeStaticShape is its
// counterpart.
bool JSB_cpSpace_addStaticShape(JSContext* cx, JS::CallArgs& args, cpSpace* self, cpShape* shape) {
    cp61::cpSpaceAddStaticShape(self, shape);
    return addMember(cx, args, self, shape);
}

bool JSB_cpSpace_addConstraint(JSContext* cx, JS::CallArgs& args, cpSpace* self, cpConstraint* constraint) {
    cp61::cpSpaceAddConstraint(self, constraint);
    return addMember(cx, args, self, constraint);
}

// The body leaves the space before it is unrooted. Once unrooted, its script object may be
// collected and an owned body freed with it, which must not happen while the space still uses it.
bool JSB_cpSpace_removeBody(JSContext*, JS::CallArgs&, cpSpace* self, cpBody* body) {
    cp61::cpSpaceRemoveBody(self, body);
    jsb::unrootCpMember(body);
    return true;
}

bool JSB_cpSpace_removeShape(JSContext*, JS::CallArgs&, cpSpace* self, cpShape* shape) {
    cp61::cpSpaceRemoveShape(self, shape);
    jsb::unrootCpMember(shape);
    return true;
}

bool JSB_cpSpace_removeStaticShape(JSContext*, JS::CallArgs&, cpSpace* self, cpShape* shape) {
    cp61::cpSpaceRemoveStaticShape(self, shape);
    jsb::unrootCpMember(shape);
    return true;
}

// Same order as removeBody: out of the space first, then unrooted.
bool JSB_cpSpace_removeConstraint(JSContext*, JS::CallArgs&, cpSpace* self, cpConstraint* constraint) {
    cp61::cpSpaceRemoveConstraint(self, constraint);
    jsb::unrootCpMember(constraint);
    return true;
}

// Each shape's value is rooted as soon as it is made, since making the second object or the array
// can collect. The plain JSB_cpArbiterGetShapes returns handles instead.
bool JSB_cpArbiter_getShapes(JSContext* cx, JS::CallArgs& args, cpArbiter* self) {
    cpShape* a = nullptr;
    cpShape* b = nullptr;
    cp61::arbiterShapes(self, &a, &b);
    JS::RootedValue va(cx, jsb::cpObjectValue(cx, a, "cp.Shape"));
    JS::RootedValue vb(cx, jsb::cpObjectValue(cx, b, "cp.Shape"));
    JSObject* array = arrayOfTwo(cx, va, vb);
    if (!array) {
        return false;
    }
    args.rval().setObject(*array);
    return true;
}

// Built like getShapes, with the bodies in the order the arbiter gives them.
bool JSB_cpArbiter_getBodies(JSContext* cx, JS::CallArgs& args, cpArbiter* self) {
    cpBody* a = nullptr;
    cpBody* b = nullptr;
    cp61::arbiterBodies(self, &a, &b);
    JS::RootedValue va(cx, jsb::cpObjectValue(cx, a, "cp.Body"));
    JS::RootedValue vb(cx, jsb::cpObjectValue(cx, b, "cp.Body"));
    JSObject* array = arrayOfTwo(cx, va, vb);
    if (!array) {
        return false;
    }
    args.rval().setObject(*array);
    return true;
}

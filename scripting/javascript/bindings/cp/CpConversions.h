// What the cp rows convert with: vectors and boxes, flat vertex arrays, and
// physics objects as handles of the registry, one kind per physics type, so
// a made-up number, a freed object's handle or one of another kind fails
// the conversion instead of reaching the library. Handles of arbiters live
// only while their collision callback runs.
#pragma once

#include "ChipmunkShim.h"
#include "jsb_generated_support.h"

#include <vector>

// Box and vertex-array conversions with their messages ("Not a valid JS
// object", "Array lenght should be even", ...), raised unless an exception
// is pending.
JSB_RETURN_CONVENTION bool jsval_to_cpBB(JSContext* cx, JS::HandleValue v, cp61::BB* ret);
JS::Value cpBB_to_jsval(JSContext* cx, cp61::BB box);
JSB_RETURN_CONVENTION bool jsval_to_array_of_cpvect(JSContext* cx, JS::HandleValue v, std::vector<cp61::Vect>* ret);

namespace jsb {

// A handle's object of that kind; 0 gives null when none is allowed.
JSB_RETURN_CONVENTION bool toCpHandle(JSContext* cx, JS::HandleValue v, cp61::Kind kind, bool noneAllowed, void** out);
// The handle of an object (0 for null), registered on first use.
JS::Value cpHandleValue(void* object, cp61::Kind kind);
// Forgets the object's handle (it was freed, or an arbiter's callback ended).
void releaseCpHandle(void* object, cp61::Kind kind);

JSB_RETURN_CONVENTION bool toCpTag(JSContext* cx, JS::HandleValue v, uint32_t* out);
JSB_RETURN_CONVENTION bool toCpVect(JSContext* cx, JS::HandleValue v, cp61::Vect* out);
JSB_RETURN_CONVENTION bool toCpBB(JSContext* cx, JS::HandleValue v, cp61::BB* out);
JSB_RETURN_CONVENTION bool fromCpVect(JSContext* cx, cp61::Vect value, JS::MutableHandleValue rval);
JSB_RETURN_CONVENTION bool fromCpBB(JSContext* cx, cp61::BB value, JS::MutableHandleValue rval);

#define JSB_CP_HANDLE(Name, Type, KindName)                                                                            \
    JSB_RETURN_CONVENTION inline bool toCp##Name(JSContext* cx, JS::HandleValue v, Type** out) {                       \
        void* p = nullptr;                                                                                             \
        bool ok = toCpHandle(cx, v, cp61::Kind::KindName, false, &p);                                                  \
        *out = static_cast<Type*>(p);                                                                                  \
        return ok;                                                                                                     \
    }                                                                                                                  \
    JSB_RETURN_CONVENTION inline bool fromCp##Name(JSContext*, Type* value, JS::MutableHandleValue rval) {             \
        rval.set(cpHandleValue(value, cp61::Kind::KindName));                                                          \
        return true;                                                                                                   \
    }
JSB_CP_HANDLE(Body, cpBody, Body)
JSB_CP_HANDLE(Shape, cpShape, Shape)
JSB_CP_HANDLE(Space, cpSpace, Space)
JSB_CP_HANDLE(Constraint, cpConstraint, Constraint)
JSB_CP_HANDLE(Arbiter, cpArbiter, Arbiter)
#undef JSB_CP_HANDLE

JSB_RETURN_CONVENTION inline bool toCpBodyOrNone(JSContext* cx, JS::HandleValue v, cpBody** out) {
    void* p = nullptr;
    bool ok = toCpHandle(cx, v, cp61::Kind::Body, true, &p);
    *out = static_cast<cpBody*>(p);
    return ok;
}
JSB_RETURN_CONVENTION inline bool toCpShapeOrNone(JSContext* cx, JS::HandleValue v, cpShape** out) {
    void* p = nullptr;
    bool ok = toCpHandle(cx, v, cp61::Kind::Shape, true, &p);
    *out = static_cast<cpShape*>(p);
    return ok;
}
JSB_RETURN_CONVENTION inline bool toCpSpaceOrNone(JSContext* cx, JS::HandleValue v, cpSpace** out) {
    void* p = nullptr;
    bool ok = toCpHandle(cx, v, cp61::Kind::Space, true, &p);
    *out = static_cast<cpSpace*>(p);
    return ok;
}
// A query that finds nothing gives null, not 0.
JSB_RETURN_CONVENTION inline bool fromCpShapeOrNull(JSContext* cx, cpShape* value, JS::MutableHandleValue rval) {
    if (!value) {
        rval.setNull();
        return true;
    }
    return fromCpShape(cx, value, rval);
}

} // namespace jsb

// The cp classes' side of the pairing: their class records and prototypes
// (traced, so a moving collection updates them), the kind of each class,
// the pairing record's flags, `this` and argument conversions that accept
// only a live paired object of the expected kind, results as the paired
// script object (or a new borrowed one), the finalizer rule, and the roots
// that keep a space's members alive.
//
// A record's flags: bit 0 borrowed (1) or owned (0); bit 1 set once the
// physics object was freed elsewhere (a plain free function, its space
// freed), after which the object answers "Invalid Native Object"; bits 8 to
// 15 the handle kind.
#pragma once

#include "ChipmunkShim.h"
#include "jsb_generated_support.h"

namespace jsb {

enum class CpFinalizer { Free, Keep, Space, Body };

// Makes the class on the namespace object (created when missing), with the
// parent's prototype, the methods and the namespace property enumerable and
// read-only; the constructor's declared length is 0.
void defineCpClass(JSContext* cx, JS::HandleObject global, const char* path, const JSClass* jsclass, JSNative ctor,
                   const char* parentPath, const JSFunctionSpec* funcs, cp61::Kind kind);
// A new object of the class with its prototype, unpaired.
JSObject* newCpObject(JSContext* cx, const char* path);
// Pairs obj with the physics object: the handle table's entry, then the
// record (flags 0 owned, 1 borrowed) of the class's kind (or of kind, for
// the root class).
void pairCpObject(JSObject* obj, void* object, uint32_t flags, cp61::Kind kind = cp61::Kind::Any);
// Drops obj's pairing (its entry when it is the handle's object, its record).
void unpairCpObject(JSObject* obj);
// The physics object of `this`: "Invalid jsthis object" when `this` is not
// an object, "Invalid Native Object" when it is not a live cp object of the
// kind (Any: of any kind).
JSB_RETURN_CONVENTION bool cpThis(JSContext* cx, const JS::CallArgs& args, cp61::Kind kind, const char* function,
                                  void** out);
// Copies the record of a cp object into *out; false for anything else.
bool cpRecord(JSObject* obj, jsb_c_proxy_s* out);
cp61::Kind cpRecordKind(const jsb_c_proxy_s& record);
// The script object of a physics object: the paired one, else a new
// borrowed object of the class at path; null for none.
JS::Value cpObjectValue(JSContext* cx, void* object, const char* path);
// The finalizer rule: the entry and the record go; an owned object is freed
// (Free, Space, Body) unless it was freed elsewhere. An owned body's user
// data, traced through its object, goes with the object.
void finalizeCpObject(JSObject* obj, cp61::Kind kind, CpFinalizer mode);
// Traces what an owned space's object keeps: its method-form handlers.
void traceCpSpace(JSTracer* trc, JSObject* obj);
// Traces what an owned body's object keeps: its user data.
void traceCpBody(JSTracer* trc, JSObject* obj);
// Whether obj owns its physics object.
bool cpOwns(JSObject* obj);
// The physics object was freed: its script object answers as freed.
void cpObjectFreed(void* object);
// The physics object may hold more memory than before (a space that stepped
// or took members): the collector is told of the growth when a script
// object owns it.
void cpHeldGrew(void* object, cp61::Kind kind);
// A collision callback's arbiter as a new borrowed cp.Arbiter object, made
// each call and kept out of the handle table (no arbiter's object is ever
// looked up by its arbiter); null when it cannot be made. The class keeps
// the record in the object's slots, so the object costs no allocation
// beyond its own and dies in the nursery when the script drops it.
JSObject* newCpArbiterObject(JSContext* cx, cpArbiter* arb);
// The callback that received the arbiter ended: its object (obj, when one
// was made) and any object a script paired with the arbiter answer as freed.
// paired false says nothing was paired in the handle table since the
// callback began (jsb_c_proxy_table_insertions), so no object can be paired
// with the arbiter and the table is not searched.
void cpArbiterEnded(cpArbiter* arb, JSObject* obj, bool paired);
// Keeps a member's script object alive while it is in the space: traced by
// the space's object when that object owns the space, else rooted.
void rootCpMember(JSContext* cx, cpSpace* space, void* member, JS::HandleObject obj);
void unrootCpMember(void* member);
// Drops the roots of the space's members (the space goes).
void unrootCpMembers(cpSpace* space);
// The space's owner was paired with another handle (setHandle): its members
// are rooted from now on, as the space lives on owned by nothing.
void spaceMembersRooted(cpSpace* space);

JSB_RETURN_CONVENTION bool toCpObject(JSContext* cx, JS::HandleValue v, cp61::Kind kind, bool noneAllowed, void** out);

#define JSB_CP_OBJECT(Name, Type, KindName, Path)                                                                      \
    JSB_RETURN_CONVENTION inline bool toCp##Name##Object(JSContext* cx, JS::HandleValue v, Type** out) {               \
        void* p = nullptr;                                                                                             \
        bool ok = toCpObject(cx, v, cp61::Kind::KindName, false, &p);                                                  \
        *out = static_cast<Type*>(p);                                                                                  \
        return ok;                                                                                                     \
    }                                                                                                                  \
    JSB_RETURN_CONVENTION inline bool toCp##Name##ObjectOrNone(JSContext* cx, JS::HandleValue v, Type** out) {         \
        void* p = nullptr;                                                                                             \
        bool ok = toCpObject(cx, v, cp61::Kind::KindName, true, &p);                                                   \
        *out = static_cast<Type*>(p);                                                                                  \
        return ok;                                                                                                     \
    }                                                                                                                  \
    JSB_RETURN_CONVENTION inline bool fromCp##Name##Object(JSContext* cx, Type* value, JS::MutableHandleValue rval) {  \
        rval.set(cpObjectValue(cx, value, Path));                                                                      \
        return !rval.isUndefined();                                                                                    \
    }
JSB_CP_OBJECT(Body, cpBody, Body, "cp.Body")
JSB_CP_OBJECT(Shape, cpShape, Shape, "cp.Shape")
JSB_CP_OBJECT(Space, cpSpace, Space, "cp.Space")
JSB_CP_OBJECT(Constraint, cpConstraint, Constraint, "cp.Constraint")
JSB_CP_OBJECT(Arbiter, cpArbiter, Arbiter, "cp.Arbiter")
#undef JSB_CP_OBJECT

} // namespace jsb

// What the plain functions and the class methods of cp share: collision
// handlers (the plain form hands callbacks handles, the method form cp
// objects), the step that throws a failed callback's kept exception, and
// body user data.
#pragma once

#include "ChipmunkShim.h"
#include "jsb_generated_support.h"

// typeA, typeB and the four callbacks are args[first] to args[first + 5].
JSB_RETURN_CONVENTION bool jsb_cp_addCollisionHandler(JSContext* cx, JS::CallArgs& args, cpSpace* space, unsigned first,
                                                      bool objects, const char* function);
JSB_RETURN_CONVENTION bool jsb_cp_removeCollisionHandler(JSContext* cx, JS::CallArgs& args, cpSpace* space,
                                                         unsigned first, const char* function);
JSB_RETURN_CONVENTION bool jsb_cp_step(JSContext* cx, cpSpace* space, float dt);
JS::Value jsb_cp_userData(cpBody* body);
// The user data of a body whose script object owns it is traced through that
// object (jsb_cp_traceBodyUserData), not rooted: a record that leads back to
// the object is a cycle the collector takes whole.
JSB_RETURN_CONVENTION bool jsb_cp_setUserData(JSContext* cx, cpBody* body, JS::HandleValue value, const char* function);
// Traces the handlers an owned space's object keeps (the method form's).
void jsb_cp_traceSpaceHandlers(JSTracer* trc, cpSpace* space);
// Traces the user data an owned body's object keeps.
void jsb_cp_traceBodyUserData(JSTracer* trc, cpBody* body);
// The object that owned the body was finalized: the user data it traced
// goes (the body itself may live on in a space, owned by nothing).
void jsb_cp_bodyOwnerGone(cpBody* body);
// The object that owned the physics object was paired with another one
// (setHandle): what it traced for it is rooted from now on.
void jsb_cp_ownerUnpaired(void* object, cp61::Kind kind);
// How many handler records live (each roots its functions); for tests.
size_t jsb_cp_handlerCount();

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
JSB_RETURN_CONVENTION bool jsb_cp_setUserData(JSContext* cx, cpBody* body, JS::HandleValue value, const char* function);
// Traces the handlers an owned space's object keeps (the method form's).
void jsb_cp_traceSpaceHandlers(JSTracer* trc, cpSpace* space);
// How many handler records live (each roots its functions); for tests.
size_t jsb_cp_handlerCount();

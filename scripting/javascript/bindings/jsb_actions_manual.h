// The hand-written parts of the action bindings: the conversions the action
// tables name (Bezier paths and point arrays as script arrays of points),
// the creators that take lists (sequences and spawns from arguments or one
// array, path and spline actions from arrays of points), the orbit camera's
// spherical radius, and the registration that adds them, with clone, retain
// and release on every action, after the generated classes.
#pragma once

#include "ccTypes.h"

#include <js/CallArgs.h>
#include <js/TypeDecls.h>

namespace engine {
class CCPointArray;
} // namespace engine

namespace jsb {

// An array of at least three points: first control point, second control
// point, end position; extra points are ignored. False for anything else.
bool toBezierConfig(JSContext* cx, JS::HandleValue v, engine::ccBezierConfig* out);
// An array of points into a new autoreleased point array (an empty array
// gives an empty point array). False for anything else.
bool toPointArray(JSContext* cx, JS::HandleValue v, engine::CCPointArray** out);
// A new script array of {x, y} objects; null for a null array.
bool fromPointArray(JSContext* cx, engine::CCPointArray* value, JS::MutableHandleValue rval);

} // namespace jsb

bool js_engine_CCOrbitCamera_sphericalRadius(JSContext* cx, unsigned argc, JS::Value* vp);

bool js_engine_CCSequence_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool js_engine_CCSpawn_create(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_CCBezierBy_actionWithDuration(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_CCBezierTo_actionWithDuration(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_CCCardinalSplineBy_actionWithDuration(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_CCCardinalSplineTo_actionWithDuration(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_CCCatmullRomBy_actionWithDuration(JSContext* cx, unsigned argc, JS::Value* vp);
bool JSB_CCCatmullRomTo_actionWithDuration(JSContext* cx, unsigned argc, JS::Value* vp);

// Adds clone, retain and release to the action prototype and the list
// creators to their classes; classes not registered are left out.
void register_action_js_extensions(JSContext* cx, JS::HandleObject ns);

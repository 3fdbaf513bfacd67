// Bodies of the small armature classes' rows: a record's colour with
// alpha, a bone's collider bodies (an empty array without a detector) and
// a collider body's vertex list as points.
#include "jsb_ccs.h"

#include "Studio/Armature/CCBone.h"
#include "Studio/Armature/physics/CCColliderDetector.h"
#include "js_manual_conversions.h"

using engine::CCArray;
using engine::extension::CCBaseData;
using engine::extension::CCBone;
using engine::extension::CCContourVertex2;
using engine::extension::ColliderBody;

bool js_engine_studio_CCBaseData_getColor(JSContext* cx, JS::CallArgs& args, CCBaseData* self) {
    args.rval().set(cccolor4b_to_jsval(cx, self->getColor()));
    return true;
}

bool js_engine_studio_CCBone_getColliderBodyList(JSContext* cx, JS::CallArgs& args, CCBone* self) {
    CCArray* bodies = self->getColliderBodyList();
    // No list becomes a fresh empty array, so a script can read its length without a null check.
    if (!bodies) {
        JSObject* empty = JS::NewArrayObject(cx, 0);
        if (!empty) {
            return false;
        }
        args.rval().setObject(*empty);
        return true;
    }
    return jsb::fromArray(cx, bodies, args.rval());
}

bool js_engine_studio_ColliderBody_getCalculatedVertexList(JSContext* cx, JS::CallArgs& args, ColliderBody* self) {
    // Rooted because the objects made in the loop can trigger a collection while only this
    // function holds the array.
    JS::RootedObject array(cx, JS::NewArrayObject(cx, 0));
    if (!array) {
        args.rval().setNull();
        return true;
    }
    CCArray* vertices = self->getCalculatedVertexList();
    // A null list skips the loop and gives an empty array. An element of another type ends it: if
    // the third of five is no contour vertex, the script gets two points.
    for (unsigned int i = 0; vertices && i < vertices->count(); ++i) {
        auto* vertex = dynamic_cast<CCContourVertex2*>(vertices->objectAtIndex(i));
        if (!vertex) {
            break;
        }
        JS::RootedObject point(cx, JS_NewPlainObject(cx));
        // A NaN with arbitrary bits could be mistaken for a tagged value by the engine, so it is
        // made canonical first.
        JS::RootedValue x(cx, JS::NumberValue(JS::CanonicalizeNaN(static_cast<double>(vertex->x))));
        JS::RootedValue y(cx, JS::NumberValue(JS::CanonicalizeNaN(static_cast<double>(vertex->y))));
        if (!point || !JS_DefineProperty(cx, point, "x", x, JSPROP_ENUMERATE | JSPROP_PERMANENT) ||
            !JS_DefineProperty(cx, point, "y", y, JSPROP_ENUMERATE | JSPROP_PERMANENT) ||
            !JS_DefineElement(cx, array, i, point, JSPROP_ENUMERATE)) {
            // The row still succeeds with the points stored so far, so no exception may stay
            // pending.
            JS_ClearPendingException(cx);
            break;
        }
    }
    args.rval().setObject(*array);
    return true;
}

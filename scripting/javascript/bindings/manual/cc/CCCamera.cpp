// Bodies of the camera's hand-written rows: the look-at vectors as {x, y, z},
// each property enumerable and permanent (the natives return through
// out-pointers).
#include "jsb_cc.h"

#include <js/PropertyAndElement.h>
#include <jsapi.h>

using engine::CCCamera;

namespace {

// The getter is a template argument, so the three rows below share this one body. Running out of
// memory is no script error here: the row then returns null and leaves no exception pending.
template <void (CCCamera::*Getter)(float*, float*, float*) const>
bool cameraVector(JSContext* cx, JS::CallArgs& args, CCCamera* camera) {
    float xyz[3] = {0, 0, 0};
    (camera->*Getter)(&xyz[0], &xyz[1], &xyz[2]);
    // Set before anything can fail, so both early exits return null. The object replaces it only
    // once x, y and z are all defined, so a script never sees a partial vector.
    args.rval().setNull();
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) {
        JS_ClearPendingException(cx);
        return true;
    }
    static const char* const names[3] = {"x", "y", "z"};
    for (unsigned i = 0; i < 3; ++i) {
        // A NaN from native code can carry bits that a JS::Value would read as another type's tag,
        // so it is made canonical first.
        JS::RootedValue value(cx, JS::NumberValue(JS::CanonicalizeNaN(static_cast<double>(xyz[i]))));
        if (!JS_DefineProperty(cx, obj, names[i], value, JSPROP_ENUMERATE | JSPROP_PERMANENT)) {
            JS_ClearPendingException(cx);
            return true;
        }
    }
    args.rval().setObject(*obj);
    return true;
}

} // namespace

bool js_engine_CCCamera_getEyeXYZ(JSContext* cx, JS::CallArgs& args, CCCamera* self) {
    return cameraVector<&CCCamera::getEyeXYZ>(cx, args, self);
}

bool js_engine_CCCamera_getCenterXYZ(JSContext* cx, JS::CallArgs& args, CCCamera* self) {
    return cameraVector<&CCCamera::getCenterXYZ>(cx, args, self);
}

bool js_engine_CCCamera_getUpXYZ(JSContext* cx, JS::CallArgs& args, CCCamera* self) {
    return cameraVector<&CCCamera::getUpXYZ>(cx, args, self);
}

// Bodies of the layout parameter's rows: the margin to and from a plain
// object {left, top, right, bottom}. A value that is no object, or whose
// members do not read or convert, fails without a message; a missing
// member reads as NaN.
#include "jsb_ccs.h"

#include "jsb_generated_support.h"

#include <cmath>

namespace {

bool readSide(JSContext* cx, JS::HandleObject object, const char* name, double* out) {
    JS::RootedValue value(cx);
    return JS_GetProperty(cx, object, name, &value) && JS::ToNumber(cx, value, out);
}

bool defineSide(JSContext* cx, JS::HandleObject object, const char* name, float value) {
    JS::RootedValue number(cx, JS::NumberValue(JS::CanonicalizeNaN(static_cast<double>(value))));
    return JS_DefineProperty(cx, object, name, number, JSPROP_ENUMERATE | JSPROP_PERMANENT);
}

} // namespace

bool js_engine_LayoutParameter_setMargin(JSContext* cx, JS::CallArgs& args, engine::ui::LayoutParameter* self) {
    if (!args[0].isObject()) {
        return false;
    }
    JS::RootedObject object(cx, &args[0].toObject());
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    if (!readSide(cx, object, "left", &left) || !readSide(cx, object, "top", &top) ||
        !readSide(cx, object, "right", &right) || !readSide(cx, object, "bottom", &bottom)) {
        return false;
    }
    self->setMargin(engine::ui::Margin(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                                       static_cast<float>(bottom)));
    return true;
}

bool js_engine_LayoutParameter_getMargin(JSContext* cx, JS::CallArgs& args, engine::ui::LayoutParameter* self) {
    JS::RootedObject object(cx, JS_NewPlainObject(cx));
    if (!object) {
        return false;
    }
    const engine::ui::Margin& margin = self->getMargin();
    if (!defineSide(cx, object, "left", margin.left) || !defineSide(cx, object, "top", margin.top) ||
        !defineSide(cx, object, "right", margin.right) || !defineSide(cx, object, "bottom", margin.bottom)) {
        return false;
    }
    args.rval().setObject(*object);
    return true;
}

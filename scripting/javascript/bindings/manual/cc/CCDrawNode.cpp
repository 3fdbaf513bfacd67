// Bodies of the draw node's hand-written rows: drawPoly from a script array
// of points, and the blend function.
#include "jsb_cc.h"

#include <js/Array.h>
#include <js/PropertyAndElement.h>
#include <jsapi.h>

#include <vector>

#include "jsb_blend_func.h"

using engine::CCDrawNode;

bool js_engine_CCDrawNode_drawPolygon(JSContext* cx, JS::CallArgs& args, CCDrawNode* self) {
    bool ok = true;
    JS::RootedObject vertices(cx);
    bool isArray = false;
    if (!args[0].isObject()) {
        ok = false;
    } else {
        vertices = &args[0].toObject();
        ok = JS::IsArrayObject(cx, vertices, &isArray) && isArray;
    }
    if (!ok) {
        (void)jsb::fail(cx, __FILE__, __LINE__, __func__, "Vertex should be anArray object");
    }
    engine::ccColor4F fill{};
    float borderWidth = 0;
    engine::ccColor4F border{};
    ok &= jsb::toColor4F(cx, args[1], &fill);
    ok &= jsb::toFloat(cx, args[2], &borderWidth);
    ok &= jsb::toColor4F(cx, args[3], &border);
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, "Error parsing arguments");
    }
    uint32_t length = 0;
    if (!JS::GetArrayLength(cx, vertices, &length)) {
        return false;
    }
    // Grown point by point: a sparse array with a huge length ends at its
    // first hole, before anything of its length is allocated.
    std::vector<engine::CCPoint> points;
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        if (!JS_GetElement(cx, vertices, i, &element)) {
            return jsb::fail(cx, __FILE__, __LINE__, __func__, "JS_GetElement fails.");
        }
        engine::CCPoint point;
        if (!jsb::toPoint(cx, element, &point)) {
            return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
        }
        points.push_back(point);
    }
    self->drawPolygon(points.data(), length, fill, borderWidth, border);
    return true;
}

bool js_engine_CCDrawNode_setBlendFunc(JSContext* cx, JS::CallArgs& args, CCDrawNode* self) {
    return jsb::setBlendFuncOf(cx, args, self);
}

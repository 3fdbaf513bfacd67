// Bodies of the transform actions' hand-written rows: the Bezier creators
// (a duration and a script array of three points).
#include "jsb_cc.h"

namespace {

template <class T> bool createBezier(JSContext* cx, JS::CallArgs& args, const char* function) {
    float duration = 0;
    if (!jsb::toFloat(cx, args[0], &duration)) {
        return false;
    }
    engine::ccBezierConfig config;
    if (!jsb::toBezierConfig(cx, args[1], &config)) {
        return jsb::fail(cx, __FILE__, __LINE__, function, jsb::kErrorProcessing);
    }
    return jsb::fromNative<T>(cx, T::create(duration, config), args.rval());
}

} // namespace

bool JSB_CCBezierBy_actionWithDuration(JSContext* cx, JS::CallArgs& args) {
    return createBezier<engine::CCBezierBy>(cx, args, __func__);
}

bool JSB_CCBezierTo_actionWithDuration(JSContext* cx, JS::CallArgs& args) {
    return createBezier<engine::CCBezierTo>(cx, args, __func__);
}

// Bodies of the spline actions' hand-written rows: the creators from a
// duration, a script array of points and (cardinal splines) a tension, all
// converted before a failure is reported.
#include "jsb_cc.h"

using engine::CCPointArray;

namespace {

// Builds spline actions from script arguments: the wrappers pick the action type, and the
// templates convert, create and return it through jsb::fromNative. No count is checked here, so
// callers must have made sure of three arguments for cardinal splines and two for Catmull-Rom.
template <class T> bool createCardinalSpline(JSContext* cx, JS::CallArgs& args, const char* function) {
    float duration = 0;
    float tension = 0;
    CCPointArray* points = nullptr;
    // &= evaluates its right side even when ok is already false, so a bad duration does not stop
    // the other conversions.
    bool ok = jsb::toFloat(cx, args[0], &duration);
    ok &= jsb::toPointArray(cx, args[1], &points);
    ok &= jsb::toFloat(cx, args[2], &tension);
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, function, jsb::kErrorProcessing);
    }
    return jsb::fromNative<T>(cx, T::create(duration, points, tension), args.rval());
}

// Takes no tension, so args[2] is never read. points is null until its conversion succeeds, and
// T::create is not reached before that.
template <class T> bool createCatmullRom(JSContext* cx, JS::CallArgs& args, const char* function) {
    float duration = 0;
    CCPointArray* points = nullptr;
    bool ok = jsb::toFloat(cx, args[0], &duration);
    ok &= jsb::toPointArray(cx, args[1], &points);
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, function, jsb::kErrorProcessing);
    }
    return jsb::fromNative<T>(cx, T::create(duration, points), args.rval());
}

} // namespace

// Passes its own __func__ so that an error names this function and not the template.
bool JSB_CCCardinalSplineBy_actionWithDuration(JSContext* cx, JS::CallArgs& args) {
    return createCardinalSpline<engine::CCCardinalSplineBy>(cx, args, __func__);
}

bool JSB_CCCardinalSplineTo_actionWithDuration(JSContext* cx, JS::CallArgs& args) {
    return createCardinalSpline<engine::CCCardinalSplineTo>(cx, args, __func__);
}

bool JSB_CCCatmullRomBy_actionWithDuration(JSContext* cx, JS::CallArgs& args) {
    return createCatmullRom<engine::CCCatmullRomBy>(cx, args, __func__);
}

bool JSB_CCCatmullRomTo_actionWithDuration(JSContext* cx, JS::CallArgs& args) {
    return createCatmullRom<engine::CCCatmullRomTo>(cx, args, __func__);
}

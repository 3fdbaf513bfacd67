// Hand-written action bindings: the list and path creators, the point-array
// and Bezier conversions the generated tables use, sphericalRadius, and the
// rows they add after register_all_engine. Every native is registered through
// JSB_NATIVE, so engine checks that fail raise script errors.
#include "jsb_actions_manual.h"

#include "actions/CCActionCamera.h"
#include "actions/CCActionCatmullRom.h"
#include "actions/CCActionInterval.h"
#include "cocoa/CCArray.h"
#include "js_engine_manual.h"
#include "js_manual_conversions.h"
#include "js_proxy.h"
#include "jsb_entry.h"
#include "jsb_generated_support.h"

#include <js/Array.h>
#include <js/Conversions.h>
#include <js/PropertyAndElement.h>
#include <jsapi.h>

#include <cstdlib>
#include <iterator>
#include <memory>

using engine::CCArray;
using engine::CCFiniteTimeAction;
using engine::CCPoint;
using engine::CCPointArray;

namespace {

// Turns script arguments into native actions and puts the creators on their script classes. A
// creator checks its argument count, converts the arguments, calls T::create and passes the result
// to jsb::fromNative, which fills the return value; a failure on the way returns false to the
// engine. Arrays of points go through PointList, which holds the C buffer just long enough to copy
// it into a ccBezierConfig or a CCPointArray. register_action_js_extensions finds the classes by
// name on the namespace object, so it has to run once they are there.
bool isArrayValue(JSContext* cx, JS::HandleValue v) {
    if (!v.isObject()) {
        return false;
    }
    JS::RootedObject obj(cx, &v.toObject());
    bool array = false;
    // IsArrayObject can itself throw, for instance on a revoked proxy. That exception is dropped
    // so that the value merely counts as no array; left pending, it would surface in a later,
    // unrelated call.
    if (!JS::IsArrayObject(cx, obj, &array)) {
        JS_ClearPendingException(cx);
        return false;
    }
    return array;
}

// The points of a script array, in a buffer this owns.
struct PointList {
    // The deleter is std::free, so a buffer stored here has to come from the malloc family; memory
    // from new[] would not match it.
    std::unique_ptr<CCPoint, decltype(&std::free)> points{nullptr, &std::free};
    // Number of entries in points, meaningful once read has returned true.
    int count = 0;

    // Converts into a raw pointer first and takes ownership on success, so a failed read leaves
    // points as it was. The conversion is handed count directly, so a caller must not rely on it
    // after a false.
    bool read(JSContext* cx, JS::HandleValue v) {
        CCPoint* buffer = nullptr;
        if (!jsval_to_ccarray_of_CCPoint(cx, v, &buffer, &count)) {
            return false;
        }
        points.reset(buffer);
        return true;
    }
};

// Sequences and spawns: one or more actions as arguments, or one script
// array of them. Each must be a script object of an engine action of finite
// time; anything else is refused before the native fold casts it.
template <class T> bool createFromList(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    // create() with no arguments is an error, while create([]) passes this test and ends as null.
    if (argc == 0) {
        return jsb::plainCountError(cx);
    }
    // Rooted because reading elements can run script getters and collect garbage; the values
    // gathered so far must survive that.
    JS::RootedValueVector items(cx);
    // The array form needs a lone array: create([a, b]) and create(a, b) both leave a and b in
    // items, while create([a], b) keeps [a] itself as the first item.
    if (argc == 1 && isArrayValue(cx, args[0])) {
        JS::RootedObject array(cx, &args[0].toObject());
        uint32_t length = 0;
        if (!JS::GetArrayLength(cx, array, &length)) {
            return false;
        }
        JS::RootedValue element(cx);
        for (uint32_t i = 0; i < length; ++i) {
            // A hole in the array reads as undefined, is collected like any other element and is
            // then refused by the loop that fetches the natives.
            if (!JS_GetElement(cx, array, i, &element) || !items.append(element)) {
                return false;
            }
        }
    } else {
        for (unsigned i = 0; i < argc; ++i) {
            if (!items.append(args[i])) {
                return false;
            }
        }
    }
    CCArray* actions = CCArray::createWithCapacity(static_cast<unsigned int>(items.length()));
    // action stays null for a primitive item as well as for an object that yields no finite time
    // action, so one test covers both. One bad item refuses the whole list: with (a, 5, b), a is
    // already in actions when 5 fails, and T::create is not reached.
    for (size_t i = 0; i < items.length(); ++i) {
        CCFiniteTimeAction* action = nullptr;
        if (items[i].isObject()) {
            JS::RootedObject obj(cx, &items[i].toObject());
            action = jsb::nativeAs<CCFiniteTimeAction>(jsb_get_native(obj));
        }
        if (!action) {
            JS_ReportErrorUTF8(cx, "%s", jsb::kInvalidNative);
            return false;
        }
        actions->addObject(action);
    }
    // An empty array folds to no action: the result is null.
    return jsb::fromNative<T>(cx, T::create(actions), args.rval());
}

// BezierBy and BezierTo: duration and an array of three points.
template <class T> bool createBezier(JSContext* cx, unsigned argc, JS::Value* vp, const char* function) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    if (argc != 2) {
        return jsb::countError(cx, argc, 2);
    }
    float duration = 0;
    // toFloat fails when the script conversion throws, as it does for a Symbol, and that exception
    // goes out unchanged. A bad path gets the processing error instead.
    if (!jsb::toFloat(cx, args[0], &duration)) {
        return false;
    }
    engine::ccBezierConfig config;
    // This also refuses a path of fewer than three points, where the point conversion itself
    // succeeded.
    if (!jsb::toBezierConfig(cx, args[1], &config)) {
        return jsb_raise_check(cx, __FILE__, __LINE__, function, jsb::kErrorProcessing);
    }
    return jsb::fromNative<T>(cx, T::create(duration, config), args.rval());
}

// CardinalSplineBy and CardinalSplineTo: duration, points, tension, all
// converted before a failure is reported.
template <class T> bool createCardinalSpline(JSContext* cx, unsigned argc, JS::Value* vp, const char* function) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    if (argc != 3) {
        return jsb::countError(cx, argc, 3);
    }
    float duration = 0;
    float tension = 0;
    CCPointArray* points = nullptr;
    // &= on bool does not short-circuit, so points and tension are converted even when duration
    // failed; && would skip them. Once ok is false it stays false, since false & true is false.
    bool ok = jsb::toFloat(cx, args[0], &duration);
    ok &= jsb::toPointArray(cx, args[1], &points);
    ok &= jsb::toFloat(cx, args[2], &tension);
    if (!ok) {
        return jsb_raise_check(cx, __FILE__, __LINE__, function, jsb::kErrorProcessing);
    }
    return jsb::fromNative<T>(cx, T::create(duration, points, tension), args.rval());
}

// CatmullRomBy and CatmullRomTo: duration and points; the tension is fixed.
template <class T> bool createCatmullRom(JSContext* cx, unsigned argc, JS::Value* vp, const char* function) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    if (argc != 2) {
        return jsb::countError(cx, argc, 2);
    }
    float duration = 0;
    CCPointArray* points = nullptr;
    // Runs on after a failure, as in createCardinalSpline. The conversions keep argument order,
    // which a script can observe through valueOf and getters.
    bool ok = jsb::toFloat(cx, args[0], &duration);
    ok &= jsb::toPointArray(cx, args[1], &points);
    if (!ok) {
        return jsb_raise_check(cx, __FILE__, __LINE__, function, jsb::kErrorProcessing);
    }
    return jsb::fromNative<T>(cx, T::create(duration, points), args.rval());
}

} // namespace

// --- conversions -----------------------------------------------------------------

namespace jsb {

// Writes to out after both checks have passed, so a false return leaves it untouched. An array of
// five points uses indices 0 to 2; an array of two is refused.
bool toBezierConfig(JSContext* cx, JS::HandleValue v, engine::ccBezierConfig* out) {
    PointList list;
    // The count is tested second because it means nothing until read has succeeded.
    if (!list.read(cx, v) || list.count < 3) {
        return false;
    }
    out->controlPoint_1 = list.points.get()[0];
    out->controlPoint_2 = list.points.get()[1];
    out->endPosition = list.points.get()[2];
    return true;
}

// Copies the points in order out of the temporary list, whose buffer is freed on return, and sets
// *out last, so a failure leaves the caller's pointer alone.
bool toPointArray(JSContext* cx, JS::HandleValue v, engine::CCPointArray** out) {
    PointList list;
    if (!list.read(cx, v)) {
        return false;
    }
    CCPointArray* array = CCPointArray::create(static_cast<unsigned int>(list.count));
    if (!array) {
        return false;
    }
    for (int i = 0; i < list.count; ++i) {
        array->addControlPoint(list.points.get()[i]);
    }
    *out = array;
    return true;
}

// The reverse of toPointArray. rval starts as null and becomes the array once all points are
// stored, so a failure midway does not expose a half-filled array.
bool fromPointArray(JSContext* cx, engine::CCPointArray* value, JS::MutableHandleValue rval) {
    rval.setNull();
    if (!value) {
        return true;
    }
    const unsigned int count = value->count();
    // Created at its final length; the loop then fills indices 0 to count - 1.
    JS::RootedObject array(cx, JS::NewArrayObject(cx, count));
    if (!array) {
        return false;
    }
    JS::RootedValue point(cx);
    for (unsigned int i = 0; i < count; ++i) {
        point = ccpoint_to_jsval(cx, value->getControlPointAtIndex(i));
        if (!JS_SetElement(cx, array, i, point)) {
            return false;
        }
    }
    rval.setObject(*array);
    return true;
}

} // namespace jsb

// --- wrappers ----------------------------------------------------------------------

bool js_engine_CCOrbitCamera_sphericalRadius(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    engine::CCOrbitCamera* cobj = nullptr;
    // The receiver is checked before the argument count, so a call that is wrong in both ways
    // reports the invalid native.
    if (!jsb::thisNative<engine::CCOrbitCamera>(cx, args, &cobj)) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kInvalidNative);
    }
    if (argc != 3) {
        return jsb::countError(cx, argc, 3);
    }
    // The arguments are not read and nothing reaches the script; the native
    // reads the camera of the current target, so an action never started
    // (no target) has nothing to read and the call changes nothing.
    if (cobj->getTarget()) {
        // The native takes three addresses to write to; these locals provide them and are dropped
        // at the end of the block.
        float radius = 0;
        float zenith = 0;
        float azimuth = 0;
        cobj->sphericalRadius(&radius, &zenith, &azimuth);
    }
    return true;
}

// Has no fixed argument count, unlike the path creators; the shared template chooses between the
// argument form and the array form.
bool js_engine_CCSequence_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createFromList<engine::CCSequence>(cx, argc, vp);
}

bool js_engine_CCSpawn_create(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createFromList<engine::CCSpawn>(cx, argc, vp);
}

// __func__ is taken here and passed down so that a conversion error carries this function's name;
// inside the template it would be createBezier.
bool JSB_CCBezierBy_actionWithDuration(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createBezier<engine::CCBezierBy>(cx, argc, vp, __func__);
}

bool JSB_CCBezierTo_actionWithDuration(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createBezier<engine::CCBezierTo>(cx, argc, vp, __func__);
}

bool JSB_CCCardinalSplineBy_actionWithDuration(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createCardinalSpline<engine::CCCardinalSplineBy>(cx, argc, vp, __func__);
}

bool JSB_CCCardinalSplineTo_actionWithDuration(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createCardinalSpline<engine::CCCardinalSplineTo>(cx, argc, vp, __func__);
}

bool JSB_CCCatmullRomBy_actionWithDuration(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createCatmullRom<engine::CCCatmullRomBy>(cx, argc, vp, __func__);
}

bool JSB_CCCatmullRomTo_actionWithDuration(JSContext* cx, unsigned argc, JS::Value* vp) {
    return createCatmullRom<engine::CCCatmullRomTo>(cx, argc, vp, __func__);
}

// --- registration ------------------------------------------------------------------

namespace {

using jsb::defineRows;
using jsb::kFixed;
using jsb::Row;

// Ties one static creator to the name its class has on the namespace object.
struct ClassRow {
    const char* scriptClass;
    Row row;
};

} // namespace

// The action prototype is looked up by type id and not created here, so the action class must be
// registered first.
void register_action_js_extensions(JSContext* cx, JS::HandleObject ns) {
    JS::RootedObject proto(cx, jsb::prototypeOf(TypeTest<engine::CCAction>::s_id()));
    static const Row actionRows[] = {
        {"clone", JSB_NATIVE(js_engine_CCNode_copy), 1, kFixed},
        {"retain", JSB_NATIVE(js_engine_retain), 0, kFixed},
        {"release", JSB_NATIVE(js_engine_release), 0, kFixed},
    };
    // Defined on the base prototype, so that action classes deriving from it reach these functions
    // through the prototype chain.
    defineRows(cx, proto, actionRows);

    static const ClassRow classRows[] = {
        {"BezierBy", {"create", JSB_NATIVE(JSB_CCBezierBy_actionWithDuration), 2, kFixed}},
        {"BezierTo", {"create", JSB_NATIVE(JSB_CCBezierTo_actionWithDuration), 2, kFixed}},
        {"CardinalSplineBy", {"create", JSB_NATIVE(JSB_CCCardinalSplineBy_actionWithDuration), 2, kFixed}},
        {"CardinalSplineTo", {"create", JSB_NATIVE(JSB_CCCardinalSplineTo_actionWithDuration), 2, kFixed}},
        {"CatmullRomBy", {"create", JSB_NATIVE(JSB_CCCatmullRomBy_actionWithDuration), 2, kFixed}},
        {"CatmullRomTo", {"create", JSB_NATIVE(JSB_CCCatmullRomTo_actionWithDuration), 2, kFixed}},
        {"Sequence", {"create", JSB_NATIVE(js_engine_CCSequence_create), 0, kFixed}},
        {"Spawn", {"create", JSB_NATIVE(js_engine_CCSpawn_create), 0, kFixed}},
    };
    JS::RootedValue classValue(cx);
    for (const ClassRow& entry : classRows) {
        // A failed read and a value that is no object are treated alike. Clearing the exception
        // lets the loop go on: if Spawn is absent, the other seven creators are still defined.
        if (!JS_GetProperty(cx, ns, entry.scriptClass, &classValue) || !classValue.isObject()) {
            JS_ClearPendingException(cx);
            continue; // not registered in this build
        }
        JS::RootedObject classObject(cx, &classValue.toObject());
        // The row goes on the constructor object and not on its prototype, so scripts call it as a
        // static, such as Sequence.create(a, b).
        defineRows(cx, classObject, &entry.row, 1);
    }
}

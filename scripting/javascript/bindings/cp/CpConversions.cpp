// The cp conversions (CpConversions.h): handles through the registry of
// the pairing module, vectors through the host's point conversion, boxes
// and vertex arrays with their own messages.
#include "CpConversions.h"

#include "js_manual_conversions.h"
#include "jsb_c_proxy.h"
#include "jsb_entry.h"

#include <js/Array.h>
#include <js/Conversions.h>
#include <jsapi.h>

#include <cmath>

// Converts arguments and results between script values and the physics library's types. The
// readers report success as a bool, and the box and vertex ones write their output only once the
// whole value has converted. Physics objects cross as numbers: cpHandleValue registers a pointer
// under its kind, toCpHandle looks the number up again under the kind the caller expects, and
// releaseCpHandle ends that pairing. The jsb box functions forward to the global pair.
bool jsval_to_cpBB(JSContext* cx, JS::HandleValue v, cp61::BB* ret) {
    JS::RootedObject obj(cx);
    if (!JS_ValueToObject(cx, v, &obj)) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Error converting value to object");
    }
    // JS_ValueToObject succeeds with a null object for null and undefined, so this case needs its
    // own check.
    if (!obj) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Not a valid JS object");
    }
    JS::RootedValue l(cx), b(cx), r(cx), t(cx);
    if (!JS_GetProperty(cx, obj, "l", &l) || !JS_GetProperty(cx, obj, "b", &b) || !JS_GetProperty(cx, obj, "r", &r) ||
        !JS_GetProperty(cx, obj, "t", &t)) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Error obtaining point properties");
    }
    double dl = 0, db = 0, dr = 0, dt = 0;
    // A missing property was read as undefined, which converts to NaN here and does not fail.
    if (!JS::ToNumber(cx, l, &dl) || !JS::ToNumber(cx, b, &db) || !JS::ToNumber(cx, r, &dr) ||
        !JS::ToNumber(cx, t, &dt)) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Error converting value to numbers");
    }
    *ret = cp61::BB{static_cast<float>(dl), static_cast<float>(db), static_cast<float>(dr), static_cast<float>(dt)};
    return true;
}

JS::Value cpBB_to_jsval(JSContext* cx, cp61::BB box) {
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) {
        return JS::UndefinedValue();
    }
    // Without a read-only flag, scripts can assign to the four fields but cannot delete them.
    const unsigned attrs = JSPROP_ENUMERATE | JSPROP_PERMANENT;
    const std::pair<const char*, float> fields[] = {{"l", box.l}, {"b", box.b}, {"r", box.r}, {"t", box.t}};
    for (const auto& [name, value] : fields) {
        // A NaN with arbitrary bits could be mistaken for a tagged value by the engine, so it is
        // canonicalized before it becomes a JS value.
        JS::RootedValue number(cx, JS::NumberValue(JS::CanonicalizeNaN(static_cast<double>(value))));
        if (!JS_DefineProperty(cx, obj, name, number, attrs)) {
            return JS::UndefinedValue();
        }
    }
    return JS::ObjectValue(*obj);
}

bool jsval_to_array_of_cpvect(JSContext* cx, JS::HandleValue v, std::vector<cp61::Vect>* ret) {
    std::vector<double> numbers;
    auto toNumber = [](JSContext* context, JS::HandleValue element, double* d) {
        return JS::ToNumber(context, element, d);
    };
    if (!jsval_to_vector(cx, v, &numbers, toNumber)) {
        // A read or a conversion that threw leaves its exception pending;
        // otherwise the value was no array.
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__,
                               JS_IsExceptionPending(cx) ? "Error converting value to nsobject"
                                                         : "Object must be an array");
    }
    if (numbers.size() % 2 != 0) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Array lenght should be even");
    }
    // Pairs become vertices: 1, 2, 3, 4 gives (1, 2) and (3, 4), with i = 3 writing verts[1].y. No
    // numbers give an empty vector and success.
    std::vector<cp61::Vect> verts(numbers.size() / 2);
    for (size_t i = 0; i < numbers.size(); i++) {
        (i % 2 == 0 ? verts[i / 2].x : verts[i / 2].y) = static_cast<float>(numbers[i]);
    }
    *ret = std::move(verts);
    return true;
}

namespace jsb {

bool toCpHandle(JSContext* cx, JS::HandleValue v, cp61::Kind kind, bool noneAllowed, void** out) {
    *out = nullptr;
    double d = 0;
    // Only whole numbers from 0 to 2^53 pass, so the cast below is exact and defined; 3.5 fails
    // because trunc gives 3, and infinity fails the upper bound.
    if (!toDouble(cx, v, &d) || std::isnan(d) || d < 0 || d > 9007199254740992.0 || std::trunc(d) != d) {
        return false;
    }
    auto id = static_cast<uint64_t>(d);
    // The output is already null here, so noneAllowed alone decides between success and failure.
    if (id == 0) {
        return noneAllowed;
    }
    *out = jsb_handle_lookup(id, static_cast<uint32_t>(kind));
    return *out != nullptr;
}

// Null becomes 0, which toCpHandle reads back as null where none is allowed.
JS::Value cpHandleValue(void* object, cp61::Kind kind) {
    if (!object) {
        return JS::Int32Value(0);
    }
    return JS::NumberValue(static_cast<double>(jsb_handle_register(object, static_cast<uint32_t>(kind))));
}

void releaseCpHandle(void* object, cp61::Kind kind) { jsb_handle_release(object, static_cast<uint32_t>(kind)); }

// Keeps the bit pattern of the signed value, so -1 becomes 4294967295.
bool toCpTag(JSContext* cx, JS::HandleValue v, uint32_t* out) {
    int32_t bits = 0;
    if (!toInt32(cx, v, &bits)) {
        return false;
    }
    *out = static_cast<uint32_t>(bits);
    return true;
}

// Leaves the output untouched when the point conversion fails.
bool toCpVect(JSContext* cx, JS::HandleValue v, cp61::Vect* out) {
    CGPoint p{};
    if (!jsval_to_CGPoint(cx, v, &p)) {
        return false;
    }
    *out = cp61::Vect{p.x, p.y};
    return true;
}

bool toCpBB(JSContext* cx, JS::HandleValue v, cp61::BB* out) { return jsval_to_cpBB(cx, v, out); }

bool fromCpVect(JSContext* cx, cp61::Vect value, JS::MutableHandleValue rval) {
    CGPoint p{};
    p.x = value.x;
    p.y = value.y;
    rval.set(CGPoint_to_jsval(cx, p)); // undefined when it cannot be made
    return true;
}

// Each call builds a new object from a copy of the box, so later script changes to it do not reach
// the physics side.
bool fromCpBB(JSContext* cx, cp61::BB value, JS::MutableHandleValue rval) {
    rval.set(cpBB_to_jsval(cx, value));
    return true;
}

} // namespace jsb

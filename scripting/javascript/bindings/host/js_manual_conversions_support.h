// What the value conversions of js_manual_conversions*.cpp share: ToNumber
// without a pending exception, the clamps of the integer conversions, text
// out of script strings and the number records read and made. Private to
// those files.
#pragma once

#include <js/PropertyAndElement.h>
#include <js/RootingAPI.h>
#include <js/TypeDecls.h>
#include <js/Value.h>
#include <jsapi.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace jsb::conversions {

// ToNumber; a failed conversion leaves no exception behind (conversions
// raise nothing).
bool toNumber(JSContext* cx, JS::HandleValue v, double* out);
// Truncated toward zero and clamped to the range; the signed form gives 0
// for NaN, the unsigned one takes no NaN.
int32_t clampInt32(double d);
uint32_t clampUint32(double d);
// The low byte of the clamped 32-bit value.
uint8_t toByte(double d);
// A number as a script value, NaN canonical.
JS::Value num(double d);
// The string's UTF-8; false (nothing pending) when it cannot be encoded.
bool stringToUTF8(JSContext* cx, JSString* str, std::string* out);
// An array object (a failed check, as a revoked proxy's, is no array and
// leaves nothing pending).
bool isArray(JSContext* cx, JS::HandleObject obj);

// Reads the named properties of an object value as numbers; false (nothing
// pending) when the value is no object or a read or conversion fails.
template <size_t N>
bool readNumbers(JSContext* cx, JS::HandleValue v, const char* const (&names)[N], double (&out)[N]) {
    if (!v.isObject()) {
        return false;
    }
    JS::RootedObject obj(cx, &v.toObject());
    JS::RootedValue prop(cx);
    for (size_t i = 0; i < N; ++i) {
        if (!JS_GetProperty(cx, obj, names[i], &prop)) {
            JS_ClearPendingException(cx);
            return false;
        }
        if (!toNumber(cx, prop, &out[i])) {
            return false;
        }
    }
    return true;
}

// A plain object of number properties, enumerable and permanent; null when it
// cannot be made.
template <size_t N> JS::Value makeRecord(JSContext* cx, const char* const (&names)[N], const JS::Value (&values)[N]) {
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) {
        JS_ClearPendingException(cx);
        return JS::NullValue();
    }
    JS::RootedValue value(cx);
    for (size_t i = 0; i < N; ++i) {
        value = values[i];
        if (!JS_DefineProperty(cx, obj, names[i], value, JSPROP_ENUMERATE | JSPROP_PERMANENT)) {
            JS_ClearPendingException(cx);
            return JS::NullValue();
        }
    }
    return JS::ObjectValue(*obj);
}

} // namespace jsb::conversions

// The value conversions of the C-library bindings: opaque handles, C ints,
// C-struct objects, byte strings and the physics vector.
#include "js_manual_conversions.h"

#include "js_manual_conversions_support.h"

#include "jsb_c_proxy.h"
#include "jsb_entry.h"

#include "cocoa/CCString.h"

#include <js/Conversions.h>
#include <js/Exception.h>
#include <js/PropertyAndElement.h>
#include <jsapi.h>

#include <cmath>
#include <cstring>

using namespace engine;
using namespace jsb::conversions;

// --- C-library conversions ---

bool jsval_to_opaque(JSContext* cx, JS::HandleValue v, void** ret) {
    double d;
    // 9007199254740992 is 2^53, up to which a double holds every whole number exactly, so the cast
    // below loses nothing. A fraction is refused rather than truncated: 3.5 must not pass as
    // handle 3.
    if (!toNumber(cx, v, &d) || std::isnan(d) || d < 0 || d > 9007199254740992.0 || std::trunc(d) != d) {
        return false;
    }
    uint64_t id = static_cast<uint64_t>(d);
    // Id 0 stands for the null pointer, so a script's null or false, which convert to 0, succeed
    // here without a lookup; undefined gives NaN and has already failed.
    if (id == 0) {
        *ret = nullptr;
        return true;
    }
    // The kind must match the one opaque_to_jsval registers with. An id that finds nothing fails
    // and leaves *ret as it was.
    void* pointer = jsb_handle_lookup(id, kJSBHandleOpaque);
    if (!pointer) {
        return false;
    }
    *ret = pointer;
    return true;
}

JS::Value opaque_to_jsval(JSContext*, void* pointer) {
    return JS::NumberValue(static_cast<double>(jsb_handle_register(pointer, kJSBHandleOpaque)));
}

bool jsval_to_int(JSContext* cx, JS::HandleValue v, int* ret) {
    int32_t i;
    if (!jsval_to_int32(cx, v, &i)) {
        return false;
    }
    *ret = i;
    return true;
}

bool jsval_to_uint(JSContext* cx, JS::HandleValue v, unsigned int* ret) {
    int32_t i;
    if (!jsval_to_int32(cx, v, &i)) {
        return false;
    }
    *ret = static_cast<unsigned int>(i);
    return true;
}

bool JSB_jsval_to_int32(JSContext* cx, JS::HandleValue v, int32_t* ret) { return jsval_to_int32(cx, v, ret); }

// Clamps as unsigned, unlike jsval_to_uint: -1 gives 0 and 3000000000 stays as it is.
bool JSB_jsval_to_uint32(JSContext* cx, JS::HandleValue v, uint32_t* ret) { return jsval_to_uint32(cx, v, ret); }

// Keeps the low 16 bits, so 70000 gives 4464 and -1 gives 65535.
bool JSB_jsval_to_uint16(JSContext* cx, JS::HandleValue v, uint16_t* ret) { return jsval_to_uint16(cx, v, ret); }

JS::Value int_to_jsval(JSContext*, int number) { return JS::Int32Value(number); }

// NumberValue takes the unsigned value whole; through Int32Value, 4294967295 would reach the
// script as -1.
JS::Value uint_to_jsval(JSContext*, unsigned int number) { return JS::NumberValue(number); }

JSObject* c_class_to_jsval(JSContext* cx, void* handle, JS::HandleObject proto, const JSClass* jsclass, const char*) {
    // A handle already paired keeps its script object, so scripts see one identity for it; proto
    // and jsclass then play no part.
    if (JSObject* existing = jsb_get_jsobject_for_proxy(handle)) {
        return existing;
    }
    JS::RootedObject obj(cx, JS_NewObjectWithGivenProto(cx, jsclass, proto));
    if (!obj) {
        return nullptr;
    }
    // The pair is recorded both ways: jsval_to_c_class reads the handle from the object, and the
    // next call here finds the object by the handle.
    jsb_set_c_proxy_for_jsobject(obj, handle, 1);
    jsb_set_jsobject_for_proxy(obj, handle);
    return obj;
}

bool jsval_to_c_class(JSContext* cx, JS::HandleValue v, void** handle, jsb_c_proxy_s** record) {
    JS::RootedObject obj(cx);
    // For null and undefined the call succeeds with a null object, hence the second test. Other
    // primitives are boxed and go on to the record check.
    if (!JS_ValueToObject(cx, v, &obj) || !obj) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Error converting jsval to object");
    }
    jsb_c_proxy_s proxy;
    if (!jsb_read_c_proxy(obj, &proxy)) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Invalid Native Object");
    }
    *handle = proxy.handle;
    if (record) {
        *record = jsb_get_c_proxy_for_jsobject(obj);
    }
    return true;
}

bool jsval_to_charptr(JSContext* cx, JS::HandleValue v, const char** ret) {
    // Any value with a string form is taken, so null gives "null", where jsval_to_std_string would
    // refuse it.
    JS::RootedString str(cx, JS::ToString(cx, v));
    if (!str) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "invalid string");
    }
    std::string text;
    if (!stringToUTF8(cx, str, &text)) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Error creating string from UTF8");
    }
    // The local text dies on return, so the pointer handed out must point into the autoreleased
    // holder.
    CCString* holder = CCString::create(text);
    *ret = holder->getCString();
    return true;
}

JS::Value charptr_to_jsval(JSContext* cx, const char* text) {
    // Bytes widen one to one, so a two-byte UTF-8 "é" becomes two characters and does not survive
    // a round trip with jsval_to_charptr.
    JSString* str = JS_NewStringCopyN(cx, text ? text : "", text ? strlen(text) : 0);
    if (!str) {
        JS_ClearPendingException(cx);
        return JS::NullValue();
    }
    return JS::StringValue(str);
}

bool jsval_to_CGPoint(JSContext* cx, JS::HandleValue v, CGPoint* ret) {
    JS::RootedObject obj(cx);
    if (!JS_ValueToObject(cx, v, &obj)) {
        JS_ClearPendingException(cx);
        return false;
    }
    if (!obj) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Not a valid JS object");
    }
    JS::RootedValue x(cx);
    JS::RootedValue y(cx);
    bool readX = JS_GetProperty(cx, obj, "x", &x);
    // y is read only after x succeeded, so no getter runs with an exception pending.
    bool readY = readX && JS_GetProperty(cx, obj, "y", &y);
    if (!readX || !readY) {
        JS_ClearPendingException(cx);
        return false;
    }
    double dx = 0;
    double dy = 0;
    // Both are converted before *ret is written, so a failure leaves it unchanged. NaN is no
    // failure: {x: 1} has an undefined y and gives NaN there.
    bool okX = toNumber(cx, x, &dx);
    bool okY = toNumber(cx, y, &dy);
    if (!okX || !okY) {
        return false;
    }
    ret->x = static_cast<float>(dx);
    ret->y = static_cast<float>(dy);
    return true;
}

JS::Value CGPoint_to_jsval(JSContext* cx, CGPoint p) {
    static const char* const names[] = {"x", "y"};
    // Numbers are not garbage-collected things, so this array needs no rooting across makeRecord.
    const JS::Value values[] = {num(p.x), num(p.y)};
    JS::Value result = makeRecord(cx, names, values);
    return result.isNull() ? JS::UndefinedValue() : result;
}

// Value conversions between script values and engine values, used by every
// binding. A conversion into an engine value returns true and writes its
// result only on success; a conversion into a script value returns the value
// (null when it cannot be made). None raises or logs, except where noted:
// callers report "Error processing arguments".
//
// Numbers: ToNumber first (strings parsed, booleans 0/1, null 0, undefined
// NaN). Integer conversions truncate toward zero and clamp to their range
// (never wrap); they fail on NaN. 16-bit and byte results are the low bits of
// the clamped 32-bit value. NaN results are the engine's canonical NaN.
// Text: native UTF-8, script UTF-16; an empty or null native text gives the
// script value null (charptr_to_jsval aside).
#pragma once

#include "js_bindings_config.h"

#include "ccTypes.h"
#include "cocoa/CCAffineTransform.h"
#include "cocoa/CCGeometry.h"

#include <js/RootingAPI.h>
#include <js/TypeDecls.h>
#include <js/Value.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine {
struct CCAcceleration;
class CCArray;
class CCDictionary;
class CCObject;
} // namespace engine

struct jsb_c_proxy_s;

// The physics vector of the C-library bindings: two floats.
struct CGPoint {
    float x = 0;
    float y = 0;
};

// --- scalars and text ---
JSB_RETURN_CONVENTION bool jsval_to_int32(JSContext* cx, JS::HandleValue v, int32_t* ret);
JSB_RETURN_CONVENTION bool jsval_to_uint32(JSContext* cx, JS::HandleValue v, uint32_t* ret);
JSB_RETURN_CONVENTION bool jsval_to_uint16(JSContext* cx, JS::HandleValue v, uint16_t* ret);
// Only strings and numbers; the script string form as UTF-8.
JSB_RETURN_CONVENTION bool jsval_to_std_string(JSContext* cx, JS::HandleValue v, std::string* ret);
JS::Value int32_to_jsval(JSContext* cx, int32_t number);
JS::Value uint32_to_jsval(JSContext* cx, uint32_t number);
// A double as a script number, NaN canonical.
JS::Value double_to_jsval(JSContext* cx, double number);
JS::Value std_string_to_jsval(JSContext* cx, const std::string& text);
// The length is not used: the text runs to its terminating zero.
JS::Value c_string_to_jsval(JSContext* cx, const char* text, unsigned length = 0);
// Bytes from outside (a body, a header line) as UTF-16, decoded as a browser
// decodes UTF-8: every invalid sequence, its maximal subpart, becomes one
// U+FFFD, so text in another encoding or a binary answer still reads. With
// firstInvalid, the offset of the first byte that starts an invalid
// sequence is written there (length when the bytes are all UTF-8).
std::u16string utf8_bytes_to_utf16(const char* bytes, size_t length, size_t* firstInvalid = nullptr);
// The same as a script string; null (an exception pending) only when the
// string cannot be made.
JSString* utf8_bytes_to_jsstring(JSContext* cx, const char* bytes, size_t length);

// --- records (object only; every read succeeds before anything is written) ---
JSB_RETURN_CONVENTION bool jsval_to_ccpoint(JSContext* cx, JS::HandleValue v, engine::CCPoint* ret);
JSB_RETURN_CONVENTION bool jsval_to_ccsize(JSContext* cx, JS::HandleValue v, engine::CCSize* ret);
JSB_RETURN_CONVENTION bool jsval_to_ccrect(JSContext* cx, JS::HandleValue v, engine::CCRect* ret);
JSB_RETURN_CONVENTION bool jsval_to_cccolor3b(JSContext* cx, JS::HandleValue v, engine::ccColor3B* ret);
JSB_RETURN_CONVENTION bool jsval_to_cccolor4b(JSContext* cx, JS::HandleValue v, engine::ccColor4B* ret);
JSB_RETURN_CONVENTION bool jsval_to_cccolor4f(JSContext* cx, JS::HandleValue v, engine::ccColor4F* ret);
// Any value that converts to an object (primitives are boxed).
JSB_RETURN_CONVENTION bool jsval_to_ccaffinetransform(JSContext* cx, JS::HandleValue v, engine::CCAffineTransform* ret);

JS::Value ccpoint_to_jsval(JSContext* cx, const engine::CCPoint& v);
JS::Value ccsize_to_jsval(JSContext* cx, const engine::CCSize& v);
JS::Value ccrect_to_jsval(JSContext* cx, const engine::CCRect& v);
JS::Value cccolor3b_to_jsval(JSContext* cx, const engine::ccColor3B& v);
JS::Value cccolor4b_to_jsval(JSContext* cx, const engine::ccColor4B& v);
JS::Value cccolor4f_to_jsval(JSContext* cx, const engine::ccColor4F& v);
JS::Value ccaffinetransform_to_jsval(JSContext* cx, const engine::CCAffineTransform& v);
// {x, y, z, timestamp} from the four doubles of an accelerometer reading.
JS::Value ccacceleration_to_jsval(JSContext* cx, double x, double y, double z, double timestamp);
JS::Value ccacceleration_to_jsval(JSContext* cx, const engine::CCAcceleration& v);

// --- grid geometry ---
// A vertex {x, y, z}; a tile {bl, br, tl, tr} whose every corner is one.
bool jsval_to_ccvertex3f(JSContext* cx, JS::HandleValue v, engine::ccVertex3F* ret);
bool jsval_to_ccquad3(JSContext* cx, JS::HandleValue v, engine::ccQuad3* ret);
JS::Value ccvertex3f_to_jsval(JSContext* cx, const engine::ccVertex3F& v);
JS::Value ccquad3_to_jsval(JSContext* cx, const engine::ccQuad3& v);

// --- collections ---
// What jsval_each_element does with what it cannot read: Stop there, its
// exception pending; or PassOver it, the exception dropped (an element
// that throws is left out, a length that cannot be read is none).
enum class JsvalUnreadable { Stop, PassOver };
// Calls each(element, data) for the elements of a script array in order;
// false when the value is no array (an array-like object is none), at the
// first element that cannot be read (unless passed over) or at the first
// that each refuses. A hole reads as undefined.
JSB_RETURN_CONVENTION bool jsval_each_element(JSContext* cx, JS::HandleValue v,
                                              bool (*each)(JS::HandleValue element, void* data), void* data,
                                              JsvalUnreadable unreadable = JsvalUnreadable::Stop);
// The elements of a script array, each converted by convert(cx, element,
// &item), into *ret, which is written only when every element converts (as
// jsval_each_element reads them). The vector grows element by element, so
// a sparse array's length alone allocates nothing.
template <typename T, typename Convert>
JSB_RETURN_CONVENTION bool jsval_to_vector(JSContext* cx, JS::HandleValue v, std::vector<T>* ret, Convert convert) {
    std::vector<T> values;
    auto add = [&](JS::HandleValue element) {
        T item{};
        if (!convert(cx, element, &item)) {
            return false;
        }
        values.push_back(std::move(item));
        return true;
    };
    auto each = [](JS::HandleValue element, void* data) { return (*static_cast<decltype(add)*>(data))(element); };
    if (!jsval_each_element(cx, v, each, &add)) {
        return false;
    }
    *ret = std::move(values);
    return true;
}
// A script array whose every element is a whole number from 0 to
// 4294967295 (numbers only: no text, no fractions); false for anything else.
bool jsval_to_uint32_array(JSContext* cx, JS::HandleValue v, std::vector<uint32_t>* ret);
// An array of point objects into a malloc'ed buffer the caller frees.
JSB_RETURN_CONVENTION bool jsval_to_ccarray_of_CCPoint(JSContext* cx, JS::HandleValue v, engine::CCPoint** points,
                                                       int* count);
// Separate arguments into an autoreleased array: numbers as CCInteger,
// strings as CCString, paired objects as their natives; others skipped.
// The array is stored whatever the result.
JSB_RETURN_CONVENTION bool jsvals_variadic_to_ccarray(JSContext* cx, const JS::Value* argv, unsigned argc,
                                                      engine::CCArray** ret);
JSB_RETURN_CONVENTION bool jsval_to_ccarray(JSContext* cx, JS::HandleValue v, engine::CCArray** ret);
JSB_RETURN_CONVENTION bool jsval_to_ccdictionary(JSContext* cx, JS::HandleValue v, engine::CCDictionary** ret);
JS::Value ccarray_to_jsval(JSContext* cx, engine::CCArray* array);
JS::Value ccdictionary_to_jsval(JSContext* cx, engine::CCDictionary* dict);
// One element of an array or dictionary as ccarray_to_jsval converts it:
// its script object when its class is bound, else its plain value, else null.
JS::Value ccobject_to_plain_jsval(JSContext* cx, engine::CCObject* object);
// Raises "Not a valid JS object" for a value that gives no object.
JSB_RETURN_CONVENTION bool jsval_to_ccfontdefinition(JSContext* cx, JS::HandleValue v, engine::ccFontDefinition* ret);

// --- C-library conversions (precondition failures raise, others are silent) ---
// Pointers travel to scripts as handle-registry ids, never as addresses.
JSB_RETURN_CONVENTION bool jsval_to_opaque(JSContext* cx, JS::HandleValue v, void** ret);
JS::Value opaque_to_jsval(JSContext* cx, void* pointer);
JSB_RETURN_CONVENTION bool jsval_to_int(JSContext* cx, JS::HandleValue v, int* ret);
// Through the 32-bit signed conversion: -1 gives 4294967295, 2^31 and above
// give 2147483647.
JSB_RETURN_CONVENTION bool jsval_to_uint(JSContext* cx, JS::HandleValue v, unsigned int* ret);
JSB_RETURN_CONVENTION bool JSB_jsval_to_int32(JSContext* cx, JS::HandleValue v, int32_t* ret);
JSB_RETURN_CONVENTION bool JSB_jsval_to_uint32(JSContext* cx, JS::HandleValue v, uint32_t* ret);
JSB_RETURN_CONVENTION bool JSB_jsval_to_uint16(JSContext* cx, JS::HandleValue v, uint16_t* ret);
JS::Value int_to_jsval(JSContext* cx, int number);
JS::Value uint_to_jsval(JSContext* cx, unsigned int number);
// The object recorded for the handle, or a new unowned one of jsclass.
JSObject* c_class_to_jsval(JSContext* cx, void* handle, JS::HandleObject proto, const JSClass* jsclass,
                           const char* className);
// False (reported) for a value that gives no object or an object without
// a C-struct record. *record is null for a record kept in the object's
// slots (jsb_c_proxy.h), which has no address.
JSB_RETURN_CONVENTION bool jsval_to_c_class(JSContext* cx, JS::HandleValue v, void** handle, jsb_c_proxy_s** record);
// UTF-8 text valid until the autorelease pool is emptied (end of frame).
JSB_RETURN_CONVENTION bool jsval_to_charptr(JSContext* cx, JS::HandleValue v, const char** ret);
// One script character per byte (not decoded); null or "" give "".
JS::Value charptr_to_jsval(JSContext* cx, const char* text);
// A typed array or data view: its data and its length in bytes.
JSB_RETURN_CONVENTION bool JSB_get_arraybufferview_dataptr(JSContext* cx, JS::HandleValue v, uint32_t* count,
                                                           void** data);
// Its checks alone, with their messages ("Error converting value to
// object", "Not an ArrayBufferView object"): the data is taken later.
JSB_RETURN_CONVENTION bool JSB_check_arraybufferview(JSContext* cx, JS::HandleValue v);
// A typed array of viewType (JS::Scalar kinds 0-6), or a plain array for
// kinds 4, 5 and 6, whose converted elements go into a buffer that lives
// until the end of the frame. count is the element count.
JSB_RETURN_CONVENTION bool JSB_jsval_typedarray_to_dataptr(JSContext* cx, JS::HandleValue v, uint32_t* count,
                                                           void** data, int viewType);
// Its checks and copy without taking a typed array's data: *typed for a
// typed array of viewType (its elements stay where they are), else the
// plain array's converted elements, 4 bytes each, in *copy.
JSB_RETURN_CONVENTION bool JSB_jsval_typedarray_to_elements(JSContext* cx, JS::HandleValue v, int viewType, bool* typed,
                                                            std::vector<uint8_t>* copy);
JSB_RETURN_CONVENTION bool jsval_to_CGPoint(JSContext* cx, JS::HandleValue v, CGPoint* ret);
// Undefined (not null) when the object cannot be made.
JS::Value CGPoint_to_jsval(JSContext* cx, CGPoint p);

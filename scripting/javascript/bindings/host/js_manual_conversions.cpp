// The value conversions: scalars, text, records, collections, font
// definitions and the C-library conversions.
#include "js_manual_conversions.h"

#include "ScriptingCore.h"
#include "js_proxy.h"
#include "jsb_c_proxy.h"
#include "jsb_entry.h"

#include "ccTypeInfo.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCDouble.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "platform/CCAccelerometerDelegate.h"

#include <js/Array.h>
#include <js/CharacterEncoding.h>
#include <js/Conversions.h>
#include <js/Exception.h>
#include <js/PropertyAndElement.h>
#include <js/String.h>
#include <js/experimental/TypedData.h>
#include <jsapi.h>
#include <jsfriendapi.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <vector>

using namespace engine;

namespace {

// ToNumber; a failed conversion leaves no exception behind (conversions
// raise nothing).
bool toNumber(JSContext* cx, JS::HandleValue v, double* out) {
    if (v.isNumber()) {
        *out = v.toNumber();
        return true;
    }
    if (!JS::ToNumber(cx, v, out)) {
        JS_ClearPendingException(cx);
        return false;
    }
    return true;
}

int32_t clampInt32(double d) {
    if (std::isnan(d)) {
        return 0;
    }
    d = std::trunc(d);
    if (d <= -2147483648.0) {
        return INT32_MIN;
    }
    if (d >= 2147483647.0) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(d);
}

uint32_t clampUint32(double d) {
    d = std::trunc(d);
    if (d <= 0) {
        return 0;
    }
    if (d >= 4294967295.0) {
        return UINT32_MAX;
    }
    return static_cast<uint32_t>(d);
}

uint8_t toByte(double d) { return static_cast<uint8_t>(static_cast<uint32_t>(clampInt32(d)) & 0xFF); }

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

JS::Value num(double d) { return JS::CanonicalizedDoubleValue(d); }

bool stringToUTF8(JSContext* cx, JSString* str, std::string* out) {
    JS::RootedString s(cx, str);
    JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, s);
    if (!chars) {
        JS_ClearPendingException(cx);
        return false;
    }
    out->assign(chars.get());
    return true;
}

bool isArray(JSContext* cx, JS::HandleObject obj) {
    bool array = false;
    if (!JS::IsArrayObject(cx, obj, &array)) {
        JS_ClearPendingException(cx);
        return false;
    }
    return array;
}

// A paired object's native, when the pair has one.
CCObject* pairedNative(JSObject* obj) { return static_cast<CCObject*>(jsb_get_native(obj)); }

// A nested value of an array or dictionary as an engine object, or null to
// skip it: a nested object without string-named properties gives no
// dictionary, and null members stop the engine's containers.
CCObject* nestedToObject(JSContext* cx, JS::HandleValue v) {
    if (v.isString()) {
        std::string text;
        return stringToUTF8(cx, v.toString(), &text) ? CCString::create(text) : nullptr;
    }
    if (v.isNumber()) {
        return CCDouble::create(v.toNumber());
    }
    if (v.isBoolean()) {
        return CCBool::create(v.toBoolean());
    }
    if (v.isObject()) {
        JS::RootedObject obj(cx, &v.toObject());
        if (CCObject* native = pairedNative(obj)) {
            return native;
        }
        if (isArray(cx, obj)) {
            CCArray* nested = nullptr;
            return jsval_to_ccarray(cx, v, &nested) ? nested : nullptr;
        }
        CCDictionary* nested = nullptr;
        return jsval_to_ccdictionary(cx, v, &nested) ? nested : nullptr;
    }
    return nullptr;
}

// The holder of converted typed-array elements until the end of the frame.
class ConvertedElements : public CCObject {
public:
    std::vector<uint8_t> bytes;
};

} // namespace

// --- scalars and text ---

bool jsval_to_int32(JSContext* cx, JS::HandleValue v, int32_t* ret) {
    double d;
    if (!toNumber(cx, v, &d) || std::isnan(d)) {
        return false;
    }
    *ret = clampInt32(d);
    return true;
}

bool jsval_to_uint32(JSContext* cx, JS::HandleValue v, uint32_t* ret) {
    double d;
    if (!toNumber(cx, v, &d) || std::isnan(d)) {
        return false;
    }
    *ret = clampUint32(d);
    return true;
}

bool jsval_to_uint16(JSContext* cx, JS::HandleValue v, uint16_t* ret) {
    int32_t i;
    if (!jsval_to_int32(cx, v, &i)) {
        return false;
    }
    *ret = static_cast<uint16_t>(static_cast<uint32_t>(i) & 0xFFFF);
    return true;
}

bool jsval_to_std_string(JSContext* cx, JS::HandleValue v, std::string* ret) {
    if (!v.isString() && !v.isNumber()) {
        return false;
    }
    JSString* str = JS::ToString(cx, v);
    if (!str) {
        JS_ClearPendingException(cx);
        return false;
    }
    return stringToUTF8(cx, str, ret);
}

JS::Value int32_to_jsval(JSContext*, int32_t number) { return JS::Int32Value(number); }

JS::Value uint32_to_jsval(JSContext*, uint32_t number) { return JS::NumberValue(number); }

JS::Value double_to_jsval(JSContext*, double number) { return num(number); }

JS::Value std_string_to_jsval(JSContext* cx, const std::string& text) {
    if (text.empty()) {
        return JS::NullValue();
    }
    JSString* str = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(text.data(), text.size()));
    if (!str) {
        JS_ClearPendingException(cx);
        return JS::NullValue();
    }
    return JS::StringValue(str);
}

JS::Value c_string_to_jsval(JSContext* cx, const char* text, unsigned) {
    if (!text || !*text) {
        return JS::NullValue();
    }
    return std_string_to_jsval(cx, std::string(text));
}

std::u16string utf8_bytes_to_utf16(const char* bytes, size_t length) {
    std::u16string out;
    out.reserve(length);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    // The decoder of the Encoding Standard: a lead byte sets how many
    // continuation bytes follow and the range the first of them must be in
    // (which shuts out overlong forms, surrogates and code points past
    // U+10FFFF); a byte out of range ends the sequence with U+FFFD and is
    // read again as the start of the next.
    uint32_t codePoint = 0;
    int needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    auto emit = [&out](uint32_t c) {
        if (c > 0xFFFF) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    };
    for (size_t i = 0; i < length;) {
        const unsigned char b = in[i];
        if (needed == 0) {
            ++i;
            if (b < 0x80) {
                emit(b);
            } else if (b >= 0xC2 && b <= 0xDF) {
                needed = 1;
                codePoint = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                lower = b == 0xE0 ? 0xA0 : 0x80;
                upper = b == 0xED ? 0x9F : 0xBF;
                needed = 2;
                codePoint = b & 0x0F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                lower = b == 0xF0 ? 0x90 : 0x80;
                upper = b == 0xF4 ? 0x8F : 0xBF;
                needed = 3;
                codePoint = b & 0x07;
            } else {
                emit(0xFFFD);
            }
            continue;
        }
        if (b < lower || b > upper) {
            needed = 0;
            lower = 0x80;
            upper = 0xBF;
            emit(0xFFFD); // b is not consumed: it starts what comes next
            continue;
        }
        ++i;
        lower = 0x80;
        upper = 0xBF;
        codePoint = (codePoint << 6) | (b & 0x3F);
        if (--needed == 0) {
            emit(codePoint);
        }
    }
    if (needed != 0) {
        emit(0xFFFD); // cut off at the end
    }
    return out;
}

JSString* utf8_bytes_to_jsstring(JSContext* cx, const char* bytes, size_t length) {
    const std::u16string text = utf8_bytes_to_utf16(bytes, length);
    return JS_NewUCStringCopyN(cx, text.data(), text.size());
}

// --- records ---

bool jsval_to_ccpoint(JSContext* cx, JS::HandleValue v, CCPoint* ret) {
    static const char* const names[] = {"x", "y"};
    double d[2];
    if (!readNumbers(cx, v, names, d)) {
        return false;
    }
    ret->x = static_cast<float>(d[0]);
    ret->y = static_cast<float>(d[1]);
    return true;
}

bool jsval_to_ccsize(JSContext* cx, JS::HandleValue v, CCSize* ret) {
    static const char* const names[] = {"width", "height"};
    double d[2];
    if (!readNumbers(cx, v, names, d)) {
        return false;
    }
    ret->width = static_cast<float>(d[0]);
    ret->height = static_cast<float>(d[1]);
    return true;
}

bool jsval_to_ccrect(JSContext* cx, JS::HandleValue v, CCRect* ret) {
    static const char* const names[] = {"x", "y", "width", "height"};
    double d[4];
    if (!readNumbers(cx, v, names, d)) {
        return false;
    }
    ret->origin.x = static_cast<float>(d[0]);
    ret->origin.y = static_cast<float>(d[1]);
    ret->size.width = static_cast<float>(d[2]);
    ret->size.height = static_cast<float>(d[3]);
    return true;
}

bool jsval_to_cccolor3b(JSContext* cx, JS::HandleValue v, ccColor3B* ret) {
    static const char* const names[] = {"r", "g", "b"};
    double d[3];
    if (!readNumbers(cx, v, names, d)) {
        return false;
    }
    ret->r = toByte(d[0]);
    ret->g = toByte(d[1]);
    ret->b = toByte(d[2]);
    return true;
}

bool jsval_to_cccolor4b(JSContext* cx, JS::HandleValue v, ccColor4B* ret) {
    static const char* const names[] = {"r", "g", "b", "a"};
    double d[4];
    if (!readNumbers(cx, v, names, d)) {
        return false;
    }
    ret->r = toByte(d[0]);
    ret->g = toByte(d[1]);
    ret->b = toByte(d[2]);
    ret->a = toByte(d[3]);
    return true;
}

bool jsval_to_cccolor4f(JSContext* cx, JS::HandleValue v, ccColor4F* ret) {
    static const char* const names[] = {"r", "g", "b", "a"};
    double d[4];
    if (!readNumbers(cx, v, names, d)) {
        return false;
    }
    ret->r = static_cast<float>(d[0]);
    ret->g = static_cast<float>(d[1]);
    ret->b = static_cast<float>(d[2]);
    ret->a = static_cast<float>(d[3]);
    return true;
}

bool jsval_to_ccaffinetransform(JSContext* cx, JS::HandleValue v, CCAffineTransform* ret) {
    JS::RootedObject obj(cx);
    if (!JS_ValueToObject(cx, v, &obj) || !obj) {
        JS_ClearPendingException(cx);
        return false;
    }
    JS::RootedValue objValue(cx, JS::ObjectValue(*obj));
    static const char* const names[] = {"a", "b", "c", "d", "tx", "ty"};
    double d[6];
    if (!readNumbers(cx, objValue, names, d)) {
        return false;
    }
    ret->a = static_cast<float>(d[0]);
    ret->b = static_cast<float>(d[1]);
    ret->c = static_cast<float>(d[2]);
    ret->d = static_cast<float>(d[3]);
    ret->tx = static_cast<float>(d[4]);
    ret->ty = static_cast<float>(d[5]);
    return true;
}

JS::Value ccpoint_to_jsval(JSContext* cx, const CCPoint& v) {
    static const char* const names[] = {"x", "y"};
    const JS::Value values[] = {num(v.x), num(v.y)};
    return makeRecord(cx, names, values);
}

JS::Value ccsize_to_jsval(JSContext* cx, const CCSize& v) {
    static const char* const names[] = {"width", "height"};
    const JS::Value values[] = {num(v.width), num(v.height)};
    return makeRecord(cx, names, values);
}

JS::Value ccrect_to_jsval(JSContext* cx, const CCRect& v) {
    static const char* const names[] = {"x", "y", "width", "height"};
    const JS::Value values[] = {num(v.origin.x), num(v.origin.y), num(v.size.width), num(v.size.height)};
    return makeRecord(cx, names, values);
}

JS::Value cccolor3b_to_jsval(JSContext* cx, const ccColor3B& v) {
    static const char* const names[] = {"r", "g", "b"};
    const JS::Value values[] = {JS::Int32Value(v.r), JS::Int32Value(v.g), JS::Int32Value(v.b)};
    return makeRecord(cx, names, values);
}

JS::Value cccolor4b_to_jsval(JSContext* cx, const ccColor4B& v) {
    static const char* const names[] = {"r", "g", "b", "a"};
    const JS::Value values[] = {JS::Int32Value(v.r), JS::Int32Value(v.g), JS::Int32Value(v.b), JS::Int32Value(v.a)};
    return makeRecord(cx, names, values);
}

JS::Value cccolor4f_to_jsval(JSContext* cx, const ccColor4F& v) {
    static const char* const names[] = {"r", "g", "b", "a"};
    const JS::Value values[] = {num(v.r), num(v.g), num(v.b), num(v.a)};
    return makeRecord(cx, names, values);
}

JS::Value ccaffinetransform_to_jsval(JSContext* cx, const CCAffineTransform& v) {
    static const char* const names[] = {"a", "b", "c", "d", "tx", "ty"};
    const JS::Value values[] = {num(v.a), num(v.b), num(v.c), num(v.d), num(v.tx), num(v.ty)};
    return makeRecord(cx, names, values);
}

JS::Value ccacceleration_to_jsval(JSContext* cx, double x, double y, double z, double timestamp) {
    static const char* const names[] = {"x", "y", "z", "timestamp"};
    const JS::Value values[] = {num(x), num(y), num(z), num(timestamp)};
    return makeRecord(cx, names, values);
}

JS::Value ccacceleration_to_jsval(JSContext* cx, const CCAcceleration& v) {
    return ccacceleration_to_jsval(cx, v.x, v.y, v.z, v.timestamp);
}

// --- grid geometry ---

bool jsval_to_ccvertex3f(JSContext* cx, JS::HandleValue v, ccVertex3F* ret) {
    static const char* const names[] = {"x", "y", "z"};
    double d[3];
    if (!readNumbers(cx, v, names, d)) {
        return false;
    }
    *ret = vertex3(static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2]));
    return true;
}

bool jsval_to_ccquad3(JSContext* cx, JS::HandleValue v, ccQuad3* ret) {
    if (!v.isObject()) {
        return false;
    }
    static const char* const names[] = {"bl", "br", "tl", "tr"};
    JS::RootedObject obj(cx, &v.toObject());
    JS::RootedValue corner(cx);
    ccVertex3F corners[4];
    for (int i = 0; i < 4; ++i) {
        if (!JS_GetProperty(cx, obj, names[i], &corner)) {
            JS_ClearPendingException(cx);
            return false;
        }
        if (!jsval_to_ccvertex3f(cx, corner, &corners[i])) {
            return false;
        }
    }
    *ret = ccQuad3{corners[0], corners[1], corners[2], corners[3]};
    return true;
}

JS::Value ccvertex3f_to_jsval(JSContext* cx, const ccVertex3F& v) {
    static const char* const names[] = {"x", "y", "z"};
    const JS::Value values[] = {num(v.x), num(v.y), num(v.z)};
    return makeRecord(cx, names, values);
}

JS::Value ccquad3_to_jsval(JSContext* cx, const ccQuad3& v) {
    JS::RootedObject obj(cx, JS_NewPlainObject(cx));
    if (!obj) {
        JS_ClearPendingException(cx);
        return JS::NullValue();
    }
    static const char* const names[] = {"bl", "br", "tl", "tr"};
    const ccVertex3F* corners[] = {&v.bl, &v.br, &v.tl, &v.tr};
    JS::RootedValue corner(cx);
    for (int i = 0; i < 4; ++i) {
        corner = ccvertex3f_to_jsval(cx, *corners[i]);
        if (corner.isNull() || !JS_DefineProperty(cx, obj, names[i], corner, JSPROP_ENUMERATE | JSPROP_PERMANENT)) {
            JS_ClearPendingException(cx);
            return JS::NullValue();
        }
    }
    return JS::ObjectValue(*obj);
}

// --- collections ---

bool jsval_each_element(JSContext* cx, JS::HandleValue v, bool (*each)(JS::HandleValue element, void* data),
                        void* data) {
    if (!v.isObject()) {
        return false;
    }
    JS::RootedObject obj(cx, &v.toObject());
    bool array = false;
    uint32_t length = 0;
    if (!JS::IsArrayObject(cx, obj, &array) || !array || !JS::GetArrayLength(cx, obj, &length)) {
        return false;
    }
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        if (!JS_GetElement(cx, obj, i, &element) || !each(element, data)) {
            return false;
        }
    }
    return true;
}

bool jsval_to_uint32_array(JSContext* cx, JS::HandleValue v, std::vector<uint32_t>* ret) {
    auto whole = [](JSContext*, JS::HandleValue element, uint32_t* out) {
        if (!element.isNumber()) {
            return false;
        }
        const double d = element.toNumber();
        if (!(d >= 0 && d <= 4294967295.0) || d != std::trunc(d)) {
            return false;
        }
        *out = static_cast<uint32_t>(d);
        return true;
    };
    if (!jsval_to_vector(cx, v, ret, whole)) {
        // A conversion raises nothing: what a read threw is dropped.
        JS_ClearPendingException(cx);
        return false;
    }
    return true;
}

bool jsval_to_ccarray_of_CCPoint(JSContext* cx, JS::HandleValue v, CCPoint** points, int* count) {
    if (!v.isObject()) {
        return false;
    }
    JS::RootedObject obj(cx, &v.toObject());
    uint32_t length = 0;
    if (!isArray(cx, obj) || !JS::GetArrayLength(cx, obj, &length)) {
        JS_ClearPendingException(cx);
        return false;
    }
    auto* buffer = static_cast<CCPoint*>(std::calloc(length ? length : 1, sizeof(CCPoint)));
    if (!buffer) {
        return false;
    }
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        if (!JS_GetElement(cx, obj, i, &element) || !jsval_to_ccpoint(cx, element, &buffer[i])) {
            JS_ClearPendingException(cx);
            std::free(buffer);
            return false;
        }
    }
    *points = buffer;
    *count = static_cast<int>(length);
    return true;
}

bool jsvals_variadic_to_ccarray(JSContext* cx, const JS::Value* argv, unsigned argc, CCArray** ret) {
    bool ok = true;
    CCArray* array = CCArray::create();
    for (unsigned i = 0; i < argc; ++i) {
        JS::HandleValue value = JS::HandleValue::fromMarkedLocation(&argv[i]);
        if (value.isNumber()) {
            int32_t number;
            double d;
            if (!toNumber(cx, value, &d)) {
                ok = false;
                break;
            }
            number = clampInt32(d);
            array->addObject(CCInteger::create(number));
        } else if (value.isString()) {
            std::string text;
            if (stringToUTF8(cx, value.toString(), &text)) {
                array->addObject(CCString::create(text));
            }
        } else if (value.isObject()) {
            if (CCObject* native = pairedNative(&value.toObject())) {
                array->addObject(native);
            }
        }
    }
    *ret = array;
    return ok;
}

bool jsval_to_ccarray(JSContext* cx, JS::HandleValue v, CCArray** ret) {
    if (!v.isObject()) {
        return false;
    }
    JS::RootedObject obj(cx, &v.toObject());
    uint32_t length = 0;
    if (!isArray(cx, obj) || !JS::GetArrayLength(cx, obj, &length)) {
        JS_ClearPendingException(cx);
        return false;
    }
    CCArray* array = CCArray::createWithCapacity(length);
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        if (!JS_GetElement(cx, obj, i, &element)) {
            JS_ClearPendingException(cx);
            continue;
        }
        if (CCObject* member = nestedToObject(cx, element)) {
            array->addObject(member);
        }
    }
    *ret = array;
    return true;
}

bool jsval_to_ccdictionary(JSContext* cx, JS::HandleValue v, CCDictionary** ret) {
    if (v.isNullOrUndefined()) {
        *ret = nullptr;
        return true;
    }
    if (!v.isObject()) {
        js_log("jsval_to_ccdictionary: the jsval is not an object.");
        return false;
    }
    JS::RootedObject obj(cx, &v.toObject());
    JS::Rooted<JS::IdVector> ids(cx, JS::IdVector(cx));
    if (!JS_Enumerate(cx, obj, &ids)) {
        JS_ClearPendingException(cx);
        return false;
    }
    CCDictionary* dict = nullptr;
    JS::RootedValue value(cx);
    JS::RootedId id(cx);
    for (size_t i = 0; i < ids.length(); ++i) {
        id = ids[i];
        if (!id.isString()) {
            continue;
        }
        std::string key;
        if (!stringToUTF8(cx, id.toString(), &key)) {
            return false;
        }
        if (!dict) {
            dict = CCDictionary::create();
        }
        if (!JS_GetPropertyById(cx, obj, id, &value)) {
            JS_ClearPendingException(cx);
            return false;
        }
        // The engine's dictionary refuses an empty key: skip it.
        if (key.empty()) {
            continue;
        }
        if (CCObject* member = nestedToObject(cx, value)) {
            dict->setObject(member, key);
        }
    }
    *ret = dict;
    return true;
}

JS::Value ccobject_to_plain_jsval(JSContext* cx, CCObject* object) {
    if (!object) {
        return JS::NullValue();
    }
    uint32_t fallback = TypeTest<CCObject>::s_id();
    if (auto* info = dynamic_cast<TypeInfo*>(object)) {
        fallback = info->getClassTypeInfo();
    }
    js_type_class* type = jsb_get_type_for_dynamic_name(typeid(*object).name(), fallback);
    if (js_proxy* proxy = type ? jsb_create_proxy_of_type(cx, object, type) : jsb_get_native_proxy(object)) {
        JSObject* obj = proxy->obj.get();
        return obj ? JS::ObjectValue(*obj) : JS::NullValue();
    }
    if (auto* str = dynamic_cast<CCString*>(object)) {
        return c_string_to_jsval(cx, str->getCString());
    }
    if (auto* dict = dynamic_cast<CCDictionary*>(object)) {
        return ccdictionary_to_jsval(cx, dict);
    }
    if (auto* array = dynamic_cast<CCArray*>(object)) {
        return ccarray_to_jsval(cx, array);
    }
    if (auto* d = dynamic_cast<CCDouble*>(object)) {
        return num(d->getValue());
    }
    if (auto* f = dynamic_cast<CCFloat*>(object)) {
        return num(f->getValue());
    }
    if (auto* i = dynamic_cast<CCInteger*>(object)) {
        return JS::Int32Value(i->getValue());
    }
    if (auto* b = dynamic_cast<CCBool*>(object)) {
        return JS::BooleanValue(b->getValue());
    }
    return JS::NullValue();
}

JS::Value ccarray_to_jsval(JSContext* cx, CCArray* array) {
    JS::RootedObject result(cx, JS::NewArrayObject(cx, 0));
    if (!result) {
        JS_ClearPendingException(cx);
        return JS::NullValue();
    }
    if (array) {
        JS::RootedValue value(cx);
        for (unsigned int i = 0; i < array->count(); ++i) {
            CCObject* object = array->objectAtIndex(i);
            if (!object) {
                break;
            }
            value = ccobject_to_plain_jsval(cx, object);
            if (!JS_SetElement(cx, result, i, value)) {
                JS_ClearPendingException(cx);
                break;
            }
        }
    }
    return JS::ObjectValue(*result);
}

JS::Value ccdictionary_to_jsval(JSContext* cx, CCDictionary* dict) {
    JS::RootedObject result(cx, JS_NewPlainObject(cx));
    if (!result) {
        JS_ClearPendingException(cx);
        return JS::NullValue();
    }
    if (!dict || dict->m_eDictType != kCCDictStr) {
        return JS::ObjectValue(*result);
    }
    CCDictElement* element = nullptr;
    JS::RootedValue value(cx);
    CCDICT_FOREACH(dict, element) {
        const char* key = element->getStrKey();
        if (!key || !*key) {
            continue;
        }
        value = ccobject_to_plain_jsval(cx, element->getObject());
        if (!JS_SetProperty(cx, result, key, value)) {
            JS_ClearPendingException(cx);
        }
    }
    return JS::ObjectValue(*result);
}

bool jsval_to_ccfontdefinition(JSContext* cx, JS::HandleValue v, ccFontDefinition* ret) {
    JS::RootedObject obj(cx);
    if (!JS_ValueToObject(cx, v, &obj)) {
        return false;
    }
    if (!obj) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Not a valid JS object");
    }
    auto has = [&](const char* name) {
        bool found = false;
        if (!JS_HasProperty(cx, obj, name, &found)) {
            JS_ClearPendingException(cx);
            return false;
        }
        return found;
    };
    JS::RootedValue value(cx);
    auto get = [&](const char* name) {
        if (!JS_GetProperty(cx, obj, name, &value)) {
            JS_ClearPendingException(cx);
            value.setUndefined();
        }
    };
    auto number = [&](double fallback) {
        double d = fallback;
        if (!toNumber(cx, value, &d)) {
            d = 0;
        }
        return d;
    };
    // A nested object property: false when it gives no object.
    auto nested = [&](const char* name, JS::MutableHandleObject out) {
        get(name);
        if (!JS_ValueToObject(cx, value, out) || !out) {
            JS_ClearPendingException(cx);
            return false;
        }
        return true;
    };
    auto component = [&](JS::HandleObject from, const char* name) {
        JS::RootedValue c(cx);
        double d = 0;
        if (!JS_GetProperty(cx, from, name, &c) || !toNumber(cx, c, &d)) {
            JS_ClearPendingException(cx);
            d = 0;
        }
        return d;
    };

    ret->m_shadow.m_shadowEnabled = false;
    ret->m_stroke.m_strokeEnabled = false;
    ret->m_fontFillColor = ccWHITE;

    ret->m_fontName = "Arial";
    if (has("fontName")) {
        get("fontName");
        if (value.isString()) {
            std::string name;
            if (stringToUTF8(cx, value.toString(), &name)) {
                ret->m_fontName = name;
            }
        }
    }
    ret->m_fontSize = 32;
    if (has("fontSize")) {
        get("fontSize");
        ret->m_fontSize = clampInt32(number(0));
    }
    ret->m_alignment = static_cast<CCTextAlignment>(0);
    if (has("fontAlignmentH")) {
        get("fontAlignmentH");
        // Only the enumeration's own values reach the label; others leave the default.
        int32_t alignment = clampInt32(number(0));
        if (alignment >= kCCTextAlignmentLeft && alignment <= kCCTextAlignmentRight) {
            ret->m_alignment = static_cast<CCTextAlignment>(alignment);
        }
    }
    ret->m_vertAlignment = static_cast<CCVerticalTextAlignment>(0);
    if (has("fontAlignmentV")) {
        get("fontAlignmentV");
        int32_t alignment = clampInt32(number(0));
        if (alignment >= kCCVerticalTextAlignmentTop && alignment <= kCCVerticalTextAlignmentBottom) {
            ret->m_vertAlignment = static_cast<CCVerticalTextAlignment>(alignment);
        }
    }
    JS::RootedObject inner(cx);
    if (has("fontFillColor")) {
        if (!nested("fontFillColor", &inner)) {
            return false;
        }
        ret->m_fontFillColor =
            ccc3(toByte(component(inner, "r")), toByte(component(inner, "g")), toByte(component(inner, "b")));
    }
    if (has("fontDimensions")) {
        if (!nested("fontDimensions", &inner)) {
            return false;
        }
        ret->m_dimensions =
            CCSize(static_cast<float>(component(inner, "width")), static_cast<float>(component(inner, "height")));
    }
    if (has("shadowEnabled")) {
        get("shadowEnabled");
        ret->m_shadow.m_shadowEnabled = JS::ToBoolean(value);
        if (ret->m_shadow.m_shadowEnabled) {
            ret->m_shadow.m_shadowOffset = CCSize(5, 5);
            ret->m_shadow.m_shadowBlur = 1.0f;
            ret->m_shadow.m_shadowOpacity = 1.0f;
            if (has("shadowOffset")) {
                if (!nested("shadowOffset", &inner)) {
                    return false;
                }
                ret->m_shadow.m_shadowOffset = CCSize(static_cast<float>(component(inner, "width")),
                                                      static_cast<float>(component(inner, "height")));
            }
            if (has("shadowBlur")) {
                get("shadowBlur");
                ret->m_shadow.m_shadowBlur = static_cast<float>(number(0));
            }
            if (has("shadowOpacity")) {
                get("shadowOpacity");
                ret->m_shadow.m_shadowOpacity = static_cast<float>(number(0));
            }
        }
    }
    if (has("strokeEnabled")) {
        get("strokeEnabled");
        ret->m_stroke.m_strokeEnabled = JS::ToBoolean(value);
        if (!ret->m_stroke.m_strokeEnabled) {
            return true;
        }
        ret->m_stroke.m_strokeSize = 1.0f;
        ret->m_stroke.m_strokeColor = ccBLUE;
        if (has("strokeColor")) {
            if (!nested("strokeColor", &inner)) {
                return false;
            }
            ret->m_stroke.m_strokeColor =
                ccc3(toByte(component(inner, "r")), toByte(component(inner, "g")), toByte(component(inner, "b")));
        }
        if (has("strokeSize")) {
            get("strokeSize");
            ret->m_stroke.m_strokeSize = static_cast<float>(number(0));
        }
    }
    return true;
}

// --- C-library conversions ---

bool jsval_to_opaque(JSContext* cx, JS::HandleValue v, void** ret) {
    double d;
    if (!toNumber(cx, v, &d) || std::isnan(d) || d < 0 || d > 9007199254740992.0 || std::trunc(d) != d) {
        return false;
    }
    uint64_t id = static_cast<uint64_t>(d);
    if (id == 0) {
        *ret = nullptr;
        return true;
    }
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

bool JSB_jsval_to_uint32(JSContext* cx, JS::HandleValue v, uint32_t* ret) { return jsval_to_uint32(cx, v, ret); }

bool JSB_jsval_to_uint16(JSContext* cx, JS::HandleValue v, uint16_t* ret) { return jsval_to_uint16(cx, v, ret); }

JS::Value int_to_jsval(JSContext*, int number) { return JS::Int32Value(number); }

JS::Value uint_to_jsval(JSContext*, unsigned int number) { return JS::NumberValue(number); }

JSObject* c_class_to_jsval(JSContext* cx, void* handle, JS::HandleObject proto, const JSClass* jsclass, const char*) {
    if (JSObject* existing = jsb_get_jsobject_for_proxy(handle)) {
        return existing;
    }
    JS::RootedObject obj(cx, JS_NewObjectWithGivenProto(cx, jsclass, proto));
    if (!obj) {
        return nullptr;
    }
    jsb_set_c_proxy_for_jsobject(obj, handle, 1);
    jsb_set_jsobject_for_proxy(obj, handle);
    return obj;
}

bool jsval_to_c_class(JSContext* cx, JS::HandleValue v, void** handle, jsb_c_proxy_s** record) {
    JS::RootedObject obj(cx);
    if (!JS_ValueToObject(cx, v, &obj) || !obj) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Error converting jsval to object");
    }
    jsb_c_proxy_s* proxy = jsb_get_c_proxy_for_jsobject(obj);
    if (!proxy) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Invalid Native Object");
    }
    *handle = proxy->handle;
    if (record) {
        *record = proxy;
    }
    return true;
}

bool jsval_to_charptr(JSContext* cx, JS::HandleValue v, const char** ret) {
    JS::RootedString str(cx, JS::ToString(cx, v));
    if (!str) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "invalid string");
    }
    std::string text;
    if (!stringToUTF8(cx, str, &text)) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Error creating string from UTF8");
    }
    CCString* holder = CCString::create(text);
    *ret = holder->getCString();
    return true;
}

JS::Value charptr_to_jsval(JSContext* cx, const char* text) {
    JSString* str = JS_NewStringCopyN(cx, text ? text : "", text ? strlen(text) : 0);
    if (!str) {
        JS_ClearPendingException(cx);
        return JS::NullValue();
    }
    return JS::StringValue(str);
}

bool JSB_check_arraybufferview(JSContext* cx, JS::HandleValue v) {
    JS::RootedObject obj(cx);
    if (!JS_ValueToObject(cx, v, &obj) || !obj) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Error converting value to object");
    }
    if (!JS_IsArrayBufferViewObject(obj)) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Not an ArrayBufferView object");
    }
    return true;
}

bool JSB_get_arraybufferview_dataptr(JSContext* cx, JS::HandleValue v, uint32_t* count, void** data) {
    if (!JSB_check_arraybufferview(cx, v)) {
        return false;
    }
    size_t length = 0;
    bool shared = false;
    uint8_t* bytes = nullptr;
    js::GetArrayBufferViewLengthAndData(&v.toObject(), &length, &shared, &bytes);
    *count = static_cast<uint32_t>(length);
    *data = bytes;
    return true;
}

bool JSB_jsval_typedarray_to_elements(JSContext* cx, JS::HandleValue v, int viewType, bool* typed,
                                      std::vector<uint8_t>* copy) {
    *typed = false;
    copy->clear();
    JS::RootedObject obj(cx);
    if (!JS_ValueToObject(cx, v, &obj) || !obj) {
        return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Error converting value to object");
    }
    if (JS_IsTypedArrayObject(obj)) {
        int type = static_cast<int>(JS_GetArrayBufferViewType(obj));
        if (type != viewType) {
            return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "TypedArray type different than expected type");
        }
        if (viewType > 6) {
            return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Unsupported typedarray type");
        }
        *typed = true;
        return true;
    }
    if (isArray(cx, obj)) {
        uint32_t length = 0;
        if (!JS::GetArrayLength(cx, obj, &length)) {
            JS_ClearPendingException(cx);
            return false;
        }
        if (length > 0 && (viewType < 4 || viewType > 6)) {
            return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Unsupported typedarray type");
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(length) * 4);
        JS::RootedValue element(cx);
        for (uint32_t i = 0; i < length; ++i) {
            if (!JS_GetElement(cx, obj, i, &element)) {
                JS_ClearPendingException(cx);
                return false;
            }
            // Elements that are no numbers: integers of what ToNumber gives
            // (NaN 0), floats as ToNumber gives them; a failed ToNumber 0.
            if (viewType == 4 || viewType == 5) {
                int32_t n = 0;
                if (!jsval_to_int32(cx, element, &n)) {
                    n = 0;
                }
                std::memcpy(bytes.data() + 4 * static_cast<size_t>(i), &n, 4);
            } else {
                double d = 0;
                if (!toNumber(cx, element, &d)) {
                    d = 0;
                }
                float f = static_cast<float>(d);
                std::memcpy(bytes.data() + 4 * static_cast<size_t>(i), &f, 4);
            }
        }
        *copy = std::move(bytes);
        return true;
    }
    return jsb_raise_check(cx, __FILE__, __LINE__, __func__, "Object shall be a TypedArray or Sequence");
}

bool JSB_jsval_typedarray_to_dataptr(JSContext* cx, JS::HandleValue v, uint32_t* count, void** data, int viewType) {
    bool typed = false;
    std::vector<uint8_t> copy;
    if (!JSB_jsval_typedarray_to_elements(cx, v, viewType, &typed, &copy)) {
        return false;
    }
    if (typed) {
        JSObject* obj = &v.toObject();
        *count = static_cast<uint32_t>(JS_GetTypedArrayLength(obj));
        JS::AutoCheckCannotGC nogc;
        bool shared = false;
        *data = JS_GetArrayBufferViewData(obj, &shared, nogc);
        return true;
    }
    if (copy.empty()) {
        return true;
    }
    // The converted elements live in a holder the frame's pool releases.
    auto* holder = new ConvertedElements();
    holder->autorelease();
    holder->bytes = std::move(copy);
    *count = static_cast<uint32_t>(holder->bytes.size() / 4);
    *data = holder->bytes.data();
    return true;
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
    bool readY = readX && JS_GetProperty(cx, obj, "y", &y);
    if (!readX || !readY) {
        JS_ClearPendingException(cx);
        return false;
    }
    double dx = 0;
    double dy = 0;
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
    const JS::Value values[] = {num(p.x), num(p.y)};
    JS::Value result = makeRecord(cx, names, values);
    return result.isNull() ? JS::UndefinedValue() : result;
}

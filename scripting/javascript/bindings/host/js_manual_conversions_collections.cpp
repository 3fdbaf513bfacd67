// The value conversions of collections: script arrays into vectors and
// engine arrays, objects into dictionaries, and engine arrays, dictionaries
// and objects back into script values.
#include "js_manual_conversions.h"

#include "js_manual_conversions_support.h"

#include "js_proxy.h"
#include "jsb_log.h"

#include "ccTypeInfo.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCDouble.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"

#include <js/Array.h>
#include <js/Exception.h>
#include <js/PropertyAndElement.h>
#include <jsapi.h>

#include <cmath>
#include <cstdlib>
#include <typeinfo>

using namespace engine;
using namespace jsb::conversions;

namespace {

// A paired object's native, when the pair has one.
CCObject* pairedNative(JSObject* obj) { return static_cast<CCObject*>(jsb_get_native(obj)); }

// A nested value of an array or dictionary as an engine object, or null to
// skip it: a nested object without string-named properties gives no
// dictionary, and null members stop the engine's containers.
CCObject* nestedToObject(JSContext* cx, JS::HandleValue v) {
    // Text that cannot be encoded gives null, so the container drops that one member and keeps the
    // rest.
    if (v.isString()) {
        std::string text;
        return stringToUTF8(cx, v.toString(), &text) ? CCString::create(text) : nullptr;
    }
    if (v.isNumber()) {
        // Every number is boxed as a double, even a whole one: the 3 of [3] arrives as CCDouble
        // 3.0, whereas jsvals_variadic_to_ccarray would make it a CCInteger.
        return CCDouble::create(v.toNumber());
    }
    if (v.isBoolean()) {
        return CCBool::create(v.toBoolean());
    }
    if (v.isObject()) {
        JS::RootedObject obj(cx, &v.toObject());
        // The pairing is tested before the shape, so a script object that stands for an engine
        // object passes as that object and its properties are not copied into a dictionary.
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
    // Undefined, null and symbols end here. The caller adds nothing for them, so later members of
    // an array move down.
    return nullptr;
}

} // namespace

// --- collections ---

bool jsval_each_element(JSContext* cx, JS::HandleValue v, bool (*each)(JS::HandleValue element, void* data), void* data,
                        JsvalUnreadable unreadable) {
    if (!v.isObject()) {
        return false;
    }
    const bool passOver = unreadable == JsvalUnreadable::PassOver;
    JS::RootedObject obj(cx, &v.toObject());
    bool array = false;
    uint32_t length = 0;
    // A check that throws, as on a revoked proxy, returns false with the exception still pending
    // in both modes; PassOver covers only the length and element reads below.
    if (!JS::IsArrayObject(cx, obj, &array) || !array) {
        return false;
    }
    if (!JS::GetArrayLength(cx, obj, &length)) {
        if (!passOver) {
            return false;
        }
        JS_ClearPendingException(cx);
        // Under PassOver an unreadable length counts as an empty array, so the walk succeeds
        // without calling the callback.
        length = 0;
    }
    JS::RootedValue element(cx);
    // The length is read once. Elements that a getter appends during the walk are not visited, and
    // ones it removes are read as undefined.
    for (uint32_t i = 0; i < length; ++i) {
        if (!JS_GetElement(cx, obj, i, &element)) {
            if (!passOver) {
                return false;
            }
            JS_ClearPendingException(cx);
            // The callback is not told of a passed-over index, so one that counts its calls sees
            // positions close up.
            continue;
        }
        // A refusal by the callback ends the walk in both modes; PassOver does not soften it.
        if (!each(element, data)) {
            return false;
        }
    }
    return true;
}

bool jsval_to_uint32_array(JSContext* cx, JS::HandleValue v, std::vector<uint32_t>* ret) {
    auto whole = [](JSContext*, JS::HandleValue element, uint32_t* out) {
        // No ToNumber here: the string "5" is refused, not converted.
        if (!element.isNumber()) {
            return false;
        }
        const double d = element.toNumber();
        // The range is tested in negated form so that NaN, for which both comparisons are false,
        // is refused too. It also comes before the cast, which is undefined for values outside
        // uint32_t. 4294967295 passes; -1, 1.5 and 4294967296 do not.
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
    // At least one element is allocated, because calloc of zero bytes may return null and an empty
    // array would then look like a failed allocation. On success the caller owns the buffer and
    // releases it with free.
    auto* buffer = static_cast<CCPoint*>(std::calloc(length ? length : 1, sizeof(CCPoint)));
    if (!buffer) {
        return false;
    }
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        // One bad element fails the whole conversion: the buffer is freed here and the caller's
        // outputs stay unwritten.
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
        // The handle is made over the argument slot itself without rooting it, so argv must be
        // memory the collector already traces, as a native call's arguments are.
        JS::HandleValue value = JS::HandleValue::fromMarkedLocation(&argv[i]);
        if (value.isNumber()) {
            int32_t number;
            double d;
            if (!toNumber(cx, value, &d)) {
                ok = false;
                break;
            }
            // Fractions are cut and large values clamped: 2.9 becomes 2 and 5000000000 becomes
            // 2147483647.
            number = clampInt32(d);
            array->addObject(CCInteger::create(number));
        } else if (value.isString()) {
            std::string text;
            if (stringToUTF8(cx, value.toString(), &text)) {
                array->addObject(CCString::create(text));
            }
        } else if (value.isObject()) {
            // Only paired objects are taken. Plain objects, script arrays, booleans and null add
            // nothing and raise no failure, so the result can hold fewer members than argc.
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
    // The script length is only a capacity: [1, null, "a"] reserves three places and ends with two
    // members.
    CCArray* array = CCArray::createWithCapacity(length);
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        // A getter that throws costs only its own element, whereas in jsval_to_ccdictionary a
        // failed read fails the whole conversion.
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
    // Null and undefined succeed with a null dictionary, and so does an object without string
    // keys, so callers must test the pointer even after true.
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
        // Index-like names are integer ids, not strings, and are left out: {1: "a", b: "c"} gives
        // only the key b.
        if (!id.isString()) {
            continue;
        }
        std::string key;
        if (!stringToUTF8(cx, id.toString(), &key)) {
            return false;
        }
        // Made at the first string key, before its value is known: {a: null} gives an empty
        // dictionary, while {} gives none.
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
    // An object that carries its own type information replaces the base class id, which gives the
    // lookup below a closer fallback.
    if (auto* info = dynamic_cast<TypeInfo*>(object)) {
        fallback = info->getClassTypeInfo();
    }
    js_type_class* type = jsb_get_type_for_dynamic_name(typeid(*object).name(), fallback);
    // Proxies come before the plain copies, so a container or string whose class has a script type
    // is returned as its proxy. The casts below are reached only when no proxy is found or made.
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
    // A null array gives an empty script array; null is returned only when the result cannot be
    // created.
    if (array) {
        JS::RootedValue value(cx);
        for (unsigned int i = 0; i < array->count(); ++i) {
            CCObject* object = array->objectAtIndex(i);
            if (!object) {
                break;
            }
            value = ccobject_to_plain_jsval(cx, object);
            // A failed store ends the copy, and the script gets the elements stored so far.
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
    // Only string-keyed dictionaries are copied; any other kind, or null, gives an empty object.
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
        // A failed store loses this key alone, and the walk goes on.
        if (!JS_SetProperty(cx, result, key, value)) {
            JS_ClearPendingException(cx);
        }
    }
    return JS::ObjectValue(*result);
}

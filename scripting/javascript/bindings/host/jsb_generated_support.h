// What the generated bindings call: the checks of `this` and of object
// arguments, the argument conversions by kind, the result conversions, the
// messages, the constructor and ctor pairing, the class registration and the
// definition of the rows added after it. tools/bindgen emits only the order
// of these calls; each behaviour of the binding pattern is written here once,
// and the hand-written bodies the rows call use the same helpers.
//
// Every function that can leave a script exception pending returns bool
// under the JSAPI return convention (false: an exception is pending or the
// wrapper must fail), and no caller may ignore it.
#pragma once

#include "ccTypes.h"
#include "cocoa/CCAffineTransform.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include "js_bindings_config.h"
#include "js_manual_conversions.h"
#include "js_proxy.h"
#include "jsb_entry.h"
#include "jsb_templates.h"

#include <js/CallArgs.h>
#include <js/Conversions.h>
#include <js/Object.h>
#include <jsapi.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "cocoa/CCSet.h"

namespace engine {
class CCArray;
class CCDictionary;
class CCPointArray;
class CCString;
struct Tile;
} // namespace engine

namespace jsb {

inline constexpr const char* kInvalidNative = "Invalid Native Object";
inline constexpr const char* kErrorProcessing = "Error processing arguments";
inline constexpr const char* kInvalidCount = "Invalid number of arguments";

// -- failures ------------------------------------------------------------

// The binding error path: the location line and the message through CCLog,
// then the message raised unless an exception is pending. Returns false.
JSB_RETURN_CONVENTION inline bool fail(JSContext* cx, const char* file, int line, const char* function,
                                       const char* message) {
    return jsb_raise_check(cx, file, line, function, message);
}
// As fail, but the message replaces a pending exception.
JSB_RETURN_CONVENTION bool failAlways(JSContext* cx, const char* file, int line, const char* function,
                                      const char* message);
// `this` has no native of the wrapper's class: the binding error path with
// "Invalid Native Object" (the one way every wrapper reports it).
JSB_RETURN_CONVENTION inline bool invalidNative(JSContext* cx, const char* file, int line, const char* function) {
    return fail(cx, file, line, function, kInvalidNative);
}
// The forms some hand-written rows raise at once, without the log line
// ("Invalid Native Object", or the reference-count rows' form with a full
// stop), unless an exception is pending.
JSB_RETURN_CONVENTION inline bool invalidNativeAtOnce(JSContext* cx, const char* message) {
    return jsb_raise(cx, message);
}
// A message naming the row (its %s), raised at once unless one is pending.
JSB_RETURN_CONVENTION bool raiseNamed(JSContext* cx, const char* format, const char* name);
// "wrong number of arguments: %d, was expecting %d", raised at once, not logged.
JSB_RETURN_CONVENTION bool countError(JSContext* cx, unsigned argc, unsigned expected);
// "wrong number of arguments", raised at once, not logged.
JSB_RETURN_CONVENTION bool plainCountError(JSContext* cx);
// A row's own count message, raised at once: a %d in it is the count given,
// a %s the row's name.
JSB_RETURN_CONVENTION bool countErrorText(JSContext* cx, unsigned argc, const char* format, const char* name);

// -- natives of script objects --------------------------------------------

// The dynamic class a native of T was last found to be, and the offset from
// its CCObject to its T (fixed for a dynamic class). Main thread only, as all
// bindings.
template <class T> struct LastCast {
    static inline const std::type_info* type = nullptr;
    static inline std::ptrdiff_t offset = 0;
};

// nativeAs for a native of another dynamic class than the last one.
template <class T> [[gnu::noinline]] T* nativeAsOtherType(engine::CCObject* object, const std::type_info* type) {
    T* cast = *type == typeid(T) ? static_cast<T*>(object) : dynamic_cast<T*>(object);
    if (cast) {
        LastCast<T>::type = type;
        LastCast<T>::offset = reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(object);
    }
    return cast;
}

// The native behind a paired value as a T, or null when it is not one (a
// wrong-class object is refused here, never cast blindly).
template <class T> [[gnu::always_inline]] inline T* nativeAs(void* paired) {
    static_assert(std::is_base_of_v<engine::CCObject, T>,
                  "classes outside CCObject need a class check of their own before they are bound");
    if (!paired) {
        return nullptr;
    }
    auto* object = static_cast<engine::CCObject*>(paired);
    if constexpr (std::is_same_v<T, engine::CCObject>) {
        return object;
    } else {
        // Most calls reach a native of the class the last call through this
        // wrapper's type saw: thousands of sprites a frame through the node's
        // setters. That check and the remembered cast are all that is inlined.
        const std::type_info* type = &typeid(*object);
        if (type == LastCast<T>::type) {
            return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + LastCast<T>::offset);
        }
        return nativeAsOtherType<T>(object, type);
    }
}

// The native of a script object as a T, or null. A class outside CCObject
// (the audio facade) is known by its script class alone: only objects of T's
// registered class, or of a foreign class registered as derived from it,
// stand for a T, so no other native is ever taken for one, nor one of them
// for an engine object.
template <class T> [[gnu::always_inline]] inline T* nativeOf(JSObject* obj) {
    if constexpr (std::is_base_of_v<engine::CCObject, T>) {
        return nativeAs<T>(jsb_get_native(obj));
    } else {
        js_type_class* type = jsb_find_type_class(TypeTest<T>::s_id());
        return type ? static_cast<T*>(jsb_get_foreign_native(obj, type->jsclass)) : nullptr;
    }
}

// thisNative for a receiver that is not an object: computed (a primitive or
// a missing receiver), then read. It takes the call's values rather than its
// CallArgs, so the wrapper's fast path keeps those in registers.
template <class T> [[gnu::noinline]] T* thisNativeOfComputedThis(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::RootedObject self(cx);
    if (!JS::CallArgsFromVp(argc, vp).computeThis(cx, &self)) {
        return nullptr;
    }
    return nativeOf<T>(self);
}

// `this` of a member wrapper (computed for primitives and missing receivers)
// and its native as a T; false when it has none or one of another class.
// Inlined into every wrapper: it is most of a setter's own work.
template <class T>
JSB_RETURN_CONVENTION [[gnu::always_inline]] inline bool thisNative(JSContext* cx, const JS::CallArgs& args, T** out) {
    // Reading the native cannot collect, so the receiver needs no root.
    *out = args.thisv().isObject() ? nativeOf<T>(&args.thisv().toObject())
                                   : thisNativeOfComputedThis<T>(cx, args.length(), args.base());
    return *out != nullptr;
}

// The `this` object of a body, whose native `this` the wrapper has checked
// (an object with a native, so never a primitive).
inline JSObject* thisObject(const JS::CallArgs& args) { return &args.thisv().toObject(); }
// The call's `this` as given, for a body that records it to call back with.
inline JS::Value thisValue(const JS::CallArgs& args) { return args.thisv(); }

// An object argument: a non-object (null and undefined included) clears ok
// and yields true; an object without a native of class T yields false (the
// caller raises "Invalid Native Object" at once).
template <class T> JSB_RETURN_CONVENTION bool toNative(JSContext* cx, JS::HandleValue v, T** out, bool& ok) {
    if (!v.isObject()) {
        ok = false;
        return true;
    }
    T* native = nativeOf<T>(&v.toObject());
    if (!native) {
        return false;
    }
    *out = native;
    return true;
}

// An object argument of a class that is not built yet: no script object can
// stand for one, so every object is refused and a non-object clears ok.
JSB_RETURN_CONVENTION inline bool toUnboundNative(JSContext* cx, JS::HandleValue v, bool& ok) {
    if (!v.isObject()) {
        ok = false;
        return true;
    }
    return false;
}

// An argument that must be some paired object although the native never
// reads it (touch events): a non-object clears ok, an object without a
// native yields false.
JSB_RETURN_CONVENTION inline bool toAnyPaired(JSContext*, JS::HandleValue v, bool& ok) {
    if (!v.isObject()) {
        ok = false;
        return true;
    }
    return jsb_get_native(&v.toObject()) != nullptr;
}

// -- argument conversions (false: the conversion failed) -------------------

// Integers: the host's clamping conversions. Script code a conversion runs
// (valueOf, toString) runs here first, so what it throws stays pending and
// reaches the script instead of the binding's message.
JSB_RETURN_CONVENTION bool toNumberValue(JSContext* cx, JS::HandleValue v, JS::MutableHandleValue number);
JSB_RETURN_CONVENTION inline bool toInt32(JSContext* cx, JS::HandleValue v, int32_t* out) {
    if (v.isNumber()) {
        return jsval_to_int32(cx, v, out);
    }
    JS::RootedValue number(cx);
    return toNumberValue(cx, v, &number) && jsval_to_int32(cx, number, out);
}
JSB_RETURN_CONVENTION inline bool toUint32(JSContext* cx, JS::HandleValue v, uint32_t* out) {
    if (v.isNumber()) {
        return jsval_to_uint32(cx, v, out);
    }
    JS::RootedValue number(cx);
    return toNumberValue(cx, v, &number) && jsval_to_uint32(cx, number, out);
}
JSB_RETURN_CONVENTION inline bool toUint16(JSContext* cx, JS::HandleValue v, uint16_t* out) {
    if (v.isNumber()) {
        return jsval_to_uint16(cx, v, out);
    }
    JS::RootedValue number(cx);
    return toNumberValue(cx, v, &number) && jsval_to_uint16(cx, number, out);
}
// Bytes keep the low 8 bits of the 16-bit conversion (256 gives 0, -1 gives 255).
JSB_RETURN_CONVENTION bool toUint8(JSContext* cx, JS::HandleValue v, uint8_t* out);
// Shorts keep the low 16 bits of the clamped 32-bit conversion.
JSB_RETURN_CONVENTION bool toInt16(JSContext* cx, JS::HandleValue v, int16_t* out);
// Any number, NaN included; fails only when the number conversion throws.
JSB_RETURN_CONVENTION bool toFloatSlow(JSContext* cx, JS::HandleValue v, float* out);
// A number converts in place: the hot setters take numbers. Other values
// convert through a local, so the caller's variable can stay in a register.
JSB_RETURN_CONVENTION [[gnu::always_inline]] inline bool toFloat(JSContext* cx, JS::HandleValue v, float* out) {
    if (v.isNumber()) {
        *out = static_cast<float>(v.toNumber());
        return true;
    }
    float converted = 0;
    if (!toFloatSlow(cx, v, &converted)) {
        return false;
    }
    *out = converted;
    return true;
}
JSB_RETURN_CONVENTION bool toDouble(JSContext* cx, JS::HandleValue v, double* out);
// Never fails: the script truth rules.
JSB_RETURN_CONVENTION inline bool toBool(JSContext*, JS::HandleValue v, bool* out) {
    *out = JS::ToBoolean(v);
    return true;
}
JSB_RETURN_CONVENTION inline bool toString(JSContext* cx, JS::HandleValue v, std::string* out) {
    return jsval_to_std_string(cx, v, out);
}
JSB_RETURN_CONVENTION inline bool toPoint(JSContext* cx, JS::HandleValue v, engine::CCPoint* out) {
    return jsval_to_ccpoint(cx, v, out);
}
JSB_RETURN_CONVENTION inline bool toSize(JSContext* cx, JS::HandleValue v, engine::CCSize* out) {
    return jsval_to_ccsize(cx, v, out);
}
JSB_RETURN_CONVENTION inline bool toRect(JSContext* cx, JS::HandleValue v, engine::CCRect* out) {
    return jsval_to_ccrect(cx, v, out);
}
JSB_RETURN_CONVENTION inline bool toColor3B(JSContext* cx, JS::HandleValue v, engine::ccColor3B* out) {
    return jsval_to_cccolor3b(cx, v, out);
}
JSB_RETURN_CONVENTION inline bool toColor4B(JSContext* cx, JS::HandleValue v, engine::ccColor4B* out) {
    return jsval_to_cccolor4b(cx, v, out);
}
JSB_RETURN_CONVENTION inline bool toColor4F(JSContext* cx, JS::HandleValue v, engine::ccColor4F* out) {
    return jsval_to_cccolor4f(cx, v, out);
}
JSB_RETURN_CONVENTION inline bool toAffineTransform(JSContext* cx, JS::HandleValue v, engine::CCAffineTransform* out) {
    return jsval_to_ccaffinetransform(cx, v, out);
}
// A font definition starts as the default one; the object's keys override it.
JSB_RETURN_CONVENTION inline bool toFontDefinition(JSContext* cx, JS::HandleValue v, engine::ccFontDefinition* out) {
    return jsval_to_ccfontdefinition(cx, v, out);
}
JSB_RETURN_CONVENTION inline bool toVertex3F(JSContext* cx, JS::HandleValue v, engine::ccVertex3F* out) {
    return jsval_to_ccvertex3f(cx, v, out);
}
JSB_RETURN_CONVENTION inline bool toQuad3(JSContext* cx, JS::HandleValue v, engine::ccQuad3* out) {
    return jsval_to_ccquad3(cx, v, out);
}
// A tile record whose current offset (in tiles) is the point; its place and
// displacement are 0.
JSB_RETURN_CONVENTION bool toTileOffset(JSContext* cx, JS::HandleValue v, engine::Tile* out);

// An in-out array: a script array of whole numbers copied for the native,
// which changes the copy in place; backUintArray writes it back.
class UintArray {
public:
    unsigned int* data() { return values.data(); }
    size_t size() const { return values.size(); }
    std::vector<uint32_t> values;
};
JSB_RETURN_CONVENTION inline bool toUintArray(JSContext* cx, JS::HandleValue v, UintArray* out) {
    return jsval_to_uint32_array(cx, v, &out->values);
}
// The copy's values into the script array's elements; false when the
// array refuses a write (the exception stays pending).
JSB_RETURN_CONVENTION bool backUintArray(JSContext* cx, JS::HandleValue v, const UintArray& array);

JSB_RETURN_CONVENTION inline bool toArray(JSContext* cx, JS::HandleValue v, engine::CCArray** out) {
    return jsval_to_ccarray(cx, v, out);
}
JSB_RETURN_CONVENTION inline bool toDictionary(JSContext* cx, JS::HandleValue v, engine::CCDictionary** out) {
    return jsval_to_ccdictionary(cx, v, out);
}

// Whether every element of the array is a T (void: a class not built yet,
// which no element can be).
bool everyElementIs(engine::CCArray* array, bool (*isT)(engine::CCObject*));
template <class T> bool isNativeOf(engine::CCObject* object) {
    if constexpr (std::is_void_v<T>) {
        return false;
    } else {
        return nativeAs<T>(object) != nullptr;
    }
}
// A script array whose every element converts to a T object; an element of
// another kind (a number, a plain object, a node where layers are asked
// for) fails the conversion instead of reaching a native that would use it
// as a T.
template <class T> JSB_RETURN_CONVENTION bool toArrayOf(JSContext* cx, JS::HandleValue v, engine::CCArray** out) {
    return jsval_to_ccarray(cx, v, out) && everyElementIs(*out, &isNativeOf<T>);
}
// A paired set whose every member is a T: a non-object or a set with other
// members clears ok; an object that is no set yields false.
bool everyMemberIs(engine::CCSet* set, bool (*isT)(engine::CCObject*));
template <class T> JSB_RETURN_CONVENTION bool toSetOf(JSContext* cx, JS::HandleValue v, engine::CCSet** out, bool& ok) {
    if (!toNative<engine::CCSet>(cx, v, out, ok)) {
        return false;
    }
    if (ok && !everyMemberIs(*out, &isNativeOf<T>)) {
        ok = false;
    }
    return true;
}

// -- the gl words -------------------------------------------------------------

// float: ToNumber rounded to a 32-bit float; NaN is refused (infinities pass).
JSB_RETURN_CONVENTION bool toGLfloat(JSContext* cx, JS::HandleValue v, float* out);
// name: the signed 32-bit conversion, its bits taken as unsigned (-1 gives
// 4294967295, 2^31 and above 2147483647).
JSB_RETURN_CONVENTION bool toGLname(JSContext* cx, JS::HandleValue v, uint32_t* out);
// Any value made a string, as UTF-8 text valid until the end of the frame.
JSB_RETURN_CONVENTION bool toCharPtr(JSContext* cx, JS::HandleValue v, const char** out);
// The same, and the text then written to the standard output followed by
// one blank (no line end); nothing is written when the conversion fails.
JSB_RETURN_CONVENTION bool toPrintedCharPtr(JSContext* cx, JS::HandleValue v, const char** out);

// Script memory that GL reads or writes in place. The holders keep the
// call's argument slot (rooted by the call, so a moving collection updates
// it), never the data's address: lengths are read when asked and the data
// only inside a no-GC scope, right before the GL call, after every script
// code the conversions run.

// A typed array or DataView.
class ArrayView {
public:
    // The bytes the view covers now (0 once its buffer is detached).
    size_t byteLength() const;
    // Its first byte, valid while nogc lives.
    void* data(const JS::AutoRequireNoGC& nogc) const;

private:
    friend bool toArrayView(JSContext* cx, JS::HandleValue v, ArrayView* out);
    const JS::Value* m_slot = nullptr;
};
// "Error converting value to object" for null and undefined, "Not an
// ArrayBufferView object" for any other value that is neither.
JSB_RETURN_CONVENTION bool toArrayView(JSContext* cx, JS::HandleValue v, ArrayView* out);

// A typed array of the one element type (used in place) or a plain array
// (its elements converted into a copy the holder owns).
class ElementData {
public:
    // The elements now: a typed array's length, or the copy's.
    size_t count() const;
    const float* floats(const JS::AutoRequireNoGC& nogc) const { return static_cast<const float*>(data(nogc)); }
    const int32_t* ints(const JS::AutoRequireNoGC& nogc) const { return static_cast<const int32_t*>(data(nogc)); }

private:
    friend bool toElementData(JSContext* cx, JS::HandleValue v, int viewType, ElementData* out);
    const void* data(const JS::AutoRequireNoGC& nogc) const;
    const JS::Value* m_typed = nullptr; // the typed array's slot; null for a copy
    std::vector<uint8_t> m_copy;
};
// float data: a Float32Array or a plain array of numbers; int data: an
// Int32Array (a Uint32Array is refused) or a plain array. Messages: "Error
// converting value to object", "TypedArray type different than expected
// type", "Object shall be a TypedArray or Sequence".
JSB_RETURN_CONVENTION bool toElementData(JSContext* cx, JS::HandleValue v, int viewType, ElementData* out);
JSB_RETURN_CONVENTION bool toFloatData(JSContext* cx, JS::HandleValue v, ElementData* out);
JSB_RETURN_CONVENTION bool toIntData(JSContext* cx, JS::HandleValue v, ElementData* out);

// -- results (false: the value could not be made, an exception is pending) --

JSB_RETURN_CONVENTION inline bool fromBool(JSContext*, bool value, JS::MutableHandleValue rval) {
    rval.setBoolean(value);
    return true;
}
JSB_RETURN_CONVENTION inline bool fromInt32(JSContext*, int32_t value, JS::MutableHandleValue rval) {
    rval.setInt32(value);
    return true;
}
// An integer below 2^31, a double above.
JSB_RETURN_CONVENTION inline bool fromUint32(JSContext*, uint32_t value, JS::MutableHandleValue rval) {
    rval.set(JS::NumberValue(value));
    return true;
}
// NaN becomes the engine's canonical NaN.
JSB_RETURN_CONVENTION inline bool fromDouble(JSContext*, double value, JS::MutableHandleValue rval) {
    rval.set(JS::NumberValue(JS::CanonicalizeNaN(value)));
    return true;
}
JSB_RETURN_CONVENTION inline bool fromFloat(JSContext* cx, float value, JS::MutableHandleValue rval) {
    return fromDouble(cx, static_cast<double>(value), rval);
}
// Null for a null or empty text.
JSB_RETURN_CONVENTION bool fromCString(JSContext* cx, const char* value, JS::MutableHandleValue rval);
JSB_RETURN_CONVENTION bool fromStdString(JSContext* cx, const std::string& value, JS::MutableHandleValue rval);
// The text of an engine string; null for a null string (a lookup that found
// nothing) as for an empty one.
JSB_RETURN_CONVENTION bool fromCCString(JSContext* cx, engine::CCString* value, JS::MutableHandleValue rval);
// Fresh plain objects; null when the engine cannot make one.
JSB_RETURN_CONVENTION bool fromPoint(JSContext* cx, const engine::CCPoint& value, JS::MutableHandleValue rval);
JSB_RETURN_CONVENTION bool fromSize(JSContext* cx, const engine::CCSize& value, JS::MutableHandleValue rval);
JSB_RETURN_CONVENTION bool fromRect(JSContext* cx, const engine::CCRect& value, JS::MutableHandleValue rval);
JSB_RETURN_CONVENTION bool fromColor3B(JSContext* cx, const engine::ccColor3B& value, JS::MutableHandleValue rval);
JSB_RETURN_CONVENTION bool fromColor4F(JSContext* cx, const engine::ccColor4F& value, JS::MutableHandleValue rval);
JSB_RETURN_CONVENTION bool fromAffineTransform(JSContext* cx, const engine::CCAffineTransform& value,
                                               JS::MutableHandleValue rval);
JSB_RETURN_CONVENTION bool fromVertex3F(JSContext* cx, const engine::ccVertex3F& value, JS::MutableHandleValue rval);
JSB_RETURN_CONVENTION bool fromQuad3(JSContext* cx, const engine::ccQuad3& value, JS::MutableHandleValue rval);
JSB_RETURN_CONVENTION bool fromArray(JSContext* cx, engine::CCArray* value, JS::MutableHandleValue rval);
JSB_RETURN_CONVENTION bool fromDictionary(JSContext* cx, engine::CCDictionary* value, JS::MutableHandleValue rval);

// An engine object result keeps its identity: the object already paired
// with the native, else a new one of the class the type lookup gives for
// its dynamic class, falling back to T; null for a null native or when no
// class fits.
template <class T> JSB_RETURN_CONVENTION bool fromNative(JSContext* cx, T* value, JS::MutableHandleValue rval) {
    rval.setNull();
    if (!value) {
        return true;
    }
    js_proxy* proxy = js_get_or_create_proxy<T>(cx, value);
    if (!proxy) {
        return !JS_IsExceptionPending(cx);
    }
    JSObject* obj = proxy->obj;
    if (obj) {
        rval.setObject(*obj);
    }
    return true;
}
// A native result as the class a row declares: unchanged when the native's
// result type converts to it, else checked with dynamic_cast (null when the
// object is not one).
template <class T, class U> T* resultAs(U* value) {
    if constexpr (std::is_convertible_v<U*, T*>) {
        return value;
    } else {
        return dynamic_cast<T*>(value);
    }
}

// A result of a class that is not built yet: no script class can show it.
template <class T> JSB_RETURN_CONVENTION bool fromUnboundNative(T*, JS::MutableHandleValue rval) {
    rval.setNull();
    return true;
}

// -- constructors and registration ------------------------------------------

// The own constructor's work after its count check (see constructPaired).
template <class T> JSB_RETURN_CONVENTION bool construct(JSContext* cx, const JS::CallArgs& args, T* native) {
    return constructPaired(cx, args, TypeTest<T>::s_id(), pairingKey(native));
}

// ctor: pairs a new native of T with `this`, breaking any earlier pairing of
// `this` (the earlier native lives on and gets a fresh script object when it
// is next handed out), and autoreleases it. Ignores its arguments.
JSB_RETURN_CONVENTION bool ctorPairKey(JSContext* cx, const JS::CallArgs& args, engine::CCObject* native);
template <class T> JSB_RETURN_CONVENTION bool ctorPair(JSContext* cx, const JS::CallArgs& args, T* native) {
    return ctorPairKey(cx, args, native);
}

// The prototype of a registered class, read from its type record: the
// reset's clean-up drops it with the record, so no stale prototype survives
// a restart, and a parent registered later gives null, never an old object.
class PrototypeGlobal {
public:
    constexpr explicit PrototypeGlobal(uint32_t (*typeId)()) : m_typeId(typeId) {}
    JSObject* get() const;
    operator JSObject*() const { return get(); }

private:
    uint32_t (*m_typeId)();
};

// Defines the class on the namespace object (constructor declared length 0,
// the accessors and the member table on the prototype, the statics and the
// constant values on the constructor), gives the namespace property the
// attributes nsattrs (-1: as the class definition leaves them), and enters
// the type record under typeId unless one is there (the first registration
// wins).
void registerClassWithId(JSContext* cx, JS::HandleObject ns, uint32_t typeId, const JSClass* clasp,
                         JSNative constructor, JSObject* parentProto, const JSFunctionSpec* funcs,
                         const JSFunctionSpec* staticFuncs, const JSPropertySpec* properties, int nsattrs,
                         const JSPropertySpec* staticValues = nullptr);
template <class T>
void registerClass(JSContext* cx, JS::HandleObject ns, const JSClass* clasp, JSNative constructor,
                   JSObject* parentProto, const JSFunctionSpec* funcs, const JSFunctionSpec* staticFuncs,
                   const JSPropertySpec* properties, int nsattrs, const JSPropertySpec* staticValues = nullptr) {
    if constexpr (!std::is_base_of_v<engine::CCObject, T>) {
        // A prototype is of its class, so the parent's class is at hand.
        jsb_register_foreign_class(clasp, parentProto ? JS::GetClass(parentProto) : nullptr);
    }
    registerClassWithId(cx, ns, TypeTest<T>::s_id(), clasp, constructor, parentProto, funcs, staticFuncs, properties,
                        nsattrs, staticValues);
}

// The namespace object global[name]: made as a plain object when undefined,
// else the value converted to an object (an existing one keeps its
// properties). False with an exception pending when it is no object.
JSB_RETURN_CONVENTION bool namespaceObject(JSContext* cx, JS::HandleObject global, const char* name,
                                           JS::MutableHandleObject ns);

// -- rows defined after registration ----------------------------------------

// One function row: name, native, declared length, attributes.
struct Row {
    const char* name;
    JSNative native;
    unsigned nargs;
    unsigned flags;
};

// Defines each row as a function on target, in order. A row that cannot be
// defined is logged ("jsb: cannot define ...") and the rest still are; a
// null target (a class that did not register) is logged once.
void defineRows(JSContext* cx, JS::HandleObject target, const Row* rows, size_t count, const char* targetName);
template <size_t N>
void defineRows(JSContext* cx, JS::HandleObject target, const Row (&rows)[N], const char* targetName = "object") {
    defineRows(cx, target, rows, N, targetName);
}

// The prototype and the constructor the class registry holds for a type id
// (never found by evaluating script text); null when the class did not
// register, which the extension rows report by path.
JSObject* registeredPrototype(uint32_t typeId, const char* path);
JSObject* registeredConstructor(uint32_t typeId, const char* path);

// A second constructor of a registered class: a native function named name,
// linked with the class's prototype (the prototype's constructor property
// and the function's prototype point at each other).
void linkConstructor(JSContext* cx, uint32_t typeId, const char* path, const char* name, JSNative native,
                     unsigned nargs);

// How an object block's object is found on the global object.
enum class ObjectCreation {
    No,      // it must exist
    Missing, // made as a plain object when undefined (a namespace)
    Always,  // a fresh plain object stored on the global object each time
};
// The object global[name] as the block says (a dotted name: the last name on
// the object the path before it finds, which must exist); false with an
// exception pending or, for No, when it is no object.
JSB_RETURN_CONVENTION bool objectOfGlobal(JSContext* cx, JS::HandleObject global, const char* name,
                                          ObjectCreation creation, JS::MutableHandleObject out);

// -- value kinds of the action tables ---------------------------------------

// A script array of three points: first control point, second control
// point, end position.
JSB_RETURN_CONVENTION bool toBezierConfig(JSContext* cx, JS::HandleValue v, engine::ccBezierConfig* out);
// A script array of points, made into a new autoreleased native array.
JSB_RETURN_CONVENTION bool toPointArray(JSContext* cx, JS::HandleValue v, engine::CCPointArray** out);
// A new script array of {x, y}; null for a null array.
JSB_RETURN_CONVENTION bool fromPointArray(JSContext* cx, engine::CCPointArray* value, JS::MutableHandleValue rval);

} // namespace jsb

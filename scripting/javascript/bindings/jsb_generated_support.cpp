// The out-of-line parts of the generated bindings' helpers: messages,
// narrowing conversions, record results, constructor pairing, registration.
#include "jsb_generated_support.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"

#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <jsfriendapi.h>

#include <cmath>

namespace jsb {

// Carries values, errors and objects between the script engine and native code. The to and from
// converters return false on failure, with the reason left as the pending script exception.
// registerClassWithId stores a class under its type id; constructPaired and PrototypeGlobal::get
// look it up there, so registration has to come first. Both constructor helpers put the new native
// in the autorelease pool and then bind it to a script object through jsb_new_proxy.
bool failAlways(JSContext* cx, const char* file, int line, const char* function, const char* message) {
    engine::CCLog("jsb: ERROR: File %s: Line: %d, Function: %s", file, line, function);
    engine::CCLog("%s", message);
    // Drops whatever a failed conversion left pending, so the script sees the given message and
    // not the earlier exception.
    JS_ClearPendingException(cx);
    JS_ReportErrorUTF8(cx, "%s", message);
    return false;
}

// With argc 1 and expected 3 the script reads "wrong number of arguments: 1, was expecting 3". The
// constant false lets a native end with return countError(...).
bool countError(JSContext* cx, unsigned argc, unsigned expected) {
    JS_ReportErrorUTF8(cx, "wrong number of arguments: %d, was expecting %d", static_cast<int>(argc),
                       static_cast<int>(expected));
    return false;
}

// For natives with no single expected count, such as creators that take one or more arguments.
bool plainCountError(JSContext* cx) {
    JS_ReportErrorUTF8(cx, "wrong number of arguments");
    return false;
}

// Applies the script's own coercion: "12" becomes 12 and undefined becomes NaN, both successes,
// while a Symbol throws and leaves number unchanged.
bool toNumberValue(JSContext* cx, JS::HandleValue v, JS::MutableHandleValue number) {
    double d = 0;
    if (!JS::ToNumber(cx, v, &d)) {
        return false;
    }
    number.setDouble(d);
    return true;
}

// Goes through toUint16 and keeps the low eight bits, so 300 becomes 44 and is not an error.
bool toUint8(JSContext* cx, JS::HandleValue v, uint8_t* out) {
    uint16_t wide = 0;
    if (!toUint16(cx, v, &wide)) {
        return false;
    }
    *out = static_cast<uint8_t>(wide & 0xFF);
    return true;
}

// Wraps modulo 65536 and does not clamp: 40000 becomes -25536 and 65537 becomes 1. The masking is
// done unsigned so that negative input keeps its low bits, and -1 stays -1.
bool toInt16(JSContext* cx, JS::HandleValue v, int16_t* out) {
    int32_t wide = 0;
    if (!toInt32(cx, v, &wide)) {
        return false;
    }
    *out = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(wide) & 0xFFFF));
    return true;
}

bool toDouble(JSContext* cx, JS::HandleValue v, double* out) { return JS::ToNumber(cx, v, out); }

// NaN passes through as a success, so a missing argument read as undefined is not caught here.
bool toFloat(JSContext* cx, JS::HandleValue v, float* out) {
    double d = 0;
    if (!JS::ToNumber(cx, v, &d)) {
        return false;
    }
    *out = static_cast<float>(d);
    return true;
}

// The converter returns a value with no status, so the pending exception is what tells failure. An
// exception left over from an earlier step would count as one too, so none may be pending on
// entry.
bool fromCString(JSContext* cx, const char* value, JS::MutableHandleValue rval) {
    rval.set(c_string_to_jsval(cx, value));
    return !JS_IsExceptionPending(cx);
}

bool fromStdString(JSContext* cx, const std::string& value, JS::MutableHandleValue rval) {
    rval.set(std_string_to_jsval(cx, value));
    return !JS_IsExceptionPending(cx);
}

// A null string becomes script null, which keeps it distinct from an empty string.
bool fromCCString(JSContext* cx, engine::CCString* value, JS::MutableHandleValue rval) {
    if (value == nullptr) {
        rval.setNull();
        return true;
    }
    return fromStdString(cx, value->m_sString, rval);
}

// Sets rval before the test, like the other record converters here, so callers must go by the
// returned bool and not by what rval holds.
bool fromPoint(JSContext* cx, const engine::CCPoint& value, JS::MutableHandleValue rval) {
    rval.set(ccpoint_to_jsval(cx, value));
    return !JS_IsExceptionPending(cx);
}

bool fromSize(JSContext* cx, const engine::CCSize& value, JS::MutableHandleValue rval) {
    rval.set(ccsize_to_jsval(cx, value));
    return !JS_IsExceptionPending(cx);
}

bool fromRect(JSContext* cx, const engine::CCRect& value, JS::MutableHandleValue rval) {
    rval.set(ccrect_to_jsval(cx, value));
    return !JS_IsExceptionPending(cx);
}

bool fromColor3B(JSContext* cx, const engine::ccColor3B& value, JS::MutableHandleValue rval) {
    rval.set(cccolor3b_to_jsval(cx, value));
    return !JS_IsExceptionPending(cx);
}

bool fromColor4F(JSContext* cx, const engine::ccColor4F& value, JS::MutableHandleValue rval) {
    rval.set(cccolor4f_to_jsval(cx, value));
    return !JS_IsExceptionPending(cx);
}

bool fromAffineTransform(JSContext* cx, const engine::CCAffineTransform& value, JS::MutableHandleValue rval) {
    rval.set(ccaffinetransform_to_jsval(cx, value));
    return !JS_IsExceptionPending(cx);
}

bool fromArray(JSContext* cx, engine::CCArray* value, JS::MutableHandleValue rval) {
    rval.set(ccarray_to_jsval(cx, value));
    return !JS_IsExceptionPending(cx);
}

bool fromDictionary(JSContext* cx, engine::CCDictionary* value, JS::MutableHandleValue rval) {
    rval.set(ccdictionary_to_jsval(cx, value));
    return !JS_IsExceptionPending(cx);
}

// A null array fails, but an empty one passes because no element contradicts the test.
bool everyElementIs(engine::CCArray* array, bool (*isT)(engine::CCObject*)) {
    if (!array) {
        return false;
    }
    for (unsigned int i = 0; i < array->count(); ++i) {
        if (!isT(array->objectAtIndex(i))) {
            return false;
        }
    }
    return true;
}

// The set is dereferenced at once, so it must not be null; an empty set passes.
bool everyMemberIs(engine::CCSet* set, bool (*isT)(engine::CCObject*)) {
    for (engine::CCObject* member : *set) {
        if (!isT(member)) {
            return false;
        }
    }
    return true;
}

// key must be the address of the CCObject itself: the cast from void* cannot adjust a pointer to
// some other base.
bool constructPaired(JSContext* cx, const JS::CallArgs& args, uint32_t typeId, void* key) {
    auto* native = static_cast<engine::CCObject*>(key);
    // Done before anything can fail, so each early return leaves the native to the pool.
    native->autorelease();
    js_type_class* type = jsb_find_type_class(typeId);
    if (!type) {
        // Only reachable when a constructor outlives its registration.
        JS_ReportErrorUTF8(cx, "%s", kInvalidNative);
        return false;
    }
    JS::RootedObject obj(cx);
    // isConstructing has to be tested first, since newTarget holds an object just in a
    // constructing call. For a plain new, newTarget equals the callee and the registered prototype
    // is used.
    if (args.isConstructing() && &args.newTarget().toObject() != &args.callee()) {
        // A script subclass (class X extends cc.Node): its own prototype.
        obj = JS_NewObjectForConstructor(cx, type->jsclass, args);
    } else {
        JS::RootedObject proto(cx, type->proto);
        obj = JS_NewObjectWithGivenProto(cx, type->jsclass, proto);
    }
    if (!obj) {
        // Out of memory: nothing is paired; the native goes with its pool.
        return false;
    }
    jsb_new_proxy(key, obj);
    args.rval().setObject(*obj);
    return true;
}

// Pairs the native with the object the call was made on, where constructPaired creates a new one.
// A primitive this goes through computeThis, which may fail.
bool ctorPairKey(JSContext* cx, const JS::CallArgs& args, engine::CCObject* native) {
    native->autorelease();
    JS::RootedObject self(cx);
    if (args.thisv().isObject()) {
        self = &args.thisv().toObject();
    } else if (!args.computeThis(cx, &self)) {
        return false;
    }
    jsb_new_proxy(native, self);
    args.rval().setUndefined();
    return true;
}

// Looks the class up on each call, so a later registration is picked up; before registration the
// result is null. The pointer is unrooted, so a caller must root it before anything that can
// collect garbage.
JSObject* PrototypeGlobal::get() const {
    js_type_class* type = jsb_find_type_class(m_typeId());
    return type ? type->proto.get() : nullptr;
}

void registerClassWithId(JSContext* cx, JS::HandleObject ns, uint32_t typeId, const JSClass* clasp,
                         JSNative constructor, JSObject* parentProto, const JSFunctionSpec* funcs,
                         const JSFunctionSpec* staticFuncs) {
    static const JSPropertySpec noProperties[] = {JS_PS_END};
    // Rooted before JS_InitClass, which allocates and could otherwise move or collect the parent.
    JS::RootedObject parent(cx, parentProto);
    JS::RootedObject proto(
        cx, JS_InitClass(cx, ns, parent, clasp, constructor, 0, noProperties, funcs, nullptr, staticFuncs));
    if (!proto) {
        return; // the host reports the pending exception after the callback
    }
    // Enumerable and read-only, but configurable, so a later registration of
    // the same script name can define it again.
    JS::RootedValue ctor(cx);
    // JS_InitClass has already put the constructor on ns; it is read back and defined again to
    // change its attributes.
    if (!JS_GetProperty(cx, ns, clasp->name, &ctor) ||
        !JS_DefineProperty(cx, ns, clasp->name, ctor, JSPROP_ENUMERATE | JSPROP_READONLY)) {
        return;
    }
    // Comes last, so a class that failed part way is not entered under its type id.
    jsb_register_type_class(typeId, clasp, proto, parent);
}

// Reuses the object already under this name, so several registrations can add to one namespace; a
// plain object is created and stored when the property is undefined.
bool namespaceObject(JSContext* cx, JS::HandleObject global, const char* name, JS::MutableHandleObject ns) {
    JS::RootedValue value(cx);
    if (!JS_GetProperty(cx, global, name, &value)) {
        return false;
    }
    if (value.isUndefined()) {
        ns.set(JS_NewPlainObject(cx));
        if (!ns) {
            return false;
        }
        value.setObject(*ns);
        return JS_SetProperty(cx, global, name, value);
    }
    JS::RootedObject obj(cx);
    if (!JS_ValueToObject(cx, value, &obj)) {
        return false;
    }
    ns.set(obj);
    return true;
}

} // namespace jsb

bool empty_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSString* id = JS_GetFunctionId(JS_GetObjectFunction(&args.callee()));
    JS::RootedString name(cx, id);
    // An anonymous function has no name and the encoding can fail; both leave text null, and the
    // message falls back to "this class".
    JS::UniqueChars text = name ? JS_EncodeStringToUTF8(cx, name) : nullptr;
    JS_ReportErrorUTF8(cx, "%s cannot be constructed", text ? text.get() : "this class");
    return false;
}

// The out-of-line parts of the generated bindings' helpers: messages,
// narrowing conversions, record results, constructor pairing, registration.
#include "jsb_generated_support.h"

#include "actions/CCActionCatmullRom.h"
#include "actions/CCActionTiledGrid.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"

#include <js/Array.h>
#include <js/Exception.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/experimental/TypedData.h>
#include <jsfriendapi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace jsb {

namespace {

// Conversions run one after another even when one has failed. Script code a
// later one runs (valueOf, toString, an array's getters) must not run with
// an exception pending, and must not replace it: the script receives the
// first exception raised. Held around such a conversion, this sets an
// earlier exception aside and puts it back afterwards, dropping whatever
// the conversion raised in between.
class KeepFirstException {
public:
    explicit KeepFirstException(JSContext* cx) : m_cx(cx), m_first(cx) {
        // m_kept is true only if an exception was pending and could be taken. Otherwise the
        // destructor does nothing, and an exception raised by the conversion itself stays pending
        // for the script.
        m_kept = JS_IsExceptionPending(cx) && JS::StealPendingExceptionStack(cx, &m_first);
    }
    ~KeepFirstException() {
        if (m_kept) {
            JS_ClearPendingException(m_cx);
            JS::SetPendingExceptionStack(m_cx, m_first);
        }
    }
    // A copy would put the same exception back a second time.
    KeepFirstException(const KeepFirstException&) = delete;
    KeepFirstException& operator=(const KeepFirstException&) = delete;

private:
    JSContext* m_cx;
    JS::ExceptionStack m_first;
    bool m_kept = false;
};

} // namespace

// Unlike jsb_raise, this replaces a pending exception: it is cleared first, so the script receives
// message whatever was raised before. message must not be null, as it goes straight to %s.
bool failAlways(JSContext* cx, const char* file, int line, const char* function, const char* message) {
    engine::CCLog("jsb: ERROR: File %s: Line: %d, Function: %s", file, line, function);
    engine::CCLog("%s", message);
    JS_ClearPendingException(cx);
    JS_ReportErrorUTF8(cx, "%s", message);
    return false;
}

bool countError(JSContext* cx, unsigned argc, unsigned expected) {
    JS_ReportErrorUTF8(cx, "wrong number of arguments: %d, was expecting %d", static_cast<int>(argc),
                       static_cast<int>(expected));
    return false;
}

bool plainCountError(JSContext* cx) {
    JS_ReportErrorUTF8(cx, "wrong number of arguments");
    return false;
}

// Follows the script's own Number conversion, so the string "12" gives 12 and undefined gives NaN,
// both as success. The result is stored as a double even when it is whole, and number is left
// alone on failure.
bool toNumberValue(JSContext* cx, JS::HandleValue v, JS::MutableHandleValue number) {
    KeepFirstException first(cx);
    double d = 0;
    if (!JS::ToNumber(cx, v, &d)) {
        return false;
    }
    number.setDouble(d);
    return true;
}

// Keeps the low eight bits and does not clamp: 300 is 0x12C, so 0x2C remains and the result is 44.
bool toUint8(JSContext* cx, JS::HandleValue v, uint8_t* out) {
    uint16_t wide = 0;
    if (!toUint16(cx, v, &wide)) {
        return false;
    }
    *out = static_cast<uint8_t>(wide & 0xFF);
    return true;
}

// Keeps the low sixteen bits and reads them as signed: 40000 is 0x9C40 and becomes 40000 - 65536 =
// -25536, while 70000 becomes 4464. Out of range input wraps and is no failure.
bool toInt16(JSContext* cx, JS::HandleValue v, int16_t* out) {
    int32_t wide = 0;
    if (!toInt32(cx, v, &wide)) {
        return false;
    }
    *out = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(wide) & 0xFFFF));
    return true;
}

bool toDouble(JSContext* cx, JS::HandleValue v, double* out) {
    KeepFirstException first(cx);
    return JS::ToNumber(cx, v, out);
}

bool toFloatSlow(JSContext* cx, JS::HandleValue v, float* out) {
    KeepFirstException first(cx);
    double d = 0;
    if (!JS::ToNumber(cx, v, &d)) {
        return false;
    }
    *out = static_cast<float>(d);
    return true;
}

bool toGLfloat(JSContext* cx, JS::HandleValue v, float* out) {
    KeepFirstException first(cx);
    double d = 0;
    if (!JS::ToNumber(cx, v, &d) || std::isnan(d)) {
        return false;
    }
    *out = static_cast<float>(d);
    return true;
}

// The bits are kept and only their reading changes, so -1 becomes 4294967295.
bool toGLname(JSContext* cx, JS::HandleValue v, uint32_t* out) {
    int32_t bits = 0;
    if (!toInt32(cx, v, &bits)) {
        return false;
    }
    *out = static_cast<uint32_t>(bits);
    return true;
}

bool toCharPtr(JSContext* cx, JS::HandleValue v, const char** out) {
    KeepFirstException first(cx);
    return jsval_to_charptr(cx, v, out);
}

bool toPrintedCharPtr(JSContext* cx, JS::HandleValue v, const char** out) {
    bool converted = false;
    {
        // The guard ends with this block, so an earlier exception is pending again before anything
        // is printed.
        KeepFirstException first(cx);
        converted = jsval_to_charptr(cx, v, out);
    }
    if (!converted) {
        return false;
    }
    // Each argument is followed by one space and no newline, so successive arguments land on the
    // same output line.
    fputs(*out, stdout);
    fputc(' ', stdout);
    return true;
}

// The length is asked of the view at each call and not cached, so it is the current one. Without a
// view it is 0, matching the null that data() gives.
size_t ArrayView::byteLength() const { return m_slot ? JS_GetArrayBufferViewByteLength(&m_slot->toObject()) : 0; }

// The pointer leads into memory the collector may move or free, so it may be used only while the
// caller's nogc guard is alive.
void* ArrayView::data(const JS::AutoRequireNoGC& nogc) const {
    if (!m_slot) {
        return nullptr;
    }
    bool shared = false;
    return JS_GetArrayBufferViewData(&m_slot->toObject(), &shared, nogc);
}

bool toArrayView(JSContext* cx, JS::HandleValue v, ArrayView* out) {
    if (!JSB_check_arraybufferview(cx, v)) {
        return false;
    }
    // This is the address of the rooted argument slot, not of the object. When the collector moves
    // the object it updates the slot, so later reads still find it, but the ArrayView must not
    // outlive that slot.
    out->m_slot = v.address();
    return true;
}

// Either the script's typed array is used in place or m_copy holds the converted elements at four
// bytes each, so 12 bytes in m_copy count as 3 elements. Any view type passed to toElementData has
// to be four bytes wide for this to hold.
size_t ElementData::count() const { return m_typed ? JS_GetTypedArrayLength(&m_typed->toObject()) : m_copy.size() / 4; }

// As with ArrayView, a pointer into a typed array holds only under nogc. The m_copy pointer lasts
// as long as this object and its buffer stay unchanged.
const void* ElementData::data(const JS::AutoRequireNoGC& nogc) const {
    if (!m_typed) {
        return m_copy.data();
    }
    bool shared = false;
    return JS_GetArrayBufferViewData(&m_typed->toObject(), &shared, nogc);
}

bool toElementData(JSContext* cx, JS::HandleValue v, int viewType, ElementData* out) {
    KeepFirstException first(cx);
    bool typed = false;
    if (!JSB_jsval_typedarray_to_elements(cx, v, viewType, &typed, &out->m_copy)) {
        return false;
    }
    // Cleared for converted input, so an ElementData used again does not go on reading the typed
    // array of an earlier call.
    out->m_typed = typed ? v.address() : nullptr;
    return true;
}

bool toFloatData(JSContext* cx, JS::HandleValue v, ElementData* out) {
    return toElementData(cx, v, static_cast<int>(js::Scalar::Float32), out);
}

bool toIntData(JSContext* cx, JS::HandleValue v, ElementData* out) {
    return toElementData(cx, v, static_cast<int>(js::Scalar::Int32), out);
}

// The converter returns a value and no status, so success is judged by whether an exception is
// pending. One left over from before the call therefore also gives false, with rval already set.
// The other converters below that end in this test behave the same way.
bool fromCString(JSContext* cx, const char* value, JS::MutableHandleValue rval) {
    rval.set(c_string_to_jsval(cx, value));
    return !JS_IsExceptionPending(cx);
}

bool fromStdString(JSContext* cx, const std::string& value, JS::MutableHandleValue rval) {
    rval.set(std_string_to_jsval(cx, value));
    return !JS_IsExceptionPending(cx);
}

// Only the position comes from the script; the other fields are reset to those of a fresh Tile. A
// failed conversion leaves *out as it was.
bool toTileOffset(JSContext* cx, JS::HandleValue v, engine::Tile* out) {
    engine::CCPoint offset;
    if (!jsval_to_ccpoint(cx, v, &offset)) {
        return false;
    }
    *out = engine::Tile{};
    out->position = offset;
    return true;
}

// Copies the native values back into the script's array, so the script sees what the call left in
// them. v must already be known to be an object, since toObject() does not convert. A failed write
// stops the loop and leaves the elements before it changed.
bool backUintArray(JSContext* cx, JS::HandleValue v, const UintArray& array) {
    JS::RootedObject obj(cx, &v.toObject());
    for (size_t i = 0; i < array.values.size(); ++i) {
        // Passed as a double because an unsigned value such as 4294967295 does not fit the int32
        // form of a script number.
        if (!JS_SetElement(cx, obj, static_cast<uint32_t>(i), static_cast<double>(array.values[i]))) {
            return false;
        }
    }
    return true;
}

bool fromVertex3F(JSContext* cx, const engine::ccVertex3F& value, JS::MutableHandleValue rval) {
    rval.set(ccvertex3f_to_jsval(cx, value));
    return !JS_IsExceptionPending(cx);
}

bool fromQuad3(JSContext* cx, const engine::ccQuad3& value, JS::MutableHandleValue rval) {
    rval.set(ccquad3_to_jsval(cx, value));
    return !JS_IsExceptionPending(cx);
}

// A null string is a valid result and reaches the script as null, not as an empty string.
bool fromCCString(JSContext* cx, engine::CCString* value, JS::MutableHandleValue rval) {
    if (value == nullptr) {
        rval.setNull();
        return true;
    }
    return fromStdString(cx, value->m_sString, rval);
}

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

// A null array fails but an empty one passes, since no element contradicts the test. The walk
// stops at the first element that isT refuses.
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

// set must not be null, as it is dereferenced at once; an empty set passes.
bool everyMemberIs(engine::CCSet* set, bool (*isT)(engine::CCObject*)) {
    for (engine::CCObject* member : *set) {
        if (!isT(member)) {
            return false;
        }
    }
    return true;
}

// Makes the script object for a newly built native and pairs the two. key must have been made from
// an engine::CCObject pointer, because the cast back from void* adjusts no address. The
// autorelease comes before anything that can fail, so each early return leaves the native to its
// pool.
bool constructPaired(JSContext* cx, const JS::CallArgs& args, uint32_t typeId, void* key) {
    auto* native = static_cast<engine::CCObject*>(key);
    native->autorelease();
    js_type_class* type = jsb_find_type_class(typeId);
    if (!type) {
        // Only reachable when a constructor outlives its registration.
        JS_ReportErrorUTF8(cx, "%s", kInvalidNative);
        return false;
    }
    JS::RootedObject obj(cx);
    // In "new Base()" newTarget is the callee itself; in "new Sub()" it is Sub, whose prototype
    // the object must get. isConstructing() is tested first because a plain call has no newTarget
    // object to read.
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
    // The pairing waits until the object exists, so no failure above leaves a native paired with
    // nothing.
    jsb_new_proxy(key, obj);
    args.rval().setObject(*obj);
    return true;
}

// Pairs native with the this object of the call and creates none, unlike constructPaired. When
// this is not an object, computeThis boxes a primitive or falls back to the global object. The
// call itself returns undefined, as the pairing is its result.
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

// Looked up by type id at each call, so a prototype registered later is found and no stale pointer
// is kept. Null means the type is not registered.
JSObject* PrototypeGlobal::get() const {
    js_type_class* type = jsb_find_type_class(m_typeId());
    return type ? type->proto.get() : nullptr;
}

// JS_InitClass makes the prototype and puts the constructor on ns; the constructor is then read
// back by its script name so that both can be recorded. Recording comes last, so after any failure
// the type is not recorded by this call. A negative nsattrs leaves the attributes JS_InitClass
// gave the constructor.
void registerClassWithId(JSContext* cx, JS::HandleObject ns, uint32_t typeId, const JSClass* clasp,
                         JSNative constructor, JSObject* parentProto, const JSFunctionSpec* funcs,
                         const JSFunctionSpec* staticFuncs, const JSPropertySpec* properties, int nsattrs,
                         const JSPropertySpec* staticValues) {
    static const JSPropertySpec noProperties[] = {JS_PS_END};
    JS::RootedObject parent(cx, parentProto);
    JS::RootedObject proto(cx, JS_InitClass(cx, ns, parent, clasp, constructor, 0,
                                            properties ? properties : noProperties, funcs, staticValues, staticFuncs));
    if (!proto) {
        return; // the host reports the pending exception after the callback
    }
    JS::RootedValue ctor(cx);
    if (!JS_GetProperty(cx, ns, clasp->name, &ctor) || !ctor.isObject()) {
        return;
    }
    // Enumerable and read-only (3) for the generated classes, but
    // configurable, so a later registration of the same script name can
    // define it again.
    if (nsattrs >= 0 && !JS_DefineProperty(cx, ns, clasp->name, ctor, static_cast<unsigned>(nsattrs))) {
        return;
    }
    JS::RootedObject ctorObject(cx, &ctor.toObject());
    jsb_register_type_class(typeId, clasp, proto, parent, ctorObject);
}

// Finds the named object or makes it. A missing or undefined property gets a new plain object
// stored under the name, and an existing primitive is boxed. A property holding null succeeds with
// ns null, so the caller needs its own null test, like the one at the start of defineRows.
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

// Takes an explicit count, so rows needs no end marker. One refused row is logged and skipped, and
// the rest are still defined.
void defineRows(JSContext* cx, JS::HandleObject target, const Row* rows, size_t count, const char* targetName) {
    if (!target) {
        engine::CCLog("jsb: %s did not register; its rows are left out", targetName);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!JS_DefineFunction(cx, target, rows[i].name, rows[i].native, rows[i].nargs, rows[i].flags)) {
            // A permanent property of other attributes refuses the row.
            engine::CCLog("jsb: cannot define %s.%s", targetName, rows[i].name);
            // The next row must not start with this row's exception pending, and the caller must
            // not see a failure already logged.
            JS_ClearPendingException(cx);
        }
    }
}

// Returns a bare pointer, null when the type is unknown. The caller must root it before doing
// anything that can collect, as linkConstructor does.
JSObject* registeredPrototype(uint32_t typeId, const char* path) {
    js_type_class* type = jsb_find_type_class(typeId);
    return type ? type->proto.get() : nullptr;
}

JSObject* registeredConstructor(uint32_t typeId, const char* path) {
    js_type_class* type = jsb_find_type_class(typeId);
    return type ? type->ctor.get() : nullptr;
}

// Gives an already registered prototype a further constructor. Linking sets the prototype property
// of the new function and the constructor property of proto, so proto.constructor names the new
// function afterwards. The function is not stored in any namespace here.
void linkConstructor(JSContext* cx, uint32_t typeId, const char* path, const char* name, JSNative native,
                     unsigned nargs) {
    JS::RootedObject proto(cx, registeredPrototype(typeId, path));
    if (!proto) {
        engine::CCLog("jsb: %s did not register; its second constructor is left out", path);
        return;
    }
    JSFunction* fn = JS_NewFunction(cx, native, nargs, JSFUN_CONSTRUCTOR, name);
    JS::RootedObject ctor(cx, fn ? JS_GetFunctionObject(fn) : nullptr);
    if (!ctor || !JS_LinkConstructorAndPrototype(cx, ctor, proto)) {
        engine::CCLog("jsb: cannot link %s.%s", path, name);
        JS_ClearPendingException(cx);
    }
}

// Finds or makes the object that rows are to be defined on; creation applies only to the last name
// of the path. Missing keeps an existing object and makes an absent one, Always replaces whatever
// is there, and otherwise the object must exist. False can come without a pending exception, when
// a name on the path holds no object and only the log says so.
bool objectOfGlobal(JSContext* cx, JS::HandleObject global, const char* name, ObjectCreation creation,
                    JS::MutableHandleObject out) {
    // A dotted name: the objects before its last name must exist.
    JS::RootedObject holder(cx, global);
    std::string leaf = name;
    // Each turn moves holder one name down and cuts that name off leaf. For "a.b.c" holder becomes
    // a, then a.b, and leaf ends as "c"; a name without a dot skips the loop and stays on global.
    for (size_t dot = leaf.find('.'); dot != std::string::npos; dot = leaf.find('.')) {
        JS::RootedValue step(cx);
        if (!JS_GetProperty(cx, holder, leaf.substr(0, dot).c_str(), &step)) {
            return false;
        }
        if (!step.isObject()) {
            engine::CCLog("jsb: %s is no object; its rows are left out", name);
            return false;
        }
        holder = &step.toObject();
        leaf.erase(0, dot + 1);
    }
    if (creation == ObjectCreation::Missing) {
        return namespaceObject(cx, holder, leaf.c_str(), out);
    }
    if (creation == ObjectCreation::Always) {
        // Stored even when it cannot be made (null), as the host always did.
        out.set(JS_NewPlainObject(cx));
        JS::RootedValue value(cx, out ? JS::ObjectValue(*out) : JS::NullValue());
        // The null is stored first and out tested after, so a failed creation still gives false.
        return JS_SetProperty(cx, holder, leaf.c_str(), value) && out;
    }
    JS::RootedValue value(cx);
    if (!JS_GetProperty(cx, holder, leaf.c_str(), &value)) {
        return false;
    }
    if (!value.isObject()) {
        engine::CCLog("jsb: %s is no object; its rows are left out", name);
        return false;
    }
    out.set(&value.toObject());
    return true;
}

// format must hold exactly one %s, for name. Text beyond 255 bytes is cut off, and an exception
// already pending is kept because jsb_raise does the raising.
bool raiseNamed(JSContext* cx, const char* format, const char* name) {
    char message[256];
    std::snprintf(message, sizeof(message), format, name);
    return jsb_raise(cx, message);
}

// The format decides which value it gets: one with %s receives name, otherwise one with %d
// receives argc, so "got %d" with three arguments gives "got 3". It may hold one conversion at
// most.
bool countErrorText(JSContext* cx, unsigned argc, const char* format, const char* name) {
    char message[256];
    if (std::strstr(format, "%s")) {
        std::snprintf(message, sizeof(message), format, name);
    } else if (std::strstr(format, "%d")) {
        std::snprintf(message, sizeof(message), format, static_cast<int>(argc));
    } else {
        // Text with neither conversion is copied as data, so it is not read as a format.
        std::snprintf(message, sizeof(message), "%s", format);
    }
    JS_ReportErrorUTF8(cx, "%s", message);
    return false;
}

// -- value kinds of the action tables ---------------------------------------

namespace {

// The points of a script array, in a buffer this owns.
struct PointList {
    // The converter hands over a buffer that has to be released with free, so delete[] must not be
    // used on it.
    std::unique_ptr<engine::CCPoint, decltype(&std::free)> points{nullptr, &std::free};
    int count = 0;

    bool read(JSContext* cx, JS::HandleValue v) {
        engine::CCPoint* buffer = nullptr;
        if (!jsval_to_ccarray_of_CCPoint(cx, v, &buffer, &count)) {
            return false;
        }
        // Ownership passes here, so the buffer is freed on every later return of the function that
        // holds the list.
        points.reset(buffer);
        return true;
    }
};

} // namespace

// Takes the first three points in order as first control point, second control point and end;
// further ones are ignored. Too few points gives false without raising an exception here, and out
// is then untouched.
bool toBezierConfig(JSContext* cx, JS::HandleValue v, engine::ccBezierConfig* out) {
    PointList list;
    if (!list.read(cx, v) || list.count < 3) {
        return false;
    }
    out->controlPoint_1 = list.points.get()[0];
    out->controlPoint_2 = list.points.get()[1];
    out->endPosition = list.points.get()[2];
    return true;
}

// *out is set only once all points are added. An empty script array is accepted and gives an array
// made for 0 points.
bool toPointArray(JSContext* cx, JS::HandleValue v, engine::CCPointArray** out) {
    PointList list;
    if (!list.read(cx, v)) {
        return false;
    }
    engine::CCPointArray* array = engine::CCPointArray::create(static_cast<unsigned int>(list.count));
    if (!array) {
        return false;
    }
    for (int i = 0; i < list.count; ++i) {
        array->addControlPoint(list.points.get()[i]);
    }
    *out = array;
    return true;
}

// rval is null from the start, so a failure part way never exposes a half filled array. A null
// value is a success and stays null.
bool fromPointArray(JSContext* cx, engine::CCPointArray* value, JS::MutableHandleValue rval) {
    rval.setNull();
    if (!value) {
        return true;
    }
    const unsigned int count = value->count();
    JS::RootedObject array(cx, JS::NewArrayObject(cx, count));
    if (!array) {
        return false;
    }
    // One rooted slot serves all points, keeping each new point object alive while JS_SetElement
    // stores it.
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

// Can stand as the constructor of any class scripts may not create, since it takes the name for
// its message from the function being called. If that function has no name, or the name cannot be
// encoded, the message says "this class".
bool empty_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSString* id = JS_GetFunctionId(JS_GetObjectFunction(&args.callee()));
    // Encoding the name can allocate and so collect, which is why the string is rooted first.
    JS::RootedString name(cx, id);
    JS::UniqueChars text = name ? JS_EncodeStringToUTF8(cx, name) : nullptr;
    JS_ReportErrorUTF8(cx, "%s cannot be constructed", text ? text.get() : "this class");
    return false;
}

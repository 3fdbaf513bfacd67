// Pairing of native objects with script objects, and the table of script
// classes by native type id. Every binding answers "which native stands behind
// this script object" and "which script object stands for this native" here.
//
// Stable API (generated and hand-written bindings build on these names):
//
//   struct js_proxy        {ptr, obj}: one pairing; obj is traced strongly
//                          while the record exists ("rooted while the native
//                          lives").
//   struct js_type_class   {type, jsclass, proto, parentProto}: one script class.
//   jsb_new_proxy(native, obj)          pair (and root); returns the record
//   jsb_get_native_proxy(native)        record by native pointer, or null
//   jsb_get_js_proxy(obj)               record by script object, or null
//   jsb_remove_proxy(nativeRec, jsRec)  break the pair (either may be null,
//                                       both may be the same record)
//   jsb_get_native(obj)                 the native of a script object, or null
//                                       (null for objects of foreign classes)
//   jsb_register_foreign_class(cls)     a class whose natives are no CCObject
//   jsb_get_foreign_native(obj, cls)    the native of an object of cls or
//                                       of a foreign class derived from it
//   jsb_type_hash(name)                 the type-name hash
//   TypeTest<T>::s_id()                 hash of typeid(T).name(), kept
//   jsb_register_type_class(id, cls, proto, parentProto)   first id wins (a
//                                       second class of a taken id is logged)
//   jsb_find_type_class(id)             record or null
//   jsb_get_type_for_dynamic_name(name, fallbackId)   the lookup rule with the
//                                       fallback id chosen by the caller
//   jsb_create_proxy_of_type(cx, native, type)        lookup-or-create
//   jsb_set_reserved_slot / jsb_get_reserved_slot     caller slots 0 and 1
//   JSBTraced                           base of native holders of script
//                                       values that the host traces
//
// How pairing survives the moving GC: the records live in a table keyed by
// the native pointer (stable) and hold the script object as JS::Heap, traced
// by one extra-roots tracer, so moves update them. Script to native reads the
// native slot of bound classes (JSB_CLASS_FLAGS); other objects (plain objects
// paired by hand) go through a GCHashMap keyed with MovableCellHasher, whose
// hash survives moves. A pair is one record; "native-keyed" and "script-keyed"
// records of the tables are the same record here. Main thread only.
//
// Engine objects are paired under their CCObject* address, so the same object
// reached through different static types finds the same record.
#pragma once

#include "js_bindings_config.h"

#include <js/Object.h>
#include <js/RootingAPI.h>
#include <js/TracingAPI.h>
#include <js/TypeDecls.h>
#include <js/Value.h>

#include <cstddef>
#include <cstdint>
#include <typeinfo>

struct JSClass;

// One pairing. Do not copy; read obj through its get() (the read barrier).
struct js_proxy {
    void* ptr = nullptr;
    JS::Heap<JSObject*> obj;
};

// One registered script class. The class definition is owned by whoever
// registered it (normally a static JSClass); proto and parentProto are traced
// while the record exists (until the host's reset or clean-up).
struct js_type_class {
    uint32_t type = 0;
    const JSClass* jsclass = nullptr;
    JS::Heap<JSObject*> proto;
    JS::Heap<JSObject*> parentProto;
    JS::Heap<JSObject*> ctor; // the class object, where the class registry finds it
};

// Pairs native with obj and roots obj for as long as the pair exists. An
// earlier pair of either side is broken first, so pairs stay one to one.
// Returns the record (null only for a null native or object).
js_proxy* jsb_new_proxy(void* native, JS::HandleObject obj);
js_proxy* jsb_get_native_proxy(void* native);
js_proxy* jsb_get_js_proxy(JSObject* obj);
// Breaks the pair: clears the script object's native slot (or map entry),
// stops tracing it and frees the record. Null records are ignored.
void jsb_remove_proxy(js_proxy* nativeProxy, js_proxy* jsProxy);
namespace jsb_internal {
// The engine class jsb_get_native saw last (main thread only). A class is
// registered foreign before any object of it exists, and forgets this.
extern const JSClass* g_lastEngineClass;
// jsb_get_native for an object of any other class (or null).
void* nativeOfOtherClass(JSObject* obj);
} // namespace jsb_internal

// The native paired with obj, or null ("Invalid Native Object" for callers).
// Every call from script comes here, mostly with the class of the call before
// (thousands of sprites a frame): that class is known to be an engine class
// with the native slot, so the one compare and load are inlined into every
// binding and the foreign list is not read.
[[gnu::always_inline]] inline void* jsb_get_native(JSObject* obj) {
    if (obj && JS::GetClass(obj) == jsb_internal::g_lastEngineClass) {
        return JS::GetMaybePtrFromReservedSlot<void>(obj, JSB_SLOT_NATIVE);
    }
    return jsb_internal::nativeOfOtherClass(obj);
}

// Classes whose natives are not engine objects (the audio facade). Every
// engine-object path reads natives through jsb_get_native, so it answers null
// for their objects; jsb_get_foreign_native hands the native out only to a
// caller naming the object's class or a foreign class it derives from (the
// parent given at registration; single inheritance, so the native's address
// is the same as either class).
void jsb_register_foreign_class(const JSClass* jsclass, const JSClass* parent = nullptr);
void* jsb_get_foreign_native(JSObject* obj, const JSClass* expected);

// Number of live pairs and of type records (tests and leak checks).
size_t jsb_proxy_count();
size_t jsb_type_class_count();

// Type-name hash: h = 0; for each byte h = h * 16777619 (mod 2^32), then
// h ^= the byte upper-cased (ASCII letters only). "" gives 0.
uint32_t jsb_type_hash(const char* name);

template <class T> struct TypeTest {
    // The id of T's own run-time type name, computed once per process.
    static uint32_t s_id() {
        static const uint32_t id = jsb_type_hash(typeid(T).name());
        return id;
    }
};

// Adds a type record unless one with this id exists (the first registration
// wins); returns the record that stands under the id afterwards.
js_type_class* jsb_register_type_class(uint32_t typeId, const JSClass* jsclass, JS::HandleObject proto,
                                       JS::HandleObject parentProto, JS::HandleObject ctor = nullptr);
js_type_class* jsb_find_type_class(uint32_t typeId);
// The record of the dynamic type name when registered, else that of fallbackId
// (the TypeInfo id or the static type's id, chosen by the caller), or null.
js_type_class* jsb_get_type_for_dynamic_name(const char* dynamicTypeName, uint32_t fallbackId);

// The pair of native when there is one (whatever its class); otherwise a new
// object of type's class and prototype, paired and rooted. Null for a null
// native or type, or when the object cannot be made (then nothing is paired).
js_proxy* jsb_create_proxy_of_type(JSContext* cx, void* native, js_type_class* type);

// Caller slots (JSB_SLOT_CALLBACK, JSB_SLOT_THIS) of bound-class objects.
// Setting a slot the object's class lacks does nothing and yields false;
// reading one gives undefined.
bool jsb_set_reserved_slot(JSObject* obj, uint32_t slot, const JS::Value& value);
JS::Value jsb_get_reserved_slot(JSObject* obj, uint32_t slot);
// True for objects of classes made with JSB_CLASS_FLAGS.
bool jsb_is_bound_object(JSObject* obj);

// A native holder of script values (callback wrappers, handlers): the host's
// tracer calls trace() on every live holder, strongly. Construct and destroy
// on the main thread; members are JS::Heap and traced with JS::TraceEdge.
class JSBTraced {
public:
    JSBTraced();
    virtual ~JSBTraced();
    JSBTraced(const JSBTraced&) = delete;
    JSBTraced& operator=(const JSBTraced&) = delete;
    virtual void trace(JSTracer* trc) = 0;
    // The context's scripts go (a reset, the end): let go of every script
    // value held, so a native that outlives them (a widget's listener, a
    // scheduled wrapper) never calls into them or keeps them alive; what
    // holds nothing then does nothing. Runs on every live holder in turn, so
    // it makes and frees no holder.
    virtual void dropScriptValues() = 0;
};

// Host side of the pairing: the tracer, the moving switch and the resets.
namespace jsb_internal {
// Installs the one extra-roots tracer on the context.
void attachTracer(JSContext* cx);
// Breaks every pair (slots and map entries cleared) and drops every type
// record: the reset and clean-up step ("removeAllRoots").
void removeAllPairsAndTypes();
// dropScriptValues() of every live holder: the clean-up's last step.
void dropHeldScriptValues();
} // namespace jsb_internal

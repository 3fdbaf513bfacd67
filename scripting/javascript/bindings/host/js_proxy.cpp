// The pairing tables, the type table and the one tracer that keeps every
// paired script object, every prototype and every traced holder alive and
// up to date across moving collections.
#include "js_proxy.h"

#include "ccTypeInfo.h"
#include "platform/CCCommon.h"

#include <js/GCHashTable.h>
#include <js/GCPolicyAPI.h>
#include <js/Object.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

template <> struct JS::GCPolicy<js_proxy*> : public JS::IgnoreGCPolicy<js_proxy*> {};

namespace {

using PlainObjectMap =
    JS::GCHashMap<JS::Heap<JSObject*>, js_proxy*, js::MovableCellHasher<JS::Heap<JSObject*>>, js::SystemAllocPolicy>;

struct PairingState {
    // Records are heap-allocated and never move, so their JS::Heap fields can
    // be traced in place.
    std::unordered_map<void*, js_proxy*> byNative;
    // Plain (non-bound) script objects paired by hand.
    PlainObjectMap plainObjects;
    std::unordered_map<uint32_t, std::unique_ptr<js_type_class>> types;
    std::unordered_set<JSBTraced*> holders;
};

PairingState& state() {
    // Never destroyed: JS::Heap destructors must not run after the runtime.
    static PairingState* s = new PairingState();
    return *s;
}

const JSClass* classOf(JSObject* obj) { return JS::GetClass(obj); }

bool isBoundClass(const JSClass* clasp) {
    return clasp && (clasp->flags & JSB_CLASS_MARK) && JSCLASS_RESERVED_SLOTS(clasp) > JSB_SLOT_NATIVE;
}

void traceAll(JSTracer* trc, void*) {
    PairingState& s = state();
    for (auto& [native, record] : s.byNative) {
        JS::TraceEdge(trc, &record->obj, "jsb paired object");
    }
    s.plainObjects.trace(trc);
    for (auto& [id, type] : s.types) {
        JS::TraceEdge(trc, &type->proto, "jsb prototype");
        JS::TraceEdge(trc, &type->parentProto, "jsb parent prototype");
        JS::TraceEdge(trc, &type->ctor, "jsb class object");
    }
    for (JSBTraced* holder : s.holders) {
        holder->trace(trc);
    }
}

// Unlinks the script side of a record: the native slot or the map entry.
void unlinkScriptSide(js_proxy* record) {
    JSObject* obj = record->obj.unbarrieredGet();
    if (!obj) {
        return;
    }
    if (isBoundClass(classOf(obj))) {
        JS::SetReservedSlot(obj, JSB_SLOT_NATIVE, JS::UndefinedValue());
    } else {
        state().plainObjects.remove(obj);
    }
}

void destroyRecord(js_proxy* record) {
    if (!record) {
        return;
    }
    PairingState& s = state();
    unlinkScriptSide(record);
    auto it = s.byNative.find(record->ptr);
    if (it != s.byNative.end() && it->second == record) {
        s.byNative.erase(it);
    }
    delete record;
}

} // namespace

js_proxy* jsb_new_proxy(void* native, JS::HandleObject obj) {
    if (!native || !obj) {
        return nullptr;
    }
    // Keep pairs one to one: an earlier pair of either side goes first.
    destroyRecord(jsb_get_native_proxy(native));
    destroyRecord(jsb_get_js_proxy(obj));

    PairingState& s = state();
    auto* record = new js_proxy();
    record->ptr = native;
    record->obj = obj;
    if (isBoundClass(classOf(obj))) {
        JS::SetReservedSlot(obj, JSB_SLOT_NATIVE, JS::PrivateValue(native));
    } else if (!s.plainObjects.put(obj.get(), record)) {
        delete record;
        return nullptr;
    }
    s.byNative[native] = record;
    return record;
}

js_proxy* jsb_get_native_proxy(void* native) {
    PairingState& s = state();
    auto it = s.byNative.find(native);
    return it == s.byNative.end() ? nullptr : it->second;
}

js_proxy* jsb_get_js_proxy(JSObject* obj) {
    if (!obj) {
        return nullptr;
    }
    if (isBoundClass(classOf(obj))) {
        void* native = JS::GetMaybePtrFromReservedSlot<void>(obj, JSB_SLOT_NATIVE);
        if (!native) {
            return nullptr;
        }
        js_proxy* record = jsb_get_native_proxy(native);
        return record && record->obj.unbarrieredGet() == obj ? record : nullptr;
    }
    PairingState& s = state();
    if (s.plainObjects.empty()) {
        return nullptr;
    }
    auto p = s.plainObjects.lookup(obj);
    return p ? p->value() : nullptr;
}

void jsb_remove_proxy(js_proxy* nativeProxy, js_proxy* jsProxy) {
    destroyRecord(nativeProxy);
    if (jsProxy != nativeProxy) {
        destroyRecord(jsProxy);
    }
}

namespace {

// A handful of classes at most, each with the foreign class it derives from
// (or null); registered again at every host start.
std::vector<std::pair<const JSClass*, const JSClass*>>& foreignClasses() {
    static auto* classes = new std::vector<std::pair<const JSClass*, const JSClass*>>();
    return *classes;
}

const std::pair<const JSClass*, const JSClass*>* foreignEntry(const JSClass* clasp) {
    for (const auto& entry : foreignClasses()) {
        if (entry.first == clasp) {
            return &entry;
        }
    }
    return nullptr;
}

bool isForeignClass(const JSClass* clasp) { return foreignEntry(clasp) != nullptr; }

} // namespace

namespace jsb_internal {
const JSClass* g_lastEngineClass = nullptr;

void* nativeOfOtherClass(JSObject* obj) {
    if (!obj) {
        return nullptr;
    }
    const JSClass* clasp = classOf(obj);
    if (isForeignClass(clasp)) {
        return nullptr; // not an engine object: never cast to one
    }
    if (isBoundClass(clasp)) {
        // The slot answers without the table. Breaking a pair clears the
        // slot, so what it holds is paired.
        g_lastEngineClass = clasp;
        return JS::GetMaybePtrFromReservedSlot<void>(obj, JSB_SLOT_NATIVE);
    }
    js_proxy* record = jsb_get_js_proxy(obj);
    return record ? record->ptr : nullptr;
}
} // namespace jsb_internal

void jsb_register_foreign_class(const JSClass* jsclass, const JSClass* parent) {
    if (!jsclass || isForeignClass(jsclass)) {
        return;
    }
    jsb_internal::g_lastEngineClass = nullptr;
    foreignClasses().emplace_back(jsclass, isForeignClass(parent) ? parent : nullptr);
}

void* jsb_get_foreign_native(JSObject* obj, const JSClass* expected) {
    if (!obj || !expected) {
        return nullptr;
    }
    // The object's own class or one it derives from; the chain is the native
    // classes', fixed at registration, never the script-changeable prototypes.
    const auto* entry = foreignEntry(classOf(obj));
    while (entry && entry->first != expected) {
        entry = foreignEntry(entry->second);
    }
    if (!entry) {
        return nullptr;
    }
    js_proxy* record = jsb_get_js_proxy(obj);
    return record ? record->ptr : nullptr;
}

size_t jsb_proxy_count() { return state().byNative.size(); }

size_t jsb_type_class_count() { return state().types.size(); }

uint32_t jsb_type_hash(const char* name) { return name ? engine::getHashCodeByString(name) : 0; }

js_type_class* jsb_register_type_class(uint32_t typeId, const JSClass* jsclass, JS::HandleObject proto,
                                       JS::HandleObject parentProto, JS::HandleObject ctor) {
    PairingState& s = state();
    auto it = s.types.find(typeId);
    if (it != s.types.end()) {
        // Two classes of one id: the first keeps it, and every object of the
        // second would come back as the first's. Name it, so it is mended.
        const JSClass* first = it->second->jsclass;
        if (first != nullptr && jsclass != nullptr && first != jsclass) {
            engine::CCLog("jsb: type id 0x%08X of %s is taken by %s", static_cast<unsigned>(typeId),
                          jsclass->name ? jsclass->name : "?", first->name ? first->name : "?");
        }
        return it->second.get();
    }
    auto record = std::make_unique<js_type_class>();
    record->type = typeId;
    record->jsclass = jsclass;
    record->proto = proto;
    record->parentProto = parentProto;
    record->ctor = ctor;
    js_type_class* result = record.get();
    s.types.emplace(typeId, std::move(record));
    return result;
}

js_type_class* jsb_find_type_class(uint32_t typeId) {
    PairingState& s = state();
    auto it = s.types.find(typeId);
    return it == s.types.end() ? nullptr : it->second.get();
}

js_type_class* jsb_get_type_for_dynamic_name(const char* dynamicTypeName, uint32_t fallbackId) {
    if (js_type_class* own = jsb_find_type_class(jsb_type_hash(dynamicTypeName))) {
        return own;
    }
    return jsb_find_type_class(fallbackId);
}

js_proxy* jsb_create_proxy_of_type(JSContext* cx, void* native, js_type_class* type) {
    if (!native) {
        return nullptr;
    }
    if (js_proxy* existing = jsb_get_native_proxy(native)) {
        return existing;
    }
    if (!type || !type->jsclass) {
        return nullptr;
    }
    JS::RootedObject proto(cx, type->proto);
    JS::RootedObject obj(cx, JS_NewObjectWithGivenProto(cx, type->jsclass, proto));
    if (!obj) {
        return nullptr;
    }
    return jsb_new_proxy(native, obj);
}

bool jsb_set_reserved_slot(JSObject* obj, uint32_t slot, const JS::Value& value) {
    if (!obj || slot >= JSCLASS_RESERVED_SLOTS(classOf(obj)) || slot == JSB_SLOT_NATIVE) {
        return false;
    }
    JS::SetReservedSlot(obj, slot, value);
    return true;
}

JS::Value jsb_get_reserved_slot(JSObject* obj, uint32_t slot) {
    if (!obj || slot >= JSCLASS_RESERVED_SLOTS(classOf(obj)) || slot == JSB_SLOT_NATIVE) {
        return JS::UndefinedValue();
    }
    return JS::GetReservedSlot(obj, slot);
}

bool jsb_is_bound_object(JSObject* obj) { return obj && isBoundClass(classOf(obj)); }

JSBTraced::JSBTraced() { state().holders.insert(this); }

JSBTraced::~JSBTraced() { state().holders.erase(this); }

namespace jsb_internal {

void attachTracer(JSContext* cx) { JS_AddExtraGCRootsTracer(cx, traceAll, nullptr); }

void removeAllPairsAndTypes() {
    PairingState& s = state();
    // Clear every native slot first: an old object kept alive elsewhere must
    // not keep a native pointer that later dangles.
    auto records = std::move(s.byNative);
    s.byNative.clear();
    for (auto& [native, record] : records) {
        unlinkScriptSide(record);
        delete record;
    }
    s.plainObjects.clearAndCompact();
    s.types.clear();
}

void dropHeldScriptValues() {
    for (JSBTraced* holder : state().holders) {
        holder->dropScriptValues();
    }
}

} // namespace jsb_internal

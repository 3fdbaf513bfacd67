// The C-struct records, the weak handle table and the handle registry.
#include "jsb_c_proxy.h"

#include "js_bindings_config.h"

#include <js/GCAPI.h>
#include <js/Object.h>
#include <js/RootingAPI.h>
#include <jsapi.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using WeakTable = std::unordered_map<void*, std::unique_ptr<JS::Heap<JSObject*>>>;

WeakTable& weakTable() {
    static WeakTable* t = new WeakTable();
    return *t;
}

void updateWeakTable(JSTracer* trc, void*) {
    WeakTable& table = weakTable();
    for (auto it = table.begin(); it != table.end();) {
        if (!JS_UpdateWeakPointerAfterGC(trc, it->second.get())) {
            it = table.erase(it);
        } else {
            ++it;
        }
    }
}

bool hasCProxySlot(JSObject* obj) { return obj && JSCLASS_RESERVED_SLOTS(JS::GetClass(obj)) > JSB_C_PROXY_SLOT; }

struct PointerKind {
    void* pointer;
    uint32_t kind;
    bool operator==(const PointerKind& o) const { return pointer == o.pointer && kind == o.kind; }
};
struct PointerKindHash {
    size_t operator()(const PointerKind& k) const {
        return std::hash<void*>()(k.pointer) ^ (static_cast<size_t>(k.kind) * 0x9E3779B97F4A7C15ull);
    }
};

// Both directions hashed. Physics arbiters are registered and released once
// per collision callback, so the nodes of released entries are kept and
// reused: a steady register-release cycle allocates nothing.
struct HandleRegistry {
    using ById = std::unordered_map<uint64_t, PointerKind>;
    using ByPointer = std::unordered_map<PointerKind, uint64_t, PointerKindHash>;
    static constexpr size_t kSpareNodes = 16;

    uint64_t nextId = 1;
    ById byId;
    ByPointer byPointer;
    std::vector<ById::node_type> spareIds;
    std::vector<ByPointer::node_type> sparePointers;
};

// Inserts key -> value into map, in a spare node when there is one.
template <typename Map>
void insertReusing(Map& map, std::vector<typename Map::node_type>& spare, const typename Map::key_type& key,
                   const typename Map::mapped_type& value) {
    if (spare.empty()) {
        map.emplace(key, value);
        return;
    }
    typename Map::node_type node = std::move(spare.back());
    spare.pop_back();
    node.key() = key;
    node.mapped() = value;
    map.insert(std::move(node));
}

HandleRegistry& handles() {
    static HandleRegistry* r = new HandleRegistry();
    return *r;
}

} // namespace

void jsb_set_c_proxy_for_jsobject(JSObject* obj, void* handle, uint32_t flags) {
    if (!hasCProxySlot(obj)) {
        return;
    }
    jsb_del_c_proxy_for_jsobject(obj);
    auto* record = new jsb_c_proxy_s();
    record->flags = flags;
    record->handle = handle;
    JS::SetReservedSlot(obj, JSB_C_PROXY_SLOT, JS::PrivateValue(record));
}

jsb_c_proxy_s* jsb_get_c_proxy_for_jsobject(JSObject* obj) {
    if (!hasCProxySlot(obj)) {
        return nullptr;
    }
    return JS::GetMaybePtrFromReservedSlot<jsb_c_proxy_s>(obj, JSB_C_PROXY_SLOT);
}

void jsb_del_c_proxy_for_jsobject(JSObject* obj) {
    jsb_c_proxy_s* record = jsb_get_c_proxy_for_jsobject(obj);
    if (record) {
        JS::SetReservedSlot(obj, JSB_C_PROXY_SLOT, JS::UndefinedValue());
        delete record;
    }
}

void jsb_set_jsobject_for_proxy(JSObject* obj, void* handle) {
    weakTable()[handle] = std::make_unique<JS::Heap<JSObject*>>(obj);
}

JSObject* jsb_get_jsobject_for_proxy(void* handle) {
    WeakTable& table = weakTable();
    auto it = table.find(handle);
    // get() is the read barrier a weak reference needs during incremental GC.
    return it == table.end() ? nullptr : it->second->get();
}

void jsb_del_jsobject_for_proxy(void* handle) { weakTable().erase(handle); }

size_t jsb_c_proxy_table_count() { return weakTable().size(); }

uint64_t jsb_handle_register(void* pointer, uint32_t kind) {
    if (!pointer) {
        return 0;
    }
    HandleRegistry& r = handles();
    const PointerKind key{pointer, kind};
    auto it = r.byPointer.find(key);
    if (it != r.byPointer.end()) {
        return it->second;
    }
    uint64_t id = r.nextId++;
    insertReusing(r.byId, r.spareIds, id, key);
    insertReusing(r.byPointer, r.sparePointers, key, id);
    return id;
}

void* jsb_handle_lookup(uint64_t id, uint32_t kind) {
    HandleRegistry& r = handles();
    auto it = r.byId.find(id);
    if (it == r.byId.end() || it->second.kind != kind) {
        return nullptr;
    }
    return it->second.pointer;
}

void jsb_handle_release(void* pointer, uint32_t kind) {
    HandleRegistry& r = handles();
    auto it = r.byPointer.find(PointerKind{pointer, kind});
    if (it == r.byPointer.end()) {
        return;
    }
    auto byId = r.byId.extract(it->second);
    auto byPointer = r.byPointer.extract(it);
    if (byId && r.spareIds.size() < HandleRegistry::kSpareNodes) {
        r.spareIds.push_back(std::move(byId));
        r.sparePointers.push_back(std::move(byPointer));
    }
}

size_t jsb_handle_count() { return handles().byId.size(); }

void jsb_handle_set_next_id(uint64_t id) { handles().nextId = id; }

namespace jsb_internal {

void attachCProxyTable(JSContext* cx) { JS_AddWeakPointerZonesCallback(cx, updateWeakTable, nullptr); }

void clearCProxyTable() { weakTable().clear(); }

} // namespace jsb_internal

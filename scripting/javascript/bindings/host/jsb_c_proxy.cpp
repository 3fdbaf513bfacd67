// The C-struct records, the weak handle table and the handle registry.
#include "jsb_c_proxy.h"

#include "js_bindings_config.h"

#include <js/GCAPI.h>
#include <js/MemoryFunctions.h>
#include <js/Object.h>
#include <js/RootingAPI.h>
#include <jsapi.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;

// The memory use the C records' native bytes are counted under.
constexpr JS::MemoryUse kHeldUse = JS::MemoryUse::Embedding1;

// The weak table and the two directions of the handle registry. Physics
// arbiters are registered, looked up and released in every collision
// callback, several times per step: open addressing over a power-of-two
// table finds a key with a multiply and a probe or two, where a node-based
// map divided by its prime and chased a node per operation. The traits'
// empty key marks a free slot, and an erase shifts the rest of its run back,
// so a steady register-release cycle allocates nothing and leaves no
// tombstones.
template <typename Key, typename Value, typename Traits> class FlatMap {
public:
    Value* find(const Key& key) {
        if (slots_.empty()) {
            return nullptr;
        }
        for (size_t i = home(key);; i = next(i)) {
            Slot& slot = slots_[i];
            if (Traits::isEmpty(slot.key)) {
                return nullptr;
            }
            if (slot.key == key) {
                return &slot.value;
            }
        }
    }

    // key must not be present.
    void insert(const Key& key, Value value) {
        if ((count_ + 1) * 2 > slots_.size()) {
            grow();
        }
        size_t i = home(key);
        while (!Traits::isEmpty(slots_[i].key)) {
            i = next(i);
        }
        slots_[i] = Slot{key, std::move(value)};
        ++count_;
    }

    bool erase(const Key& key) {
        if (slots_.empty()) {
            return false;
        }
        size_t hole = home(key);
        for (;; hole = next(hole)) {
            if (Traits::isEmpty(slots_[hole].key)) {
                return false;
            }
            if (slots_[hole].key == key) {
                break;
            }
        }
        // Each later entry of the run moves into the hole when the hole lies
        // between its home slot and where it stands.
        for (size_t j = next(hole); !Traits::isEmpty(slots_[j].key); j = next(j)) {
            const size_t mask = slots_.size() - 1;
            if (((j - home(slots_[j].key)) & mask) >= ((j - hole) & mask)) {
                slots_[hole] = std::move(slots_[j]);
                hole = j;
            }
        }
        slots_[hole] = Slot{};
        --count_;
        return true;
    }

    // Erases every entry for which dead(value) is true.
    template <typename Dead> void eraseIf(Dead dead) {
        std::vector<Key> gone;
        for (Slot& slot : slots_) {
            if (!Traits::isEmpty(slot.key) && dead(slot.value)) {
                gone.push_back(slot.key);
            }
        }
        for (const Key& key : gone) {
            erase(key);
        }
    }

    void clear() {
        slots_.clear();
        count_ = 0;
        shift_ = 64;
    }

    size_t size() const { return count_; }

private:
    struct Slot {
        Key key = Traits::empty();
        Value value{};
    };

    size_t home(const Key& key) const { return static_cast<size_t>((Traits::hash(key) * kGolden) >> shift_); }
    size_t next(size_t i) const { return (i + 1) & (slots_.size() - 1); }

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        const size_t capacity = old.empty() ? 16 : old.size() * 2;
        slots_ = std::vector<Slot>(capacity);
        shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(capacity));
        count_ = 0;
        for (Slot& slot : old) {
            if (!Traits::isEmpty(slot.key)) {
                insert(slot.key, std::move(slot.value));
            }
        }
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
    unsigned shift_ = 64;
};

// Null is a key like any other here (a C handle may be 0); no object lies
// at the last address.
struct RawPointerTraits {
    static void* empty() { return reinterpret_cast<void*>(~uintptr_t{0}); }
    static bool isEmpty(void* p) { return p == empty(); }
    static uint64_t hash(void* p) { return reinterpret_cast<uintptr_t>(p); }
};

// A script object's address changes when the collector moves it, so each
// weak reference lives in a block of its own that the table's moves leave
// in place.
using WeakTable = FlatMap<void*, std::unique_ptr<JS::Heap<JSObject*>>, RawPointerTraits>;

WeakTable& weakTable() {
    static WeakTable* t = new WeakTable();
    return *t;
}

void updateWeakTable(JSTracer* trc, void*) {
    weakTable().eraseIf([trc](std::unique_ptr<JS::Heap<JSObject*>>& object) {
        return !JS_UpdateWeakPointerAfterGC(trc, object.get());
    });
}

bool hasCProxySlot(JSObject* obj) { return obj && JSCLASS_RESERVED_SLOTS(JS::GetClass(obj)) > JSB_C_PROXY_SLOT; }

// obj (which has the record slot) keeps its record in its slots.
bool hasSlotRecord(JSObject* obj) { return JSCLASS_RESERVED_SLOTS(JS::GetClass(obj)) > JSB_C_FLAGS_SLOT; }

// The native bytes records took on since the last full collection.
size_t& heldSinceCollection() {
    static size_t n = 0;
    return n;
}

void collectionEnded(JS::GCContext*, JSFinalizeStatus status, void*) {
    if (status == JSFINALIZE_COLLECTION_END) {
        heldSinceCollection() = 0;
    }
}

uint64_t& tableInsertions() {
    static uint64_t n = 0;
    return n;
}

struct PointerKind {
    void* pointer;
    uint32_t kind;
    bool operator==(const PointerKind& o) const { return pointer == o.pointer && kind == o.kind; }
};

struct IdTraits {
    static uint64_t empty() { return 0; }
    static bool isEmpty(uint64_t id) { return id == 0; }
    static uint64_t hash(uint64_t id) { return id; }
};

struct PointerKindTraits {
    static PointerKind empty() { return PointerKind{nullptr, 0}; }
    static bool isEmpty(const PointerKind& k) { return k.pointer == nullptr; }
    static uint64_t hash(const PointerKind& k) {
        return reinterpret_cast<uintptr_t>(k.pointer) ^ (static_cast<uint64_t>(k.kind) * kGolden);
    }
};

struct HandleRegistry {
    uint64_t nextId = 1;
    uint64_t registrations = 0;
    FlatMap<uint64_t, PointerKind, IdTraits> byId;
    FlatMap<PointerKind, uint64_t, PointerKindTraits> byPointer;
};

HandleRegistry& handles() {
    static HandleRegistry* r = new HandleRegistry();
    return *r;
}

} // namespace

void jsb_set_c_proxy_for_jsobject(JSObject* obj, void* handle, uint32_t flags) {
    if (!hasCProxySlot(obj)) {
        return;
    }
    if (hasSlotRecord(obj)) {
        JS::SetReservedSlot(obj, JSB_C_PROXY_SLOT, JS::PrivateValue(handle));
        JS::SetReservedSlot(obj, JSB_C_FLAGS_SLOT, JS::Int32Value(static_cast<int32_t>(flags)));
        return;
    }
    jsb_del_c_proxy_for_jsobject(obj);
    auto* record = new jsb_c_proxy_s();
    record->flags = flags;
    record->handle = handle;
    JS::SetReservedSlot(obj, JSB_C_PROXY_SLOT, JS::PrivateValue(record));
}

jsb_c_proxy_s* jsb_get_c_proxy_for_jsobject(JSObject* obj) {
    if (!hasCProxySlot(obj) || hasSlotRecord(obj)) {
        return nullptr;
    }
    return JS::GetMaybePtrFromReservedSlot<jsb_c_proxy_s>(obj, JSB_C_PROXY_SLOT);
}

bool jsb_read_c_proxy(JSObject* obj, jsb_c_proxy_s* out) {
    if (!hasCProxySlot(obj)) {
        return false;
    }
    const JS::Value& slot = JS::GetReservedSlot(obj, JSB_C_PROXY_SLOT);
    if (slot.isUndefined()) {
        return false;
    }
    if (hasSlotRecord(obj)) {
        out->handle = slot.toPrivate();
        out->flags = static_cast<uint32_t>(JS::GetReservedSlot(obj, JSB_C_FLAGS_SLOT).toInt32());
    } else {
        *out = *static_cast<const jsb_c_proxy_s*>(slot.toPrivate());
    }
    return true;
}

void jsb_set_c_proxy_flags(JSObject* obj, uint32_t flags) {
    if (!hasCProxySlot(obj) || JS::GetReservedSlot(obj, JSB_C_PROXY_SLOT).isUndefined()) {
        return;
    }
    if (hasSlotRecord(obj)) {
        JS::SetReservedSlot(obj, JSB_C_FLAGS_SLOT, JS::Int32Value(static_cast<int32_t>(flags)));
    } else {
        jsb_get_c_proxy_for_jsobject(obj)->flags = flags;
    }
}

void jsb_del_c_proxy_for_jsobject(JSObject* obj) {
    if (!hasCProxySlot(obj)) {
        return;
    }
    if (hasSlotRecord(obj)) {
        JS::SetReservedSlot(obj, JSB_C_PROXY_SLOT, JS::UndefinedValue());
        JS::SetReservedSlot(obj, JSB_C_FLAGS_SLOT, JS::UndefinedValue());
        return;
    }
    jsb_c_proxy_s* record = jsb_get_c_proxy_for_jsobject(obj);
    if (record) {
        JS::SetReservedSlot(obj, JSB_C_PROXY_SLOT, JS::UndefinedValue());
        if (record->held) {
            JS::RemoveAssociatedMemory(obj, record->held, kHeldUse);
        }
        delete record;
    }
}

void jsb_set_c_proxy_held(JSObject* obj, size_t bytes) {
    jsb_c_proxy_s* record = jsb_get_c_proxy_for_jsobject(obj);
    if (!record || record->held == bytes) {
        return;
    }
    if (bytes > record->held) {
        JS::AddAssociatedMemory(obj, bytes - record->held, kHeldUse);
        heldSinceCollection() += bytes - record->held;
    } else {
        JS::RemoveAssociatedMemory(obj, record->held - bytes, kHeldUse);
    }
    record->held = bytes;
}

void jsb_set_jsobject_for_proxy(JSObject* obj, void* handle) {
    ++tableInsertions();
    WeakTable& table = weakTable();
    if (auto* entry = table.find(handle)) {
        *entry = std::make_unique<JS::Heap<JSObject*>>(obj);
    } else {
        table.insert(handle, std::make_unique<JS::Heap<JSObject*>>(obj));
    }
}

JSObject* jsb_get_jsobject_for_proxy(void* handle) {
    auto* entry = weakTable().find(handle);
    // get() is the read barrier a weak reference needs during incremental GC.
    return entry ? (*entry)->get() : nullptr;
}

void jsb_del_jsobject_for_proxy(void* handle) { weakTable().erase(handle); }

size_t jsb_c_proxy_table_count() { return weakTable().size(); }

size_t jsb_c_proxy_held_since_collection() { return heldSinceCollection(); }

uint64_t jsb_c_proxy_table_insertions() { return tableInsertions(); }

uint64_t jsb_handle_register(void* pointer, uint32_t kind) {
    if (!pointer) {
        return 0;
    }
    HandleRegistry& r = handles();
    const PointerKind key{pointer, kind};
    if (const uint64_t* id = r.byPointer.find(key)) {
        return *id;
    }
    uint64_t id = r.nextId++;
    ++r.registrations;
    r.byId.insert(id, key);
    r.byPointer.insert(key, id);
    return id;
}

void* jsb_handle_lookup(uint64_t id, uint32_t kind) {
    const PointerKind* entry = id ? handles().byId.find(id) : nullptr;
    if (!entry || entry->kind != kind) {
        return nullptr;
    }
    return entry->pointer;
}

void jsb_handle_release(void* pointer, uint32_t kind) {
    HandleRegistry& r = handles();
    const PointerKind key{pointer, kind};
    const uint64_t* id = pointer ? r.byPointer.find(key) : nullptr;
    if (!id) {
        return;
    }
    r.byId.erase(*id);
    r.byPointer.erase(key);
}

size_t jsb_handle_count() { return handles().byId.size(); }

uint64_t jsb_handle_registrations() { return handles().registrations; }

// Id 0 stands for no handle and marks a free slot: it is never given out.
void jsb_handle_set_next_id(uint64_t id) { handles().nextId = id ? id : 1; }

namespace jsb_internal {

void attachCProxyTable(JSContext* cx) {
    JS_AddWeakPointerZonesCallback(cx, updateWeakTable, nullptr);
    JS_AddFinalizeCallback(cx, collectionEnded, nullptr);
}

void clearCProxyTable() { weakTable().clear(); }

} // namespace jsb_internal

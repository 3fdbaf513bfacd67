// C-library pairing: a record stored in a script object that stands for a
// plain C handle (a physics body, a GL name), a weak table from handle to
// script object, and the handle registry through which pointers travel to
// scripts as numbers.
//
// API:
//   jsb_set_c_proxy_for_jsobject(obj, handle, flags)  record into obj's slot
//   jsb_get_c_proxy_for_jsobject(obj)                 the heap record or null
//   jsb_read_c_proxy(obj, &record)                    a copy of either kind
//   jsb_set_c_proxy_flags(obj, flags)                 either kind's flags
//   jsb_del_c_proxy_for_jsobject(obj)                 clear and free it
//   jsb_set_c_proxy_held(obj, bytes)                  native bytes it owns
//   jsb_c_proxy_held_since_collection()               taken on since the
//                                                     last collection
//   jsb_set_jsobject_for_proxy(obj, handle)           handle -> obj (weak)
//   jsb_get_jsobject_for_proxy(handle)                obj or null
//   jsb_del_jsobject_for_proxy(handle)
//   jsb_handle_register / jsb_handle_lookup / jsb_handle_release
//
// The handle table does not keep its objects alive (the object of a C handle
// lives as long as scripts or the binding hold it): entries are weak
// references updated after every collection, and an entry whose object was
// collected disappears. Classes carrying a record use JSB_C_CLASS_FLAGS and
// delete it in their finalizer. Main thread only.
//
// Slot records: a class made with JSB_C_SLOT_RECORD_CLASS_FLAGS keeps the
// record's two fields in the object's reserved slots (the handle a
// PrivateValue in JSB_C_PROXY_SLOT, the flags an int32 in JSB_C_FLAGS_SLOT)
// instead of a heap block, so making, marking and dropping one allocates
// nothing and the object needs no finalizer. Such a record has no address:
// jsb_get_c_proxy_for_jsobject gives null for it, and code that may meet
// both kinds reads with jsb_read_c_proxy and changes flags with
// jsb_set_c_proxy_flags. The class's slot count tells which kind an object
// carries.
#pragma once

#include <js/TypeDecls.h>

#include <cstddef>
#include <cstdint>

// flags: 0 = the handle belongs to the script object (its finalizer frees
// the C structure), 1 = not owned. held: the bytes of the C library's heap
// the object owns through the handle, as the collector was told.
struct jsb_c_proxy_s {
    uint32_t flags = 0;
    void* handle = nullptr;
    size_t held = 0;
};

// obj's class must have JSB_C_PROXY_SLOT; otherwise nothing is stored.
void jsb_set_c_proxy_for_jsobject(JSObject* obj, void* handle, uint32_t flags);
// The heap record; null when there is none or obj carries a slot record.
jsb_c_proxy_s* jsb_get_c_proxy_for_jsobject(JSObject* obj);
// Copies obj's record, heap or slot, into *out; false when it has none.
bool jsb_read_c_proxy(JSObject* obj, jsb_c_proxy_s* out);
// Replaces the flags of obj's record, heap or slot; nothing without one.
void jsb_set_c_proxy_flags(JSObject* obj, uint32_t flags);
void jsb_del_c_proxy_for_jsobject(JSObject* obj);
// Tells the collector that obj's heap record now holds bytes of native
// memory: the collector counts them with the script heap when it decides to
// collect (a script object owning a large C structure is no small object),
// and the record's end, in its finalizer among others, takes them back.
// Nothing for objects without a heap record.
void jsb_set_c_proxy_held(JSObject* obj, size_t bytes);
// The native bytes records took on since the last full collection ended:
// what script objects made since then own, alive or garbage.
size_t jsb_c_proxy_held_since_collection();

// Adds (or replaces) the handle's entry.
void jsb_set_jsobject_for_proxy(JSObject* obj, void* handle);
// The live object of the handle's entry, or null.
JSObject* jsb_get_jsobject_for_proxy(void* handle);
void jsb_del_jsobject_for_proxy(void* handle);
size_t jsb_c_proxy_table_count();
// How many times an entry was added or replaced, ever: code that reads the
// same number before and after a stretch knows the stretch paired nothing.
uint64_t jsb_c_proxy_table_insertions();

// Handle registry: an id (a positive integer below 2^53, exact as a script
// number) per (pointer, kind), the same id for the same pair while it is
// registered. Lookups of unknown or released ids, or of another kind, give
// null, so scripts cannot forge pointers.
constexpr uint32_t kJSBHandleOpaque = 0;
uint64_t jsb_handle_register(void* pointer, uint32_t kind);
void* jsb_handle_lookup(uint64_t id, uint32_t kind);
// Forgets the pointer's id of that kind (the pointer's object is gone).
void jsb_handle_release(void* pointer, uint32_t kind);
size_t jsb_handle_count();
// How many ids were given out, ever: the same number before and after a
// stretch of code means the stretch registered no pointer.
uint64_t jsb_handle_registrations();
// Sets the next id given out (tests use ids above 2^32).
void jsb_handle_set_next_id(uint64_t id);

namespace jsb_internal {
// Installs the weak-table update on the context.
void attachCProxyTable(JSContext* cx);
// Drops every handle-table entry (before the context goes).
void clearCProxyTable();
} // namespace jsb_internal

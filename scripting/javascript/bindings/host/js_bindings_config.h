// Fixed facts of the binding layer shared by the host, the generated bindings
// and the hand-written ones: the reserved-slot layout of bound classes, the
// class flags that mark them, property attributes and the layer's version.
#pragma once

#include <js/Class.h>
#include <js/PropertyDescriptor.h>

#include <cstdint>

// The JSAPI return convention: a false (or null) result means an exception
// is pending or the failure has been raised; the caller must pass it on or
// handle it, never drop it.
#define JSB_RETURN_CONVENTION [[nodiscard]]

// Version of the binding layer, reported by __getVersion.
#define JSB_version "0.3-beta"

// Reserved slots of every bound class. Slots 0 and 1 belong to the callers
// (a menu item's or call-function action's callback and its `this`); the
// native pointer (a PrivateValue) follows them so those numbers stay as the
// bindings use them. The native slot is cleared when the pair breaks, so a
// script object that outlives its native yields null, never a dangling pointer.
constexpr uint32_t JSB_SLOT_CALLBACK = 0;
constexpr uint32_t JSB_SLOT_THIS = 1;
constexpr uint32_t JSB_SLOT_NATIVE = 2;
constexpr uint32_t JSB_RESERVED_SLOTS = 3;

// Flags of every bound class: the reserved slots plus a user bit that tells
// the pairing to read the native slot instead of the plain-object map. Use as
//   static const JSClass cls = {"Node", JSB_CLASS_FLAGS, nullptr, nullptr, nullptr, nullptr};
constexpr uint32_t JSB_CLASS_MARK = JSCLASS_USERBIT1;
constexpr uint32_t JSB_CLASS_FLAGS = JSCLASS_HAS_RESERVED_SLOTS(JSB_RESERVED_SLOTS) | JSB_CLASS_MARK;

// Bound C-library classes (physics, GL) keep their C-struct record in the
// same slot; JSCLASS_FOREGROUND_FINALIZE because their finalizers touch
// main-thread tables.
constexpr uint32_t JSB_C_PROXY_SLOT = JSB_SLOT_NATIVE;
constexpr uint32_t JSB_C_CLASS_FLAGS = JSCLASS_HAS_RESERVED_SLOTS(JSB_RESERVED_SLOTS) | JSCLASS_FOREGROUND_FINALIZE;

// A C-library class whose objects are made often and live briefly (a
// collision callback's arbiter) keeps the record in the object itself: the
// handle in JSB_C_PROXY_SLOT, the flags in JSB_C_FLAGS_SLOT (jsb_c_proxy.h).
// Nothing is allocated for such a record, so the class needs no finalizer
// for it and its objects can be made in the nursery.
constexpr uint32_t JSB_C_FLAGS_SLOT = JSB_RESERVED_SLOTS;
constexpr uint32_t JSB_C_SLOT_RECORD_CLASS_FLAGS = JSCLASS_HAS_RESERVED_SLOTS(JSB_RESERVED_SLOTS + 1);

// Property attributes as the bindings write them (1 enumerable, 2 read-only,
// 4 permanent); SpiderMonkey keeps these values.
constexpr unsigned JSB_ATTR_ENUMERATE = JSPROP_ENUMERATE;
constexpr unsigned JSB_ATTR_READONLY = JSPROP_READONLY;
constexpr unsigned JSB_ATTR_PERMANENT = JSPROP_PERMANENT;
static_assert(JSPROP_ENUMERATE == 1 && JSPROP_READONLY == 2 && JSPROP_PERMANENT == 4);

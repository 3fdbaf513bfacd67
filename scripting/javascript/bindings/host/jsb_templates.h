// The per-class binding templates: the type lookup that decides under which
// script class a native object is shown, the lookup-or-create of its script
// object, and the two shared constructor kinds of the generated classes.
//
// The lookup never walks up the class tree: an object whose own class is not
// registered is shown under the id its engine::TypeInfo reports, else under
// the static type it is handed out as. The class of a script object is fixed
// when the object is made; later hand-outs under other static types find the
// same object.
#pragma once

#include "ccTypeInfo.h"
#include "cocoa/CCObject.h"
#include "js_proxy.h"

#include <js/CallArgs.h>
#include <js/TypeDecls.h>

#include <type_traits>
#include <typeinfo>

namespace jsb {

// Engine objects are paired under their CCObject address, whatever static
// type they are reached through; other classes under their own address.
template <class T> void* pairingKey(T* native) {
    if constexpr (std::is_base_of_v<engine::CCObject, T>) {
        return static_cast<engine::CCObject*>(native);
    } else {
        return native;
    }
}

// Makes the script object of a freshly made native for a constructor kind:
// autoreleases the native, makes an object of T's registered class (of
// new.target's prototype when a script subclass constructs) and pairs them.
// False with the engine's exception pending when no object can be made.
bool constructPaired(JSContext* cx, const JS::CallArgs& args, uint32_t typeId, void* key);

} // namespace jsb

// The type record a native object is shown under: its own class's record
// when registered, else the record of its TypeInfo id, else T's; null for a
// null native or when none of these is registered.
template <class T> js_type_class* js_get_type_from_native(T* native) {
    static_assert(std::is_polymorphic_v<T>, "the type lookup reads the dynamic type");
    if (!native) {
        return nullptr;
    }
    uint32_t fallback;
    if constexpr (std::is_base_of_v<engine::TypeInfo, T>) {
        fallback = native->getClassTypeInfo();
    } else if (auto* info = dynamic_cast<engine::TypeInfo*>(native)) {
        fallback = info->getClassTypeInfo();
    } else {
        fallback = TypeTest<T>::s_id();
    }
    return jsb_get_type_for_dynamic_name(typeid(*native).name(), fallback);
}

// The pairing of native: the existing one whatever T names, else a new script
// object of the class js_get_type_from_native gives, paired and rooted. Null
// for a null native, when no type record fits (nothing is made), or when the
// object cannot be made (the engine's exception is then pending).
template <class T> js_proxy* js_get_or_create_proxy(JSContext* cx, T* native) {
    if (!native) {
        return nullptr;
    }
    void* key = jsb::pairingKey(native);
    if (js_proxy* existing = jsb_get_native_proxy(key)) {
        return existing;
    }
    js_type_class* type = js_get_type_from_native<T>(native);
    if (!type) {
        return nullptr;
    }
    return jsb_create_proxy_of_type(cx, key, type);
}

// Constructor kind of classes that take any arguments and ignore them: a
// default-constructed native, autoreleased, paired with a new object.
template <class T> bool dummy_constructor(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    T* native = new T();
    return jsb::constructPaired(cx, args, TypeTest<T>::s_id(), jsb::pairingKey(native));
}

// Constructor kind of classes scripts cannot construct: raises a catchable
// "<Class> cannot be constructed" (objects come from getInstance or create).
bool empty_constructor(JSContext* cx, unsigned argc, JS::Value* vp);

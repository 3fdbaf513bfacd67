// The one shape of the classes' create functions: a new object initialised by
// init, autoreleased when init succeeds, else given back and null. An init
// that throws (a refused argument inside a call from script) gives the
// half-made object back too and the exception goes on to the call's entry
// wrapper. An init that returns nothing is a create that keeps its object
// whatever the initialiser answered, as some of the classes' creates do.
#pragma once

#include <type_traits>

namespace engine {

template <typename T, typename Init> T* createInitialised(Init init) {
    auto* object = new T();
    bool ok = true;
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Init&, T*>>) {
            init(object);
        } else {
            ok = init(object);
        }
    } catch (...) {
        object->release();
        throw;
    }
    if (!ok) {
        // release, not delete: an initialiser that handed out a reference
        // before failing leaves the object to that owner.
        object->release();
        return nullptr;
    }
    object->autorelease();
    return object;
}

} // namespace engine

// The shape of the classes' create functions: a new object initialised by
// init, autoreleased when init succeeds, else deleted and null. An init that
// throws (a refused argument inside a call from script) does not leak the
// half-made object.
#pragma once

namespace engine {

template <typename T, typename Init> T* createInitialised(Init init) {
    auto* object = new T();
    bool ok = false;
    try {
        ok = init(object);
    } catch (...) {
        delete object;
        throw;
    }
    if (ok) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

} // namespace engine

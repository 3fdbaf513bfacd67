// The one retaining assignment of a held object: the new value is retained
// before the old one is released, so assigning what the slot already holds
// (or what only the old value keeps alive) never frees it.
#pragma once

namespace engine {

template <typename T> void assignRetained(T*& slot, T* value) {
    if (slot == value) {
        return;
    }
    if (value != nullptr) {
        value->retain();
    }
    if (slot != nullptr) {
        slot->release();
    }
    slot = value;
}

} // namespace engine

// The copy protocol shared by the action classes: fill the zone's object when
// a subclass is copying, else make a new T together with a zone of our own
// that the caller deletes once the base levels have filled it in. Also the
// check of a composite's held parts, which a default-constructed action
// (made by a script with new) does not have yet.
#pragma once

#include "cocoa/CCObject.h"
#include "support/Checks.h"

namespace engine::detail {

template <typename T> T* copyTarget(CCZone* zone, CCZone*& ownZone) {
    ownZone = nullptr;
    if (zone && zone->m_pCopyObject) {
        return static_cast<T*>(zone->m_pCopyObject);
    }
    T* copy = new T();
    ownZone = new CCZone(copy);
    return copy;
}

// Runs the protocol for T with base level B: the base copy on the zone, then
// init(copy) for T's own part; deletes the temporary zone.
// A refused copy (an action missing its parts, inside a script call) gives
// back what it made.
template <typename T, typename B, typename Init> T* copyAction(B* self, CCZone* zone, Init init) {
    CCZone* ownZone = nullptr;
    T* copy = copyTarget<T>(zone, ownZone);
    try {
        self->B::copyWithZone(ownZone ? ownZone : zone);
        init(copy);
    } catch (...) {
        if (ownZone) {
            delete ownZone;
            copy->release();
        }
        throw;
    }
    delete ownZone;
    return copy;
}

// A held action (or animation) that the operation needs: refused when it
// was never set, a script error inside a script call.
template <typename T> T* heldPart(T* part) {
    CCAssert(part != nullptr, "the action is used before its inner action was set");
    return part;
}

} // namespace engine::detail

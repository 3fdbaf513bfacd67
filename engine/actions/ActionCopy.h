// The copy protocol shared by the action classes: fill the zone's object when
// a subclass is copying, else make a new T together with a zone of our own
// that the caller deletes once the base levels have filled it in.
#pragma once

#include "cocoa/CCObject.h"

namespace engine::detail {

template <typename T>
T* copyTarget(CCZone* zone, CCZone*& ownZone) {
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
template <typename T, typename B, typename Init>
T* copyAction(B* self, CCZone* zone, Init init) {
    CCZone* ownZone = nullptr;
    T* copy = copyTarget<T>(zone, ownZone);
    self->B::copyWithZone(ownZone ? ownZone : zone);
    init(copy);
    delete ownZone;
    return copy;
}

} // namespace engine::detail

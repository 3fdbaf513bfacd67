// The sorted array's linear scans.
#include "GUI/CCScrollView/CCSorting.h"

namespace engine::extension {

// Keeps the array's members findable by unsigned id, with one linear scan behind insertion,
// removal and lookup. The scan stops at an equal id or at the gap where the id belongs: among ids
// 2, 5, 9 the key 6 gives position 2 and the key 10 gives the count, 3. A position alone therefore
// does not prove the id is present, so removal and lookup compare ids again before they act.
unsigned int CCArrayForObjectSorting::indexOfSortedObject(CCSortableObject* object) {
    if (object == nullptr) {
        return kInvalidIndex;
    }
    const unsigned int id = object->getObjectID();
    unsigned int previous = 0;
    for (unsigned int i = 0; i < count(); ++i) {
        CCSortableObject* member = sortableAt(i);
        const unsigned int memberId = member ? member->getObjectID() : 0;
        if (memberId == id || (previous <= id && id < memberId)) {
            return i;
        }
        previous = memberId;
    }
    return count();
}

void CCArrayForObjectSorting::insertSortedObject(CCSortableObject* object) {
    auto* asObject = dynamic_cast<CCObject*>(object);
    if (asObject == nullptr) {
        return; // ignored: only objects are kept in the array
    }
    // With an equal id already present, the new object goes in front of it, because the scan
    // returns the first match.
    insertObject(asObject, indexOfSortedObject(object));
}

void CCArrayForObjectSorting::removeSortedObject(CCSortableObject* object) {
    if (count() == 0 || object == nullptr) {
        return; // ignored: nothing to remove
    }
    const unsigned int index = indexOfSortedObject(object);
    if (index < count()) {
        CCSortableObject* found = sortableAt(index);
        if (found != nullptr && found->getObjectID() == object->getObjectID()) {
            removeObjectAtIndex(index);
        }
    }
}

CCSortableObject* CCArrayForObjectSorting::objectWithObjectID(unsigned int objectID) {
    if (count() == 0) {
        return nullptr;
    }
    // The key lives on the stack and only lends its id to the scan; it is never put in the array.
    CCSortedObject key;
    key.setObjectID(objectID);
    const unsigned int index = indexOfSortedObject(&key);
    if (index < count()) {
        CCSortableObject* found = sortableAt(index);
        if (found != nullptr && found->getObjectID() == objectID) {
            return found;
        }
    }
    return nullptr;
}

} // namespace engine::extension

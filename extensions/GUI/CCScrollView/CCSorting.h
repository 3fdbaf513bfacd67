// Objects kept in ascending order of an unsigned object id: the sortable
// interface, a bare id object that serves as a search key, and the array of
// the table view's shown and freed cells.
#pragma once

#include "cocoa/CCArray.h"

namespace engine::extension {

class CCSortableObject {
public:
    virtual ~CCSortableObject() = default;
    virtual void setObjectID(unsigned int objectID) = 0;
    virtual unsigned int getObjectID() = 0;
};

class CCSortedObject : public CCObject, public CCSortableObject {
public:
    CCSortedObject() = default;
    void setObjectID(unsigned int objectID) override { m_uObjectID = objectID; }
    unsigned int getObjectID() override { return m_uObjectID; }

private:
    unsigned int m_uObjectID = 0;
};

// Members are CCSortableObjects, in ascending id order (unsigned).
class CCArrayForObjectSorting : public CCArray {
public:
    // The position of the member with the object's id, or where it would
    // go; the invalid index for null.
    unsigned int indexOfSortedObject(CCSortableObject* object);
    void insertSortedObject(CCSortableObject* object);
    // Removes the member at the object's position when its id matches.
    void removeSortedObject(CCSortableObject* object);
    // The member with that id, or null.
    CCSortableObject* objectWithObjectID(unsigned int objectID);

    static constexpr unsigned int kInvalidIndex = 0xFFFFFFFFu;

private:
    CCSortableObject* sortableAt(unsigned int index) { return dynamic_cast<CCSortableObject*>(objectAtIndex(index)); }
};

} // namespace engine::extension

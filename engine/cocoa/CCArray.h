// CCArray: the engine's ordered container of retained objects over one
// _ccArray store. Iterate by index; reading data->items directly is allowed.
#pragma once

#include "cocoa/CCObject.h"
#include "support/data_support/ccCArray.h"

namespace engine {

class CCArray : public CCObject {
public:
    CCArray();
    ~CCArray() override;

    static CCArray* create();
    // The listed objects in order, up to a null terminator; null when the first
    // object is null.
    static CCArray* create(CCObject* object, ...) __attribute__((sentinel));
    static CCArray* createWithCapacity(unsigned int capacity);
    // A deep copy of the other array, autoreleased.
    static CCArray* createWithArray(CCArray* otherArray);

    bool init();
    bool initWithCapacity(unsigned int capacity);

    unsigned int count() const { return data->num; }
    unsigned int capacity() const { return data->max; }
    // UINT_MAX (CC_INVALID_INDEX) when absent.
    unsigned int indexOfObject(CCObject* object) const;
    CCObject* objectAtIndex(unsigned int index);
    CCObject* lastObject();
    // Pointer identity, never isEqual.
    bool containsObject(CCObject* object) const;

    void addObject(CCObject* object);
    void addObjectsFromArray(CCArray* otherArray);
    void insertObject(CCObject* object, unsigned int index);

    void removeLastObject(bool releaseObj = true);
    void removeObject(CCObject* object, bool releaseObj = true);
    void removeObjectAtIndex(unsigned int index, bool releaseObj = true);
    void removeAllObjects();

    // Inserts the new object at index, then removes and releases the old one.
    void replaceObjectAtIndex(unsigned int index, CCObject* object, bool releaseObject = true);

    CCObject* copyWithZone(CCZone* zone) override;
    void acceptVisitor(CCDataVisitor& visitor) override;

    _ccArray* data;
};

// Walks an array by index; the body must not remove members.
#define CCARRAY_FOREACH(__array__, __object__)                                                                         \
    if ((__array__) && (__array__)->data->num > 0)                                                                     \
        for (::engine::CCObject** __arr__ = (__array__)->data->items,                                                  \
                                  ** __end__ = (__array__)->data->items + (__array__)->data->num - 1;                  \
             __arr__ <= __end__ && (((__object__) = *__arr__) != nullptr); __arr__++)

#define CCARRAY_FOREACH_REVERSE(__array__, __object__)                                                                 \
    if ((__array__) && (__array__)->data->num > 0)                                                                     \
        for (::engine::CCObject** __arr__ = (__array__)->data->items + (__array__)->data->num - 1,                     \
                                  ** __end__ = (__array__)->data->items;                                               \
             __arr__ >= __end__ && (((__object__) = *__arr__) != nullptr); __arr__--)

} // namespace engine

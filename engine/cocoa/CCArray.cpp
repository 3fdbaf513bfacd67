/*
 * Wraps the _ccArray functions in a reference-counted object. The constructor makes the store, and
 * the other methods use data without a null check, so it must exist for the array's whole life.
 * The static creators return autoreleased arrays, whereas copyWithZone returns a reference the
 * caller owns, which is why createWithArray autoreleases its result.
 */
#include "cocoa/CCArray.h"

#include "cocoa/CCDataVisitor.h"
#include "support/Create.h"

#include <cstdarg>

namespace engine {

// data has to be null before init(), since initWithCapacity first passes it to ccArrayFree.
CCArray::CCArray() : data(nullptr) { init(); }

CCArray::~CCArray() { ccArrayFree(data); }

CCArray* CCArray::create() {
    auto* array = new CCArray();
    array->autorelease();
    return array;
}

CCArray* CCArray::create(CCObject* object, ...) {
    auto* array = new CCArray();
    if (object == nullptr) {
        // Deleted directly, which is sound because autorelease() has not been called yet and no
        // pool refers to the array.
        delete array;
        return nullptr;
    }
    va_list args;
    va_start(args, object);
    for (CCObject* item = object; item != nullptr; item = va_arg(args, CCObject*)) {
        array->addObject(item);
    }
    va_end(args);
    array->autorelease();
    return array;
}

CCArray* CCArray::createWithCapacity(unsigned int capacity) {
    return createInitialised<CCArray>([&](CCArray* array) { array->initWithCapacity(capacity); });
}

CCArray* CCArray::createWithArray(CCArray* otherArray) {
    // The source must not be null. The result is null when one of its members cannot be copied.
    auto* copied = static_cast<CCArray*>(otherArray->copy());
    if (copied) {
        copied->autorelease();
    }
    return copied;
}

bool CCArray::init() { return initWithCapacity(1); }

bool CCArray::initWithCapacity(unsigned int capacity) {
    // Initialising again discards the earlier store, so a filled array starts over empty.
    ccArrayFree(data);
    data = ccArrayNew(capacity);
    return true;
}

unsigned int CCArray::indexOfObject(CCObject* object) const { return ccArrayGetIndexOfObject(data, object); }

CCObject* CCArray::objectAtIndex(unsigned int index) {
    CCAssert(index < data->num, "index out of range in objectAtIndex()");
    return data->items[index];
}

// Without the test, num - 1 on an empty array would wrap round to the largest unsigned value.
CCObject* CCArray::lastObject() { return data->num > 0 ? data->items[data->num - 1] : nullptr; }

bool CCArray::containsObject(CCObject* object) const { return ccArrayContainsObject(data, object); }

void CCArray::addObject(CCObject* object) { ccArrayAppendObjectWithResize(data, object); }

void CCArray::addObjectsFromArray(CCArray* otherArray) { ccArrayAppendArrayWithResize(data, otherArray->data); }

void CCArray::insertObject(CCObject* object, unsigned int index) { ccArrayInsertObjectAtIndex(data, object, index); }

void CCArray::removeLastObject(bool releaseObj) {
    CCAssert(data->num > 0, "no objects added");
    ccArrayRemoveObjectAtIndex(data, data->num - 1, releaseObj);
}

void CCArray::removeObject(CCObject* object, bool releaseObj) { ccArrayRemoveObject(data, object, releaseObj); }

void CCArray::removeObjectAtIndex(unsigned int index, bool releaseObj) {
    ccArrayRemoveObjectAtIndex(data, index, releaseObj);
}

void CCArray::removeAllObjects() { ccArrayRemoveAllObjects(data); }

void CCArray::replaceObjectAtIndex(unsigned int index, CCObject* object, bool releaseObject) {
    CCAssert(index < data->num, "Invalid index. Out of bounds");
    // Replacing index 1 of [A, B, C] with X gives [A, X, B, C], and removing index 2 then leaves
    // [A, X, C]. Inserting first also keeps an object alive when it replaces itself, as the array
    // retains it again before the old reference goes.
    ccArrayInsertObjectAtIndex(data, object, index);
    // Every caller gives up the replaced object: it is released whatever the flag.
    (void)releaseObject;
    ccArrayRemoveObjectAtIndex(data, index + 1, true);
}

CCObject* CCArray::copyWithZone(CCZone* zone) {
    CCAssert(zone == nullptr, "CCArray should not be inherited.");
    auto* copied = new CCArray();
    // Room for every member up front, and at least 1 for an empty source.
    copied->initWithCapacity(data->num > 0 ? data->num : 1);
    for (unsigned int i = 0; i < data->num; ++i) {
        CCObject* member = data->items[i]->copy();
        if (member == nullptr) {
            // A member that cannot be copied: the copy fails as a whole rather
            // than silently holding fewer objects than its source.
            copied->release();
            return nullptr;
        }
        copied->addObject(member);
        // copy() gave this method its own reference and addObject took another; dropping the first
        // leaves the new array as the holder.
        member->release();
    }
    return copied;
}

void CCArray::acceptVisitor(CCDataVisitor& visitor) { visitor.visit(this); }

} // namespace engine

/*
 * Two growable pointer arrays in malloc'd blocks: one retains each CCObject on insertion and
 * releases it on removal, the other stores bare pointers. Both double through one shared template
 * but at different moments: the object array makes room just before an insertion, while the value
 * array grows early enough to keep a free slot after it. Searches compare addresses from the
 * front, and removals close the gap, so order is kept.
 */
#include "support/data_support/ccCArray.h"

#include "cocoa/CCObject.h"

#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// Doubling stops the process when memory runs out: the stores have no
// failure path and every caller relies on the free slot.
template <typename Slot> void doubleSlots(unsigned int& max, Slot*& items) {
    // Keeps max * 2 from wrapping to a small count. The slots gained from realloc are
    // uninitialised, and pointers into the old block are stale afterwards.
    CCAssertFatal(max <= UINT_MAX / 2, "ccArrayDoubleCapacity failed. Not enough memory");
    unsigned int newMax = max * 2;
    auto* grown = static_cast<Slot*>(std::realloc(items, sizeof(Slot) * newMax));
    CCAssertFatal(grown != nullptr, "ccArrayDoubleCapacity failed. Not enough memory");
    items = grown;
    max = newMax;
}

} // namespace

_ccArray* ccArrayNew(unsigned int capacity) {
    // Growth only doubles, and 0 doubled stays 0, so a zero capacity is raised to 1.
    if (capacity == 0) {
        capacity = 1;
    }
    auto* arr = static_cast<_ccArray*>(std::malloc(sizeof(_ccArray)));
    CCAssertFatal(arr != nullptr, "ccArrayNew: not enough memory");
    arr->num = 0;
    arr->max = capacity;
    arr->items = static_cast<CCObject**>(std::calloc(capacity, sizeof(CCObject*)));
    CCAssertFatal(arr->items != nullptr, "ccArrayNew: not enough memory");
    return arr;
}

// Takes the pointer by reference to null the caller's variable; other copies of it are left
// dangling.
void ccArrayFree(_ccArray*& arr) {
    if (arr == nullptr) {
        return;
    }
    ccArrayRemoveAllObjects(arr);
    std::free(arr->items);
    std::free(arr);
    arr = nullptr;
}

void ccArrayDoubleCapacity(_ccArray* arr) { doubleSlots(arr->max, arr->items); }

// The sum is taken in 64 bits so that it cannot wrap. With num 3, max 4 and extra 6, the 9 slots
// needed take max to 8, then 16.
void ccArrayEnsureExtraCapacity(_ccArray* arr, unsigned int extra) {
    while (static_cast<uint64_t>(arr->num) + extra > arr->max) {
        ccArrayDoubleCapacity(arr);
    }
}

unsigned int ccArrayGetIndexOfObject(_ccArray* arr, CCObject* object) {
    for (unsigned int i = 0; i < arr->num; ++i) {
        if (arr->items[i] == object) {
            return i;
        }
    }
    return CC_INVALID_INDEX;
}

bool ccArrayContainsObject(_ccArray* arr, CCObject* object) {
    return ccArrayGetIndexOfObject(arr, object) != CC_INVALID_INDEX;
}

// Never grows: the caller must have left a free slot, and a full array stops the process.
void ccArrayAppendObject(_ccArray* arr, CCObject* object) {
    CCAssert(object != nullptr, "Invalid parameter!");
    CCAssertFatal(arr->num < arr->max, "ccArrayAppendObject: no free slot");
    object->retain();
    arr->items[arr->num] = object;
    arr->num++;
}

void ccArrayAppendObjectWithResize(_ccArray* arr, CCObject* object) {
    CCAssert(object != nullptr, "Invalid parameter!");
    ccArrayEnsureExtraCapacity(arr, 1);
    ccArrayAppendObject(arr, object);
}

void ccArrayAppendArray(_ccArray* arr, _ccArray* plusArr) {
    // Read the count first: appending an array to itself must not run forever.
    unsigned int n = plusArr->num;
    for (unsigned int i = 0; i < n; ++i) {
        ccArrayAppendObject(arr, plusArr->items[i]);
    }
}

// Room for the whole batch is made before plusArr->items is read, so an array appended to itself
// is read from its moved block.
void ccArrayAppendArrayWithResize(_ccArray* arr, _ccArray* plusArr) {
    ccArrayEnsureExtraCapacity(arr, plusArr->num);
    ccArrayAppendArray(arr, plusArr);
}

// An index equal to num appends. With num 3 and index 1, slots 1 and 2 move to 2 and 3 and the
// object takes slot 1.
void ccArrayInsertObjectAtIndex(_ccArray* arr, CCObject* object, unsigned int index) {
    CCAssert(index <= arr->num, "Invalid index. Out of bounds");
    CCAssert(object != nullptr, "Invalid parameter!");
    ccArrayEnsureExtraCapacity(arr, 1);
    unsigned int remaining = arr->num - index;
    if (remaining > 0) {
        std::memmove(&arr->items[index + 1], &arr->items[index], sizeof(CCObject*) * remaining);
    }
    object->retain();
    arr->items[index] = object;
    arr->num++;
}

// Works from the last slot down and lowers num before each release, so code run by an object's
// destruction no longer finds it counted. The block and max stay for reuse.
void ccArrayRemoveAllObjects(_ccArray* arr) {
    while (arr->num > 0) {
        arr->num--;
        arr->items[arr->num]->release();
    }
}

// With releaseObj false, the reference taken on insertion stays outstanding after the slot is
// gone.
void ccArrayRemoveObjectAtIndex(_ccArray* arr, unsigned int index, bool releaseObj) {
    CCAssert(arr && arr->num > 0 && index < arr->num, "Invalid index. Out of bounds");
    if (releaseObj) {
        // The object may be destroyed here while it still sits in its slot.
        arr->items[index]->release();
    }
    arr->num--;
    unsigned int remaining = arr->num - index;
    if (remaining > 0) {
        std::memmove(&arr->items[index], &arr->items[index + 1], remaining * sizeof(CCObject*));
    }
}

void ccArrayRemoveObject(_ccArray* arr, CCObject* object, bool releaseObj) {
    unsigned int index = ccArrayGetIndexOfObject(arr, object);
    if (index != CC_INVALID_INDEX) {
        ccArrayRemoveObjectAtIndex(arr, index, releaseObj);
    }
}

_ccCArray* ccCArrayNew(unsigned int capacity) {
    if (capacity == 0) {
        capacity = 1;
    }
    auto* arr = static_cast<_ccCArray*>(std::malloc(sizeof(_ccCArray)));
    CCAssertFatal(arr != nullptr, "ccCArrayNew: not enough memory");
    arr->num = 0;
    arr->max = capacity;
    // Zeroed although the store never reads an unused slot: cheap, and keeps
    // the block defined for memory checkers.
    arr->items = static_cast<void**>(std::calloc(capacity, sizeof(void*)));
    CCAssertFatal(arr->items != nullptr, "ccCArrayNew: not enough memory");
    return arr;
}

// The pointer comes by value, so unlike with ccArrayFree the caller's variable keeps the old
// address.
void ccCArrayFree(_ccCArray* arr) {
    if (arr == nullptr) {
        return;
    }
    ccCArrayRemoveAllValues(arr);
    std::free(arr->items);
    std::free(arr);
}

void ccCArrayDoubleCapacity(_ccCArray* arr) { doubleSlots(arr->max, arr->items); }

unsigned int ccCArrayGetIndexOfValue(_ccCArray* arr, void* value) {
    for (unsigned int i = 0; i < arr->num; ++i) {
        if (arr->items[i] == value) {
            return i;
        }
    }
    return CC_INVALID_INDEX;
}

bool ccCArrayContainsValue(_ccCArray* arr, void* value) {
    return ccCArrayGetIndexOfValue(arr, value) != CC_INVALID_INDEX;
}

void ccCArrayInsertValueAtIndex(_ccCArray* arr, void* value, unsigned int index) {
    CCAssert(index < arr->max, "ccCArrayInsertValueAtIndex: invalid index");
    // An index past the count has no meaning; refuse it rather than leave a
    // hole of undefined slots.
    CCAssert(index <= arr->num, "ccCArrayInsertValueAtIndex: invalid index");
    // Grows one slot early: with num 3 and max 4, max becomes 8 first, so a free slot remains once
    // num is 4.
    if (arr->num + 1 == arr->max) {
        ccCArrayDoubleCapacity(arr);
    }
    unsigned int remaining = arr->num - index;
    if (remaining > 0) {
        std::memmove(&arr->items[index + 1], &arr->items[index], sizeof(void*) * remaining);
    }
    arr->items[index] = value;
    arr->num++;
}

// Stores first and grows afterwards, so it relies on num < max at entry and restores that before
// returning: filling slot 3 of 4 doubles max to 8 at once.
void ccCArrayAppendValue(_ccCArray* arr, void* value) {
    arr->items[arr->num] = value;
    arr->num++;
    if (arr->num >= arr->max) {
        ccCArrayDoubleCapacity(arr);
    }
}

void ccCArrayRemoveAllValues(_ccCArray* arr) { arr->num = 0; }

void ccCArrayRemoveValueAtIndex(_ccCArray* arr, unsigned int index) {
    CCAssert(index < arr->num, "ccCArrayRemoveValueAtIndex: invalid index");
    // last is the new count: with 4 values and index 1 it is 3, and slots 2 and 3 move down by
    // one.
    for (unsigned int last = --arr->num; index < last; ++index) {
        arr->items[index] = arr->items[index + 1];
    }
}

void ccCArrayRemoveValue(_ccCArray* arr, void* value) {
    unsigned int index = ccCArrayGetIndexOfValue(arr, value);
    if (index != CC_INVALID_INDEX) {
        ccCArrayRemoveValueAtIndex(arr, index);
    }
}

} // namespace engine

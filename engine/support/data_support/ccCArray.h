// The plain growable stores behind CCArray and the engine's pointer lists:
// _ccArray retains the objects it holds, _ccCArray owns nothing.
#pragma once

#include <climits>
#include <cstdint>

namespace engine {

class CCObject;

// Slots 0 to num - 1 are in use and each accounts for one retain, so an object stored twice is
// retained twice. num may equal max; the slots from num on hold nothing meaningful.
struct _ccArray {
    unsigned int num;
    unsigned int max;
    CCObject** items;
};

// Between calls num stays below max, because appending writes to items[num] before it looks at the
// capacity. Code that changes these fields directly must keep that free slot.
struct _ccCArray {
    unsigned int num;
    unsigned int max;
    void** items;
};

// The searches' answer for "not found"; test for it before using the result as an index.
constexpr unsigned int CC_INVALID_INDEX = 0xFFFFFFFFu;

_ccArray* ccArrayNew(unsigned int capacity);
void ccArrayFree(_ccArray*& arr);
void ccArrayDoubleCapacity(_ccArray* arr);
void ccArrayEnsureExtraCapacity(_ccArray* arr, unsigned int extra);
unsigned int ccArrayGetIndexOfObject(_ccArray* arr, CCObject* object);
bool ccArrayContainsObject(_ccArray* arr, CCObject* object);
void ccArrayAppendObject(_ccArray* arr, CCObject* object);
void ccArrayAppendObjectWithResize(_ccArray* arr, CCObject* object);
void ccArrayAppendArray(_ccArray* arr, _ccArray* plusArr);
void ccArrayAppendArrayWithResize(_ccArray* arr, _ccArray* plusArr);
void ccArrayInsertObjectAtIndex(_ccArray* arr, CCObject* object, unsigned int index);
void ccArrayRemoveAllObjects(_ccArray* arr);
void ccArrayRemoveObjectAtIndex(_ccArray* arr, unsigned int index, bool releaseObj = true);
// Removes the first match only, leaving later duplicates; an absent object changes nothing.
void ccArrayRemoveObject(_ccArray* arr, CCObject* object, bool releaseObj = true);

_ccCArray* ccCArrayNew(unsigned int capacity);
void ccCArrayFree(_ccCArray* arr);
void ccCArrayDoubleCapacity(_ccCArray* arr);
unsigned int ccCArrayGetIndexOfValue(_ccCArray* arr, void* value);
bool ccCArrayContainsValue(_ccCArray* arr, void* value);
void ccCArrayInsertValueAtIndex(_ccCArray* arr, void* value, unsigned int index);
void ccCArrayAppendValue(_ccCArray* arr, void* value);
void ccCArrayRemoveAllValues(_ccCArray* arr);
void ccCArrayRemoveValueAtIndex(_ccCArray* arr, unsigned int index);
void ccCArrayRemoveValue(_ccCArray* arr, void* value);

} // namespace engine

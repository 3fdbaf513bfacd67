// CCDictionary: the engine's keyed container of retained objects, in insertion
// order. One dictionary uses string keys or integer keys (pointer-wide, so a
// node's address can be a key), fixed by its first
// store and never changed afterwards (also once emptied); a lookup, store or
// removal with a key of the other kind logs and finds, stores or removes
// nothing, since scripts can hand either kind over. Property lists load
// into nested dictionaries, arrays and strings.
//
// Walk the elements from m_pFirstElement with getNext(), taking the successor
// before handling an element so that the element may be removed; or use
// CCDICT_FOREACH, which does so.
#pragma once

#include "cocoa/CCObject.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace engine {

class CCArray;
class CCString;
class CCDictionary;

// One entry: a string key (empty for an integer key) or an integer key (0 for
// a string key), and the value, whose reference the dictionary holds.
class CCDictElement {
public:
    // Precondition: the key is not empty ("Invalid key value."). The whole key
    // is kept, however long.
    CCDictElement(const std::string& key, CCObject* object);
    CCDictElement(intptr_t key, CCObject* object);
    CCDictElement(const CCDictElement&) = delete;
    CCDictElement& operator=(const CCDictElement&) = delete;

    // Precondition: the element has a string key.
    const char* getStrKey() const;
    // Precondition: the element has an integer key.
    intptr_t getIntKey() const;
    // Not retained.
    CCObject* getObject() const { return m_pObject; }
    // The next element in insertion order, or null.
    CCDictElement* getNext() const { return m_pNext; }

private:
    std::string m_szKey;
    intptr_t m_iKey;
    CCObject* m_pObject;
    CCDictElement* m_pPrev;
    CCDictElement* m_pNext;

    friend class CCDictionary;
};

#define CCDICT_FOREACH(__dict__, __el__)                                                                               \
    if (::engine::CCDictElement* __next__##__el__ = nullptr; (__dict__) != nullptr)                                    \
        for ((__el__) = (__dict__)->m_pFirstElement, __next__##__el__ = (__el__) ? (__el__)->getNext() : nullptr;      \
             (__el__) != nullptr;                                                                                      \
             (__el__) = __next__##__el__, __next__##__el__ = (__el__) ? (__el__)->getNext() : nullptr)

enum CCDictType {
    kCCDictUnset = 0,
    kCCDictStr,
    kCCDictInt,
};

class CCDictionary : public CCObject {
public:
    CCDictionary();
    CCDictionary(const CCDictionary&) = delete;
    CCDictionary& operator=(const CCDictionary&) = delete;
    ~CCDictionary() override;

    // Autoreleased.
    static CCDictionary* create();
    // A deep copy of the source (its copy()), autoreleased.
    static CCDictionary* createWithDictionary(CCDictionary* srcDict);
    // A property-list file read through the file utilities; the caller owns
    // the result (not autoreleased); null when it cannot be read as a dictionary.
    static CCDictionary* createWithContentsOfFileThreadSafe(const char* pFileName);
    // The same, autoreleased.
    static CCDictionary* createWithContentsOfFile(const char* pFileName);

    unsigned int count() const { return m_uCount; }

    // Null when nothing was ever stored, or when the key is absent; the other
    // key kind is a precondition failure. Not retained.
    CCObject* objectForKey(const std::string& key);
    CCObject* objectForKey(intptr_t key);
    // The value when it is a CCString, else a new empty string (autoreleased).
    CCString* valueForKey(const std::string& key);

    // Preconditions: a non-empty key and a non-null object ("Invalid
    // Argument!"), and the dictionary's key kind. Storing the object already
    // there changes nothing; storing another object moves the key to the end
    // and keeps the old object alive until the new one is stored.
    void setObject(CCObject* object, const std::string& key);
    void setObject(CCObject* object, intptr_t key);
    // Appends without looking the key up: the caller guarantees it is absent
    // (a dictionary without a key kind takes the key's).
    void setObjectUnSafe(CCObject* object, const std::string& key);
    void setObjectUnSafe(CCObject* object, intptr_t key);

    // Nothing when nothing was ever stored or the key is absent.
    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(intptr_t key);
    // Nothing for null; releases the element's object and deletes the element.
    void removeObjectForElememt(CCDictElement* element);
    // Removes the keys named by the CCString members; others are skipped.
    void removeObjectsForKeys(CCArray* keyArray);
    // The key kind stays.
    void removeAllObjects();

    // Null for an empty dictionary; else a new array of new key objects
    // (CCString or CCInteger) of the elements whose value is this pointer.
    CCArray* allKeysForObject(CCObject* object);

    // Precondition: zone is null. Copies every value with copy(); null when a
    // value cannot be copied.
    CCObject* copyWithZone(CCZone* zone) override;
    void acceptVisitor(CCDataVisitor& visitor) override;

    CCDictElement* m_pFirstElement;
    CCDictType m_eDictType;

private:
    void append(CCDictElement* element);

    CCDictElement* m_pLastElement;
    unsigned int m_uCount;
    std::unordered_map<std::string, CCDictElement*> m_strIndex;
    std::unordered_map<intptr_t, CCDictElement*> m_intIndex;
};

} // namespace engine

/*
 * Keeps each entry as a node in a doubly linked list, which gives the insertion order, and in one
 * of two hash indexes, which gives lookup by key. The first store fixes the key kind and so the
 * index in use. Stores end in setObjectUnSafe and append, and removals end in
 * removeObjectForElememt, so list, index and count change together there. The dictionary holds one
 * reference per entry, taken on store and released on removal.
 */
#include "cocoa/CCDictionary.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCDataVisitor.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"

namespace engine {

// An empty m_szKey marks an integer element: the getters and removeObjectForElememt tell the kinds
// apart by it. An element with an empty string key would be looked up in the wrong index.
CCDictElement::CCDictElement(const std::string& key, CCObject* object)
    : m_iKey(0), m_pObject(object), m_pPrev(nullptr), m_pNext(nullptr) {
    CCAssert(!key.empty(), "Invalid key value.");
    m_szKey = key;
}

CCDictElement::CCDictElement(intptr_t key, CCObject* object)
    : m_iKey(key), m_pObject(object), m_pPrev(nullptr), m_pNext(nullptr) {}

// The pointer refers to the element's own string, so it is valid only while the element exists.
const char* CCDictElement::getStrKey() const {
    CCAssert(!m_szKey.empty(), "Should not call this function for integer dictionary");
    return m_szKey.c_str();
}

intptr_t CCDictElement::getIntKey() const {
    CCAssert(m_szKey.empty(), "Should not call this function for string dictionary");
    return m_iKey;
}

CCDictionary::CCDictionary()
    : m_pFirstElement(nullptr), m_eDictType(kCCDictUnset), m_pLastElement(nullptr), m_uCount(0) {}

CCDictionary::~CCDictionary() { removeAllObjects(); }

CCDictionary* CCDictionary::create() {
    auto* result = new CCDictionary();
    result->autorelease();
    return result;
}

// copy() returns an object with one reference for the caller, and autorelease hands that one to
// the pool. Null passes through when a value could not be copied.
CCDictionary* CCDictionary::createWithDictionary(CCDictionary* srcDict) {
    auto* result = static_cast<CCDictionary*>(srcDict->copy());
    if (result != nullptr) {
        result->autorelease();
    }
    return result;
}

CCObject* CCDictionary::objectForKey(const std::string& key) {
    if (m_eDictType == kCCDictUnset) {
        return nullptr;
    }
    // A key of the other kind finds nothing: scripts can hand a table of
    // either kind to code that looks up by the other.
    if (!CCCheck(m_eDictType == kCCDictStr, "this dictionary does not use string as key.")) {
        return nullptr;
    }
    // find rather than operator[], which would insert a null element for an absent key.
    auto found = m_strIndex.find(key);
    return found == m_strIndex.end() ? nullptr : found->second->m_pObject;
}

CCObject* CCDictionary::objectForKey(intptr_t key) {
    if (m_eDictType == kCCDictUnset) {
        return nullptr;
    }
    if (!CCCheck(m_eDictType == kCCDictInt, "this dictionary does not use integer as key.")) {
        return nullptr;
    }
    auto found = m_intIndex.find(key);
    return found == m_intIndex.end() ? nullptr : found->second->m_pObject;
}

// The cast of a null result is null too, so an absent key, a value of another class and a
// dictionary with integer keys all end at the empty string.
CCString* CCDictionary::valueForKey(const std::string& key) {
    auto* text = dynamic_cast<CCString*>(objectForKey(key));
    return text != nullptr ? text : CCString::create("");
}

// An absent key is appended, the same object under the same key is left in place, and a different
// object replaces the old element. With keys a, b, storing a new object under a gives the order b,
// a.
void CCDictionary::setObject(CCObject* object, const std::string& key) {
    CCAssert(!key.empty() && object != nullptr, "Invalid Argument!");
    if (m_eDictType == kCCDictUnset) {
        m_eDictType = kCCDictStr;
    }
    if (!CCCheck(m_eDictType == kCCDictStr, "this dictionary doesn't use string as key.")) {
        return; // stores nothing
    }
    auto found = m_strIndex.find(key);
    if (found == m_strIndex.end()) {
        setObjectUnSafe(object, key);
    } else if (found->second->m_pObject != object) {
        CCObject* old = found->second->m_pObject;
        // The extra reference outlasts the removal. If the old object held the only reference to
        // the new one, as a container does to its member, releasing it first would destroy the new
        // object before it is retained.
        old->retain();
        removeObjectForElememt(found->second);
        setObjectUnSafe(object, key);
        old->release();
    }
}

void CCDictionary::setObject(CCObject* object, intptr_t key) {
    CCAssert(object != nullptr, "Invalid Argument!");
    if (m_eDictType == kCCDictUnset) {
        m_eDictType = kCCDictInt;
    }
    if (!CCCheck(m_eDictType == kCCDictInt, "this dictionary doesn't use integer as key.")) {
        return; // stores nothing
    }
    auto found = m_intIndex.find(key);
    if (found == m_intIndex.end()) {
        setObjectUnSafe(object, key);
    } else if (found->second->m_pObject != object) {
        CCObject* old = found->second->m_pObject;
        old->retain();
        // The old element has to go before the unsafe store, which would otherwise leave two
        // elements for one key in the list.
        removeObjectForElememt(found->second);
        setObjectUnSafe(object, key);
        old->release();
    }
}

// Links the element in as the new tail; in an empty list it becomes the head as well. Indexing it
// is left to the caller.
void CCDictionary::append(CCDictElement* element) {
    element->m_pPrev = m_pLastElement;
    element->m_pNext = nullptr;
    if (m_pLastElement != nullptr) {
        m_pLastElement->m_pNext = element;
    } else {
        m_pFirstElement = element;
    }
    m_pLastElement = element;
    ++m_uCount;
}

void CCDictionary::setObjectUnSafe(CCObject* object, const std::string& key) {
    if (m_eDictType == kCCDictUnset) {
        m_eDictType = kCCDictStr;
    }
    // This is the reference that removeObjectForElememt gives back; the element itself holds a
    // bare pointer.
    object->retain();
    auto* element = new CCDictElement(key, object);
    m_strIndex[key] = element;
    append(element);
}

void CCDictionary::setObjectUnSafe(CCObject* object, intptr_t key) {
    if (m_eDictType == kCCDictUnset) {
        m_eDictType = kCCDictInt;
    }
    object->retain();
    auto* element = new CCDictElement(key, object);
    m_intIndex[key] = element;
    append(element);
}

void CCDictionary::removeObjectForKey(const std::string& key) {
    // Tested before the kind check, so that removing from a dictionary that was never filled is
    // silent instead of logged.
    if (m_eDictType == kCCDictUnset) {
        return;
    }
    if (!CCCheck(m_eDictType == kCCDictStr, "this dictionary doesn't use string as its key")) {
        return;
    }
    CCAssert(!key.empty(), "Invalid Argument!");
    auto found = m_strIndex.find(key);
    if (found != m_strIndex.end()) {
        removeObjectForElememt(found->second);
    }
}

void CCDictionary::removeObjectForKey(intptr_t key) {
    if (m_eDictType == kCCDictUnset) {
        return;
    }
    if (!CCCheck(m_eDictType == kCCDictInt, "this dictionary doesn't use integer as its key")) {
        return;
    }
    auto found = m_intIndex.find(key);
    if (found != m_intIndex.end()) {
        removeObjectForElememt(found->second);
    }
}

// The element must belong to this dictionary, since its neighbours, the head, the tail and the
// count are adjusted without a check. It is deleted here, so a walk must have read its successor
// beforehand.
void CCDictionary::removeObjectForElememt(CCDictElement* element) {
    if (element == nullptr) {
        return;
    }
    // Only when the index names this element: an unsafe store under a key
    // that was present leaves the older element reachable by walking alone.
    if (element->m_szKey.empty()) {
        auto found = m_intIndex.find(element->m_iKey);
        if (found != m_intIndex.end() && found->second == element) {
            m_intIndex.erase(found);
        }
    } else {
        auto found = m_strIndex.find(element->m_szKey);
        if (found != m_strIndex.end() && found->second == element) {
            m_strIndex.erase(found);
        }
    }
    // A missing neighbour means the element is the head or the tail, so that end pointer moves
    // instead. Removing the sole element sets both ends to null.
    if (element->m_pPrev != nullptr) {
        element->m_pPrev->m_pNext = element->m_pNext;
    } else {
        m_pFirstElement = element->m_pNext;
    }
    if (element->m_pNext != nullptr) {
        element->m_pNext->m_pPrev = element->m_pPrev;
    } else {
        m_pLastElement = element->m_pPrev;
    }
    --m_uCount;

    // Released last: the object's destructor may call back into this
    // dictionary, which is consistent by now.
    CCObject* object = element->m_pObject;
    delete element;
    object->release();
}

// Keys are taken as strings only, so on a dictionary with integer keys each removal is turned away
// by the kind check.
void CCDictionary::removeObjectsForKeys(CCArray* keyArray) {
    if (keyArray == nullptr || keyArray->count() == 0) {
        return;
    }
    for (unsigned int i = 0; i < keyArray->count(); ++i) {
        if (auto* key = dynamic_cast<CCString*>(keyArray->objectAtIndex(i))) {
            removeObjectForKey(key->m_sString);
        }
    }
}

void CCDictionary::removeAllObjects() {
    // Reads the head afresh each round instead of keeping a successor, because releasing a value
    // can run a destructor that removes further elements.
    while (m_pFirstElement != nullptr) {
        removeObjectForElememt(m_pFirstElement);
    }
}

CCArray* CCDictionary::allKeysForObject(CCObject* object) {
    if (m_uCount == 0) {
        return nullptr;
    }
    CCArray* keys = CCArray::createWithCapacity(m_uCount);
    for (CCDictElement* element = m_pFirstElement; element != nullptr; element = element->m_pNext) {
        // Compares pointers, not contents. An object stored under two keys yields both, in
        // insertion order, and one stored nowhere yields an empty array.
        if (element->m_pObject != object) {
            continue;
        }
        CCObject* key = nullptr;
        if (m_eDictType == kCCDictStr) {
            key = new CCString(element->m_szKey);
        } else {
            key = new CCInteger(static_cast<int>(element->m_iKey));
        }
        keys->addObject(key);
        // Gives back the reference that came with new, leaving the key to the array.
        key->release();
    }
    return keys;
}

// Builds the copy in list order, so it keeps the insertion order. The key kind comes from the
// stores: copying an emptied dictionary gives one that can still take either kind.
CCObject* CCDictionary::copyWithZone(CCZone* zone) {
    CCAssert(zone == nullptr, "CCDictionary should not be inherited.");
    auto* copied = new CCDictionary();
    for (CCDictElement* element = m_pFirstElement; element != nullptr; element = element->m_pNext) {
        CCObject* value = element->m_pObject->copy();
        if (value == nullptr) {
            // As for arrays: a copy that silently lost entries would be worse.
            copied->release();
            return nullptr;
        }
        if (m_eDictType == kCCDictInt) {
            copied->setObject(value, element->m_iKey);
        } else {
            copied->setObject(value, element->m_szKey);
        }
        // setObject took its own reference, so the one that came with copy() is dropped here and
        // the new dictionary is left as the holder.
        value->release();
    }
    return copied;
}

void CCDictionary::acceptVisitor(CCDataVisitor& visitor) { visitor.visit(this); }

} // namespace engine

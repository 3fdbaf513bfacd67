// The object group record and its lookups by name.
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"

#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"

namespace engine {

// Holds a group's property dictionary and object array by reference count and finds entries in
// them by name. Both containers start out empty and owned: new already gives the dictionary its
// reference, while the array from create() has to be retained. The setters accept null, so both
// lookups test their container before reading it.
CCTMXObjectGroup::CCTMXObjectGroup() : m_pProperties(new CCDictionary()), m_pObjects(CCArray::create()) {
    m_pObjects->retain();
}

CCTMXObjectGroup::~CCTMXObjectGroup() {
    CC_SAFE_RELEASE(m_pObjects);
    CC_SAFE_RELEASE(m_pProperties);
}

void CCTMXObjectGroup::setProperties(CCDictionary* properties) {
    // Retaining first keeps the dictionary alive when the one already held is passed in again.
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

void CCTMXObjectGroup::setObjects(CCArray* objects) {
    CC_SAFE_RETAIN(objects);
    CC_SAFE_RELEASE(m_pObjects);
    m_pObjects = objects;
}

CCString* CCTMXObjectGroup::propertyNamed(const char* propertyName) {
    // A script may have left the group without a dictionary; that reads as empty.
    if (m_pProperties == nullptr || propertyName == nullptr || *propertyName == '\0') {
        return nullptr;
    }
    // A stored value of another type fails the cast and reads as null, like an absent property.
    return dynamic_cast<CCString*>(m_pProperties->objectForKey(std::string(propertyName)));
}

CCDictionary* CCTMXObjectGroup::objectNamed(const char* objectName) {
    if (m_pObjects == nullptr || m_pObjects->count() == 0 || objectName == nullptr) {
        return nullptr;
    }
    for (unsigned int i = 0; i < m_pObjects->count(); ++i) {
        auto* object = dynamic_cast<CCDictionary*>(m_pObjects->objectAtIndex(i));
        if (object == nullptr) {
            continue;
        }
        auto* name = dynamic_cast<CCString*>(object->objectForKey(std::string("name")));
        if (name != nullptr && name->m_sString == objectName) {
            return object;
        }
    }
    return nullptr;
}

} // namespace engine

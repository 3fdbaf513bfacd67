// CCTMXObjectGroup: one object group of a TMX map: its name, its offset in
// pixels, its properties and its objects, each object a dictionary of
// strings (the reader's seven attribute keys, its properties and, for a
// polygon, an array of points). A record, not a node.
#pragma once

#include <string>

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

namespace engine {

class CCArray;
class CCDictionary;
class CCString;

class CCTMXObjectGroup : public CCObject {
public:
    CCTMXObjectGroup();
    ~CCTMXObjectGroup() override;

    // The group property of that name, or null (also without a dictionary).
    CCString* propertyNamed(const char* propertyName);
    // The first object whose "name" string equals the name, or null; objects
    // without a name (or that are no dictionary) are skipped.
    CCDictionary* objectNamed(const char* objectName);

    virtual const CCPoint& getPositionOffset() { return m_tPositionOffset; }
    virtual void setPositionOffset(const CCPoint& offset) { m_tPositionOffset = offset; }
    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);
    virtual CCArray* getObjects() { return m_pObjects; }
    virtual void setObjects(CCArray* objects);

    const char* getGroupName() { return m_sGroupName.c_str(); }
    void setGroupName(const char* groupName) { m_sGroupName = groupName ? groupName : ""; }

private:
    CCPoint m_tPositionOffset;
    CCDictionary* m_pProperties;
    CCArray* m_pObjects;
    std::string m_sGroupName;
};

} // namespace engine

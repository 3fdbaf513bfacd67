// CCTMXTiledMap: the node that shows a TMX tile map. It reads the map's
// description, makes one CCTMXLayer child for every visible tile layer (z
// order and tag counting 0, 1, 2, ... in document order), choosing for each
// the one tileset its GIDs start in, and keeps the object groups, the map's
// properties and the tiles' properties for lookup. Invisible layers produce
// no node; object groups never do. A map without a tileset fails to build.
#pragma once

#include "base_nodes/CCNode.h"

namespace engine {

class CCArray;
class CCDictionary;
class CCString;
class CCTMXLayer;
class CCTMXLayerInfo;
class CCTMXMapInfo;
class CCTMXObjectGroup;
class CCTMXTilesetInfo;

class CCTMXTiledMap : public CCNode {
public:
    CCTMXTiledMap();
    ~CCTMXTiledMap() override;

    // Null when the document cannot be read or has no tileset.
    static CCTMXTiledMap* create(const char* tmxFile);
    static CCTMXTiledMap* createWithXML(const char* tmxString, const char* resourcePath);
    bool initWithTMXFile(const char* tmxFile);
    bool initWithXML(const char* tmxString, const char* resourcePath);

    // The first child layer of that name in child order, or null.
    CCTMXLayer* layerNamed(const char* layerName);
    CCTMXObjectGroup* objectGroupNamed(const char* groupName);
    CCString* propertyNamed(const char* propertyName);
    CCDictionary* propertiesForGID(int gid);

    virtual const CCSize& getMapSize() { return m_tMapSize; }
    virtual void setMapSize(const CCSize& size) { m_tMapSize = size; }
    virtual const CCSize& getTileSize() { return m_tTileSize; }
    virtual void setTileSize(const CCSize& size) { m_tTileSize = size; }
    virtual int getMapOrientation() { return m_nMapOrientation; }
    virtual void setMapOrientation(int orientation) { m_nMapOrientation = orientation; }
    virtual CCArray* getObjectGroups() { return m_pObjectGroups; }
    virtual void setObjectGroups(CCArray* groups);
    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);

protected:
    void buildWithMapInfo(CCTMXMapInfo* mapInfo);
    CCTMXLayer* parseLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);
    CCTMXTilesetInfo* tilesetForLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);

    CCSize m_tMapSize;
    CCSize m_tTileSize;
    int m_nMapOrientation = 0;
    CCArray* m_pObjectGroups = nullptr;
    CCDictionary* m_pProperties = nullptr;
    CCDictionary* m_pTileProperties = nullptr;

private:
    // Steps 2 to 5 of both inits, once the description is read (or null).
    bool buildFrom(CCTMXMapInfo* mapInfo);
};

} // namespace engine

// The TMX map node: layers from the description, and lookups by name.
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXLayerInfo.h"
#include "tilemap_parallax_nodes/CCTMXMapInfo.h"
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"
#include "tilemap_parallax_nodes/CCTMXTileFlags.h"
#include "tilemap_parallax_nodes/CCTMXTilesetInfo.h"

namespace engine {

CCTMXTiledMap::CCTMXTiledMap() = default;

// Releases the three containers this class retains itself. The layers are child nodes added
// through CCNode::addChild, so they are not released here.
CCTMXTiledMap::~CCTMXTiledMap() {
    CC_SAFE_RELEASE(m_pProperties);
    CC_SAFE_RELEASE(m_pObjectGroups);
    CC_SAFE_RELEASE(m_pTileProperties);
}

CCTMXTiledMap* CCTMXTiledMap::create(const char* tmxFile) {
    return createInitialised<CCTMXTiledMap>([&](CCTMXTiledMap* map) { return map->initWithTMXFile(tmxFile); });
}

CCTMXTiledMap* CCTMXTiledMap::createWithXML(const char* tmxString, const char* resourcePath) {
    return createInitialised<CCTMXTiledMap>(
        [&](CCTMXTiledMap* map) { return map->initWithXML(tmxString, resourcePath); });
}

bool CCTMXTiledMap::initWithTMXFile(const char* tmxFile) {
    CCAssert(tmxFile != nullptr && std::strlen(tmxFile) > 0, "TMXTiledMap: tmx file should not bi NULL");
    // The size has to start at zero because buildWithMapInfo only ever enlarges it; a size left
    // from before would otherwise survive under smaller layers.
    setContentSize(CCSizeZero);
    return buildFrom(CCTMXMapInfo::formatWithTMXFile(tmxFile));
}

bool CCTMXTiledMap::initWithXML(const char* tmxString, const char* resourcePath) {
    setContentSize(CCSizeZero);
    return buildFrom(CCTMXMapInfo::formatWithXML(tmxString, resourcePath));
}

// Both inits end here. The tileset test comes before buildWithMapInfo, so a refused description
// leaves the node without new children, groups or properties.
bool CCTMXTiledMap::buildFrom(CCTMXMapInfo* mapInfo) {
    if (mapInfo == nullptr) {
        return false;
    }
    // File content, not a programming error: logged, and the map is not built.
    if (!CCCheck(mapInfo->getTilesets() && mapInfo->getTilesets()->count() > 0,
                 "TMXTiledMap: Map not found. Please check the filename.")) {
        return false;
    }
    buildWithMapInfo(mapInfo);
    return true;
}

// Retains the new array before releasing the old one, so passing the array already held cannot
// free it in between. Null clears the field.
void CCTMXTiledMap::setObjectGroups(CCArray* groups) {
    CC_SAFE_RETAIN(groups);
    CC_SAFE_RELEASE(m_pObjectGroups);
    m_pObjectGroups = groups;
}

void CCTMXTiledMap::setProperties(CCDictionary* properties) {
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

// Copies the map's sizes and orientation, shares its containers by retaining them, then turns the
// visible layers into children and grows the content size to cover them.
void CCTMXTiledMap::buildWithMapInfo(CCTMXMapInfo* mapInfo) {
    m_tMapSize = mapInfo->getMapSize();
    m_tTileSize = mapInfo->getTileSize();
    m_nMapOrientation = mapInfo->getOrientation();

    setObjectGroups(mapInfo->getObjectGroups());
    setProperties(mapInfo->getProperties());
    // Tile properties have no setter, so the retain-before-release order of setProperties is
    // repeated here.
    CC_SAFE_RETAIN(mapInfo->getTileProperties());
    CC_SAFE_RELEASE(m_pTileProperties);
    m_pTileProperties = mapInfo->getTileProperties();

    CCArray* layers = mapInfo->getLayers();
    // Counts only the layers that became nodes, so z orders and tags have no gaps: with a visible,
    // a hidden and a visible layer, the children get 0 and 1.
    int idx = 0;
    for (unsigned int i = 0; layers && i < layers->count(); ++i) {
        auto* layerInfo = dynamic_cast<CCTMXLayerInfo*>(layers->objectAtIndex(i));
        if (layerInfo == nullptr || !layerInfo->m_bVisible) {
            continue;
        }
        CCTMXLayer* child = parseLayer(layerInfo, mapInfo);
        if (child == nullptr) {
            continue;
        }
        // The qualified call goes straight to CCNode's version, even if a subclass overrides
        // addChild.
        CCNode::addChild(child, idx, idx);
        const CCSize& childSize = child->getContentSize();
        CCSize currentSize = getContentSize();
        // Width and height grow independently: layers of 320x200 and 160x400 give a map of
        // 320x400.
        currentSize.width = std::max(currentSize.width, childSize.width);
        currentSize.height = std::max(currentSize.height, childSize.height);
        setContentSize(currentSize);
        ++idx;
    }
}

// Picks the tileset, creates the layer and fills it. Null makes buildWithMapInfo skip this layer
// and go on with the next. The ownership flag is cleared only once a layer exists, so after a
// failed create the info still counts as the owner of its GID array.
CCTMXLayer* CCTMXTiledMap::parseLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo) {
    CCTMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    CCTMXLayer* layer = CCTMXLayer::create(tileset, layerInfo, mapInfo);
    if (layer == nullptr) {
        return nullptr;
    }
    // The layer owns the GID array from now on.
    layerInfo->m_bOwnTiles = false;
    layer->setupTiles();
    return layer;
}

// Tries the tilesets from last to first and returns the first one for which some cell's GID
// reaches its first GID; one such cell is enough. This relies on tilesets being listed by rising
// first GID. With first GIDs 1 and 9 and a layer holding 3 and 5, the scan for 9 finds nothing and
// the scan for 1 stops at 3.
CCTMXTilesetInfo* CCTMXTiledMap::tilesetForLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo) {
    CCSize size = layerInfo->m_tLayerSize;
    CCArray* tilesets = mapInfo->getTilesets();
    // Without a GID array the count is 0, so the bounds test below skips each cell and the null
    // array is never read.
    uint64_t cells = layerInfo->m_pTiles ? CCTMXLayerInfo::cellCount(size) : 0;
    if (tilesets && tilesets->count() > 0) {
        for (unsigned int t = tilesets->count(); t-- > 0;) {
            auto* tileset = dynamic_cast<CCTMXTilesetInfo*>(tilesets->objectAtIndex(t));
            if (tileset == nullptr) {
                continue;
            }
            for (unsigned int y = 0; static_cast<float>(y) < size.height; ++y) {
                for (unsigned int x = 0; static_cast<float>(x) < size.width; ++x) {
                    // Cells are stored row by row: in a layer 10 wide, x 3 and y 2 give index 23.
                    auto pos = static_cast<unsigned int>(static_cast<float>(x) + size.width * y);
                    if (pos >= cells) {
                        continue;
                    }
                    unsigned int gid = layerInfo->m_pTiles[pos];
                    // GID 0 is an empty cell and selects nothing. The flip flags are masked off
                    // first, since they would otherwise make a GID look larger than it is and
                    // match the wrong tileset.
                    if (gid != 0 && (gid & TMXTileGIDMask) >= tileset->m_uFirstGid) {
                        return tileset;
                    }
                }
            }
        }
    }
    // Also reached when the layer has tiles but their GIDs all lie below the first GID of each
    // tileset.
    CCLog("engine: Warning: TMX Layer '%s' has no tiles", layerInfo->m_sName.c_str());
    return nullptr;
}

CCTMXLayer* CCTMXTiledMap::layerNamed(const char* layerName) {
    CCAssert(layerName != nullptr && std::strlen(layerName) > 0, "Invalid layer name!");
    if (m_pChildren == nullptr) {
        return nullptr;
    }
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        // Children that are not layers give null in the cast and are passed over, so other nodes
        // may be added to the map.
        auto* layer = dynamic_cast<CCTMXLayer*>(m_pChildren->objectAtIndex(i));
        if (layer && std::strcmp(layer->getLayerName(), layerName) == 0) {
            return layer;
        }
    }
    return nullptr;
}

// Object groups are not child nodes, so the search runs over the retained array, in its order; the
// first match wins.
CCTMXObjectGroup* CCTMXTiledMap::objectGroupNamed(const char* groupName) {
    CCAssert(groupName != nullptr && std::strlen(groupName) > 0, "Invalid group name!");
    if (m_pObjectGroups == nullptr) {
        return nullptr;
    }
    for (unsigned int i = 0; i < m_pObjectGroups->count(); ++i) {
        auto* group = dynamic_cast<CCTMXObjectGroup*>(m_pObjectGroups->objectAtIndex(i));
        if (group && std::strcmp(group->getGroupName(), groupName) == 0) {
            return group;
        }
    }
    return nullptr;
}

CCString* CCTMXTiledMap::propertyNamed(const char* propertyName) {
    // A dictionary a script replaced (or removed) reads as empty when it has no such key.
    if (m_pProperties == nullptr || propertyName == nullptr || *propertyName == '\0' ||
        m_pProperties->m_eDictType == kCCDictInt) {
        return nullptr;
    }
    // A value that is not a CCString reads as null, like a missing property.
    return dynamic_cast<CCString*>(m_pProperties->objectForKey(std::string(propertyName)));
}

// The GID is used as the key exactly as given; flip flags are not masked here, so the caller
// passes a plain GID. A dictionary keyed by strings is turned away before the integer lookup.
CCDictionary* CCTMXTiledMap::propertiesForGID(int gid) {
    if (m_pTileProperties == nullptr || m_pTileProperties->m_eDictType == kCCDictStr) {
        return nullptr;
    }
    return dynamic_cast<CCDictionary*>(m_pTileProperties->objectForKey(gid));
}

} // namespace engine

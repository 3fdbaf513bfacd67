// The TMX layer node: quads from the GID array, tile edits and positions.
#include "tilemap_parallax_nodes/CCTMXLayer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CCDirector.h"
#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "support/Numbers.h"
#include "support/data_support/ccCArray.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"
#include "tilemap_parallax_nodes/CCTMXLayerInfo.h"
#include "tilemap_parallax_nodes/CCTMXMapInfo.h"
#include "tilemap_parallax_nodes/CCTMXTilesetInfo.h"

namespace engine {

namespace {

// The sign of the first minus the second, without the subtraction's overflow.
int compareInts(const void* a, const void* b) {
    intptr_t first = *static_cast<const intptr_t*>(a);
    intptr_t second = *static_cast<const intptr_t*>(b);
    return first < second ? -1 : (first > second ? 1 : 0);
}

float contentScale() { return CCDirector::sharedDirector()->getContentScaleFactor(); }

unsigned int entryAt(_ccCArray* array, unsigned int i) {
    return static_cast<unsigned int>(reinterpret_cast<intptr_t>(array->items[i]));
}

void* asEntry(unsigned int z) { return reinterpret_cast<void*>(static_cast<intptr_t>(z)); }

unsigned int childCount(CCNode* node) { return node->getChildren() ? node->getChildren()->count() : 0; }

CCSprite* childSprite(CCNode* node, unsigned int i) {
    return static_cast<CCSprite*>(node->getChildren()->objectAtIndex(i));
}

} // namespace

CCTMXLayer::CCTMXLayer() = default;

CCTMXLayer::~CCTMXLayer() {
    CC_SAFE_RELEASE(m_pTileSet);
    CC_SAFE_RELEASE(m_pReusedTile);
    CC_SAFE_RELEASE(m_pProperties);
    if (m_pAtlasIndexArray) {
        ccCArrayFree(m_pAtlasIndexArray);
        m_pAtlasIndexArray = nullptr;
    }
    std::free(m_pTiles);
    m_pTiles = nullptr;
}

CCTMXLayer* CCTMXLayer::create(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo) {
    return createInitialised<CCTMXLayer>(
        [&](CCTMXLayer* layer) { return layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo); });
}

bool CCTMXLayer::initWithTilesetInfo(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo) {
    if (layerInfo == nullptr || mapInfo == nullptr) {
        return false;
    }
    CCSize size = layerInfo->m_tLayerSize;
    float totalNumberOfTiles = size.width * size.height;
    float capacity = totalNumberOfTiles * 0.35f + 1;
    unsigned int atlasCapacity = capacity >= 1 ? static_cast<unsigned int>(ccSaturatingInt(capacity)) : 1;

    CCTexture2D* texture = nullptr;
    if (tilesetInfo) {
        texture = CCTextureCache::sharedTextureCache()->addImage(tilesetInfo->m_sSourceImage.c_str());
    }
    if (!CCSpriteBatchNode::initWithTexture(texture, atlasCapacity)) {
        return false;
    }

    m_sLayerName = layerInfo->m_sName;
    m_tLayerSize = size;
    // The array is taken over, not copied: the record gives it up, so the
    // layer is its only owner however many layers a script makes from the
    // record. An array the record never owned is copied instead.
    std::free(m_pTiles);
    m_pTiles = nullptr;
    m_uTileCount = 0;
    uint64_t cells = CCTMXLayerInfo::cellCount(size);
    if (layerInfo->m_pTiles && cells <= UINT32_MAX) {
        if (layerInfo->m_bOwnTiles) {
            m_pTiles = layerInfo->m_pTiles;
            layerInfo->m_pTiles = nullptr;
            layerInfo->m_bOwnTiles = false;
        } else {
            m_pTiles = static_cast<unsigned int*>(std::malloc(cells * sizeof(unsigned int) + 1));
            if (m_pTiles) {
                std::memcpy(m_pTiles, layerInfo->m_pTiles, cells * sizeof(unsigned int));
            }
        }
        if (m_pTiles) {
            m_uTileCount = static_cast<unsigned int>(cells);
        }
    }
    m_uMinGID = layerInfo->m_uMinGID;
    m_uMaxGID = layerInfo->m_uMaxGID;
    m_cOpacity = layerInfo->m_cOpacity;
    setProperties(layerInfo->getProperties() ? CCDictionary::createWithDictionary(layerInfo->getProperties())
                                             : nullptr);
    m_fContentScaleFactor = CCDirector::sharedDirector()->getContentScaleFactor();

    setTileSet(tilesetInfo);
    m_tMapTileSize = mapInfo->getTileSize();
    m_uLayerOrientation = static_cast<unsigned int>(mapInfo->getOrientation());

    CCPoint offset = calculateLayerOffset(layerInfo->m_tOffset);
    setPosition(CCPoint(offset.x / m_fContentScaleFactor, offset.y / m_fContentScaleFactor));

    if (m_pAtlasIndexArray) {
        ccCArrayFree(m_pAtlasIndexArray);
    }
    m_pAtlasIndexArray = ccCArrayNew(m_uTileCount);

    setContentSize(CCSize(m_tLayerSize.width * m_tMapTileSize.width / m_fContentScaleFactor,
                          m_tLayerSize.height * m_tMapTileSize.height / m_fContentScaleFactor));

    m_bUseAutomaticVertexZ = false;
    m_nVertexZvalue = 0;
    m_bTilesSetUp = false;
    return true;
}

void CCTMXLayer::setTileSet(CCTMXTilesetInfo* tileset) {
    CC_SAFE_RETAIN(tileset);
    CC_SAFE_RELEASE(m_pTileSet);
    m_pTileSet = tileset;
}

void CCTMXLayer::setProperties(CCDictionary* properties) {
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

bool CCTMXLayer::drawsTiles() { return m_pTileSet != nullptr && getTexture() != nullptr; }

CCRect CCTMXLayer::scaledRectForGID(unsigned int gid) {
    CCRect rect = m_pTileSet->rectForGID(gid);
    return CCRect(rect.origin.x / m_fContentScaleFactor, rect.origin.y / m_fContentScaleFactor,
                  rect.size.width / m_fContentScaleFactor, rect.size.height / m_fContentScaleFactor);
}

// --- Set-up ----------------------------------------------------------------------------

void CCTMXLayer::setupTiles() {
    if (m_bTilesSetUp) {
        CCLog("engine: TMX: layer '%s' is set up already", m_sLayerName.c_str());
        return;
    }
    if (m_pTiles == nullptr || m_pAtlasIndexArray == nullptr) {
        return;
    }
    m_bTilesSetUp = true;
    parseInternalProperties();
    // Without a tileset or its image there is nothing to draw the cells with.
    if (!drawsTiles()) {
        return;
    }
    m_pTileSet->m_tImageSize = getTexture()->getContentSizeInPixels();
    getTexture()->setAliasTexParameters();

    for (unsigned int y = 0; static_cast<float>(y) < m_tLayerSize.height; ++y) {
        for (unsigned int x = 0; static_cast<float>(x) < m_tLayerSize.width; ++x) {
            unsigned int pos = static_cast<unsigned int>(static_cast<float>(x) + m_tLayerSize.width * y);
            if (pos >= m_uTileCount) {
                continue;
            }
            unsigned int gid = m_pTiles[pos];
            if (gid != 0) {
                appendTileForGID(gid, CCPoint(static_cast<float>(x), static_cast<float>(y)));
                m_uMinGID = gid < m_uMinGID ? gid : m_uMinGID;
                m_uMaxGID = gid > m_uMaxGID ? gid : m_uMaxGID;
            }
        }
    }
    if (m_uMaxGID < m_pTileSet->m_uFirstGid || m_uMinGID < m_pTileSet->m_uFirstGid) {
        CCLog("TMX: Only 1 tileset per layer is supported");
    }
}

void CCTMXLayer::parseInternalProperties() {
    CCString* vertexz = propertyNamed("cc_vertexz");
    if (vertexz == nullptr) {
        return;
    }
    if (vertexz->m_sString == "automatic") {
        m_bUseAutomaticVertexZ = true;
        if (m_uLayerOrientation == TMXOrientationHexagonal) {
            CCLog("TMX Hexa zOrder not supported");
        } else if (m_uLayerOrientation != TMXOrientationOrthogonal && m_uLayerOrientation != TMXOrientationIsometric) {
            CCLog("TMX invalid value");
        }
        CCString* alphaFuncValue = propertyNamed("cc_alpha_func");
        float alphaFuncVal = alphaFuncValue ? alphaFuncValue->floatValue() : 0.0f;
        CCGLProgram* program =
            CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest);
        setShaderProgram(program);
        if (program) {
            GLint alphaValueLocation = glGetUniformLocation(program->getProgram(), kCCUniformAlphaTestValue);
            program->use();
            program->setUniformLocationWith1f(alphaValueLocation, alphaFuncVal);
        }
    } else {
        m_nVertexZvalue = vertexz->intValue();
    }
}

CCPoint CCTMXLayer::calculateLayerOffset(const CCPoint& pos) {
    switch (m_uLayerOrientation) {
    case TMXOrientationOrthogonal: return CCPoint(pos.x * m_tMapTileSize.width, -pos.y * m_tMapTileSize.height);
    case TMXOrientationIsometric:
        return CCPoint((m_tMapTileSize.width / 2) * (pos.x - pos.y), (m_tMapTileSize.height / 2) * (-pos.x - pos.y));
    case TMXOrientationHexagonal:
        if (pos.x != 0 || pos.y != 0) {
            CCLog("offset for hexagonal map not implemented yet");
        }
        return CCPoint(0, 0);
    default: return CCPoint(0, 0);
    }
}

// --- Quads through the reused sprite ---------------------------------------------------

CCSprite* CCTMXLayer::reusedTileWithRect(const CCRect& rect) {
    if (m_pReusedTile == nullptr) {
        m_pReusedTile = new CCSprite();
        m_pReusedTile->initWithTexture(getTexture(), rect, false);
        m_pReusedTile->setBatchNode(this);
    } else {
        // Unbatched while its rect changes, so the change rebuilds no quad in the atlas.
        m_pReusedTile->setBatchNode(nullptr);
        m_pReusedTile->setTextureRect(rect, false, rect.size);
        m_pReusedTile->setBatchNode(this);
    }
    return m_pReusedTile;
}

void CCTMXLayer::setupTileSprite(CCSprite* sprite, const CCPoint& pos, unsigned int gid) {
    sprite->setPosition(positionAt(pos));
    sprite->setVertexZ(static_cast<float>(vertexZForPos(pos)));
    sprite->setAnchorPoint(CCPointZero);
    sprite->setOpacity(m_cOpacity);

    sprite->setFlipX(false);
    sprite->setFlipY(false);
    sprite->setRotation(0.0f);
    sprite->setAnchorPoint(CCPointZero);

    if (gid & TMXTileFlipDiagonal) {
        sprite->setAnchorPoint(CCPoint(0.5f, 0.5f));
        CCPoint at = positionAt(pos);
        sprite->setPosition(
            CCPoint(at.x + sprite->getContentSize().height / 2, at.y + sprite->getContentSize().width / 2));
        unsigned int flag = gid & (TMXTileFlipHorizontal | TMXTileFlipVertical);
        if (flag == TMXTileFlipHorizontal) {
            sprite->setRotation(90.0f);
        } else if (flag == TMXTileFlipVertical) {
            sprite->setRotation(270.0f);
        } else if (flag == (TMXTileFlipHorizontal | TMXTileFlipVertical)) {
            sprite->setRotation(90.0f);
            sprite->setFlipX(true);
        } else {
            sprite->setRotation(270.0f);
            sprite->setFlipX(true);
        }
    } else {
        if (gid & TMXTileFlipHorizontal) {
            sprite->setFlipX(true);
        }
        if (gid & TMXTileFlipVertical) {
            sprite->setFlipY(true);
        }
    }
}

CCSprite* CCTMXLayer::appendTileForGID(unsigned int gid, const CCPoint& pos) {
    CCRect rect = scaledRectForGID(gid);
    auto z = static_cast<intptr_t>(pos.x + pos.y * m_tLayerSize.width);
    CCSprite* tile = reusedTileWithRect(rect);
    setupTileSprite(tile, pos, gid);
    unsigned int indexForZ = m_pAtlasIndexArray->num;
    insertQuadFromSprite(tile, indexForZ);
    ccCArrayInsertValueAtIndex(m_pAtlasIndexArray, reinterpret_cast<void*>(z), indexForZ);
    return tile;
}

CCSprite* CCTMXLayer::insertTileForGID(unsigned int gid, const CCPoint& pos) {
    CCRect rect = scaledRectForGID(gid);
    int z = static_cast<int>(pos.x + pos.y * m_tLayerSize.width);
    CCSprite* tile = reusedTileWithRect(rect);
    setupTileSprite(tile, pos, gid);

    unsigned int indexForZ = atlasIndexForNewZ(z);
    insertQuadFromSprite(tile, indexForZ);
    ccCArrayInsertValueAtIndex(m_pAtlasIndexArray, asEntry(static_cast<unsigned int>(z)), indexForZ);

    for (unsigned int i = 0; i < childCount(this); ++i) {
        CCSprite* sprite = childSprite(this, i);
        if (sprite->getAtlasIndex() >= indexForZ) {
            sprite->setAtlasIndex(sprite->getAtlasIndex() + 1);
        }
    }
    m_pTiles[z] = gid;
    return tile;
}

CCSprite* CCTMXLayer::updateTileForGID(unsigned int gid, const CCPoint& pos) {
    CCRect rect = scaledRectForGID(gid);
    int z = static_cast<int>(pos.x + pos.y * m_tLayerSize.width);
    CCSprite* tile = reusedTileWithRect(rect);
    setupTileSprite(tile, pos, gid);
    tile->setAtlasIndex(atlasIndexForExistantZ(static_cast<unsigned int>(z)));
    tile->setDirty(true);
    tile->updateTransform();
    m_pTiles[z] = gid;
    return tile;
}

// --- Atlas indices ---------------------------------------------------------------------

unsigned int CCTMXLayer::atlasIndexForExistantZ(unsigned int z) {
    intptr_t key = static_cast<intptr_t>(z);
    void* found = nullptr;
    if (m_pAtlasIndexArray && m_pAtlasIndexArray->num > 0) {
        found = std::bsearch(&key, m_pAtlasIndexArray->items, m_pAtlasIndexArray->num, sizeof(void*), compareInts);
    }
    CCAssert(found, "TMX atlas index not found. Shall not happen");
    return static_cast<unsigned int>(static_cast<void**>(found) - m_pAtlasIndexArray->items);
}

unsigned int CCTMXLayer::atlasIndexForNewZ(int z) {
    unsigned int i = 0;
    for (; i < m_pAtlasIndexArray->num; ++i) {
        if (static_cast<int>(entryAt(m_pAtlasIndexArray, i)) > z) {
            break;
        }
    }
    return i;
}

// --- Tiles -----------------------------------------------------------------------------

unsigned int CCTMXLayer::checkedCell(const CCPoint& pos) {
    CCAssert(pos.x < m_tLayerSize.width && pos.y < m_tLayerSize.height && pos.x >= 0 && pos.y >= 0,
             "TMXLayer: invalid position");
    CCAssert(m_pTiles && m_pAtlasIndexArray, "TMXLayer: the tiles map has been released");
    unsigned int z = static_cast<unsigned int>(pos.x + pos.y * m_tLayerSize.width);
    // A layer size changed after the array was taken over cannot reach past it.
    CCAssert(z < m_uTileCount, "TMXLayer: invalid position");
    return z;
}

unsigned int CCTMXLayer::tileGIDAt(const CCPoint& pos, ccTMXTileFlags_* flags) {
    unsigned int z = checkedCell(pos);
    unsigned int tile = m_pTiles[z];
    if (flags) {
        *flags = static_cast<ccTMXTileFlags_>(tile & TMXTileFlipAll);
    }
    return tile & TMXTileGIDMask;
}

CCSprite* CCTMXLayer::tileAt(const CCPoint& pos) {
    unsigned int z = checkedCell(pos);
    unsigned int gid = tileGIDAt(pos);
    if (gid == 0 || !drawsTiles()) {
        return nullptr;
    }
    auto* tile = static_cast<CCSprite*>(getChildByTag(static_cast<int>(z)));
    if (tile) {
        return tile;
    }
    CCRect rect = scaledRectForGID(gid);
    tile = new CCSprite();
    tile->initWithTexture(getTexture(), rect);
    tile->setBatchNode(this);
    tile->setPosition(positionAt(pos));
    tile->setVertexZ(static_cast<float>(vertexZForPos(pos)));
    tile->setAnchorPoint(CCPointZero);
    tile->setOpacity(m_cOpacity);
    unsigned int indexForZ = atlasIndexForExistantZ(z);
    addSpriteWithoutQuad(tile, indexForZ, static_cast<int>(z));
    tile->release();
    return tile;
}

void CCTMXLayer::setTileGID(unsigned int gid, const CCPoint& pos) {
    setTileGID(gid, pos, static_cast<ccTMXTileFlags_>(0));
}

void CCTMXLayer::setTileGID(unsigned int gid, const CCPoint& pos, ccTMXTileFlags_ flags) {
    unsigned int z = checkedCell(pos);
    // Without a tileset no GID but 0 can be shown.
    CCAssert(gid == 0 || (drawsTiles() && gid >= m_pTileSet->m_uFirstGid), "TMXLayer: invalid gid");
    ccTMXTileFlags_ currentFlags;
    unsigned int currentGID = tileGIDAt(pos, &currentFlags);
    if (currentGID == gid && currentFlags == flags) {
        return;
    }
    unsigned int gidAndFlags = gid | flags;
    if (gid == 0) {
        removeTileAt(pos);
    } else if (currentGID == 0) {
        insertTileForGID(gidAndFlags, pos);
    } else {
        auto* sprite = static_cast<CCSprite*>(getChildByTag(static_cast<int>(z)));
        if (sprite) {
            CCRect rect = scaledRectForGID(gid);
            sprite->setTextureRect(rect, false, rect.size);
            if (flags) {
                setupTileSprite(sprite, pos, gidAndFlags);
            }
            m_pTiles[z] = gidAndFlags;
        } else {
            updateTileForGID(gidAndFlags, pos);
        }
    }
}

void CCTMXLayer::removeTileAt(const CCPoint& pos) {
    unsigned int z = checkedCell(pos);
    unsigned int gid = tileGIDAt(pos);
    if (gid == 0) {
        return;
    }
    // A layer without a tileset holds no quad for the cell.
    if (!drawsTiles()) {
        m_pTiles[z] = 0;
        return;
    }
    unsigned int atlasIndex = atlasIndexForExistantZ(z);
    m_pTiles[z] = 0;
    ccCArrayRemoveValueAtIndex(m_pAtlasIndexArray, atlasIndex);

    auto* sprite = static_cast<CCSprite*>(getChildByTag(static_cast<int>(z)));
    if (sprite) {
        CCSpriteBatchNode::removeChild(sprite, true);
    } else {
        m_pobTextureAtlas->removeQuadAtIndex(atlasIndex);
        for (unsigned int i = 0; i < childCount(this); ++i) {
            CCSprite* child = childSprite(this, i);
            if (child->getAtlasIndex() >= atlasIndex) {
                child->setAtlasIndex(child->getAtlasIndex() - 1);
            }
        }
    }
}

void CCTMXLayer::addChild(CCNode* /*child*/, int /*zOrder*/, int /*tag*/) {
    CCAssert(false, "addChild: is not supported on CCTMXLayer. Instead use setTileGID:at:/tileAt:");
}

void CCTMXLayer::removeChild(CCNode* node, bool cleanup) {
    auto* sprite = static_cast<CCSprite*>(node);
    if (sprite == nullptr) {
        return;
    }
    CCAssert(m_pChildren && m_pChildren->containsObject(sprite), "Tile does not belong to TMXLayer");
    unsigned int atlasIndex = sprite->getAtlasIndex();
    // After releaseMap there is no cell left to empty; the sprite still goes.
    if (m_pTiles && m_pAtlasIndexArray && atlasIndex < m_pAtlasIndexArray->num) {
        unsigned int z = entryAt(m_pAtlasIndexArray, atlasIndex);
        if (z < m_uTileCount) {
            m_pTiles[z] = 0;
        }
        ccCArrayRemoveValueAtIndex(m_pAtlasIndexArray, atlasIndex);
    }
    CCSpriteBatchNode::removeChild(sprite, cleanup);
}

void CCTMXLayer::releaseMap() {
    std::free(m_pTiles);
    m_pTiles = nullptr;
    if (m_pAtlasIndexArray) {
        ccCArrayFree(m_pAtlasIndexArray);
        m_pAtlasIndexArray = nullptr;
    }
}

CCString* CCTMXLayer::propertyNamed(const char* propertyName) {
    if (m_pProperties == nullptr || propertyName == nullptr || *propertyName == '\0' ||
        m_pProperties->m_eDictType == kCCDictInt) {
        return nullptr;
    }
    return dynamic_cast<CCString*>(m_pProperties->objectForKey(std::string(propertyName)));
}

// --- Positions -------------------------------------------------------------------------

CCPoint CCTMXLayer::positionAt(const CCPoint& pos) {
    CCPoint ret = CCPointZero;
    switch (m_uLayerOrientation) {
    case TMXOrientationOrthogonal: ret = positionForOrthoAt(pos); break;
    case TMXOrientationIsometric: ret = positionForIsoAt(pos); break;
    case TMXOrientationHexagonal: ret = positionForHexAt(pos); break;
    default: break;
    }
    float scale = contentScale();
    return CCPoint(ret.x / scale, ret.y / scale);
}

CCPoint CCTMXLayer::positionForOrthoAt(const CCPoint& pos) {
    return CCPoint(pos.x * m_tMapTileSize.width, (m_tLayerSize.height - pos.y - 1) * m_tMapTileSize.height);
}

CCPoint CCTMXLayer::positionForIsoAt(const CCPoint& pos) {
    return CCPoint(m_tMapTileSize.width / 2 * (m_tLayerSize.width + pos.x - pos.y - 1),
                   m_tMapTileSize.height / 2 * ((m_tLayerSize.height * 2 - pos.x - pos.y) - 2));
}

CCPoint CCTMXLayer::positionForHexAt(const CCPoint& pos) {
    float diffY = 0;
    if (ccSaturatingInt(pos.x) % 2 == 1) {
        diffY = -m_tMapTileSize.height / 2;
    }
    return CCPoint(pos.x * m_tMapTileSize.width * 3 / 4,
                   (m_tLayerSize.height - pos.y - 1) * m_tMapTileSize.height + diffY);
}

int CCTMXLayer::vertexZForPos(const CCPoint& pos) {
    if (!m_bUseAutomaticVertexZ) {
        return m_nVertexZvalue;
    }
    switch (m_uLayerOrientation) {
    case TMXOrientationIsometric: {
        unsigned int maxVal = static_cast<unsigned int>(m_tLayerSize.width + m_tLayerSize.height);
        return ccSaturatingInt(-(static_cast<float>(maxVal) - (pos.x + pos.y)));
    }
    case TMXOrientationOrthogonal: return ccSaturatingInt(-(m_tLayerSize.height - pos.y));
    default:
        // Reported once when the property was read.
        return 0;
    }
}

} // namespace engine

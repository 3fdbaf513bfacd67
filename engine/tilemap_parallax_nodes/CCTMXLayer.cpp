// The TMX layer node: set-up from the GID array, tile edits, positions, the
// atlas index array, and the checks that let the cull (CCTMXLayerCull) say
// what a frame draws.
#include "tilemap_parallax_nodes/CCTMXLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "CCDirector.h"
#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "effects/CCGrid.h"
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
#include "tilemap_parallax_nodes/CCTMXTileQuads.h"
#include "tilemap_parallax_nodes/CCTMXTilesetInfo.h"

namespace engine {

namespace {

// The sign of the first minus the second, without the subtraction's overflow.
int compareInts(const void* a, const void* b) {
    // bsearch hands over the address of the key and the address of an array slot; both hold a cell
    // index as a pointer-sized integer, so both are read the same way.
    intptr_t first = *static_cast<const intptr_t*>(a);
    intptr_t second = *static_cast<const intptr_t*>(b);
    return first < second ? -1 : (first > second ? 1 : 0);
}

float contentScale() { return CCDirector::sharedDirector()->getContentScaleFactor(); }

// The atlas index array keeps cell indices in its pointer slots, converted by asEntry and read
// back here; the slots are numbers and must not be dereferenced.
unsigned int entryAt(_ccCArray* array, unsigned int i) {
    return static_cast<unsigned int>(reinterpret_cast<intptr_t>(array->items[i]));
}

void* asEntry(unsigned int z) { return reinterpret_cast<void*>(static_cast<intptr_t>(z)); }

CCSprite* childSprite(CCNode* node, unsigned int i) {
    return static_cast<CCSprite*>(node->getChildren()->objectAtIndex(i));
}

// The first entry of the sorted atlas index array not below z.
unsigned int firstEntryFrom(_ccCArray* array, intptr_t z) {
    // A binary search, which needs the entries in ascending order. With entries 2, 5, 9, z 5 gives
    // index 1, z 6 gives 2, and z 10 gives 3, the entry count.
    void** begin = array->items;
    void** end = array->items + array->num;
    void** found = std::lower_bound(
        begin, end, z, [](void* entry, intptr_t value) { return reinterpret_cast<intptr_t>(entry) < value; });
    return static_cast<unsigned int>(found - begin);
}

} // namespace

CCTMXLayer::CCTMXLayer() = default;

CCTMXLayer::~CCTMXLayer() {
    // An atlas someone else still holds gets every quad; one that goes with
    // the layer (held by it and its batch node alone) needs none.
    if (m_pDeferredAtlas) {
        // Two references are the layer's own when its batch node still uses the deferred atlas,
        // one when the batch node has moved to another; a higher count means an outside holder.
        const unsigned int ours = m_pDeferredAtlas == m_pobTextureAtlas ? 2 : 1;
        if (m_pDeferredAtlas->retainCount() > ours) {
            m_pDeferredAtlas->writeDeferredQuads();
        } else {
            // The atlas was given a bare pointer to m_pTileQuads, which is destroyed just below,
            // so it must drop that pointer first.
            m_pDeferredAtlas->forgetQuadWriter();
        }
    }
    // Comes before m_pTiles is freed, because the quad writer was built over that array.
    releaseDeferredAtlas();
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
    // On a second initialisation, quads still owed from the first are written while the cells and
    // sizes they came from are in place.
    writeDeferredQuads();
    CCSize size = layerInfo->m_tLayerSize;
    float totalNumberOfTiles = size.width * size.height;
    // Room for about a third of the cells to begin with: 100 x 100 gives 3501. Set-up grows the
    // atlas to the real count. A size that yields less than 1, or not a number, falls back to 1
    // below.
    float capacity = totalNumberOfTiles * 0.35f + 1;
    unsigned int atlasCapacity = capacity >= 1 ? static_cast<unsigned int>(ccSaturatingInt(capacity)) : 1;

    CCTexture2D* texture = nullptr;
    // Without a tileset the texture stays null; the layer still takes its cells, and drawsTiles
    // then keeps the drawing code away from them.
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
    // A cell count beyond 32 bits leaves m_pTiles null and m_uTileCount 0, and setupTiles then
    // returns without doing anything.
    if (layerInfo->m_pTiles && cells <= UINT32_MAX) {
        if (layerInfo->m_bOwnTiles) {
            m_pTiles = layerInfo->m_pTiles;
            layerInfo->m_pTiles = nullptr;
            layerInfo->m_bOwnTiles = false;
        } else {
            // The extra byte keeps the request above zero for an empty layer, since malloc(0) may
            // return null and would look like a failure.
            m_pTiles = static_cast<unsigned int*>(std::malloc(cells * sizeof(unsigned int) + 1));
            if (m_pTiles) {
                std::memcpy(m_pTiles, layerInfo->m_pTiles, cells * sizeof(unsigned int));
            }
        }
        // The count is raised from 0 after an array is in hand, so bounds checks against
        // m_uTileCount also cover a failed allocation.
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
    m_sMapLabel = mapInfo->mapLabel();

    // Needs the map tile size and orientation set just above. The offset comes back in pixels and
    // is divided into points for the node's position.
    CCPoint offset = calculateLayerOffset(layerInfo->m_tOffset);
    setPosition(CCPoint(offset.x / m_fContentScaleFactor, offset.y / m_fContentScaleFactor));

    if (m_pAtlasIndexArray) {
        ccCArrayFree(m_pAtlasIndexArray);
        m_pAtlasIndexArray = nullptr;
    }
    // Made when first needed, with room for every cell.
    m_bIndexArrayOwed = true;
    // Empty row starts mean that no cells have been counted yet, so indexArray would make an array
    // with no entries.
    m_vRowStarts = {};

    setContentSize(CCSize(m_tLayerSize.width * m_tMapTileSize.width / m_fContentScaleFactor,
                          m_tLayerSize.height * m_tMapTileSize.height / m_fContentScaleFactor));

    m_bUseAutomaticVertexZ = false;
    m_nVertexZvalue = 0;
    m_bTilesSetUp = false;
    return true;
}

unsigned int* CCTMXLayer::getTiles() {
    // The caller may write through the returned pointer, so the quads and indices still to be
    // derived from the cells are made first.
    settleTiles();
    return m_pTiles;
}

void CCTMXLayer::setTiles(unsigned int* tiles) {
    // The layer later passes this pointer to std::free, so it must come from malloc, and it must
    // hold at least m_uTileCount cells, the bound the cell checks use. The previous array is not
    // freed here, and quads owed from it are written first.
    settleTiles();
    m_pTiles = tiles;
}

_ccCArray* CCTMXLayer::getAtlasIndexArray() {
    settleTiles();
    return m_pAtlasIndexArray;
}

_ccCArray* CCTMXLayer::indexArray() {
    // Once nothing is owed the stored pointer is the answer, and it is null after releaseMap.
    if (!m_bIndexArrayOwed) {
        return m_pAtlasIndexArray;
    }
    m_bIndexArrayOwed = false;
    m_pAtlasIndexArray = ccCArrayNew(m_uTileCount);
    _ccCArray* entries = m_pAtlasIndexArray;
    // Row starts exist when set-up counted the cells without listing them. The non-empty cells in
    // ascending order are then the entries, in the same order as the quads in the atlas.
    if (!m_vRowStarts.empty()) {
        for (unsigned int z = 0; z < m_uRowCells; ++z) {
            if (m_pTiles[z] != 0) {
                // As an insertion at the end grows the array.
                if (entries->num + 1 == entries->max) {
                    ccCArrayDoubleCapacity(entries);
                }
                entries->items[entries->num++] = asEntry(z);
            }
        }
        // From here on the array is the one source of indices; edits keep it up to date, while row
        // counts would go stale.
        m_vRowStarts = {};
    }
    return entries;
}

// A null array alone is not enough to tell: before first use the array is null but owed, and after
// releaseMap it is null and no longer owed.
bool CCTMXLayer::indexArrayReleased() const { return m_pAtlasIndexArray == nullptr && !m_bIndexArrayOwed; }

unsigned int CCTMXLayer::indexEntryCount() const {
    if (m_pAtlasIndexArray) {
        return m_pAtlasIndexArray->num;
    }
    // The last row start is the total. Starts of 0, 2, 3, 6 describe three rows and six tiles.
    return m_vRowStarts.empty() ? 0 : m_vRowStarts.back();
}

unsigned int CCTMXLayer::firstIndexFrom(unsigned int z) const {
    if (m_pAtlasIndexArray) {
        return firstEntryFrom(m_pAtlasIndexArray, z);
    }
    if (m_vRowStarts.empty()) {
        return 0;
    }
    // The entries before z's row, and the non-empty cells of the row before z.
    const size_t rows = m_vRowStarts.size() - 1;
    // The column count is at least 1 whenever row starts exist, as both are stored together. With
    // 4 columns and starts 0, 2, 3, 6, z 5 lies in row 1: the index starts at 2 and gains 1 if
    // cell 4 is filled. For z 12 the row is past the end and the answer is 6.
    const size_t row = z / m_uRowColumns;
    if (row >= rows) {
        return m_vRowStarts[rows];
    }
    unsigned int index = m_vRowStarts[row];
    for (auto cell = static_cast<unsigned int>(row * m_uRowColumns); cell < z && cell < m_uRowCells; ++cell) {
        index += m_pTiles[cell] != 0 ? 1 : 0;
    }
    return index;
}

void CCTMXLayer::setTileSet(CCTMXTilesetInfo* tileset) {
    // Retained before the old one is released, so that passing the tileset already held cannot
    // free it in between. setProperties keeps the same order.
    CC_SAFE_RETAIN(tileset);
    CC_SAFE_RELEASE(m_pTileSet);
    m_pTileSet = tileset;
}

void CCTMXLayer::setProperties(CCDictionary* properties) {
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

// The tileset turns a GID into a rectangle and the texture supplies the pixels; callers test this
// before they use m_pTileSet, which may be null.
bool CCTMXLayer::drawsTiles() { return m_pTileSet != nullptr && getTexture() != nullptr; }

CCRect CCTMXLayer::scaledRectForGID(unsigned int gid) {
    // Needs a tileset. The rectangle comes in pixels and is turned into points with the scale
    // stored at initialisation, not the director's present one.
    CCRect rect = m_pTileSet->rectForGID(gid);
    return CCRect(rect.origin.x / m_fContentScaleFactor, rect.origin.y / m_fContentScaleFactor,
                  rect.size.width / m_fContentScaleFactor, rect.size.height / m_fContentScaleFactor);
}

// --- Set-up ----------------------------------------------------------------------------

void CCTMXLayer::setupTiles() {
    if (m_bTilesSetUp) {
        CCLog("TMX: layer '%s' is set up already", m_sLayerName.c_str());
        return;
    }
    // Returns before the flag is set, so a layer without cells is not marked as set up.
    if (m_pTiles == nullptr || indexArrayReleased()) {
        return;
    }
    m_bTilesSetUp = true;
    // Parsed before any quad is made, because currentPlacement copies the vertex z settings into
    // the quads' placement. It runs even for a layer that cannot draw.
    parseInternalProperties();
    // Without a tileset or its image there is nothing to draw the cells with.
    if (!drawsTiles()) {
        return;
    }
    m_pTileSet->m_tImageSize = getTexture()->getContentSizeInPixels();
    // Nearest-pixel sampling keeps the neighbouring tiles of the image from bleeding in at a
    // tile's edges.
    getTexture()->setAliasTexParameters();

    // An atlas that holds nothing yet (every layer a map builds) is filled
    // directly; tiles set before set-up go through the reused sprite, which
    // appends after them.
    unsigned int highest = 0;
    if (indexEntryCount() == 0 && m_pobTextureAtlas->getTotalQuads() == 0) {
        highest = appendAllTiles();
    } else {
        eachTile([&](unsigned int x, unsigned int y, unsigned int, unsigned int gid) {
            appendTileForGID(gid, CCPoint(static_cast<float>(x), static_cast<float>(y)));
            m_uMinGID = gid < m_uMinGID ? gid : m_uMinGID;
            m_uMaxGID = gid > m_uMaxGID ? gid : m_uMaxGID;
            // The flip flags are masked off here, since their high bits would make a flipped tile
            // look as if it were past the tileset. The two members above compare the value with
            // its flags.
            highest = std::max(highest, gid & TMXTileGIDMask);
        });
    }
    // Taken once the quads are written or deferred, with the sizes, scale and vertex z they were
    // made from.
    recordQuadGeometry();
    reportTilesPastTileset(highest);
    if (m_uMaxGID < m_pTileSet->m_uFirstGid || m_uMinGID < m_pTileSet->m_uFirstGid) {
        CCLog("TMX: Only 1 tileset per layer is supported");
    }
}

template <typename Visit> void CCTMXLayer::eachTile(Visit&& visit) {
    // Cell order, row by row from the top: the atlas order.
    for (unsigned int y = 0; static_cast<float>(y) < m_tLayerSize.height; ++y) {
        // Compared as floats, so a fractional size rounds up: a width of 2.5 visits columns 0, 1
        // and 2.
        for (unsigned int x = 0; static_cast<float>(x) < m_tLayerSize.width; ++x) {
            // Cell (3, 2) of a layer 4 wide is 3 + 4 x 2 = 11. A position past the array is
            // skipped, so the size may claim more cells than there are.
            unsigned int pos = static_cast<unsigned int>(static_cast<float>(x) + m_tLayerSize.width * y);
            if (pos >= m_uTileCount) {
                continue;
            }
            unsigned int gid = m_pTiles[pos];
            if (gid != 0) {
                visit(x, y, pos, gid);
            }
        }
    }
}

void CCTMXLayer::reportTilesPastTileset(unsigned int highest) {
    // The highest GID met decides whether a second walk is worth making. That walk keeps the first
    // offending cell in row order, so one log line stands for however many there are.
    if (!m_pTileSet->isPastLastTile(highest)) {
        return;
    }
    unsigned int cellX = 0, cellY = 0, first = 0;
    eachTile([&](unsigned int x, unsigned int y, unsigned int, unsigned int gid) {
        if (first == 0 && m_pTileSet->isPastLastTile(gid)) {
            first = gid & TMXTileGIDMask;
            cellX = x;
            cellY = y;
        }
    });
    CCLog("TMX: %s, layer '%s': GID %u at (%u, %u) is past the last tile of the tileset %s; the layer keeps it",
          m_sMapLabel.c_str(), m_sLayerName.c_str(), first, cellX, cellY, m_pTileSet->describeGids().c_str());
}

unsigned int CCTMXLayer::appendAllTiles() {
    const float width = m_tLayerSize.width, height = m_tLayerSize.height;
    // Whole sizes whose cell indices a float holds exactly: cell z is then
    // column z % width of row z / width, and the quads can wait for their
    // draw. Any other size is written here, cell by cell as they are met.
    const bool deferred = width >= 1 && height >= 1 && width == std::floor(width) && height == std::floor(height) &&
                          static_cast<double>(width) * height <= (1 << 24);
    if (!deferred) {
        // Gives the same quads and entries, made at once instead of left to a writer.
        return appendAllTilesNow();
    }
    const auto columns = static_cast<unsigned int>(width);
    // The smaller of the two, so that a size larger than the array cannot lead the loops past its
    // end.
    const unsigned int cells = std::min(static_cast<unsigned int>(width * height), m_uTileCount);

    // The cells in use, counted row by row: the atlas index array, owed
    // until something needs it, holds them in this order. And the GID range.
    const unsigned int rows = (cells + columns - 1) / columns;
    // One more start than rows, the last being the total. Ten cells in 4 columns make (10 + 3) / 4
    // = 3 rows; with 3, 1 and 2 tiles in them the starts are 0, 3, 4, 6.
    std::vector<unsigned int> starts(static_cast<size_t>(rows) + 1, 0);
    unsigned int count = 0;
    // Starts at the largest value a masked GID can have, so the first tile brings it down.
    unsigned int lowest = TMXTileGIDMask;
    unsigned int highest = 0;
    for (unsigned int row = 0, z = 0; row < rows; ++row) {
        starts[row] = count;
        // z carries on from row to row, and the last row stops at the cell count when it is short.
        for (const unsigned int end = std::min(cells, z + columns); z < end; ++z) {
            const unsigned int gid = m_pTiles[z];
            if (gid == 0) {
                continue;
            }
            ++count;
            // Two ranges are kept: this one without flags sizes the template table, while the
            // members below compare the raw value, flags included.
            lowest = std::min(lowest, gid & TMXTileGIDMask);
            highest = std::max(highest, gid & TMXTileGIDMask);
            m_uMinGID = gid < m_uMinGID ? gid : m_uMinGID;
            m_uMaxGID = gid > m_uMaxGID ? gid : m_uMaxGID;
        }
    }
    starts[rows] = count;
    // Leaving before the row starts are stored means that an empty layer defers nothing and holds
    // no reference to its atlas.
    if (count == 0) {
        return 0;
    }
    // Stored before the quad writer is built, which is handed the member and not the local vector.
    m_vRowStarts = std::move(starts);
    m_uRowColumns = columns;
    m_uRowCells = cells;

    auto quads =
        std::make_unique<TMXTileQuads>(m_pTiles, m_pAtlasIndexArray, m_vRowStarts, columns, lowest, highest, count);
    // One template per GID and flags met; the translucent quads counted by them.
    std::vector<unsigned int> uses;
    for (unsigned int z = 0; z < cells; ++z) {
        if (const unsigned int gid = m_pTiles[z]) {
            // A template is made the first time a GID and flag combination turns up, and later
            // cells share its slot; uses grows as new slots appear.
            const size_t slot = quads->templates.slotFor(gid, [&] { return makeTemplate(gid); });
            if (slot >= uses.size()) {
                uses.resize(slot + 1, 0);
            }
            ++uses[slot];
        }
    }
    // Counted per quad, not per template: an opaque one used 90 times and a translucent one used
    // 10 times give 10.
    unsigned int translucent = 0;
    for (size_t slot = 0; slot < uses.size(); ++slot) {
        translucent += quads->templates.at(slot).translucent() ? uses[slot] : 0;
    }
    // The placement is fixed now, so a layer size or tile size changed before the draw does not
    // move quads still to be written.
    quads->placement = currentPlacement();

    logAtlasGrowth(count);
    // The atlas gets a bare pointer and the layer keeps ownership. Moving the unique_ptr into
    // m_pTileQuads afterwards leaves the object at the same address.
    if (!m_pobTextureAtlas->deferQuads(count, translucent, quads.get())) {
        CCLog("%s : %s", "increaseAtlasCapacity", "engine: WARNING: Not enough memory to resize the atlas");
        CCAssert(false, "Not enough memory to resize the atlas");
    }
    m_pTileQuads = std::move(quads);
    // Held while it may call the writer: a batch node given another atlas
    // lets this one go, and the layer still writes its quads.
    m_pDeferredAtlas = m_pobTextureAtlas;
    m_pDeferredAtlas->retain();
    return highest;
}

TMXTilePlacement CCTMXLayer::currentPlacement() {
    // Gathers what a tile's position and vertex z depend on. positionAt, vertexZForPos and the
    // quads made at set-up share it, so sprites and quads agree on where a cell lies.
    TMXTilePlacement p;
    p.layerSize = m_tLayerSize;
    p.mapTileSize = m_tMapTileSize;
    p.orientation = m_uLayerOrientation;
    p.scale = contentScale();
    p.automaticZ = m_bUseAutomaticVertexZ;
    p.vertexZ = m_nVertexZvalue;
    return p;
}

void CCTMXLayer::writeDeferredQuads() {
    // Dropping the atlas afterwards makes a repeated call do nothing, so callers need not test
    // whether quads are owed.
    if (m_pDeferredAtlas) {
        m_pDeferredAtlas->writeDeferredQuads();
    }
    releaseDeferredAtlas();
}

void CCTMXLayer::settleTiles() {
    // To be called before a cell changes, because both the quads and the index array are derived
    // from the cells. The quads go first, as their writer was handed the row starts that
    // indexArray empties.
    writeDeferredQuads();
    indexArray();
}

void CCTMXLayer::releaseDeferredAtlas() {
    // The atlas must have written or forgotten the deferred quads by now, since the writer it
    // points to is destroyed here.
    CC_SAFE_RELEASE_NULL(m_pDeferredAtlas);
    m_pTileQuads.reset();
}

void CCTMXLayer::logAtlasGrowth(unsigned int count) {
    // Grown once, to its final size, instead of by a third at a time as the
    // batch node grows, but told the same way.
    unsigned int capacity = m_pobTextureAtlas->getCapacity();
    if (count > capacity) {
        CCLog("engine: CCSpriteBatchNode: resizing TextureAtlas capacity from [%lu] to [%lu].",
              static_cast<unsigned long>(capacity), static_cast<unsigned long>(count));
    }
}

unsigned int CCTMXLayer::appendAllTilesNow() {
    unsigned int count = 0;
    unsigned int lowest = TMXTileGIDMask;
    unsigned int highest = 0;
    // A first walk only counts and finds the GID range, so that the atlas grows once and the
    // template table gets its size before the second walk writes.
    eachTile([&](unsigned int, unsigned int, unsigned int, unsigned int gid) {
        ++count;
        lowest = std::min(lowest, gid & TMXTileGIDMask);
        highest = std::max(highest, gid & TMXTileGIDMask);
    });
    if (count == 0) {
        return 0;
    }
    logAtlasGrowth(count);
    if (count > m_pobTextureAtlas->getCapacity() && !m_pobTextureAtlas->resizeCapacity(count)) {
        CCLog("%s : %s", "increaseAtlasCapacity", "engine: WARNING: Not enough memory to resize the atlas");
        CCAssert(false, "Not enough memory to resize the atlas");
    }
    TMXTileTemplates templates(lowest, highest, count);
    const TMXTilePlacement placement = currentPlacement();
    _ccCArray* entries = indexArray();
    // Fetched after the resize, which may move the buffer.
    ccV3F_C4B_T2F_Quad* quads = m_pobTextureAtlas->getQuads();
    unsigned int index = 0;
    eachTile([&](unsigned int x, unsigned int y, unsigned int pos, unsigned int gid) {
        const TMXTileTemplate& t = templates.at(templates.slotFor(gid, [&] { return makeTemplate(gid); }));
        placement.write(quads[index], t, x, y);
        // Appending keeps the array sorted, because eachTile's cell indices do not go down from
        // one visit to the next.
        ccCArrayInsertValueAtIndex(entries, asEntry(pos), entries->num);
        ++index;
        m_uMinGID = gid < m_uMinGID ? gid : m_uMinGID;
        m_uMaxGID = gid > m_uMaxGID ? gid : m_uMaxGID;
    });
    // The total goes up after every new quad has been filled in.
    m_pobTextureAtlas->increaseTotalQuadsWith(count);
    return highest;
}

TMXTileTemplate CCTMXLayer::makeTemplate(unsigned int gid) {
    // Sets up the reused sprite for this GID and flags and reads back the parts that do not depend
    // on the cell: corners, texture coordinates and colours. Each cell then needs its own position
    // added, not a sprite set-up of its own.
    CCSprite* tile = reusedTileWithRect(scaledRectForGID(gid));
    setupTileSprite(tile, CCPointZero, gid);
    TMXTileTemplate t;
    t.diagonal = (gid & TMXTileFlipDiagonal) != 0;
    // The same swapped half sizes that setupTileSprite adds for a diagonal tile: a 32 x 16 tile is
    // shifted by 8 across and 16 up.
    t.shiftX = tile->getContentSize().height / 2;
    t.shiftY = tile->getContentSize().width / 2;
    t.anchored = !tile->getAnchorPointInPoints().equals(CCPointZero);
    // At the origin the transform's translation is the anchor point's share
    // alone, which the sprite adds to its position.
    tile->setPosition(CCPointZero);
    CCAffineTransform m = tile->nodeToParentTransform();
    t.anchorX = m.tx;
    t.anchorY = m.ty;
    float x1 = tile->getOffsetPosition().x;
    float y1 = tile->getOffsetPosition().y;
    float x2 = x1 + tile->getTextureRect().size.width;
    float y2 = y1 + tile->getTextureRect().size.height;
    // Bottom left, bottom right, top left, top right: the order of the corner pointers below, so
    // one index pairs a position with its texture coordinates and colour.
    const float xs[4] = {x1, x2, x1, x2};
    const float ys[4] = {y1, y1, y2, y2};
    ccV3F_C4B_T2F_Quad quad = tile->getQuad();
    const ccV3F_C4B_T2F* corners[4] = {&quad.bl, &quad.br, &quad.tl, &quad.tr};
    for (int i = 0; i < 4; ++i) {
        // Applies the rotation part of the transform alone; the translation is kept apart in
        // anchorX and anchorY.
        t.cornerX[i] = m.a * xs[i] + m.c * ys[i];
        t.cornerY[i] = m.b * xs[i] + m.d * ys[i];
        t.texCoords[i] = corners[i]->texCoords;
        t.colors[i] = corners[i]->colors;
    }
    return t;
}

void CCTMXLayer::parseInternalProperties() {
    CCString* vertexz = propertyNamed("cc_vertexz");
    if (vertexz == nullptr) {
        return;
    }
    // This value gives each cell a depth of its own and switches to the alpha-test shader. Without
    // the test, the transparent pixels of a tile would still write depth and hide what is drawn
    // behind them later.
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
            // A uniform is set on the program in use, so the program must be made current first.
            program->use();
            program->setUniformLocationWith1f(alphaValueLocation, alphaFuncVal);
        }
    } else {
        // A plain number is one depth for the whole layer: a value of -5 is stored as -5 for all
        // its cells.
        m_nVertexZvalue = vertexz->intValue();
    }
}

CCPoint CCTMXLayer::calculateLayerOffset(const CCPoint& pos) {
    // Turns an offset in tiles into pixels. Map rows run downwards and the node's y upwards, hence
    // the minus signs. Orthogonal with 32 x 32 tiles, (2, 3) gives (64, -96); isometric with 64 x
    // 32 tiles, (2, 1) gives (32, -48).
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
    // One sprite serves every tile that is placed without a sprite of its own, so its state is
    // overwritten by the next call and callers should not hold on to it.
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
    // The quad about to be placed may use other sizes or another scale than those recorded at
    // set-up, so the cull is told first.
    noteQuadGeometry();
    sprite->setPosition(positionAt(pos));
    sprite->setVertexZ(static_cast<float>(vertexZForPos(pos)));
    sprite->setAnchorPoint(CCPointZero);
    sprite->setOpacity(m_cOpacity);

    // Flips and rotation are reset because the reused sprite still carries those of the tile
    // before it.
    sprite->setFlipX(false);
    sprite->setFlipY(false);
    sprite->setRotation(0.0f);
    sprite->setAnchorPoint(CCPointZero);

    // A diagonal flip is a quarter turn plus a mirror, made by rotating about the centre. The
    // position therefore moves from the corner to the centre, with width and height swapped: a 32
    // x 16 tile moves by (8, 16).
    if (gid & TMXTileFlipDiagonal) {
        sprite->setAnchorPoint(CCPoint(0.5f, 0.5f));
        CCPoint at = positionAt(pos);
        sprite->setPosition(
            CCPoint(at.x + sprite->getContentSize().height / 2, at.y + sprite->getContentSize().width / 2));
        // With the diagonal flag, horizontal alone is 90 degrees and vertical alone 270. Both
        // together are 90 degrees mirrored, and neither is 270 degrees mirrored.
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
    _ccCArray* entries = indexArray();
    // The new quad and its entry go at the end, so the cell must come after those already listed
    // or the array loses its order. m_pTiles is not written, as the cell already holds the GID.
    unsigned int indexForZ = entries->num;
    insertQuadFromSprite(tile, indexForZ);
    ccCArrayInsertValueAtIndex(entries, reinterpret_cast<void*>(z), indexForZ);
    return tile;
}

CCSprite* CCTMXLayer::insertTileForGID(unsigned int gid, const CCPoint& pos) {
    CCRect rect = scaledRectForGID(gid);
    int z = static_cast<int>(pos.x + pos.y * m_tLayerSize.width);
    CCSprite* tile = reusedTileWithRect(rect);
    setupTileSprite(tile, pos, gid);

    // Found before anything is inserted; the quad and the entry then go in at the same index,
    // which keeps quad i matched to entry i.
    unsigned int indexForZ = atlasIndexForNewZ(z);
    insertQuadFromSprite(tile, indexForZ);
    ccCArrayInsertValueAtIndex(indexArray(), asEntry(static_cast<unsigned int>(z)), indexForZ);

    for (unsigned int i = 0; i < this->getChildrenCount(); ++i) {
        CCSprite* sprite = childSprite(this, i);
        // Tile sprites at or behind the new quad move up by one: after an insertion at 3, sprites
        // at 3 and 5 become 4 and 6, and one at 2 stays.
        if (sprite->getAtlasIndex() >= indexForZ) {
            sprite->setAtlasIndex(sprite->getAtlasIndex() + 1);
        }
    }
    // Written last, because an index array still owed is built from the non-empty cells and would
    // otherwise list this one before its own insertion.
    m_pTiles[z] = gid;
    return tile;
}

CCSprite* CCTMXLayer::updateTileForGID(unsigned int gid, const CCPoint& pos) {
    CCRect rect = scaledRectForGID(gid);
    int z = static_cast<int>(pos.x + pos.y * m_tLayerSize.width);
    CCSprite* tile = reusedTileWithRect(rect);
    setupTileSprite(tile, pos, gid);
    // The cell already has a quad, so the reused sprite is pointed at it and overwrites it in
    // place; no entry or other sprite's index moves.
    tile->setAtlasIndex(atlasIndexForExistantZ(static_cast<unsigned int>(z)));
    // updateTransform rewrites the quad of a dirty sprite, so the flag has to be set before the
    // call.
    tile->setDirty(true);
    tile->updateTransform();
    m_pTiles[z] = gid;
    return tile;
}

// --- Atlas indices ---------------------------------------------------------------------

unsigned int CCTMXLayer::atlasIndexForExistantZ(unsigned int z) {
    if (m_pAtlasIndexArray == nullptr && !m_vRowStarts.empty()) {
        // Owed: the entries are the non-empty cells, z among them.
        CCAssert(z < m_uRowCells && m_pTiles[z] != 0, "TMX atlas index not found. Shall not happen");
        return firstIndexFrom(z);
    }
    // Widened to the size of a slot, because compareInts reads a whole pointer-sized integer from
    // the key.
    intptr_t key = static_cast<intptr_t>(z);
    void* found = nullptr;
    if (m_pAtlasIndexArray && m_pAtlasIndexArray->num > 0) {
        found = std::bsearch(&key, m_pAtlasIndexArray->items, m_pAtlasIndexArray->num, sizeof(void*), compareInts);
    }
    CCAssert(found, "TMX atlas index not found. Shall not happen");
    // bsearch returns the address of the matching slot; its distance from the first slot is the
    // atlas index.
    return static_cast<unsigned int>(static_cast<void**>(found) - m_pAtlasIndexArray->items);
}

unsigned int CCTMXLayer::atlasIndexForNewZ(int z) {
    _ccCArray* entries = indexArray();
    unsigned int i = 0;
    // Stops at the first entry above z, which is where z belongs. With entries 2, 5, 9, z 6 gives
    // index 2 and z 12 gives 3, the end.
    for (; i < entries->num; ++i) {
        if (static_cast<int>(entryAt(entries, i)) > z) {
            break;
        }
    }
    return i;
}

// --- Tiles -----------------------------------------------------------------------------

unsigned int CCTMXLayer::checkedCell(const CCPoint& pos) {
    // Written so that a coordinate that is not a number fails as well, since every comparison with
    // it is false.
    CCAssert(pos.x < m_tLayerSize.width && pos.y < m_tLayerSize.height && pos.x >= 0 && pos.y >= 0,
             "TMXLayer: invalid position");
    CCAssert(m_pTiles && !indexArrayReleased(), "TMXLayer: the tiles map has been released");
    // Column 3 of row 2 in a layer 10 wide is cell 23.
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
    // A cell packs the GID with its flip flags in one number; 0 after masking means an empty cell.
    return tile & TMXTileGIDMask;
}

CCSprite* CCTMXLayer::tileAt(const CCPoint& pos) {
    unsigned int z = checkedCell(pos);
    unsigned int gid = tileGIDAt(pos);
    if (gid == 0 || !drawsTiles()) {
        return nullptr;
    }
    // A tile sprite carries its cell index as its tag, so a second request for the same cell finds
    // the sprite made by the first.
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
    // The cell's quad is in the atlas already, so the sprite takes over that index and no quad is
    // added.
    unsigned int indexForZ = atlasIndexForExistantZ(z);
    addSpriteWithoutQuad(tile, indexForZ, static_cast<int>(z));
    // Gives up the reference from new; the child list keeps the sprite alive, so the returned
    // pointer is good while the sprite stays a child.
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
    // Leaves before settleTiles, so setting a tile to what it already is keeps the quads deferred.
    if (currentGID == gid && currentFlags == flags) {
        return;
    }
    if (gid != 0 && m_pTileSet->isPastLastTile(gid)) {
        CLocaleScope cLocale;
        CCLog("TMX: %s, layer '%s': setTileGID of GID %u at (%g, %g): it is past the last tile of the tileset %s; "
              "the layer keeps it",
              m_sMapLabel.c_str(), m_sLayerName.c_str(), gid, static_cast<double>(pos.x), static_cast<double>(pos.y),
              m_pTileSet->describeGids().c_str());
    }
    // The three cases below change cells, quads and indices one by one, which needs all of them to
    // exist.
    settleTiles();
    unsigned int gidAndFlags = gid | flags;
    if (gid == 0) {
        removeTileAt(pos);
    } else if (currentGID == 0) {
        insertTileForGID(gidAndFlags, pos);
    } else {
        // A cell with a sprite of its own is changed through that sprite, which owns the quad;
        // otherwise the reused sprite rewrites it.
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
    settleTiles();
    // A layer without a tileset holds no quad for the cell.
    if (!drawsTiles()) {
        m_pTiles[z] = 0;
        return;
    }
    unsigned int atlasIndex = atlasIndexForExistantZ(z);
    m_pTiles[z] = 0;
    // The entry goes together with the quad removed below, so that quad i still matches entry i.
    ccCArrayRemoveValueAtIndex(indexArray(), atlasIndex);

    auto* sprite = static_cast<CCSprite*>(getChildByTag(static_cast<int>(z)));
    if (sprite) {
        // Calls the batch node's version on purpose: the layer's own removeChild would look up the
        // entry at this index again, and that now belongs to the next cell.
        CCSpriteBatchNode::removeChild(sprite, true);
    } else {
        m_pobTextureAtlas->removeQuadAtIndex(atlasIndex);
        for (unsigned int i = 0; i < this->getChildrenCount(); ++i) {
            CCSprite* child = childSprite(this, i);
            // Closes the gap for the sprites behind the removed quad: after a removal at 3, a
            // sprite at 4 becomes 3.
            if (child->getAtlasIndex() >= atlasIndex) {
                child->setAtlasIndex(child->getAtlasIndex() - 1);
            }
        }
    }
}

void CCTMXLayer::addChild(CCNode* /*child*/, int /*zOrder*/, int /*tag*/) {
    // Each quad has to stand for a cell, and a child added from outside would have none.
    CCAssert(false, "addChild: is not supported on CCTMXLayer. Instead use setTileGID:at:/tileAt:");
}

void CCTMXLayer::removeChild(CCNode* node, bool cleanup) {
    auto* sprite = static_cast<CCSprite*>(node);
    if (sprite == nullptr) {
        return;
    }
    CCAssert(m_pChildren && m_pChildren->containsObject(sprite), "Tile does not belong to TMXLayer");
    settleTiles();
    // Read before the batch node removes the sprite. The entry at this index names the cell the
    // sprite stands for, which is emptied along with it.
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
    // The quads stay drawn; the index array owed is no longer.
    writeDeferredQuads();
    // Without cells, checkedCell refuses every tile query and edit, and cullRuns returns false, so
    // all quads are drawn from now on.
    std::free(m_pTiles);
    m_pTiles = nullptr;
    if (m_pAtlasIndexArray) {
        ccCArrayFree(m_pAtlasIndexArray);
        m_pAtlasIndexArray = nullptr;
    }
    m_bIndexArrayOwed = false;
    m_vRowStarts = {};
}

CCString* CCTMXLayer::propertyNamed(const char* propertyName) {
    // A dictionary with integer keys cannot be searched by name, so it counts as having no such
    // property.
    if (m_pProperties == nullptr || propertyName == nullptr || *propertyName == '\0' ||
        m_pProperties->m_eDictType == kCCDictInt) {
        return nullptr;
    }
    // A value that is not a string gives null, the same as a missing one.
    return dynamic_cast<CCString*>(m_pProperties->objectForKey(std::string(propertyName)));
}

// --- Positions -------------------------------------------------------------------------

CCPoint CCTMXLayer::positionAt(const CCPoint& pos) { return currentPlacement().position(pos); }

CCPoint CCTMXLayer::positionForOrthoAt(const CCPoint& pos) {
    // Uses the orthogonal layout whatever the layer's orientation; positionAt is the one that
    // follows it.
    return TMXTilePlacement::orthogonal(m_tLayerSize, m_tMapTileSize, pos);
}

CCPoint CCTMXLayer::positionForIsoAt(const CCPoint& pos) {
    return TMXTilePlacement::isometric(m_tLayerSize, m_tMapTileSize, pos);
}

CCPoint CCTMXLayer::positionForHexAt(const CCPoint& pos) {
    return TMXTilePlacement::hexagonal(m_tLayerSize, m_tMapTileSize, pos);
}

int CCTMXLayer::vertexZForPos(const CCPoint& pos) { return currentPlacement().vertexZFor(pos); }

// --- Drawing what meets the view ------------------------------------------------------

void CCTMXLayer::setCullingEnabled(bool enabled) { m_tCull.setEnabled(enabled); }

bool CCTMXLayer::isCullingEnabled() const { return m_tCull.isEnabled(); }

void CCTMXLayer::recordQuadGeometry() {
    TMXLayerCull::Geometry g;
    g.layerSize = m_tLayerSize;
    g.mapTileSize = m_tMapTileSize;
    g.tileSize = m_pTileSet->m_tTileSize;
    g.orientation = m_uLayerOrientation;
    g.scale = contentScale();
    if (m_bUseAutomaticVertexZ) {
        // Wider than any tile's: -(W + H) to 0 holds both orientations' values.
        g.zLow = -(static_cast<double>(m_tLayerSize.width) + m_tLayerSize.height);
        // A layer of 20 x 30 cells gets the range -50 to 0.
        g.zHigh = 0;
    } else {
        g.zLow = g.zHigh = m_nVertexZvalue;
    }
    g.valid = true;
    m_tCull.record(g);
}

void CCTMXLayer::noteQuadGeometry() {
    // Passes the values in force now, which may differ from those recordQuadGeometry took. The
    // tile size is null for a layer without a tileset.
    m_tCull.note(m_tLayerSize, m_tMapTileSize, m_uLayerOrientation, contentScale(),
                 m_pTileSet ? &m_pTileSet->m_tTileSize : nullptr);
}

void CCTMXLayer::sortAllChildren() {
    if (!m_bReorderChildDirty) {
        return;
    }
    // The batch node would hand its children the atlas indices 0, 1, 2... in
    // z order, as if they owned every quad; tile sprites own a few quads
    // among the cells' and each keeps its cell's. So the atlas stays in cell
    // order and a tile sprite draws in its cell's place whatever its
    // z-order, which orders the children alone. A reorder also follows
    // children given to tile sprites, whose quads the batch node puts among
    // the cells' where the cull cannot place them: from the first reorder
    // on, every quad is drawn.
    m_tCull.lostCellOrder();
    // Goes past the batch node's version to the plain node's, which orders the child list and
    // leaves the atlas indices alone.
    CCNode::sortAllChildren();
    for (unsigned int i = 0; i < this->getChildrenCount(); ++i) {
        childSprite(this, i)->sortAllChildren();
    }
    m_bReorderChildDirty = false;
}

void CCTMXLayer::drawAtlasQuads(bool frontToBack) {
    if (!cullRuns()) {
        // The count is kept in both paths: the whole atlas here, the quads of the runs in
        // cullRuns.
        m_uQuadsDrawn = m_pobTextureAtlas->getTotalQuads();
        CCSpriteBatchNode::drawAtlasQuads(frontToBack);
        return;
    }
    // The runs are a flat list of number pairs, so half its length is the number of runs.
    m_pobTextureAtlas->drawRuns(m_tCull.runs().data(), m_tCull.runs().size() / 2, frontToBack);
}

bool CCTMXLayer::cullRuns() {
    if (!m_tCull.mayCull() || indexArrayReleased()) {
        return false;
    }
    // Quad i draws the cell of entry i, and every tile sprite is a child
    // owning one quad: otherwise the atlas holds quads the cells do not name.
    unsigned int total = m_pobTextureAtlas->getTotalQuads();
    if (total != indexEntryCount() || m_pobDescendants->count() != this->getChildrenCount()) {
        return false;
    }
    // The engine's programs place vertices by the MVP matrix alone; a game's
    // own vertex stage may move them anywhere.
    if (!usesStandardProgram() && getShaderProgram() != CCShaderCache::sharedShaderCache()->programForKey(
                                                            kCCShader_PositionTextureColorAlphaTest)) {
        return false;
    }
    // A grid draws what it grabbed elsewhere: everything, as always.
    if (drawingGrid()) {
        return false;
    }
    // An active grid on an ancestor takes in this layer's drawing too, so the whole parent chain
    // is checked.
    for (CCNode* node = getParent(); node; node = node->getParent()) {
        if (node->getGrid() && node->getGrid()->isActive()) {
            return false;
        }
    }
    // The lookup turns a cell index into the first quad at or after it, which works whether the
    // index array exists or is still owed. A false result falls back to drawing everything.
    if (!m_tCull.findRuns([this](unsigned int z) { return firstIndexFrom(z); }, m_pobDescendants, total)) {
        return false;
    }
    m_uQuadsDrawn = m_tCull.quadsInRuns();
    return true;
}

} // namespace engine

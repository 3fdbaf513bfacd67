// The TGA tile map: cells to quads, and cell edits.
#include "tilemap_parallax_nodes/CCTileMapAtlas.h"

#include <string>

#include "CCDirector.h"
#include "ccMacros.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCInteger.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "support/InputRefusal.h"
#include "support/Numbers.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

namespace engine {

namespace {

// One text for the key at load time and at lookup, so the two always agree.
std::string cellKey(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

} // namespace

CCTileMapAtlas::CCTileMapAtlas() = default;

// Either pointer may already be null, after releaseMap or an init that failed early.
CCTileMapAtlas::~CCTileMapAtlas() {
    if (m_pTGAInfo) {
        tgaDestroy(m_pTGAInfo);
        m_pTGAInfo = nullptr;
    }
    CC_SAFE_RELEASE(m_pPosToAtlasIndex);
}

CCTileMapAtlas* CCTileMapAtlas::create(const char* tile, const char* mapFile, int tileWidth, int tileHeight) {
    return createInitialised<CCTileMapAtlas>(
        [&](CCTileMapAtlas* atlas) { return atlas->initWithTileFile(tile, mapFile, tileWidth, tileHeight); });
}

// The order matters: the map is loaded first because its non-empty cells give the number of quads
// the base init is asked for, and the index dictionary must exist before updateAtlasValues, which
// does nothing without it.
bool CCTileMapAtlas::initWithTileFile(const char* tile, const char* mapFile, int tileWidth, int tileHeight) {
    if (!loadTGAfile(mapFile)) {
        return false;
    }
    calculateItemsToRender();
    if (!CCAtlasNode::initWithTileFile(tile, static_cast<unsigned int>(tileWidth),
                                       static_cast<unsigned int>(tileHeight),
                                       static_cast<unsigned int>(m_nItemsToRender))) {
        return false;
    }
    // A tile image narrower than one tile has no column to pick tiles from.
    if (!CCRefuseInput(m_uItemsPerRow > 0, tile ? tile : "",
                       "TileMapAtlas: the tile image is narrower than one tile")) {
        return false;
    }
    CC_SAFE_RELEASE(m_pPosToAtlasIndex);
    // A new dictionary drops the keys of any earlier map. The reference from new is the one the
    // destructor or releaseMap gives back.
    m_pPosToAtlasIndex = new CCDictionary();
    updateAtlasValues();
    // The size covers the whole map, empty cells included: 20 by 15 cells of 16 by 16 points give
    // 320 by 240.
    setContentSize(CCSize(static_cast<float>(static_cast<unsigned int>(m_pTGAInfo->width) * m_uItemWidth),
                          static_cast<float>(static_cast<unsigned int>(m_pTGAInfo->height) * m_uItemHeight)));
    return true;
}

// Replaces the map in memory. The old image is freed before loading, and on failure the pointer
// ends up null, so no half-read image is left for the cell methods.
bool CCTileMapAtlas::loadTGAfile(const char* file) {
    CCAssert(file != nullptr, "file must be non-nil");
    if (m_pTGAInfo) {
        tgaDestroy(m_pTGAInfo);
        m_pTGAInfo = nullptr;
    }
    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(file);
    m_pTGAInfo = tgaLoad(fullPath.c_str());
    // The loader can return a record whose status reports an error, so a non-null pointer alone is
    // not enough; such a record is destroyed below.
    bool loaded = m_pTGAInfo != nullptr && m_pTGAInfo->status == TGA_OK;
    // Cells are whole true-colour pixels: grey and 16-bit images hold fewer
    // bytes than the cells would be read from.
    bool trueColour = loaded && (m_pTGAInfo->pixelDepth == 24 || m_pTGAInfo->pixelDepth == 32);
    // The depth is checked only if the load succeeded, so a failed load is reported once and not
    // also as a wrong depth.
    if (!CCCheck(loaded, "TileMapAtlasLoadTGA : TileMapAtlas cannot load TGA file") ||
        !CCRefuseInput(trueColour, fullPath, "TileMapAtlasLoadTGA : TileMapAtlas needs a 24- or 32-bit TGA file")) {
        if (m_pTGAInfo) {
            tgaDestroy(m_pTGAInfo);
            m_pTGAInfo = nullptr;
        }
        return false;
    }
    return true;
}

// Pixels lie row by row, 3 or 4 bytes each: in a 24-bit map 10 wide, cell (2, 3) starts at byte (2
// + 30) * 3 = 96. There is no range check, so callers must pass a cell inside the map.
unsigned char* CCTileMapAtlas::cellAt(int x, int y) {
    size_t stride = m_pTGAInfo->pixelDepth / 8;
    return m_pTGAInfo->imageData + (static_cast<size_t>(x) + static_cast<size_t>(y) * m_pTGAInfo->width) * stride;
}

// Counts the cells that need a quad. The test on the first byte must stay the same as in
// updateAtlasValues, or the count and the quads written would disagree.
void CCTileMapAtlas::calculateItemsToRender() {
    CCAssert(m_pTGAInfo != nullptr, "tgaInfo must be non-nil");
    m_nItemsToRender = 0;
    for (int x = 0; x < m_pTGAInfo->width; ++x) {
        for (int y = 0; y < m_pTGAInfo->height; ++y) {
            if (cellAt(x, y)[0] != 0) {
                ++m_nItemsToRender;
            }
        }
    }
}

// Writes one quad per non-empty cell and records its index. The loop order fixes the numbering: if
// column 0 is filled at y 0 and 2 and column 1 at y 0, the keys "0,0", "0,2" and "1,0" get 0, 1
// and 2.
void CCTileMapAtlas::updateAtlasValues() {
    CCAssert(m_pTGAInfo != nullptr, "tgaInfo must be non-nil");
    if (m_pPosToAtlasIndex == nullptr) {
        return;
    }
    int total = 0;
    for (int x = 0; x < m_pTGAInfo->width; ++x) {
        for (int y = 0; y < m_pTGAInfo->height; ++y) {
            // Stops at the counted number, so a map that holds more non-empty cells than were
            // counted cannot push the index past it.
            if (total < m_nItemsToRender) {
                const unsigned char* cell = cellAt(x, y);
                if (cell[0] != 0) {
                    updateAtlasValueAt(CCPoint(static_cast<float>(x), static_cast<float>(y)),
                                       ccc3(cell[0], cell[1], cell[2]), static_cast<unsigned int>(total));
                    m_pPosToAtlasIndex->setObject(CCInteger::create(total), cellKey(x, y));
                    ++total;
                }
            }
        }
    }
}

// Rewrites the quad at index for the cell at pos. Only the red component picks the tile; green and
// blue have no effect on the quad.
void CCTileMapAtlas::updateAtlasValueAt(const CCPoint& pos, const ccColor3B& value, unsigned int index) {
    CCAssert(index < m_pTextureAtlas->getCapacity(), "updateAtlasValueAt: Invalid index");
    if (m_uItemsPerRow == 0) {
        return;
    }
    ccV3F_C4B_T2F_Quad* quad = &m_pTextureAtlas->getQuads()[index];
    int x = static_cast<int>(pos.x);
    int y = static_cast<int>(pos.y);
    // With 8 tiles per row, a red value of 10 gives row 2 and col 1: the third tile of the second
    // line.
    unsigned int row = value.r % m_uItemsPerRow;
    unsigned int col = value.r / m_uItemsPerRow;
    // row is the tile's column in the image and col its row, from the top.
    float textureWide = static_cast<float>(m_pTextureAtlas->getTexture()->getPixelsWide());
    float textureHigh = static_cast<float>(m_pTextureAtlas->getTexture()->getPixelsHigh());
    // Tile sizes are in points but the texture is measured in pixels, so they are scaled before
    // dividing.
    float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    float itemWidthInPixels = static_cast<float>(m_uItemWidth) * scale;
    float itemHeightInPixels = static_cast<float>(m_uItemHeight) * scale;

    // For row 2 and tiles 16 pixels wide in a texture of 128, left is 32 / 128 = 0.25 and right is
    // 0.375.
    float left = (static_cast<float>(row) * itemWidthInPixels) / textureWide;
    float right = left + itemWidthInPixels / textureWide;
    float top = (static_cast<float>(col) * itemHeightInPixels) / textureHigh;
    float bottom = top + itemHeightInPixels / textureHigh;

    // Texture coordinates grow downwards from the image's top while vertices grow upwards, so the
    // top corners take the smaller v here and the larger y below.
    quad->tl.texCoords = {left, top};
    quad->tr.texCoords = {right, top};
    quad->bl.texCoords = {left, bottom};
    quad->br.texCoords = {right, bottom};

    auto ux = static_cast<unsigned int>(x);
    auto uy = static_cast<unsigned int>(y);
    // Cell (2, 1) with 16 by 16 tiles spans x 32 to 48 and y 16 to 32.
    quad->bl.vertices = {static_cast<float>(ux * m_uItemWidth), static_cast<float>(uy * m_uItemHeight), 0.0f};
    quad->br.vertices = {static_cast<float>((ux + 1) * m_uItemWidth), static_cast<float>(uy * m_uItemHeight), 0.0f};
    quad->tl.vertices = {static_cast<float>(ux * m_uItemWidth), static_cast<float>((uy + 1) * m_uItemHeight), 0.0f};
    quad->tr.vertices = {static_cast<float>((ux + 1) * m_uItemWidth), static_cast<float>((uy + 1) * m_uItemHeight),
                         0.0f};

    // The tint comes from the node's displayed colour and opacity, not from the map cell.
    ccColor4B color = {_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity};
    quad->tr.colors = quad->tl.colors = quad->br.colors = quad->bl.colors = color;

    // The quad was written through the array's pointer, so the atlas has to be told that its data
    // changed.
    m_pTextureAtlas->setDirty(true);
    unsigned int totalQuads = m_pTextureAtlas->getTotalQuads();
    // Grows the drawn count just enough to include this quad: index 5 with 5 quads adds one.
    // Rewriting an existing quad, as setTile does, adds none.
    if (index + 1 > totalQuads) {
        m_pTextureAtlas->increaseTotalQuadsWith(index + 1 - totalQuads);
    }
}

void CCTileMapAtlas::setTile(const ccColor3B& tile, const CCPoint& position) {
    CCAssert(m_pTGAInfo != nullptr, "tgaInfo must not be nil");
    CCAssert(m_pPosToAtlasIndex != nullptr, "posToAtlasIndex must not be nil");
    CCAssert(position.x < m_pTGAInfo->width && position.x >= 0, "Invalid position.x");
    CCAssert(position.y < m_pTGAInfo->height && position.y >= 0, "Invalid position.y");
    // A red value of 0 would mark the cell as empty while its quad still exists.
    CCAssert(tile.r != 0, "R component must be non 0");
    int x = static_cast<int>(position.x);
    int y = static_cast<int>(position.y);
    unsigned char* cell = cellAt(x, y);
    if (cell[0] == 0) {
        CCLog("engine: Value.r must be non 0.");
        return;
    }
    // Only three bytes are replaced; the fourth byte of a 32-bit pixel keeps its value.
    cell[0] = tile.r;
    cell[1] = tile.g;
    cell[2] = tile.b;
    // The quad's index comes from the dictionary, since it depends on how many non-empty cells
    // precede this one.
    auto* index = dynamic_cast<CCInteger*>(m_pPosToAtlasIndex->objectForKey(cellKey(x, y)));
    if (index == nullptr) {
        return;
    }
    updateAtlasValueAt(position, tile, static_cast<unsigned int>(index->getValue()));
}

// Reads the map in memory, not the quads, so it sees earlier setTile changes and needs the map
// still loaded.
ccColor3B CCTileMapAtlas::tileAt(const CCPoint& position) {
    CCAssert(m_pTGAInfo != nullptr, "tgaInfo must not be nil");
    CCAssert(position.x < m_pTGAInfo->width && position.x >= 0, "Invalid position.x");
    CCAssert(position.y < m_pTGAInfo->height && position.y >= 0, "Invalid position.y");
    const unsigned char* cell = cellAt(static_cast<int>(position.x), static_cast<int>(position.y));
    return ccc3(cell[0], cell[1], cell[2]);
}

void CCTileMapAtlas::releaseMap() {
    if (m_pTGAInfo) {
        tgaDestroy(m_pTGAInfo);
    }
    // Null pointers make a second call and the destructor harmless, and let the asserts in setTile
    // and tileAt catch use after release.
    m_pTGAInfo = nullptr;
    CC_SAFE_RELEASE_NULL(m_pPosToAtlasIndex);
}

} // namespace engine

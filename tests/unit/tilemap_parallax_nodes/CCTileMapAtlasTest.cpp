// The TGA tile-map atlas: the 2 x 2 map written by ImageMagick top-down,
// bottom-up and run-length gives the same quads and keys; tile columns and
// rows from the red value; maps and tile images that are refused; cell
// edits; and drawing after the map is released.
#include <gtest/gtest.h>

#include "TileMapTestSupport.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCInteger.h"
#include "support/Checks.h"
#include "textures/CCTextureAtlas.h"
#include "tilemap_parallax_nodes/CCTileMapAtlas.h"

using namespace engine;
using namespace engine::test;

namespace {

using TileMapAtlasRenderTest = TileMapRenderTest;

// What a test expects of one quad: a single corner of its position and a single corner of its
// texture area. quadIs works out the opposite corners from the sizes it is given. The two corners
// differ on purpose: positions start at the bottom left because y grows upwards, while the texture
// area starts at the image's top row, where v is 0.
struct QuadAt {
    float x, y;      // bottom-left vertex, points
    float left, top; // texture coordinates of the top-left corner
};

::testing::AssertionResult quadIs(const ccV3F_C4B_T2F_Quad& quad, QuadAt expected, float w, float h, float tw,
                                  float th) {
    // Each rectangle is checked by two opposite corners, bl and tr for the position, tl and br for
    // the texture. Exact comparison of floats works here because 8-pixel tiles in a 32 x 16 image
    // give steps of 0.25 and 0.5, which binary floats hold without rounding.
    bool ok = quad.bl.vertices.x == expected.x && quad.bl.vertices.y == expected.y &&
              quad.tr.vertices.x == expected.x + w && quad.tr.vertices.y == expected.y + h &&
              quad.tl.texCoords.u == expected.left && quad.tl.texCoords.v == expected.top &&
              quad.br.texCoords.u == expected.left + tw && quad.br.texCoords.v == expected.top + th;
    if (ok) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "quad at (" << quad.bl.vertices.x << ", " << quad.bl.vertices.y
                                         << ") texture (" << quad.tl.texCoords.u << ", " << quad.tl.texCoords.v << ")";
}

// Quad index stored under a "column,row" key, or -1 when the key is absent; real indices start at
// 0, so the two cannot be confused. The dictionary has to exist, so this cannot be called after
// releaseMap().
int keyValue(CCTileMapAtlas* atlas, const char* key) {
    auto* value = dynamic_cast<CCInteger*>(atlas->getPositionToAtlasIndex()->objectForKey(std::string(key)));
    return value ? value->getValue() : -1;
}

TEST_F(TileMapAtlasRenderTest, TheTwoByTwoMapInEveryLayout) {
    for (const char* file : {"map_topdown.tga", "map_bottomup.tga", "map_rle.tga"}) {
        SCOPED_TRACE(file);
        CCTileMapAtlas* atlas = CCTileMapAtlas::create("tiles8.png", file, 8, 8);
        ASSERT_NE(atlas, nullptr);
        // Red 1 in (0, 0), nothing in (1, 0) (green and blue 9), 2 in (0, 1), 3 in (1, 1).
        EXPECT_EQ(atlas->getItemsToRender(), 3);
        EXPECT_EQ(atlas->getTextureAtlas()->getTotalQuads(), 3u);
        // The size covers the whole grid, 2 x 8 points each way, with the empty cell included.
        EXPECT_EQ(atlas->getContentSize(), CCSize(16, 16));
        ccV3F_C4B_T2F_Quad* quads = atlas->getTextureAtlas()->getQuads();
        // Four 8-pixel tiles a row in a 32 x 16 image: red r is column r % 4, row r / 4.
        EXPECT_TRUE(quadIs(quads[0], {0, 0, 0.25f, 0}, 8, 8, 0.25f, 0.5f));
        // Red 2 gives column 2 of row 0, so u is 2 * 8 / 32 = 0.5.
        EXPECT_TRUE(quadIs(quads[1], {0, 8, 0.5f, 0}, 8, 8, 0.25f, 0.5f));
        // Cells are walked column by column and empty ones take no quad, so (1, 1) is quad 2 and
        // not quad 3.
        EXPECT_TRUE(quadIs(quads[2], {8, 8, 0.75f, 0}, 8, 8, 0.25f, 0.5f));
        EXPECT_EQ(atlas->getPositionToAtlasIndex()->count(), 3u);
        EXPECT_EQ(keyValue(atlas, "0,0"), 0);
        EXPECT_EQ(keyValue(atlas, "0,1"), 1);
        EXPECT_EQ(keyValue(atlas, "1,1"), 2);
        EXPECT_EQ(keyValue(atlas, "1,0"), -1);
        // tileAt() reads the map's own bytes, so a cell without a quad or key still returns its
        // colour.
        ccColor3B empty = atlas->tileAt(CCPoint(1, 0));
        EXPECT_EQ(empty.r, 0);
        EXPECT_EQ(empty.g, 9);
        EXPECT_EQ(atlas->tileAt(CCPoint(1, 1)).r, 3);
    }
}

TEST_F(TileMapAtlasRenderTest, RedFiveIsColumnOneOfRowOne) {
    CCTileMapAtlas* atlas = CCTileMapAtlas::create("tiles8.png", "map_red5.tga", 8, 8);
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(atlas->getItemsToRender(), 4);
    ccV3F_C4B_T2F_Quad* quads = atlas->getTextureAtlas()->getQuads();
    // Red 5 is column 5 % 4 = 1 and row 5 / 4 = 1, so u is 8 / 32 = 0.25 and v is 8 / 16 = 0.5.
    EXPECT_TRUE(quadIs(quads[0], {0, 0, 0.25f, 0.5f}, 8, 8, 0.25f, 0.5f));
    // Column by column: (0, 1), then (2, 0) and (2, 1).
    EXPECT_EQ(keyValue(atlas, "0,1"), 1);
    EXPECT_EQ(keyValue(atlas, "2,0"), 2);
    EXPECT_EQ(keyValue(atlas, "2,1"), 3);
    // Three columns by two rows: the middle column has no tiles but still counts towards the
    // width.
    EXPECT_EQ(atlas->getContentSize(), CCSize(24, 16));
}

// The engine's own texts keep "Assert failed:"; the client's own refusals
// say the input was refused and name the file.
TEST_F(TileMapAtlasRenderTest, MapsAndImagesThatAreRefused) {
    // One refused pair of files. The logged text must appear in the output, and its wording also
    // selects the extra checks in the loop below.
    struct Case {
        const char* tile;
        const char* map;
        int tileWidth;
        const char* logged;
    };
    // The tile width of 64 is refused because the image is only 32 pixels wide. Passing tiles8.png
    // as the map covers a file that exists but is not a TGA.
    const Case cases[] = {
        {"tiles8.png", "map_grey.tga", 8,
         "map_grey.tga: TileMapAtlasLoadTGA : TileMapAtlas needs a 24- or 32-bit TGA file"},
        {"tiles8.png", "map_16bit.tga", 8,
         "map_16bit.tga: TileMapAtlasLoadTGA : TileMapAtlas needs a 24- or 32-bit TGA file"},
        {"tiles8.png", "no-such-map.tga", 8, "Assert failed: TileMapAtlasLoadTGA : TileMapAtlas cannot load TGA file"},
        {"tiles8.png", "tiles8.png", 8, "Assert failed: TileMapAtlasLoadTGA : TileMapAtlas cannot load TGA file"},
        {"tiles8.png", "map_topdown.tga", 64,
         "Input refused: tiles8.png: TileMapAtlas: the tile image is narrower than one tile"},
        {"no-such-image.png", "map_topdown.tga", 8, "Could not initialize CCAtlasNode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        CCTileMapAtlas* atlas = nullptr;
        std::string log = captureStdout([&] { atlas = CCTileMapAtlas::create(c.tile, c.map, c.tileWidth, 8); });
        EXPECT_EQ(atlas, nullptr);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // Cases that do not expect the engine's assert text must not produce it anywhere in the
        // log either.
        if (std::string(c.logged).find("Assert failed") == std::string::npos) {
            EXPECT_EQ(log.find("Assert failed"), std::string::npos) << log;
        }
        if (std::string(c.logged).find("TileMapAtlas needs") != std::string::npos) {
            EXPECT_NE(log.find("Input refused: /"), std::string::npos) << log; // the full path
        }
    }
    // A map without tiles is not a refusal: the node is created, with no quads and an empty
    // dictionary.
    CCTileMapAtlas* empty = CCTileMapAtlas::create("tiles8.png", "map_empty.tga", 8, 8);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getItemsToRender(), 0);
    EXPECT_EQ(empty->getTextureAtlas()->getTotalQuads(), 0u);
    EXPECT_EQ(empty->getPositionToAtlasIndex()->count(), 0u);
}

TEST_F(TileMapAtlasRenderTest, SetTileChangesTheCellAndItsQuad) {
    CCTileMapAtlas* atlas = CCTileMapAtlas::create("tiles8.png", "map_bottomup.tga", 8, 8);
    ASSERT_NE(atlas, nullptr);
    // This pointer is read again after the edits, so they have to change the quads in place.
    ccV3F_C4B_T2F_Quad* quads = atlas->getTextureAtlas()->getQuads();
    // The same red with other green and blue: the bytes change, the quad does not.
    atlas->setTile(ccc3(2, 40, 50), CCPoint(0, 1));
    ccColor3B cell = atlas->tileAt(CCPoint(0, 1));
    EXPECT_EQ(cell.r, 2);
    EXPECT_EQ(cell.g, 40);
    EXPECT_EQ(cell.b, 50);
    EXPECT_TRUE(quadIs(quads[1], {0, 8, 0.5f, 0}, 8, 8, 0.25f, 0.5f));
    // Another red: the cell's own quad (found by its key) changes.
    atlas->setTile(ccc3(6, 0, 0), CCPoint(1, 1));
    // Red 6 is column 2 of row 1, so the quad moves from (0.75, 0) to (0.5, 0.5) in the texture.
    // Quad 0 is checked next to show that the edit stays within its own cell.
    EXPECT_TRUE(quadIs(quads[2], {8, 8, 0.5f, 0.5f}, 8, 8, 0.25f, 0.5f));
    EXPECT_TRUE(quadIs(quads[0], {0, 0, 0.25f, 0}, 8, 8, 0.25f, 0.5f));
    // An empty cell has no quad to change.
    std::string log = captureStdout([&] { atlas->setTile(ccc3(3, 0, 0), CCPoint(1, 0)); });
    // The message concerns the red already in the cell, which is 0, not the new value's 3. The
    // edit is logged and dropped, leaving the cell and the quad count as they were.
    EXPECT_NE(log.find("engine: Value.r must be non 0."), std::string::npos) << log;
    EXPECT_EQ(atlas->tileAt(CCPoint(1, 0)).r, 0);
    EXPECT_EQ(atlas->getTextureAtlas()->getTotalQuads(), 3u);

    // With the scope alive, bad arguments surface as ScriptError: a new red of 0, column 2 of a
    // map two cells wide, and a negative row.
    ScriptCallScope scope;
    EXPECT_THROW(atlas->setTile(ccc3(0, 1, 1), CCPoint(0, 0)), ScriptError);
    EXPECT_THROW(atlas->setTile(ccc3(1, 1, 1), CCPoint(2, 0)), ScriptError);
    EXPECT_THROW(atlas->tileAt(CCPoint(0, -1)), ScriptError);
}

TEST_F(TileMapAtlasRenderTest, AReleasedMapStillDraws) {
    CCTileMapAtlas* atlas = CCTileMapAtlas::create("tiles8.png", "map_rle.tga", 8, 8);
    ASSERT_NE(atlas, nullptr);
    OffscreenTarget before(16, 16);
    renderNodeTree(atlas, before);
    // Pixel (12, 4) lies in cell (1, 0), counting rows from the bottom; (4, 4) lies in the filled
    // cell (0, 0).
    EXPECT_EQ(before.pixel(12, 4), (Pixel{0, 0, 0, 0})) << "the empty cell";
    EXPECT_NE(before.pixel(4, 4), (Pixel{0, 0, 0, 0}));
    // Releasing drops the map's bytes and the key dictionary but not the quads, which are all that
    // drawing needs.
    atlas->releaseMap();
    EXPECT_EQ(atlas->getTGAInfo(), nullptr);
    EXPECT_EQ(atlas->getPositionToAtlasIndex(), nullptr);
    // A fresh target, so the second picture cannot contain anything left over from the first.
    OffscreenTarget after(16, 16);
    renderNodeTree(atlas, after);
    EXPECT_TRUE(imagesNear(after.pixels(), before.pixels(), 16, 16, 0, "tilemap-atlas-released"));
    ScriptCallScope scope;
    // Reading and editing cells need the released map, so both are refused from here on.
    EXPECT_THROW(atlas->tileAt(CCPoint(0, 0)), ScriptError);
    EXPECT_THROW(atlas->setTile(ccc3(1, 0, 0), CCPoint(0, 0)), ScriptError);
}

} // namespace

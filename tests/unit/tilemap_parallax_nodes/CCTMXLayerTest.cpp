// The TMX layer: positions for the three orientations and both content scale
// factors, vertex Z, atlas capacity and offset, random tile edits (tile
// sprites reordered among them) checked against a model (atlas index array,
// sprite indices, quads read back), tile
// sprites, flags, releaseMap, layers without a tileset, and the array
// hand-over from the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TileMapTestSupport.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Checks.h"
#include "support/data_support/ccCArray.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXMapInfo.h"
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"
#include "tilemap_parallax_nodes/CCTMXTilesetInfo.h"

using namespace engine;
using namespace engine::test;

namespace {

// Fixture for the layer tests. Its helpers build a map description, a tileset and a whole
// one-layer map, so that a test can either call CCTMXLayer::create on hand-made records or take
// the layer out of a parsed document. The objects made with new are autoreleased, so tests use
// them without releasing them.
class TMXLayerRenderTest : public TileMapRenderTest {
protected:
    // Sets just the orientation and the tile size; the other fields stay as the constructor leaves
    // them. The map size is not set here, because in these tests the size of a layer comes from
    // its own record.
    CCTMXMapInfo* mapInfo(int orientation, CCSize tileSize) {
        auto* info = new CCTMXMapInfo();
        info->autorelease();
        info->setOrientation(orientation);
        info->setTileSize(tileSize);
        return info;
    }
    // The image is 32 x 16 pixels, so 8 x 8 tiles give four columns and two rows: GIDs firstGid to
    // firstGid + 7. The image size is left unset on purpose, since the layer fills it in from the
    // texture.
    CCTMXTilesetInfo* tileset8(unsigned int firstGid = 1) {
        auto* tileset = new CCTMXTilesetInfo();
        tileset->autorelease();
        tileset->m_uFirstGid = firstGid;
        tileset->m_tTileSize = CCSize(8, 8);
        tileset->m_sSourceImage = tileFixtures() + "/tiles8.png";
        return tileset;
    }
    // The one layer of an inline map of 8 x 8 tiles from tiles8.png.
    CCTMXLayer* mapLayer(int width, int height, const std::vector<unsigned int>& gids, const char* attributes = "",
                         const std::string& properties = "") {
        std::string layer = layerElement("l", width, height, gids, attributes);
        if (!properties.empty()) {
            layer.insert(layer.find('>') + 1, "<properties>" + properties + "</properties>");
        }
        map =
            CCTMXTiledMap::createWithXML(mapDocument(width, height, tiles8(1) + layer).c_str(), tileFixtures().c_str());
        // EXPECT and not ASSERT, because an ASSERT macro returns without a value and this function
        // has to return one. On failure the caller gets null, which its own ASSERT_NE then stops
        // on.
        EXPECT_NE(map, nullptr);
        return map ? map->layerNamed("l") : nullptr;
    }
    CCTMXTiledMap* map = nullptr;
};

// Copies the atlas index array into out: entry i is the index of the cell (x + y * width) that
// quad i draws. The array is read without a null check, so call this only before releaseMap, which
// leaves the layer without one.
unsigned int atlasEntries(CCTMXLayer* layer, std::vector<unsigned int>* out) {
    _ccCArray* array = layer->getAtlasIndexArray();
    out->clear();
    for (unsigned int i = 0; i < array->num; ++i) {
        // The array holds plain numbers in its pointer slots. The cast goes through intptr_t
        // because a 64-bit pointer cannot be cast straight to a 32-bit integer.
        out->push_back(static_cast<unsigned int>(reinterpret_cast<intptr_t>(array->items[i])));
    }
    return array->num;
}

// No tileset and no GIDs are needed here: positions and content size follow from the layer size,
// the tile size, the orientation and the content scale factor alone.
TEST_F(TMXLayerRenderTest, PositionsForTheThreeOrientations) {
    struct Case {
        int orientation;
        int width, height;
        CCSize tileSize;
        float scale;
        CCPoint tile, position;
        CCSize contentSize;
    };
    // Row 0 is at the top while y grows upwards, so orthogonal (0, 0) in 8 rows lies at y = (8 - 0
    // - 1) * 32 = 224, and scale 2 halves that to 112. Isometric (9, 0) gives x = 32 * (10 + 9 - 0
    // - 1) = 576 and y = 16 * (20 - 9 - 0 - 2) = 144. Hexagonal columns are three quarters of a
    // tile apart and odd ones sit half a tile lower: (1, 0) gives 24 and 96 - 16 = 80. The unknown
    // orientation 7 puts tiles at the origin.
    const Case cases[] = {
        {TMXOrientationOrthogonal, 10, 8, CCSize(32, 32), 1, CCPoint(0, 0), CCPoint(0, 224), CCSize(320, 256)},
        {TMXOrientationOrthogonal, 10, 8, CCSize(32, 32), 1, CCPoint(3, 7), CCPoint(96, 0), CCSize(320, 256)},
        {TMXOrientationOrthogonal, 10, 8, CCSize(32, 32), 2, CCPoint(3, 7), CCPoint(48, 0), CCSize(160, 128)},
        {TMXOrientationOrthogonal, 10, 8, CCSize(32, 32), 2, CCPoint(0, 0), CCPoint(0, 112), CCSize(160, 128)},
        {TMXOrientationIsometric, 10, 10, CCSize(64, 32), 1, CCPoint(0, 0), CCPoint(288, 288), CCSize(640, 320)},
        {TMXOrientationIsometric, 10, 10, CCSize(64, 32), 1, CCPoint(9, 9), CCPoint(288, 0), CCSize(640, 320)},
        {TMXOrientationIsometric, 10, 10, CCSize(64, 32), 1, CCPoint(9, 0), CCPoint(576, 144), CCSize(640, 320)},
        {TMXOrientationHexagonal, 5, 4, CCSize(32, 32), 1, CCPoint(1, 0), CCPoint(24, 80), CCSize(160, 128)},
        {TMXOrientationHexagonal, 5, 4, CCSize(32, 32), 1, CCPoint(2, 0), CCPoint(48, 96), CCSize(160, 128)},
        {7, 5, 4, CCSize(32, 32), 1, CCPoint(2, 1), CCPoint(0, 0), CCSize(160, 128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " scale " << c.scale << " tile "
                                        << c.tile.x << "," << c.tile.y);
        // Set before the layer is created, so that both the content size computed in creation and
        // the later positionAt call work under the same factor.
        director->setContentScaleFactor(c.scale);
        CCTMXLayer* layer =
            CCTMXLayer::create(nullptr, layerRecord("p", c.width, c.height, {}), mapInfo(c.orientation, c.tileSize));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->positionAt(c.tile), c.position);
        EXPECT_EQ(layer->getContentSize(), c.contentSize);
        EXPECT_EQ(layer->getLayerOrientation(), static_cast<unsigned int>(c.orientation));
    }
    // The last row already runs at scale 1; this keeps the factor at 1 for what follows even when
    // rows are added or reordered.
    director->setContentScaleFactor(1);
}

// The atlas starts smaller than the layer, and the offset of a record is given in tiles, so each
// orientation has to turn it into points in its own way.
TEST_F(TMXLayerRenderTest, CapacityAndOffset) {
    CCTMXLayerInfo* ten = layerRecord("ten", 10, 10, {});
    ten->m_tOffset = CCPoint(1, 2);
    CCTMXLayer* layer = CCTMXLayer::create(nullptr, ten, mapInfo(TMXOrientationOrthogonal, CCSize(32, 32)));
    ASSERT_NE(layer, nullptr);
    // 100 cells give 36 quads, which fits 35 percent of the cells plus one. The single cell below
    // gives 1.35, cut to 1, so even the smallest layer has room for a quad.
    EXPECT_EQ(layer->getTextureAtlas()->getCapacity(), 36u);
    // One tile right and two tiles down: (1 * 32, -2 * 32). The y part is negative because TMX
    // rows count downwards.
    EXPECT_EQ(layer->getPosition(), CCPoint(32, -64));
    CCTMXLayer* one =
        CCTMXLayer::create(nullptr, layerRecord("one", 1, 1, {}), mapInfo(TMXOrientationOrthogonal, CCSize(32, 32)));
    EXPECT_EQ(one->getTextureAtlas()->getCapacity(), 1u);
    CCTMXLayerInfo* iso = layerRecord("iso", 2, 2, {});
    iso->m_tOffset = CCPoint(1, 2);
    // Isometric axes are diagonal: x = 32 * (1 - 2) = -32 and y = 16 * (-1 - 2) = -48.
    EXPECT_EQ(CCTMXLayer::create(nullptr, iso, mapInfo(TMXOrientationIsometric, CCSize(64, 32)))->getPosition(),
              CCPoint(-32, -48));
    CCTMXLayerInfo* hex = layerRecord("hex", 2, 2, {});
    hex->m_tOffset = CCPoint(1, 2);
    // A hexagonal layer ignores the offset and stays at the origin, and tells so on stdout. The
    // check runs inside the captured call, so the position and the message belong to the same
    // creation.
    std::string log = captureStdout([&] {
        EXPECT_EQ(CCTMXLayer::create(nullptr, hex, mapInfo(TMXOrientationHexagonal, CCSize(32, 32)))->getPosition(),
                  CCPoint(0, 0));
    });
    EXPECT_NE(log.find("offset for hexagonal map not implemented yet"), std::string::npos) << log;
}

TEST_F(TMXLayerRenderTest, VertexZFromTheLayerProperties) {
    struct Case {
        int orientation;
        int width, height;
        const char* vertexz;
        CCPoint tile;
        float z;
    };
    // The automatic depth grows with the row, so that lower tiles are drawn in front. Orthogonal:
    // row 0 of 8 gives -(8 - 0) = -8 and row 7 gives -1. Isometric: (3, 4) in 10 x 10 gives -(20 -
    // 7) = -13. A number is used for all tiles, and a text that is no number reads as 0, the same
    // as no property.
    const Case cases[] = {
        {TMXOrientationIsometric, 10, 10, "automatic", CCPoint(3, 4), -13},
        {TMXOrientationOrthogonal, 3, 8, "automatic", CCPoint(1, 0), -8},
        {TMXOrientationOrthogonal, 3, 8, "automatic", CCPoint(2, 7), -1},
        {TMXOrientationOrthogonal, 3, 8, "5", CCPoint(2, 7), 5},
        {TMXOrientationOrthogonal, 3, 8, "high", CCPoint(2, 7), 0},
        {TMXOrientationOrthogonal, 3, 8, nullptr, CCPoint(2, 7), 0},
    };
    CCGLProgram* alphaTest = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertexz ? c.vertexz : "none");
        // Every cell is filled with GID 3, so that tileAt finds a tile at whichever position the
        // case asks for.
        CCTMXLayerInfo* record = layerRecord("z", c.width, c.height, std::vector<unsigned int>(c.width * c.height, 3));
        if (c.vertexz) {
            // The property has to be on the record before create, since the layer is built from
            // the record and this test does not set properties on the layer afterwards.
            record->getProperties()->setObject(CCString::create(c.vertexz), "cc_vertexz");
        }
        CCTMXLayer* layer = CCTMXLayer::create(tileset8(), record, mapInfo(c.orientation, CCSize(8, 8)));
        ASSERT_NE(layer, nullptr);
        layer->setupTiles();
        CCSprite* tile = layer->tileAt(c.tile);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->getVertexZ(), c.z);
        bool automatic = c.vertexz && std::string(c.vertexz) == "automatic";
        // The shared cache hands out one program per key, so comparing pointers is enough. Only
        // the automatic depth switches the layer to the alpha test program; a fixed number does
        // not.
        EXPECT_EQ(layer->getShaderProgram() == alphaTest, automatic);
        if (automatic) {
            // Starts at -1 so that the 0 expected below must have been read from the program. If
            // the uniform were not found, the variable would keep -1 and the check would fail.
            GLfloat alpha = -1;
            glGetUniformfv(alphaTest->getProgram(), glGetUniformLocation(alphaTest->getProgram(), "CC_alpha_value"),
                           &alpha);
            EXPECT_EQ(alpha, 0.0f) << "no cc_alpha_func";
        }
    }
}

TEST_F(TMXLayerRenderTest, FlagsAndTileSprites) {
    // Cells 0 to 5 are 5, empty, 2, 3, 4 and 6, with flip flags on two of them. That makes five
    // quads, and the empty cell 1 puts each later cell's quad one place before its cell index.
    CCTMXLayer* layer = mapLayer(3, 2, {5 | TMXTileFlipHorizontal, 0, 2, 3, 4 | TMXTileFlipDiagonal, 6});
    ASSERT_NE(layer, nullptr);
    // Starts with all flips set, so the exact values below show that tileGIDAt overwrites the
    // flags and does not merely add to them.
    ccTMXTileFlags_ flags = TMXTileFlipAll;
    EXPECT_EQ(layer->tileGIDAt(CCPoint(0, 0), &flags), 5u);
    EXPECT_EQ(flags, TMXTileFlipHorizontal);
    EXPECT_EQ(layer->tileGIDAt(CCPoint(1, 1), &flags), 4u);
    EXPECT_EQ(flags, TMXTileFlipDiagonal);
    EXPECT_EQ(layer->tileGIDAt(CCPoint(1, 0)), 0u);
    // The raw cell keeps the flip bits beside the GID; tileGIDAt is what splits the two.
    EXPECT_EQ(layer->getTiles()[0], 5u | TMXTileFlipHorizontal);
    EXPECT_EQ(layer->getTileSet()->m_tImageSize, CCSize(32, 16)) << "filled in from the texture";

    EXPECT_EQ(layer->tileAt(CCPoint(1, 0)), nullptr);
    CCSprite* sprite = layer->tileAt(CCPoint(2, 0));
    ASSERT_NE(sprite, nullptr);
    // The first tileAt call makes the sprite and later calls return the same one, so its users may
    // hold on to it while the tile exists.
    EXPECT_EQ(layer->tileAt(CCPoint(2, 0)), sprite);
    // The tag is the cell index, 2 + 0 * 3. Lookups by tag depend on this, as the random edits
    // test does with getChildByTag.
    EXPECT_EQ(sprite->getTag(), 2);
    // Cell 2 has quad 1, because cell 1 is empty and takes no quad.
    EXPECT_EQ(sprite->getAtlasIndex(), 1u);
    EXPECT_EQ(sprite->getPosition(), CCPoint(16, 8));

    // A new GID re-textures the sprite and keeps its quad.
    layer->setTileGID(7, CCPoint(2, 0));
    // GID 7 is tile 6 counted from zero: column 6 % 4 = 2 and row 6 / 4 = 1, so the rectangle
    // starts at (16, 8).
    EXPECT_EQ(sprite->getTextureRect(), CCRect(16, 8, 8, 8));
    EXPECT_EQ(sprite->getAtlasIndex(), 1u);
    EXPECT_EQ(layer->tileGIDAt(CCPoint(2, 0)), 7u);

    layer->removeTileAt(CCPoint(2, 0));
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    EXPECT_EQ(layer->tileAt(CCPoint(2, 0)), nullptr);
    // Removing the tile takes away its sprite and its quad together: five quads become four.
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 4u);

    // Tiles enter only through setTileGID and tileAt; refusals are script errors in a script call.
    ScriptCallScope scope;
    EXPECT_THROW(layer->addChild(CCSprite::create()), ScriptError);
    EXPECT_THROW(layer->removeChild(CCSprite::create(), true), ScriptError);
    EXPECT_THROW(layer->tileGIDAt(CCPoint(3, 0)), ScriptError);
    EXPECT_THROW(layer->tileGIDAt(CCPoint(0, -1)), ScriptError);
    // A layer size raised afterwards cannot reach past the cells.
    layer->setLayerSize(CCSize(100, 100));
    // (50, 50) is inside the raised size but would be index 50 + 50 * 100 = 5050 in an array of
    // six cells, so the bound has to come from the cells and not from the size.
    EXPECT_THROW(layer->tileGIDAt(CCPoint(50, 50)), ScriptError);
    // The width is part of every cell index, so it must be 3 again before (2, 1) can mean cell 5.
    layer->setLayerSize(CCSize(3, 2));
    EXPECT_EQ(layer->tileGIDAt(CCPoint(2, 1)), 6u);
}

// Random edits against a model of the cells: after each, the atlas index
// array lists the non-empty cells in order, every tile sprite sits at its
// cell's quad, and every quad (read back after a draw) covers its cell with
// its tile's texture rectangle.
TEST_F(TMXLayerRenderTest, RandomEditsKeepTheLayerConsistent) {
    const int width = 6;
    const int height = 5;
    // The fixed seed repeats the same edits on each run of a build, so the step number in a
    // failure message leads back to the edit that caused it.
    std::mt19937 random(20240611);
    std::vector<unsigned int> model(width * height);
    for (unsigned int& gid : model) {
        // About a third of the cells start empty, so quad numbers and cell numbers differ from the
        // beginning.
        gid = random() % 3 == 0 ? 0 : 1 + random() % 8;
    }
    CCTMXLayer* layer = mapLayer(width, height, model);
    ASSERT_NE(layer, nullptr);
    // One pixel per point: 6 x 5 tiles of 8 points fill 48 x 40.
    OffscreenTarget target(width * 8, height * 8);
    const unsigned int flagChoices[] = {0, TMXTileFlipHorizontal, TMXTileFlipVertical, TMXTileFlipDiagonal,
                                        TMXTileFlipHorizontal | TMXTileFlipVertical};
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        CCPoint pos(static_cast<float>(random() % width), static_cast<float>(random() % height));
        unsigned int z = static_cast<unsigned int>(pos.x + pos.y * width);
        switch (random() % 6) {
        case 0:
        case 1: {
            unsigned int gid = random() % 4 == 0 ? 0 : 1 + random() % 8;
            // An empty cell gets no flags. The model treats a cell as empty when its value is 0,
            // and a flag on GID 0 would break that.
            unsigned int flags = gid ? flagChoices[random() % 5] : 0;
            layer->setTileGID(gid, pos, static_cast<ccTMXTileFlags_>(flags));
            model[z] = gid | flags;
            break;
        }
        case 2:
            layer->removeTileAt(pos);
            model[z] = 0;
            break;
        // Beyond the check, this call creates the tile sprites. Without it the reorder and
        // removeChild cases would find no child to work on.
        case 3: EXPECT_EQ(layer->tileAt(pos) == nullptr, model[z] == 0); break;
        case 4:
            // Another z-order orders the children, not the quads: each tile
            // sprite keeps its cell's.
            if (CCNode* sprite = layer->getChildByTag(static_cast<int>(z))) {
                // The remainder is cast to int before 10 is taken off, which gives -10 to 10; in
                // unsigned arithmetic the values below 10 would wrap.
                layer->reorderChild(sprite, static_cast<int>(random() % 21) - 10);
            }
            break;
        default:
            // Removing the sprite as a child is a second way to empty a cell, so the model clears
            // the cell just as for removeTileAt. A cell whose tile has no sprite is left alone.
            if (CCSprite* sprite = static_cast<CCSprite*>(layer->getChildByTag(static_cast<int>(z)))) {
                layer->removeChild(sprite, true);
                model[z] = 0;
            }
            break;
        }
        // Drawn before the checks, because a sprite inside a batch writes its changed quad when
        // the batch draws. Reading the quads earlier could show old vertices.
        renderNodeTree(layer, target);

        std::vector<unsigned int> entries;
        std::vector<unsigned int> expected;
        // Walking the cells in ascending order gives the order the quads must have. Cell 8, for
        // instance, is column 8 % 6 = 2 in row 8 / 6 = 1.
        for (unsigned int i = 0; i < model.size(); ++i) {
            if (model[i] != 0) {
                expected.push_back(i);
            }
            ccTMXTileFlags_ flags;
            CCPoint at(static_cast<float>(i % width), static_cast<float>(i / width));
            // ASSERT stops at the first broken step. Later steps build on the state of this one
            // and would only repeat the failure.
            ASSERT_EQ(layer->tileGIDAt(at, &flags), model[i] & TMXTileGIDMask) << i;
            ASSERT_EQ(static_cast<unsigned int>(flags), model[i] & TMXTileFlipAll) << i;
        }
        atlasEntries(layer, &entries);
        ASSERT_EQ(entries, expected);
        ASSERT_EQ(layer->getTextureAtlas()->getTotalQuads(), expected.size());
        for (unsigned int i = 0; i < layer->getChildrenCount(); ++i) {
            auto* sprite = static_cast<CCSprite*>(layer->getChildren()->objectAtIndex(i));
            // Guards the subscript in the next line. The chain then closes there: the sprite's
            // quad number leads to a cell index, which must be the sprite's tag.
            ASSERT_LT(sprite->getAtlasIndex(), entries.size());
            ASSERT_EQ(entries[sprite->getAtlasIndex()], static_cast<unsigned int>(sprite->getTag()));
        }
        // Fetched anew in each step, because the atlas may move its quads when it grows.
        ccV3F_C4B_T2F_Quad* quads = layer->getTextureAtlas()->getQuads();
        for (unsigned int q = 0; q < entries.size(); ++q) {
            unsigned int cell = entries[q];
            const ccV3F_C4B_T2F_Quad& quad = quads[q];
            // Smallest and largest values over the four corners are compared, since a flipped or
            // turned tile may have its named corners in other places while it still covers the
            // same square.
            float xs[] = {quad.bl.vertices.x, quad.br.vertices.x, quad.tl.vertices.x, quad.tr.vertices.x};
            float ys[] = {quad.bl.vertices.y, quad.br.vertices.y, quad.tl.vertices.y, quad.tr.vertices.y};
            float left = static_cast<float>(cell % width) * 8;
            // Rows count from the top and y from the bottom: cell 8 is in row 1 of 5, so its
            // bottom is (5 - 1 - 1) * 8 = 24 and its left edge 2 * 8 = 16.
            float bottom = static_cast<float>(height - 1 - cell / width) * 8;
            ASSERT_NEAR(*std::min_element(xs, xs + 4), left, 1e-3) << "quad " << q;
            ASSERT_NEAR(*std::max_element(xs, xs + 4), left + 8, 1e-3) << "quad " << q;
            ASSERT_NEAR(*std::min_element(ys, ys + 4), bottom, 1e-3) << "quad " << q;
            ASSERT_NEAR(*std::max_element(ys, ys + 4), bottom + 8, 1e-3) << "quad " << q;
            // The flip bits are dropped and the first GID, 1, is taken off. A tile covers 8 / 32 =
            // 0.25 of the texture's width and 8 / 16 = 0.5 of its height, so GID 7 is tile 6 with
            // its smallest u at 0.5 and smallest v at 0.5.
            unsigned int tile = (model[cell] & TMXTileGIDMask) - 1;
            float us[] = {quad.bl.texCoords.u, quad.br.texCoords.u, quad.tl.texCoords.u, quad.tr.texCoords.u};
            float vs[] = {quad.bl.texCoords.v, quad.br.texCoords.v, quad.tl.texCoords.v, quad.tr.texCoords.v};
            ASSERT_NEAR(*std::min_element(us, us + 4), (tile % 4) * 0.25f, 1e-4) << "quad " << q;
            ASSERT_NEAR(*std::min_element(vs, vs + 4), (tile / 4) * 0.5f, 1e-4) << "quad " << q;
        }
    }
}

TEST_F(TMXLayerRenderTest, ReleasedMapStillDraws) {
    CCTMXLayer* layer = mapLayer(4, 2, {1, 2, 0, 4, 5, 0, 7 | TMXTileFlipVertical, 8});
    ASSERT_NE(layer, nullptr);
    // Gives one cell a sprite, so that the released layer has to draw a child as well as plain
    // quads.
    layer->tileAt(CCPoint(1, 0));
    OffscreenTarget before(32, 16);
    renderNodeTree(layer, before);
    // Drops the cells and the atlas index array, but the quads stay in the atlas. Drawing goes on,
    // and calls that need a cell are refused.
    layer->releaseMap();
    EXPECT_EQ(layer->getTiles(), nullptr);
    EXPECT_EQ(layer->getAtlasIndexArray(), nullptr);
    OffscreenTarget after(32, 16);
    renderNodeTree(layer, after);
    EXPECT_TRUE(imagesNear(after.pixels(), before.pixels(), 32, 16, 0, "tmx-released"));
    // Two blank images would be equal as well, so this makes sure something was drawn. Column 0
    // holds a tile in both rows.
    EXPECT_NE(after.pixel(4, 12), (Pixel{0, 0, 0, 0}));

    ScriptCallScope scope;
    // The plus turns each lambda into a plain function pointer. Lambdas have types of their own,
    // and a braced list in a range loop needs a single type.
    for (auto call :
         {+[](CCTMXLayer* l) { l->tileGIDAt(CCPoint(0, 0)); }, +[](CCTMXLayer* l) { l->tileAt(CCPoint(0, 0)); },
          +[](CCTMXLayer* l) { l->setTileGID(1, CCPoint(0, 0)); },
          +[](CCTMXLayer* l) { l->removeTileAt(CCPoint(0, 0)); }}) {
        EXPECT_THROW(call(layer), ScriptError);
    }
    // The tile sprite can still go; there is no cell left to empty.
    layer->removeChild(layer->getChildByTag(1), true);
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    // Still inside the script scope: setting up a layer that has no cells must come back without
    // an error.
    layer->setupTiles();
}

TEST_F(TMXLayerRenderTest, ALayerWithoutTilesetShowsNothing) {
    // GIDs below the only tileset's first GID: no tileset is chosen.
    CCTMXLayerInfo* record = layerRecord("none", 2, 2, {3, 0, 4, 0});
    CCTMXLayer* layer = CCTMXLayer::create(nullptr, record, mapInfo(TMXOrientationOrthogonal, CCSize(8, 8)));
    ASSERT_NE(layer, nullptr);
    layer->setupTiles();
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 0u);
    // The cell holds GID 3, but without a tileset there is no texture to make a sprite from. The
    // cell can still be read and emptied, as the next checks show.
    EXPECT_EQ(layer->tileAt(CCPoint(0, 0)), nullptr);
    EXPECT_EQ(layer->tileGIDAt(CCPoint(0, 0)), 3u);
    OffscreenTarget target(16, 16);
    renderNodeTree(layer, target);
    EXPECT_EQ(target.pixel(4, 12), (Pixel{0, 0, 0, 0}));
    layer->removeTileAt(CCPoint(0, 0));
    EXPECT_EQ(layer->tileGIDAt(CCPoint(0, 0)), 0u);
    ScriptCallScope scope;
    EXPECT_THROW(layer->setTileGID(1, CCPoint(1, 1)), ScriptError) << "nothing to draw a GID with";

    // A tileset whose image is missing draws nothing either.
    CCTMXTilesetInfo* missing = tileset8();
    missing->m_sSourceImage = "no-such-image.png";
    CCTMXLayer* blind = CCTMXLayer::create(missing, layerRecord("blind", 2, 2, {1, 2, 3, 4}),
                                           mapInfo(TMXOrientationOrthogonal, CCSize(8, 8)));
    ASSERT_NE(blind, nullptr);
    blind->setupTiles();
    EXPECT_EQ(blind->getTextureAtlas()->getTotalQuads(), 0u);
    EXPECT_EQ(blind->tileAt(CCPoint(1, 1)), nullptr);
}

TEST_F(TMXLayerRenderTest, TheLayerTakesTheRecordsArrayOnce) {
    CCTMXLayerInfo* record = layerRecord("once", 2, 1, {1, 2});
    // Noted before create, which takes the array and leaves the record's pointer null.
    unsigned int* tiles = record->m_pTiles;
    CCTMXMapInfo* info = mapInfo(TMXOrientationOrthogonal, CCSize(8, 8));
    CCTMXLayer* first = CCTMXLayer::create(tileset8(), record, info);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getTiles(), tiles);
    EXPECT_EQ(record->m_pTiles, nullptr);
    EXPECT_FALSE(record->m_bOwnTiles);
    // A second layer from the same record has no cells of its own to free.
    CCTMXLayer* second = CCTMXLayer::create(tileset8(), record, info);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getTiles(), nullptr);
    second->setupTiles();
    EXPECT_EQ(second->getTextureAtlas()->getTotalQuads(), 0u);
    // An array the record does not own is copied.
    CCTMXLayerInfo* borrowed = layerRecord("borrowed", 2, 1, {3, 4});
    borrowed->m_bOwnTiles = false;
    // With m_bOwnTiles false the record no longer frees the array, so the test does, with
    // std::free. The layer must have its own copy, as this array ends with the test.
    std::unique_ptr<unsigned int, decltype(&std::free)> keep(borrowed->m_pTiles, &std::free);
    CCTMXLayer* copy = CCTMXLayer::create(tileset8(), borrowed, info);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getTiles(), keep.get());
    EXPECT_EQ(copy->getTiles()[1], 4u);
}

// GIDs past the last tile of the layer's tileset (8 tiles from the first
// GID) are kept and read back; each layer says so in one line naming the
// first, whichever way its quads are made, and so does each setTileGID of
// such a GID.
TEST_F(TMXLayerRenderTest, GidsPastTheTilesetAreKeptWithALine) {
    const unsigned int H = TMXTileFlipHorizontal;
    const std::string text = "TMX: a map given as text, layer 'l': ";
    struct Case {
        std::vector<unsigned int> gids;
        float width; // rows of 2 cells; a fractional width makes the quads at once
        unsigned int firstGid;
        std::string logged; // empty: no line
    };
    // Only the first GID past the end is named, although the second row also holds 999. The flip
    // on 9 is left out of the message. With first GID 3 the last tile is 3 + 8 - 1 = 10, so 10
    // passes and 11 in cell 2, at (0, 1), is reported.
    const Case cases[] = {
        {{1, 2, 8, 0}, 2, 1, ""},
        {{1, 9 | H, 999, 2}, 2, 1, "GID 9 at (1, 0) is past the last tile of the tileset 't' (GIDs 1 to 8)"},
        {{0, 0, 5000, 536870911}, 2, 1, "GID 5000 at (0, 1) is past the last tile of the tileset 't' (GIDs 1 to 8)"},
        {{3, 10, 11, 3}, 2, 3, "GID 11 at (0, 1) is past the last tile of the tileset 't' (GIDs 3 to 10)"},
        {{1, 999, 2, 0}, 2.5f, 1, "GID 999 at (1, 0) is past the last tile of the tileset 't' (GIDs 1 to 8)"},
        {{0, 0, 0, 8}, 2, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gids[1]) + " in a layer " + std::to_string(c.width) + " wide");
        CCTMXLayerInfo* record = layerRecord("l", 2, 2, c.gids);
        // Changed after the record has allocated its 2 x 2 cells, so the array keeps four entries
        // whatever the width says.
        record->m_tLayerSize.width = c.width;
        CCTMXTilesetInfo* tileset = tileset8(c.firstGid);
        tileset->m_sName = "t";
        CCTMXLayer* layer = CCTMXLayer::create(tileset, record, mapInfo(TMXOrientationOrthogonal, CCSize(8, 8)));
        ASSERT_NE(layer, nullptr);
        const std::string log = captureStdout([&] { layer->setupTiles(); });
        // The whole list of lines is compared, so a second line for another GID fails the case
        // just as a missing one does.
        EXPECT_EQ(linesFrom(log, "TMX: "), c.logged.empty()
                                               ? std::vector<std::string>{}
                                               : std::vector<std::string>{text + c.logged + "; the layer keeps it"});
        for (unsigned int i = 0; i < 4; ++i) {
            EXPECT_EQ(layer->getTiles()[i], c.gids[i]);
        }
    }

    // A map of the editor's files, and edits of its layer.
    const std::string mapLine = "TMX: map '" + tileFixtures() + "/tiled/maps/beyond.tmx', layer 'ground': ";
    const std::string terrain = "the tileset 'terrain' (GIDs 1 to 8); the layer keeps it";
    CCTMXTiledMap* beyond = nullptr;
    std::string log = captureStdout([&] { beyond = CCTMXTiledMap::create("tiled/maps/beyond.tmx"); });
    ASSERT_NE(beyond, nullptr) << log;
    EXPECT_EQ(linesFrom(log, "TMX: "),
              std::vector<std::string>{mapLine + "GID 999 at (1, 0) is past the last tile of " + terrain});
    CCTMXLayer* ground = beyond->layerNamed("ground");
    EXPECT_EQ(ground->tileGIDAt(CCPoint(1, 0)), 999u);
    EXPECT_EQ(ground->tileGIDAt(CCPoint(3, 0)), 5000u);
    EXPECT_EQ(ground->tileGIDAt(CCPoint(0, 1)), 536870911u);
    struct Edit {
        unsigned int gid;
        CCPoint at;
        std::string logged;
    };
    // The fourth edit empties the cell that held 999 and is silent, since GID 0 is no tile. The
    // second has a position between two cells, which the line shows as it was given.
    const Edit edits[] = {
        {999999, CCPoint(2, 0), "setTileGID of GID 999999 at (2, 0): it is past the last tile of "},
        {9, CCPoint(7.0f / 2, 1), "setTileGID of GID 9 at (3.5, 1): it is past the last tile of "},
        {8, CCPoint(0, 0), ""},
        {0, CCPoint(1, 0), ""},
        // The same GID again changes nothing and says nothing.
        {999999, CCPoint(2, 0), ""},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.gid);
        log = captureStdout([&] { ground->setTileGID(e.gid, e.at); });
        EXPECT_EQ(linesFrom(log, "TMX: "), e.logged.empty() ? std::vector<std::string>{}
                                                            : std::vector<std::string>{mapLine + e.logged + terrain});
        EXPECT_EQ(ground->tileGIDAt(e.at), e.gid);
    }
}

TEST_F(TMXLayerRenderTest, OnlyOneTilesetPerLayerIsReported) {
    // The tileset begins at GID 3, so GID 5 belongs to it and GID 1 lies below its range.
    CCTMXLayerInfo* record = layerRecord("two", 2, 1, {5, 1});
    CCTMXLayer* layer = CCTMXLayer::create(tileset8(3), record, mapInfo(TMXOrientationOrthogonal, CCSize(8, 8)));
    ASSERT_NE(layer, nullptr);
    std::string log = captureStdout([&] { layer->setupTiles(); });
    EXPECT_NE(log.find("TMX: Only 1 tileset per layer is supported"), std::string::npos) << log;
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 2u) << "the quads stay as computed";
    {
        // Only setTileGID runs as a script call here; the setupTiles calls before and after it are
        // checked by what they log.
        ScriptCallScope scope;
        EXPECT_THROW(layer->setTileGID(2, CCPoint(0, 0)), ScriptError) << "below the tileset's first GID";
    }
    // A second setup must not add quads again: the count stays 2 and does not become 4.
    log = captureStdout([&] { layer->setupTiles(); });
    EXPECT_NE(log.find("set up already"), std::string::npos) << log;
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 2u);
}

} // namespace

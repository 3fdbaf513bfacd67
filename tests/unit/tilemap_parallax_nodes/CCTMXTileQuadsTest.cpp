// How a TMX layer makes its quads (CCTMXTileQuads). Each quad is written
// straight from the tile's GID and cell: the very floats the reused sprite
// gives, for every flip, orientation, content scale, opacity, vertex Z and a
// tileset whose tiles are larger than the map's grid, with the atlas grown
// once. Set-up leaves the quads to their first use: the quads are those of
// set-up whatever the layer is given later, tile sprites of a waiting layer
// own the quads of their cells, and an atlas kept past its layer gets them
// all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CCCamera.h"
#include "TileMapTestSupport.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCArray.h"
#include "effects/CCGrid.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/mat4.h"
#include "kazmath/vec3.h"
#include "misc_nodes/CCRenderTexture.h"
#include "sprite_nodes/CCSprite.h"
#include "support/data_support/ccCArray.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/DepthOrder.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXMapInfo.h"
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"
#include "tilemap_parallax_nodes/CCTMXTilesetInfo.h"

using namespace engine;
using namespace engine::test;

namespace {

// A layer set up the way every quad used to be made: one append through the
// reused sprite per tile, in cell order.
class SpritePathLayer : public CCTMXLayer {
public:
    // Must run after initWithTilesetInfo, since it reads the layer's tiles, size, tileset and
    // texture. The properties are parsed and the tileset's image size is set before the first
    // append, so that each tile is made with both in place.
    void setupThroughSprite() {
        parseInternalProperties();
        m_pTileSet->m_tImageSize = getTexture()->getContentSizeInPixels();
        getTexture()->setAliasTexParameters();
        for (unsigned int y = 0; static_cast<float>(y) < m_tLayerSize.height; ++y) {
            for (unsigned int x = 0; static_cast<float>(x) < m_tLayerSize.width; ++x) {
                // Cells are numbered row by row: in a layer 13 wide, cell (2, 1) is 2 + 13 * 1 =
                // 15.
                unsigned int pos = static_cast<unsigned int>(static_cast<float>(x) + m_tLayerSize.width * y);
                // GID 0 is an empty cell and gets no quad, so the atlas ends up with one quad per
                // used cell, not one per cell.
                if (m_pTiles[pos] != 0) {
                    appendTileForGID(m_pTiles[pos], CCPoint(static_cast<float>(x), static_cast<float>(y)));
                }
            }
        }
    }
};

class TMXLayerQuadsRenderTest : public TileMapRenderTest {};

TEST_F(TMXLayerQuadsRenderTest, QuadsAreThoseOfTheReusedSprite) {
    // grid is the map's cell size and tile the size of the tileset's tiles; they differ in the
    // tall-tile cases. layerAttributes and properties are XML text that drawMap puts into the
    // document.
    struct Case {
        const char* name;
        int orientation;
        CCSize grid, tile;
        float scale;
        const char* layerAttributes;
        const char* properties;
    };
    const Case cases[] = {
        {"orthogonal", TMXOrientationOrthogonal, CCSize(8, 8), CCSize(8, 8), 1, "", ""},
        {"orthogonal, scale 2", TMXOrientationOrthogonal, CCSize(8, 8), CCSize(8, 8), 2, "", ""},
        {"orthogonal, tall tiles", TMXOrientationOrthogonal, CCSize(8, 8), CCSize(8, 16), 1, "", ""},
        {"orthogonal, half opaque", TMXOrientationOrthogonal, CCSize(8, 8), CCSize(8, 8), 1, "opacity=\"0.5\"", ""},
        {"orthogonal, automatic vertex Z", TMXOrientationOrthogonal, CCSize(8, 8), CCSize(8, 8), 1, "",
         "<property name=\"cc_vertexz\" value=\"automatic\"/>"},
        {"orthogonal, vertex Z 5", TMXOrientationOrthogonal, CCSize(8, 8), CCSize(8, 8), 1, "",
         "<property name=\"cc_vertexz\" value=\"5\"/>"},
        {"isometric, tall tiles", TMXOrientationIsometric, CCSize(8, 4), CCSize(8, 16), 1, "", ""},
        {"isometric, automatic vertex Z, scale 2", TMXOrientationIsometric, CCSize(16, 8), CCSize(8, 16), 2, "",
         "<property name=\"cc_vertexz\" value=\"automatic\"/>"},
        {"hexagonal", TMXOrientationHexagonal, CCSize(8, 8), CCSize(8, 8), 1, "", ""},
    };
    const int width = 13, height = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before either layer is made, so that both are built under the same scale.
        director->setContentScaleFactor(c.scale);
        // Tiles 8 x 16 leave 4 in the image, tiles 8 x 8 eight.
        unsigned int tiles = c.tile.height > 8 ? 4 : 8;
        // Indexed by the orientation constant, so the names must stand in the order of the
        // constants' values: orthogonal 0, hexagonal 1, isometric 2.
        const char* names[] = {"orthogonal", "hexagonal", "isometric"};
        std::string document =
            drawMap(names[c.orientation], width, height, static_cast<int>(c.grid.width),
                    static_cast<int>(c.grid.height), static_cast<int>(c.tile.width), static_cast<int>(c.tile.height),
                    drawGids(7, width * height, tiles, true), c.layerAttributes, c.properties);
        CCTMXTiledMap* map = CCTMXTiledMap::createWithXML(document.c_str(), tileFixtures().c_str());
        ASSERT_NE(map, nullptr);
        auto* direct = static_cast<CCTMXLayer*>(map->layerNamed("l"));
        ASSERT_NE(direct, nullptr);

        // The same document is parsed a second time, which gives the reference a layer record and
        // a tileset of its own instead of those the map was built from.
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(document.c_str(), tileFixtures().c_str());
        ASSERT_NE(info, nullptr);
        auto* record = static_cast<CCTMXLayerInfo*>(info->getLayers()->objectAtIndex(0));
        auto* tileset = static_cast<CCTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(0));
        // The plain initialiser is called here without the map's own set-up, so the quads of this
        // layer come from setupThroughSprite alone.
        auto* reference = new SpritePathLayer();
        ASSERT_TRUE(reference->initWithTilesetInfo(tileset, record, info));
        reference->autorelease();
        reference->setupThroughSprite();

        CCTextureAtlas* got = direct->getTextureAtlas();
        CCTextureAtlas* want = reference->getTextureAtlas();
        // The count is asserted first because it bounds the loop below, which indexes both quad
        // arrays.
        ASSERT_EQ(got->getTotalQuads(), want->getTotalQuads());
        // The layer has 13 * 9 = 117 cells; this keeps the comparison from passing on an empty or
        // nearly empty atlas.
        EXPECT_GT(got->getTotalQuads(), 36u);
        for (unsigned int i = 0; i < got->getTotalQuads(); ++i) {
            // Bytes are compared, not values, so a difference in the last bit of a float fails,
            // and so does 0.0 against -0.0.
            ASSERT_EQ(std::memcmp(&got->getQuads()[i], &want->getQuads()[i], sizeof(ccV3F_C4B_T2F_Quad)), 0)
                << "quad " << i;
        }
        // Grown once, to what the tiles need; the index array in cell order.
        EXPECT_EQ(got->getCapacity(), got->getTotalQuads());
        _ccCArray* gotIndex = direct->getAtlasIndexArray();
        _ccCArray* wantIndex = reference->getAtlasIndexArray();
        ASSERT_EQ(gotIndex->num, wantIndex->num);
        // The items are cell numbers stored as pointer values, so comparing the raw pointers
        // compares the cells and their order.
        EXPECT_EQ(std::memcmp(gotIndex->items, wantIndex->items, gotIndex->num * sizeof(void*)), 0);
    }
    // The director outlives this test, so the scale is put back for whatever runs next.
    director->setContentScaleFactor(1);
}

TEST_F(TMXLayerQuadsRenderTest, EditsAfterTheDirectSetUpMatchTheSpritePath) {
    // The same edits on both layers leave the same quads and sprites.
    const int width = 9, height = 7;
    std::string document = drawMap("orthogonal", width, height, 8, 8, 8, 8, drawGids(3, width * height, 8, true));
    CCTMXTiledMap* map = CCTMXTiledMap::createWithXML(document.c_str(), tileFixtures().c_str());
    ASSERT_NE(map, nullptr);
    auto* direct = static_cast<CCTMXLayer*>(map->layerNamed("l"));
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(document.c_str(), tileFixtures().c_str());
    auto* reference = new SpritePathLayer();
    ASSERT_TRUE(reference->initWithTilesetInfo(static_cast<CCTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(0)),
                                               static_cast<CCTMXLayerInfo*>(info->getLayers()->objectAtIndex(0)),
                                               info));
    reference->autorelease();
    reference->setupThroughSprite();

    // A fixed seed, so a failing run can be repeated.
    std::mt19937 random(11);
    // 200 steps over 9 * 7 = 63 cells hit a cell about three times on average, so edits also land
    // on cells that were already changed, emptied or given a sprite.
    for (int step = 0; step < 200; ++step) {
        CCPoint cell(static_cast<float>(random() % width), static_cast<float>(random() % height));
        // One draw in four gives GID 0, the empty cell; the others give 1 to 8, the tiles of the
        // tileset.
        unsigned int gid = random() % 4 == 0 ? 0 : 1 + random() % 8;
        // The three flip flags are the top bits of a GID, so 0 to 7 shifted by 29 covers each
        // combination: 5 becomes 0xA0000000, the horizontal and diagonal flips together.
        auto flags = static_cast<ccTMXTileFlags_>((random() % 8) << 29);
        // Cell, GID, flags and kind are all drawn before the inner loop, so both layers receive
        // the identical edit.
        int kind = static_cast<int>(random() % 3);
        // The cast gives both entries of the braced list one type, without which the loop's
        // element type could not be deduced.
        for (CCTMXLayer* layer : {direct, static_cast<CCTMXLayer*>(reference)}) {
            if (kind == 0) {
                layer->setTileGID(gid, cell, flags);
            } else if (kind == 1) {
                // The cell may be empty already; that case is left in, and both layers have to
                // treat it alike.
                layer->removeTileAt(cell);
            } else if (CCSprite* sprite = layer->tileAt(cell)) {
                // tileAt gives null for an empty cell. For a used one it also puts a tile sprite
                // into the layer, which later edits then have to keep in step. The opacity runs
                // from 100 to 199, so it fits a byte: step 142 gives 142, step 42 gives 142 as
                // well.
                sprite->setOpacity(static_cast<GLubyte>(100 + step % 100));
            }
        }
        // Checked after each step, so that the layers are stopped at the first edit where they
        // part and not 200 steps later.
        ASSERT_EQ(direct->getTextureAtlas()->getTotalQuads(), reference->getTextureAtlas()->getTotalQuads());
    }
    // A sprite drawn through an atlas can hold a change back until updateTransform writes its
    // quad. Both layers are brought up to date here, before the quads are compared.
    for (CCTMXLayer* layer : {direct, static_cast<CCTMXLayer*>(reference)}) {
        for (unsigned int i = 0; i < layer->getChildrenCount(); ++i) {
            static_cast<CCSprite*>(layer->getChildren()->objectAtIndex(i))->updateTransform();
        }
    }
    for (unsigned int i = 0; i < direct->getTextureAtlas()->getTotalQuads(); ++i) {
        ASSERT_EQ(std::memcmp(&direct->getTextureAtlas()->getQuads()[i], &reference->getTextureAtlas()->getQuads()[i],
                              sizeof(ccV3F_C4B_T2F_Quad)),
                  0)
            << "quad " << i;
    }
    ASSERT_EQ(direct->getChildrenCount(), reference->getChildrenCount());
    // Children are compared pairwise by position, so the order in which the sprites were added has
    // to agree too, along with each one's tag and place in the atlas.
    for (unsigned int i = 0; i < direct->getChildrenCount(); ++i) {
        auto* a = static_cast<CCSprite*>(direct->getChildren()->objectAtIndex(i));
        auto* b = static_cast<CCSprite*>(reference->getChildren()->objectAtIndex(i));
        EXPECT_EQ(a->getTag(), b->getTag());
        EXPECT_EQ(a->getAtlasIndex(), b->getAtlasIndex());
    }
}

TEST_F(TMXLayerQuadsRenderTest, WaitingQuadsAreThoseOfSetUp) {
    // Each change to what quads are made from, before a waiting layer's
    // quads are read, against a twin whose quads were read first.
    const int width = 11, height = 9;
    const std::string document = drawMap("orthogonal", width, height, 8, 8, 8, 8, drawGids(19, width * height, 8, true),
                                         "opacity=\"0.75\"", "<property name=\"cc_vertexz\" value=\"automatic\"/>");
    using Change = std::function<void(CCTMXLayer*)>;
    // Each change is applied to the waiting layer only. The 5 x 30 size would ask for 150 cells
    // where the document has 11 * 9 = 99, so quads made from the new size would differ in number
    // or read past the tiles.
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"nothing", [](CCTMXLayer*) {}},
        {"the layer size", [](CCTMXLayer* l) { l->setLayerSize(CCSize(5, 30)); }},
        {"the map's tile size", [](CCTMXLayer* l) { l->setMapTileSize(CCSize(16, 4)); }},
        {"the orientation", [](CCTMXLayer* l) { l->setLayerOrientation(TMXOrientationIsometric); }},
        {"the content scale", [this](CCTMXLayer*) { director->setContentScaleFactor(2); }},
        {"a cell written through the array", [](CCTMXLayer* l) { l->getTiles()[3] = 2 | TMXTileFlipDiagonal; }},
        {"another array",
         [](CCTMXLayer* l) {
             // The old array is fetched before setTiles replaces it, since the layer no longer
             // gives it out afterwards.
             unsigned int* tiles = l->getTiles();
             auto* other = static_cast<unsigned int*>(std::malloc(width * height * sizeof(unsigned int)));
             for (int i = 0; i < width * height; ++i) {
                 // The GIDs repeat 1, 2, 3 with no empty cell, so quads made from this array would
                 // not match those of the document.
                 other[i] = 1 + i % 3;
             }
             l->setTiles(other);
             // Freed after the layer has let go of it but before the quads are read, so making the
             // quads must not depend on the old pointer either.
             std::free(tiles);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCTMXTiledMap* waitingMap = CCTMXTiledMap::createWithXML(document.c_str(), tileFixtures().c_str());
        CCTMXTiledMap* writtenMap = CCTMXTiledMap::createWithXML(document.c_str(), tileFixtures().c_str());
        ASSERT_NE(waitingMap, nullptr);
        ASSERT_NE(writtenMap, nullptr);
        auto* waiting = static_cast<CCTMXLayer*>(waitingMap->layerNamed("l"));
        CCTextureAtlas* written = static_cast<CCTMXLayer*>(writtenMap->layerNamed("l"))->getTextureAtlas();
        // Fetching the atlas must not make the quads; if they were already written here, the
        // change below would come too late to test anything.
        ASSERT_TRUE(waiting->getTextureAtlas()->hasDeferredQuads());
        // Called for its effect: the twin's quads are written now, at scale 1. The content scale
        // is shared by both layers, so this has to come before the change.
        written->getQuads();
        c.change(waiting);
        // The first read makes the waiting quads, with the change still in force. Only then is the
        // scale put back.
        ccV3F_C4B_T2F_Quad* quads = waiting->getTextureAtlas()->getQuads();
        director->setContentScaleFactor(1);
        ASSERT_EQ(waiting->getTextureAtlas()->getTotalQuads(), written->getTotalQuads());
        for (unsigned int i = 0; i < written->getTotalQuads(); ++i) {
            ASSERT_EQ(std::memcmp(&quads[i], &written->getQuads()[i], sizeof(ccV3F_C4B_T2F_Quad)), 0) << "quad " << i;
        }
    }
}

TEST_F(TMXLayerQuadsRenderTest, TileSpritesOfAWaitingLayerOwnTheQuadsOfTheirCells) {
    // Rows with empty cells, an empty row and a full one: each tile sprite's
    // atlas index is its cell's place among the cells in use.
    const int width = 7, height = 6;
    std::vector<unsigned int> gids = drawGids(29, width * height, 8, false);
    // Row 2, cells 14 to 20, is emptied and row 4, cells 28 to 34, is filled with GID 3.
    std::fill(gids.begin() + 2 * width, gids.begin() + 3 * width, 0u);
    std::fill(gids.begin() + 4 * width, gids.begin() + 5 * width, 3u);
    // The first cell, the end of the first row and the last cell are emptied too, the places where
    // a count of used cells is easily off by one.
    gids[0] = gids[width - 1] = gids[width * height - 1] = 0;
    const std::string document = drawMap("orthogonal", width, height, 8, 8, 8, 8, gids);
    CCTMXTiledMap* map = CCTMXTiledMap::createWithXML(document.c_str(), tileFixtures().c_str());
    ASSERT_NE(map, nullptr);
    auto* layer = static_cast<CCTMXLayer*>(map->layerNamed("l"));
    ASSERT_TRUE(layer->getTextureAtlas()->hasDeferredQuads());
    // Taken in no order, so that earlier sprites do not explain later ones.
    std::vector<unsigned int> cells(width * height);
    for (unsigned int z = 0; z < cells.size(); ++z) {
        // 17 and 42 have no common factor, so each cell comes up exactly once, in the order 0, 17,
        // 34, 9, 26 and so on.
        cells[z] = (z * 17) % cells.size();
    }
    unsigned int sprites = 0;
    for (unsigned int z : cells) {
        CCSprite* sprite = layer->tileAt(CCPoint(static_cast<float>(z % width), static_cast<float>(z / width)));
        // Checked both ways: a used cell must give a sprite and an empty one must give none.
        ASSERT_EQ(sprite != nullptr, gids[z] != 0) << "cell " << z;
        if (sprite) {
            // The expected index is the number of used cells before this one. In the full row 4,
            // for instance, cell 30 must come two after cell 28.
            const auto before = std::count_if(gids.begin(), gids.begin() + z, [](unsigned int g) { return g != 0; });
            EXPECT_EQ(sprite->getAtlasIndex(), static_cast<unsigned int>(before)) << "cell " << z;
            ++sprites;
        }
    }
    EXPECT_GT(sprites, 20u);
    EXPECT_TRUE(layer->getTextureAtlas()->hasDeferredQuads()) << "tileAt writes no quad";
    // The array made afterwards agrees.
    _ccCArray* entries = layer->getAtlasIndexArray();
    ASSERT_NE(entries, nullptr);
    unsigned int i = 0;
    for (unsigned int z = 0; z < gids.size(); ++z) {
        if (gids[z] != 0) {
            ASSERT_LT(i, entries->num);
            // Entry i holds the number of the i-th used cell, an integer kept in a pointer, so the
            // entries rise with the cells.
            EXPECT_EQ(reinterpret_cast<intptr_t>(entries->items[i++]), static_cast<intptr_t>(z));
        }
    }
    // i has counted the used cells, so equality means the array has no entries beyond them.
    EXPECT_EQ(i, entries->num);
}

TEST_F(TMXLayerQuadsRenderTest, AnAtlasKeptPastItsLayerHasEveryQuad) {
    const int width = 40, height = 30;
    const std::string document =
        drawMap("orthogonal", width, height, 8, 8, 8, 8, drawGids(23, width * height, 8, true));
    CCTMXTiledMap* writtenMap = CCTMXTiledMap::createWithXML(document.c_str(), tileFixtures().c_str());
    ASSERT_NE(writtenMap, nullptr);
    // The frame below drains the pool that holds this map too; without the retain, the atlas
    // compared against would go with it.
    writtenMap->retain();
    CCTextureAtlas* written = static_cast<CCTMXLayer*>(writtenMap->layerNamed("l"))->getTextureAtlas();
    written->getQuads();

    CCTMXTiledMap* map = CCTMXTiledMap::createWithXML(document.c_str(), tileFixtures().c_str());
    ASSERT_NE(map, nullptr);
    CCTextureAtlas* kept = static_cast<CCTMXLayer*>(map->layerNamed("l"))->getTextureAtlas();
    ASSERT_TRUE(kept->hasDeferredQuads());
    // Retains the atlas alone, not the layer, so that the layer can end while its quads are still
    // waiting.
    kept->retain();
    // The frame's pool ends the map and its layer; the atlas stays.
    frame();
    // The layer's tiles are gone by now, so the quads must have been written no later than the
    // layer's end; nothing may be left waiting on it.
    EXPECT_FALSE(kept->hasDeferredQuads());
    ASSERT_EQ(kept->getTotalQuads(), written->getTotalQuads());
    for (unsigned int i = 0; i < kept->getTotalQuads(); ++i) {
        ASSERT_EQ(std::memcmp(&kept->getQuads()[i], &written->getQuads()[i], sizeof(ccV3F_C4B_T2F_Quad)), 0)
            << "quad " << i;
    }
    // Balances the retain above, as the next line does for the map.
    kept->release();
    writtenMap->release();
}

} // namespace

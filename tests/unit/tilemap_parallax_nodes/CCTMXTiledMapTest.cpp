// The TMX map node: tileset choice, layer numbering and visibility, content
// size, lookups by name, maps that cannot be built, the negative corpus drawn
// through the whole map, and pixels compared with the map tool's own
// renderer (tmxrasterizer) for flips, margin and spacing, and a layer of
// 40,000 tiles.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "TileMapTestSupport.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Checks.h"
#include "support/Settings.h"
#include "textures/CCTextureAtlas.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXMapInfo.h"
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"
#include "tilemap_parallax_nodes/CCTMXTilesetInfo.h"

using namespace engine;
using namespace engine::test;

namespace {

using TMXMapRenderTest = TileMapRenderTest;

CCTMXTiledMap* inlineMap(int width, int height, const std::string& body) {
    return CCTMXTiledMap::createWithXML(mapDocument(width, height, body).c_str(), tileFixtures().c_str());
}

TEST_F(TMXMapRenderTest, EachLayerGetsTheTilesetItsGIDsStartIn) {
    struct Case {
        std::vector<unsigned int> gids;
        int tileset; // index of the chosen tileset, -1 for none
    };
    // First GIDs 1 and 101: the scan starts with the last tileset.
    const Case cases[] = {
        {{5, 120}, 1},
        {{5, 0}, 0},
        {{0, 101}, 1},
        {{5 | TMXTileFlipHorizontal, 8 | TMXTileFlipAll}, 0},
        {{120 | TMXTileFlipVertical, 0}, 1},
        {{0, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gids[0] << " " << c.gids[1]);
        CCTMXTiledMap* map = nullptr;
        std::string log =
            captureStdout([&] { map = inlineMap(2, 1, tiles8(1) + tiles8(101) + layerElement("only", 2, 1, c.gids)); });
        ASSERT_NE(map, nullptr);
        CCTMXLayer* layer = map->layerNamed("only");
        ASSERT_NE(layer, nullptr);
        if (c.tileset < 0) {
            EXPECT_EQ(layer->getTileSet(), nullptr);
            EXPECT_NE(log.find("engine: Warning: TMX Layer 'only' has no tiles"), std::string::npos) << log;
            EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 0u);
        } else {
            ASSERT_NE(layer->getTileSet(), nullptr);
            EXPECT_EQ(layer->getTileSet()->m_uFirstGid, c.tileset == 0 ? 1u : 101u);
        }
    }
}

TEST_F(TMXMapRenderTest, VisibleLayersAreNumberedAndSizeTheMap) {
    CCTMXTiledMap* map =
        inlineMap(4, 4,
                  "<property name=\"p\" value=\"q\"/>" + tiles8(1) + layerElement("a", 3, 2, {1, 2, 3, 4, 5, 6}) +
                      layerElement("b", 4, 4, std::vector<unsigned int>(16, 1), "visible=\"0\"") +
                      layerElement("c", 2, 4, {1, 0, 0, 0, 0, 0, 0, 1}) +
                      "<objectgroup name=\"g\"><object name=\"o\"/></objectgroup>");
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->getChildrenCount(), 2u) << "no node for an invisible layer";
    CCTMXLayer* a = map->layerNamed("a");
    CCTMXLayer* c = map->layerNamed("c");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(map->layerNamed("b"), nullptr);
    EXPECT_EQ(a->getTag(), 0);
    EXPECT_EQ(a->getZOrder(), 0);
    EXPECT_EQ(c->getTag(), 1);
    EXPECT_EQ(c->getZOrder(), 1);
    // The widest and the tallest layer, taken separately.
    EXPECT_EQ(map->getContentSize(), CCSize(24, 32));
    EXPECT_EQ(map->getMapSize(), CCSize(4, 4));
    EXPECT_EQ(map->getTileSize(), CCSize(8, 8));
    EXPECT_EQ(map->getMapOrientation(), TMXOrientationOrthogonal);
    ASSERT_NE(map->propertyNamed("p"), nullptr);
    EXPECT_EQ(map->propertyNamed("p")->m_sString, "q");
    EXPECT_EQ(map->propertyNamed("none"), nullptr);
    ASSERT_NE(map->objectGroupNamed("g"), nullptr);
    EXPECT_NE(map->objectGroupNamed("g")->objectNamed("o"), nullptr);
    EXPECT_EQ(map->objectGroupNamed("h"), nullptr);
    EXPECT_EQ(map->propertiesForGID(1), nullptr);

    ScriptCallScope scope;
    EXPECT_THROW(map->layerNamed(""), ScriptError);
    EXPECT_THROW(map->objectGroupNamed(""), ScriptError);
}

TEST_F(TMXMapRenderTest, AllInvisibleLayersLeaveAnEmptyMapWithItsGroups) {
    CCTMXTiledMap* map = inlineMap(
        2, 2, tiles8(1) + layerElement("a", 2, 2, {1, 1, 1, 1}, "visible=\"0\"") + "<objectgroup name=\"g\"/>");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getChildrenCount(), 0u);
    EXPECT_EQ(map->getContentSize(), CCSize(0, 0));
    EXPECT_EQ(map->getObjectGroups()->count(), 1u);
}

TEST_F(TMXMapRenderTest, LookupsByNameAndTileProperties) {
    CCTMXTiledMap* map = CCTMXTiledMap::create("edge.tmx");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getChildrenCount(), 2u);
    CCTMXLayer* ground = map->layerNamed("ground");
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->tileAt(CCPoint(0, 0))->getOpacity(), 127);
    EXPECT_EQ(ground->propertyNamed("speed")->m_sString, "2");
    EXPECT_EQ(ground->getPosition(), CCPoint(32, -64));
    ASSERT_NE(map->propertiesForGID(33), nullptr);
    EXPECT_EQ(map->propertiesForGID(33)->valueForKey("kind")->m_sString, "tsx-first");
    EXPECT_EQ(map->propertiesForGID(2), nullptr);
    EXPECT_EQ(map->layerNamed("decor")->getTileSet()->m_uFirstGid, 33u);
    // Image width 200 with margin and spacing 2: tile 8 is at (70, 36).
    EXPECT_EQ(ground->getTileSet()->m_tImageSize, CCSize(200, 70));
    EXPECT_EQ(ground->getTileSet()->rectForGID(8), CCRect(70, 36, 32, 32));

    // Two layers of one name: the first in child order; a removed one is not found.
    CCTMXTiledMap* twice = inlineMap(1, 1, tiles8(1) + layerElement("x", 1, 1, {1}) + layerElement("x", 1, 1, {2}));
    ASSERT_NE(twice, nullptr);
    CCTMXLayer* first = twice->layerNamed("x");
    EXPECT_EQ(first->getTag(), 0);
    twice->removeChild(first, true);
    EXPECT_EQ(twice->layerNamed("x")->getTag(), 1);
}

TEST_F(TMXMapRenderTest, MapsThatCannotBeBuilt) {
    std::string log = captureStdout([&] {
        EXPECT_EQ(CCTMXTiledMap::create("no-such-map.tmx"), nullptr);
        EXPECT_EQ(inlineMap(2, 1, layerElement("l", 2, 1, {0, 0})), nullptr);
        EXPECT_EQ(CCTMXTiledMap::createWithXML("", ""), nullptr);
    });
    EXPECT_NE(log.find("TMXTiledMap: Map not found. Please check the filename."), std::string::npos) << log;
    ScriptCallScope scope;
    EXPECT_THROW(CCTMXTiledMap::create(""), ScriptError);
}

// The whole corpus through the map node: a map is built exactly when its
// description reads and has a tileset, and nothing reads or draws astray.
TEST_F(TMXMapRenderTest, NegativeCorpusBuildsOrFailsWhole) {
    Settings::shared().set("tmx.max_layer_cells", "1000000");
    OffscreenTarget target(64, 64);
    unsigned int built = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tmxCorpus())) {
        SCOPED_TRACE(entry.path().filename().string());
        captureStdout([&] {
            CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(entry.path().c_str());
            bool buildable = info && info->getTilesets()->count() > 0;
            CCTMXTiledMap* map = CCTMXTiledMap::create(entry.path().c_str());
            EXPECT_EQ(map != nullptr, buildable);
            if (map) {
                ++built;
                renderNodeTree(map, target);
            }
        });
    }
    EXPECT_GT(built, 10u);
    Settings::shared().set("tmx.max_layer_cells", "16777216");
}

// --- Pixels against tmxrasterizer --------------------------------------------------------

class TMXPixelsRenderTest : public TileMapRenderTest {
protected:
    void SetUp() override {
        TileMapRenderTest::SetUp();
        char tmpl[] = "/tmp/velmo-tmx-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        scratch = tmpl;
        ::chmod(scratch.c_str(), 0700);
    }
    void TearDown() override {
        std::filesystem::remove_all(scratch);
        TileMapRenderTest::TearDown();
    }
    // The map tool's picture of the fixture: nearest-neighbour, scale 1.
    std::string rasterize(const std::string& map) {
        std::string out = scratch + "/" + map + ".png";
        std::string command = "QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR='" + scratch +
                              "' tmxrasterizer --no-smoothing '" + tileFixtures() + "/" + map + "' '" + out +
                              "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << "tmxrasterizer (Debian's tiled) is installed by install-deps";
        return out;
    }
    // Draws the fixture map and compares it with the map tool's picture.
    void compare(const std::string& map, int width, int height) {
        std::string reference = rasterize(map);
        CCTMXTiledMap* node = CCTMXTiledMap::create(map.c_str());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getContentSize(), CCSize(static_cast<float>(width), static_cast<float>(height)));
        OffscreenTarget target(width, height);
        renderNodeTree(node, target);
        // Both sample the tile image nearest at one texel per pixel: the same
        // texels land in the same pixels, so only rounding of the colour
        // channels may differ (by 1).
        EXPECT_TRUE(matchesGolden(target, reference, 1, "tmx-" + map));
    }
    std::string scratch;
};

TEST_F(TMXPixelsRenderTest, TheEightFlipCombinations) { compare("flips.tmx", 64, 24); }

TEST_F(TMXPixelsRenderTest, MarginAndSpacing) { compare("margin.tmx", 32, 24); }

TEST_F(TMXPixelsRenderTest, ALayerOfFortyThousandTiles) {
    compare("big.tmx", 1600, 1600);
    CCTMXTiledMap* node = CCTMXTiledMap::create("big.tmx");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(static_cast<CCTMXLayer*>(node->getChildByTag(0))->getTextureAtlas()->getTotalQuads(), 40000u);
}

} // namespace

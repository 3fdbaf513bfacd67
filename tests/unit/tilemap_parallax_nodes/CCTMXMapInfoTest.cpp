// The TMX reader: the edge-case map in its three encodings (identical GIDs,
// tilesets and TSX hand-off, paths, objects, polygons, properties), the
// attribute rules, tile rectangles, and the negative corpus of the fuzz
// target with what each file must give.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "TileMapTestSupport.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "support/Settings.h"
#include "tilemap_parallax_nodes/CCTMXLayerInfo.h"
#include "tilemap_parallax_nodes/CCTMXMapInfo.h"
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"
#include "tilemap_parallax_nodes/CCTMXTileFlags.h"
#include "tilemap_parallax_nodes/CCTMXTilesetInfo.h"

using namespace engine;
using namespace engine::test;

namespace {

class TMXReaderTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        useTileFixtures();
    }
    void TearDown() override {
        leaveTileFixtures();
        EngineTest::TearDown();
    }
};

// This and the two helpers below cast without checking the type and hand back a pointer that the
// map description still holds. The index must be below the count.
CCTMXLayerInfo* layerAt(CCTMXMapInfo* info, unsigned int i) {
    return static_cast<CCTMXLayerInfo*>(info->getLayers()->objectAtIndex(i));
}
CCTMXTilesetInfo* tilesetAt(CCTMXMapInfo* info, unsigned int i) {
    return static_cast<CCTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(i));
}
CCTMXObjectGroup* groupAt(CCTMXMapInfo* info, unsigned int i) {
    return static_cast<CCTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(i));
}
// Returns a marker for a missing key or a value that is no string, so a test can tell an absent
// property from an empty one. The dictionary itself must not be null.
std::string text(CCDictionary* dict, const char* key) {
    auto* value = dynamic_cast<CCString*>(dict->objectForKey(std::string(key)));
    return value ? value->m_sString : "<absent>";
}
// Copies the cells, flip bits included, into a vector that can be compared whole. A layer without
// an array gives an empty vector, so a missing array shows up as a wrong size and not as a crash.
std::vector<unsigned int> gidsOf(CCTMXLayerInfo* layer) {
    size_t cells = CCTMXLayerInfo::cellCount(layer->m_tLayerSize);
    return layer->m_pTiles ? std::vector<unsigned int>(layer->m_pTiles, layer->m_pTiles + cells)
                           : std::vector<unsigned int>{};
}
std::string fixture(const char* name) { return tileFixtures() + "/" + name; }

// The GIDs the fixture writer gives each layer of the edge-case map.
std::vector<unsigned int> expectedGround() {
    std::vector<unsigned int> gids(100, 0);
    for (unsigned int i = 0; i < 10; ++i) {
        // A step of 11 in a row of 10 walks the diagonal: cells 0, 11, 22 up to 99 get GIDs 1 to
        // 10.
        gids[i * 11] = 1 + i;
    }
    gids[5] = 8 | TMXTileFlipHorizontal;
    return gids;
}

TEST_F(TMXReaderTest, TheThreeEncodingsGiveTheSameMap) {
    std::vector<std::vector<unsigned int>> plainLayers;
    // The uncompressed file comes first and its layers become the reference the two compressed
    // files are compared with.
    for (const char* name : {"edge.tmx", "edge_gzip.tmx", "edge_zlib.tmx"}) {
        SCOPED_TRACE(name);
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(name);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getTMXFileName(), fixture(name));
        ASSERT_EQ(info->getLayers()->count(), 3u);
        std::vector<std::vector<unsigned int>> layers;
        for (unsigned int i = 0; i < 3; ++i) {
            layers.push_back(gidsOf(layerAt(info, i)));
            EXPECT_EQ(layers.back().size(), 100u);
        }
        EXPECT_EQ(layers[0], expectedGround());
        EXPECT_EQ(layers[1], std::vector<unsigned int>(100, 2));
        // The last layer uses GIDs from 33 on, which belong to the second tileset, and keeps a
        // flip bit in its last cell. High bits must therefore survive decoding in every encoding.
        EXPECT_EQ(layers[2][0], 33u);
        EXPECT_EQ(layers[2][99], 34u | TMXTileFlipVertical);
        if (plainLayers.empty()) {
            plainLayers = layers;
        } else {
            EXPECT_EQ(layers, plainLayers);
        }
    }
}

TEST_F(TMXReaderTest, MapLayersAndTilesetsOfTheEdgeMap) {
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile("edge_zlib.tmx");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getOrientation(), TMXOrientationOrthogonal);
    EXPECT_EQ(info->getMapSize(), CCSize(10, 10));
    EXPECT_EQ(info->getTileSize(), CCSize(32, 32));
    EXPECT_EQ(text(info->getProperties(), "author"), "velmo");
    EXPECT_EQ(text(info->getProperties(), "level"), "3");
    // The attribute flags are left from the layer data read, so they still show Base64 and zlib
    // after the parse, while the parent element and the collected text below are back at their
    // idle values.
    EXPECT_EQ(info->getLayerAttribs(), TMXLayerAttribNone | TMXLayerAttribBase64 | TMXLayerAttribZlib);
    EXPECT_EQ(info->getParentElement(), TMXParentNone);
    EXPECT_FALSE(info->getStoringCharacters());
    EXPECT_STREQ(info->getCurrentString(), "");

    ASSERT_EQ(info->getTilesets()->count(), 2u);
    CCTMXTilesetInfo* wide = tilesetAt(info, 0);
    EXPECT_EQ(wide->m_sName, "wide");
    EXPECT_EQ(wide->m_uFirstGid, 1u);
    EXPECT_EQ(wide->m_uSpacing, 2u);
    EXPECT_EQ(wide->m_uMargin, 2u);
    EXPECT_EQ(wide->m_tTileSize, CCSize(32, 32));
    EXPECT_EQ(wide->m_sSourceImage, fixture("wide.png"));
    EXPECT_EQ(wide->m_tImageSize, CCSize(0, 0)) << "the layer fills the image size in";
    // The TSX tileset takes the reference's first GID, not its own 1, and
    // its image is resolved beside the TMX file.
    CCTMXTilesetInfo* tsx = tilesetAt(info, 1);
    EXPECT_EQ(tsx->m_sName, "tiles");
    EXPECT_EQ(tsx->m_uFirstGid, 33u);
    EXPECT_EQ(tsx->m_tTileSize, CCSize(8, 8));
    EXPECT_EQ(tsx->m_sSourceImage, fixture("tiles8.png"));

    // Tile properties of both tilesets, under each one's first GID.
    auto* first = dynamic_cast<CCDictionary*>(info->getTileProperties()->objectForKey(1));
    auto* firstOfTsx = dynamic_cast<CCDictionary*>(info->getTileProperties()->objectForKey(33));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(firstOfTsx, nullptr);
    // Tile properties are stored under first GID plus tile id. The first tile of the TSX file is
    // therefore found under 33, the first GID given by the map, and not under 1.
    EXPECT_EQ(text(first, "kind"), "inline-first");
    EXPECT_EQ(text(firstOfTsx, "kind"), "tsx-first");

    CCTMXLayerInfo* ground = layerAt(info, 0);
    EXPECT_EQ(ground->m_sName, "ground");
    EXPECT_TRUE(ground->m_bVisible);
    // 0.5 * 255 is 127.5, and the fraction is cut off, not rounded.
    EXPECT_EQ(ground->m_cOpacity, 127) << "0.5 x 255 truncated";
    EXPECT_EQ(ground->m_tOffset, CCPoint(1, 2)) << "in tiles, as written";
    EXPECT_EQ(ground->m_tLayerSize, CCSize(10, 10));
    EXPECT_EQ(text(ground->getProperties(), "speed"), "2") << "the second value of a name wins";
    EXPECT_TRUE(ground->m_bOwnTiles);
    // The reader leaves the GID range at its starting values, with the minimum above the maximum,
    // although the cells have been read by now. Code that uses the record must not take these two
    // for the real range.
    EXPECT_EQ(ground->m_uMinGID, 100000u);
    EXPECT_EQ(ground->m_uMaxGID, 0u);
    EXPECT_FALSE(layerAt(info, 1)->m_bVisible);
    EXPECT_EQ(layerAt(info, 2)->m_cOpacity, 255) << "no opacity attribute";
}

TEST_F(TMXReaderTest, ObjectsPolygonsAndGroupOffsets) {
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile("edge.tmx");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getObjectGroups()->count(), 2u);
    CCTMXObjectGroup* plain = groupAt(info, 0);
    EXPECT_STREQ(plain->getGroupName(), "plain");
    EXPECT_EQ(plain->getPositionOffset(), CCPoint(0, 0));
    ASSERT_NE(plain->propertyNamed("group"), nullptr);
    EXPECT_EQ(plain->propertyNamed("group")->m_sString, "plain");
    EXPECT_EQ(plain->propertyNamed("missing"), nullptr);
    ASSERT_EQ(plain->getObjects()->count(), 6u);

    // y 32, height 16 in 10 rows of 32 pixels: 320 - 32 - 16 = 272; x 12.7 reads 12.
    CCDictionary* door = plain->objectNamed("door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door, plain->getObjects()->objectAtIndex(0)) << "the first of two equal names";
    // The seven keys are the ones compared below. An attribute that has no value is stored as an
    // empty string and not left out, since the helper would otherwise report it as absent.
    EXPECT_EQ(door->count(), 7u);
    struct Key {
        const char* key;
        const char* value;
    };
    for (Key k : {Key{"name", "door"}, Key{"type", ""}, Key{"width", "16"}, Key{"height", "16"}, Key{"gid", ""},
                  Key{"x", "12"}, Key{"y", "272"}}) {
        EXPECT_EQ(text(door, k.key), k.value) << k.key;
    }
    auto* nameless = static_cast<CCDictionary*>(plain->getObjects()->objectAtIndex(2));
    EXPECT_EQ(text(nameless, "name"), "");
    EXPECT_EQ(plain->objectNamed("nameless"), nullptr) << "the type is no name";

    auto pointsOf = [&](const char* name) {
        CCDictionary* object = plain->objectNamed(name);
        // Null stands for two things here, no object of that name and an object without points, so
        // the polygon cases assert that they got an array.
        return object ? dynamic_cast<CCArray*>(object->objectForKey(std::string("points"))) : nullptr;
    };
    CCArray* triangle = pointsOf("poly");
    ASSERT_NE(triangle, nullptr);
    ASSERT_EQ(triangle->count(), 3u);
    // Coordinates are kept as strings. The last y stays -32: object positions are turned to count
    // from the bottom of the map, but polygon points are not.
    const char* xs[] = {"0", "32", "32"};
    const char* ys[] = {"0", "0", "-32"};
    for (unsigned int i = 0; i < 3; ++i) {
        auto* point = static_cast<CCDictionary*>(triangle->objectAtIndex(i));
        EXPECT_EQ(text(point, "x"), xs[i]);
        EXPECT_EQ(text(point, "y"), ys[i]) << "polygon points are not flipped";
    }
    CCArray* gap = pointsOf("gap");
    ASSERT_NE(gap, nullptr);
    ASSERT_EQ(gap->count(), 3u) << "two spaces give an empty point between";
    // The empty entry between two spaces keeps its place as a dictionary without x and y. Code
    // that walks the points has to expect missing keys.
    EXPECT_EQ(static_cast<CCDictionary*>(gap->objectAtIndex(1))->count(), 0u);
    EXPECT_EQ(text(static_cast<CCDictionary*>(gap->objectAtIndex(2)), "y"), "4");
    EXPECT_EQ(pointsOf("line"), nullptr) << "a polyline stores nothing";

    // Group x 2, y 1 in 32-pixel tiles: offset (64, 32), added to the objects.
    CCTMXObjectGroup* shifted = groupAt(info, 1);
    // The offset is in pixels, 2 * 32 and 1 * 32, though the group gives it in tiles. An object's
    // x of 69 already includes the 64, so adding the offset again would shift it twice.
    EXPECT_EQ(shifted->getPositionOffset(), CCPoint(64, 32));
    CCDictionary* moved = shifted->objectNamed("renamed");
    ASSERT_NE(moved, nullptr) << "a property replaces the attribute of its name";
    EXPECT_EQ(text(moved, "x"), "69");
    EXPECT_EQ(text(moved, "y"), "281");
}

TEST_F(TMXReaderTest, TilesetPathsOfADocumentGivenAsText) {
    std::string document = readText(fixture("edge.tmx"));
    // For a document given as text the second argument takes the place of the map's directory, and
    // the tileset and image paths are built from it.
    CCTMXMapInfo* inDirectory = CCTMXMapInfo::formatWithXML(document.c_str(), tileFixtures().c_str());
    ASSERT_NE(inDirectory, nullptr);
    // There is no file behind the text, so the file name stays empty.
    EXPECT_STREQ(inDirectory->getTMXFileName(), "");
    ASSERT_EQ(inDirectory->getTilesets()->count(), 2u);
    EXPECT_EQ(tilesetAt(inDirectory, 0)->m_sSourceImage, fixture("wide.png"));
    EXPECT_EQ(tilesetAt(inDirectory, 1)->m_uFirstGid, 33u);
    EXPECT_EQ(tilesetAt(inDirectory, 1)->m_sSourceImage, fixture("tiles8.png"));

    // An empty resource path: the TSX name is looked up as given (the bundle
    // finds it), not at the file system's root; the image keeps its bare name.
    CCTMXMapInfo* bare = CCTMXMapInfo::formatWithXML(document.c_str(), "");
    ASSERT_NE(bare, nullptr);
    ASSERT_EQ(bare->getTilesets()->count(), 2u);
    EXPECT_EQ(tilesetAt(bare, 0)->m_sSourceImage, "wide.png");
    EXPECT_EQ(tilesetAt(bare, 1)->m_sName, "tiles");
    EXPECT_EQ(tilesetAt(bare, 1)->m_sSourceImage, "tiles8.png");
}

// The map editor's project layout: the map in maps/, its TSX tileset and the
// tileset's image in tilesets/, a map property of two lines as the
// element's text.
TEST_F(TMXReaderTest, AMapOfTheEditorsProjectLayout) {
    CCTMXMapInfo* info = nullptr;
    const std::string log = captureStdout([&] { info = CCTMXMapInfo::formatWithTMXFile("tiled/maps/level1.tmx"); });
    ASSERT_NE(info, nullptr) << log;
    EXPECT_EQ(linesFrom(log, "TMX: "), std::vector<std::string>{});
    ASSERT_EQ(info->getTilesets()->count(), 1u);
    EXPECT_EQ(tilesetAt(info, 0)->m_sName, "terrain");
    EXPECT_EQ(tilesetAt(info, 0)->m_sSourceImage, fixture("tiled/tilesets/terrain.png"));
    // The line break inside the element's text is part of the value and must come through
    // unchanged.
    EXPECT_EQ(text(info->getProperties(), "many"), "first line\nsecond line");
    EXPECT_EQ(text(info->getProperties(), "one"), "x");
    EXPECT_EQ(gidsOf(layerAt(info, 0)).size(), 192u);
}

// Where a TSX file's image is taken from, for each place the TSX file and
// the image may lie: beside the TSX file first, beside the map (where the
// image was always looked for) when the TSX file has none beside it, and a
// line naming the tileset and both places when neither has it.
TEST_F(TMXReaderTest, ATilesetsImageIsLookedForBesideItsFileThenBesideTheMap) {
    // A writable array and not a pointer to a literal, because mkdtemp replaces the six X
    // characters in place with the name it made.
    char pattern[] = "/tmp/velmo-tsx-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    auto put = [&](const std::string& name, const std::string& content) {
        // Each case starts from a removed root, so the folders have to be made again before a file
        // can be written.
        std::filesystem::create_directories(std::filesystem::path(root + "/" + name).parent_path());
        // The stream is a temporary and closes at the end of the statement, so the content is on
        // disk before the map is read.
        std::ofstream(root + "/" + name, std::ios::binary) << content;
    };
    const std::string image = readText(fixture("tiles8.png"));
    // The image is named without a folder, which leaves it to the reader to decide which folder it
    // belongs to.
    const std::string tsx = R"(<tileset name="own" tilewidth="8" tileheight="8"><image source="own.png"/></tileset>)";
    struct Case {
        const char* tsxSource; // as the map names it
        std::vector<const char*> images;
        const char* taken; // below root
        bool logged;
    };
    // With an image in both places the one beside the TSX file wins. With none at all the path
    // beside the map is still the one returned, so the caller always gets a path, and the log line
    // is the sign that nothing was found.
    const Case cases[] = {
        {"../sets/own.tsx", {"sets/own.png"}, "sets/own.png", false},
        {"../sets/own.tsx", {"sets/own.png", "maps/own.png"}, "sets/own.png", false},
        {"../sets/own.tsx", {"maps/own.png"}, "maps/own.png", false},
        {"../sets/own.tsx", {}, "maps/own.png", true},
        {"own.tsx", {"maps/own.png"}, "maps/own.png", false},
        // Beside the map, the one place: the image's own line tells.
        {"own.tsx", {}, "maps/own.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tsxSource) + " with " + std::to_string(c.images.size()) + " images");
        // Removes everything of the case before. An image left behind would be found by the next
        // case and hide a wrong choice.
        std::filesystem::remove_all(root);
        // The place on disk below the root. The map names the same file relative to its own
        // folder, which is maps.
        const std::string tsxFile = std::string(c.tsxSource) == "own.tsx" ? "maps/own.tsx" : "sets/own.tsx";
        put(tsxFile, tsx);
        for (const char* name : c.images) {
            put(name, image);
        }
        put("maps/m.tmx", mapDocument(1, 1,
                                      std::string("<tileset firstgid=\"1\" source=\"") + c.tsxSource + "\"/>" +
                                          layerElement("l", 1, 1, {1})));
        CCTMXMapInfo* info = nullptr;
        const std::string log =
            captureStdout([&] { info = CCTMXMapInfo::formatWithTMXFile((root + "/maps/m.tmx").c_str()); });
        ASSERT_NE(info, nullptr) << log;
        ASSERT_EQ(info->getTilesets()->count(), 1u);
        const std::string taken = tilesetAt(info, 0)->m_sSourceImage;
        EXPECT_EQ(taken, root + "/" + c.taken);
        // The tileset's path appears as the map's folder and the reference joined, with the two
        // dots still in it, while the two image places are given in their short form.
        const std::string line = "TMX: tileset 'own' (" + root +
                                 "/maps/../sets/own.tsx): its image 'own.png' is "
                                 "neither beside the tileset (" +
                                 root + "/sets/own.png) nor beside the map (" + root + "/maps/own.png)";
        EXPECT_EQ(linesFrom(log, "TMX: "), c.logged ? std::vector<std::string>{line} : std::vector<std::string>{});
    }
    std::filesystem::remove_all(root);
}

// A property without a value attribute takes its element's text, whatever
// its parent; an attribute wins over text, and a property holding elements
// (a class of properties) keeps the empty value.
TEST_F(TMXReaderTest, APropertyWithoutAValueTakesItsText) {
    CCTMXMapInfo* info = nullptr;
    const std::string log =
        captureStdout([&] { info = CCTMXMapInfo::formatWithTMXFile((tmxCorpus() + "/property_texts.tmx").c_str()); });
    ASSERT_NE(info, nullptr) << log;
    EXPECT_EQ(linesFrom(log, "TMX: "), std::vector<std::string>{});
    CCDictionary* map = info->getProperties();
    // The text holds a line break and an escaped ampersand, so the value must be the decoded text.
    EXPECT_EQ(text(map, "m"), "a\n&b");
    EXPECT_EQ(text(map, "v"), "attr");
    EXPECT_EQ(text(map, "cut"), "");
    EXPECT_EQ(text(map, "c"), "");
    EXPECT_EQ(text(map, "i"), "1");
    EXPECT_EQ(text(layerAt(info, 0)->getProperties(), "lp"), "x\ny");
    EXPECT_EQ(text(groupAt(info, 0)->objectNamed("o"), "op"), "1\n2");

    // The second line of the property starts at the left edge of the source on purpose: inside a
    // raw string any indentation would become part of the value.
    const char* tile = R"(<map version="1.0"><tileset firstgid="1" name="t"><tile id="0"><properties>
        <property name="t">one
two</property></properties></tile></tileset></map>)";
    info = CCTMXMapInfo::formatWithXML(tile, "");
    ASSERT_NE(info, nullptr);
    // First GID 1 plus tile id 0 gives key 1.
    auto* properties = dynamic_cast<CCDictionary*>(info->getTileProperties()->objectForKey(1));
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(text(properties, "t"), "one\ntwo");
}

// A layer compressed with a method the reader lacks: the map is refused
// with one line that begins as it always has and names the map, the layer,
// the method and the formats that are read.
TEST_F(TMXReaderTest, AnUnreadCompressionNamesTheMapTheLayerAndTheMethod) {
    CCTMXMapInfo* info = nullptr;
    const std::string log =
        captureStdout([&] { info = CCTMXMapInfo::formatWithTMXFile("tiled/maps/level1_zstd.tmx"); });
    EXPECT_EQ(info, nullptr);
    // The whole list is compared, so the refusal must be told in a single line, with the full path
    // of the map even though it was opened by a short name.
    EXPECT_EQ(linesFrom(log, "TMX: "),
              std::vector<std::string>{"TMX: unsupported compression method: map '" +
                                       fixture("tiled/maps/level1_zstd.tmx") +
                                       "', layer 'ground': the layer data is compressed with 'zstd'; only Base64 layer "
                                       "data (plain, gzip or zlib) is read: save the map with the layer format Base64 "
                                       "(uncompressed, gzip or zlib compressed)"});
}

// Uncompressed data longer than the layer is accepted and cut: the layer takes its 12 cells and
// the rest is ignored. Compressed data is stricter; the corpus below expects long_zlib.tmx to be
// refused.
TEST_F(TMXReaderTest, LongerPlainDataKeepsItsFirstCells) {
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile("long.tmx");
    ASSERT_NE(info, nullptr);
    std::vector<unsigned int> expected;
    for (unsigned int i = 1; i <= 12; ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(gidsOf(layerAt(info, 0)), expected);
}

// The data text in one run or broken into several by comments decodes alike:
// each run joins the current string after the ones before it.
TEST_F(TMXReaderTest, DataTextInSeveralRunsDecodesAsOne) {
    // All four texts join to the same 16 characters. In the last one a comment splits a group of
    // four after two characters, so decoding run by run would give wrong bytes; the runs must be
    // joined first. It also has white space around the data, which must not disturb the decoding.
    const std::vector<std::string> texts = {
        "AQAAAAIAAAADAAAA",
        "AQAA<!-- a -->AAIAAAADAAAA",
        "AQAA<!-- a -->AAIA<!-- b -->AAADAAAA",
        "\n  AQ<!-- a -->AA<!-- b -->AAIAAAAD<!-- c -->AAAA\n  ",
    };
    for (const std::string& data : texts) {
        SCOPED_TRACE(data);
        std::string document = R"(<map version="1.0" orientation="orthogonal" width="3" height="1" tilewidth="8"
            tileheight="8"><layer name="a" width="3" height="1"><data encoding="base64">)" +
                               data + "</data></layer></map>";
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(document.c_str(), "");
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(gidsOf(layerAt(info, 0)), (std::vector<unsigned int>{1, 2, 3}));
        // The end of the data element uses up the collected text. Were it left there, the data of
        // a following layer would be added to it.
        EXPECT_STREQ(info->getCurrentString(), "");
    }
}

// Text collected when the parse ends outside a data element's end stays in
// the current string, after what a caller put there.
TEST_F(TMXReaderTest, TextCollectedUntilTheParseEndsStaysTheCurrentString) {
    auto* info = new CCTMXMapInfo();
    info->autorelease();
    // Collecting is switched on by hand here, as the documents below have no data element that
    // would do it.
    info->setStoringCharacters(true);
    // Parses one after another on the same object add to one string: the comment splits this text
    // into two runs, and the next parse, with a long run of 4096 characters, continues after them.
    EXPECT_TRUE(info->parseXMLString("<x>QUJD<!-- c -->REVG</x>"));
    EXPECT_STREQ(info->getCurrentString(), "QUJDREVG");
    EXPECT_TRUE(info->parseXMLString(std::string("<x>").append(4096, 'A').append("</x>").c_str()));
    EXPECT_EQ(std::string(info->getCurrentString()), std::string("QUJDREVG").append(4096, 'A'));
    // Setting the string replaces what was collected, and text from the next parse is added behind
    // the new value.
    info->setCurrentString("R0hJ");
    EXPECT_TRUE(info->parseXMLString("<x>S0xN</x>"));
    EXPECT_STREQ(info->getCurrentString(), "R0hJS0xN");
    info->setCurrentString("");
    EXPECT_TRUE(info->parseXMLString("<x>TU5P</x>"));
    // Set right after a parse, with that parse's text not read yet: the new value must win and the
    // collected text must not come back.
    info->setCurrentString("UFFS");
    EXPECT_STREQ(info->getCurrentString(), "UFFS");
    // Text handed over outside a parse is copied as before.
    std::string handed = "VFVW";
    info->textHandler(nullptr, handed.c_str(), 4);
    // Overwrites the caller's buffer before the string is read. If the reader had kept just a
    // pointer to the text, the x characters would show up.
    handed.assign("xxxx");
    EXPECT_STREQ(info->getCurrentString(), "UFFSVFVW");
}

TEST_F(TMXReaderTest, MapAttributesAndTheirLogLines) {
    struct Case {
        const char* map;
        const char* logged;
        int orientation;
    };
    // None of these stops the parse; the sizes are read in each case. The second row has no
    // version attribute, and the line break in the expected text makes sure that nothing follows
    // the colon.
    const Case cases[] = {
        {R"(<map version="1.1" orientation="isometric" width="3" height="2" tilewidth="4" tileheight="5">)",
         "Unsupported TMX version: 1.1", TMXOrientationIsometric},
        {R"(<map orientation="hexagonal" width="3" height="2" tilewidth="4" tileheight="5">)",
         "Unsupported TMX version: \n", TMXOrientationHexagonal},
        // Staggered: the orientation before (0 for a new description) stays and is logged.
        {R"(<map version="1.0" orientation="staggered" width="3" height="2" tilewidth="4" tileheight="5">)",
         "engine: TMXFomat: Unsupported orientation: 0", TMXOrientationOrthogonal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        std::string document = std::string(c.map) + "</map>";
        CCTMXMapInfo* info = nullptr;
        std::string log = captureStdout([&] { info = CCTMXMapInfo::formatWithXML(document.c_str(), ""); });
        ASSERT_NE(info, nullptr);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(info->getOrientation(), c.orientation);
        EXPECT_EQ(info->getMapSize(), CCSize(3, 2));
        EXPECT_EQ(info->getTileSize(), CCSize(4, 5));
        EXPECT_EQ(info->getParentElement(), TMXParentNone);
    }
}

TEST_F(TMXReaderTest, LayerVisibilityAndOpacityAttributes) {
    struct Case {
        const char* attributes;
        bool visible;
        int opacity;
    };
    // Only the number 0 hides a layer; the word false leaves it visible. Opacity is multiplied by
    // 255 and kept in one byte: 2 gives 510, of which 510 - 256 = 254 remains. An empty opacity
    // counts as none and gives 255, and a value that is no number gives 0.
    const Case cases[] = {
        {"", true, 255},
        {R"(visible="0")", false, 255},
        {R"(visible="false")", true, 255},
        {R"(opacity="0.5")", true, 127},
        {R"(opacity="1")", true, 255},
        {R"(opacity="")", true, 255},
        {R"(opacity="2")", true, 254},
        {R"(opacity="nan")", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // A layer of 0 x 0 needs no data element, so the attributes can be tested alone.
        std::string document =
            std::string(R"(<map version="1.0"><layer name="l" width="0" height="0" )") + c.attributes + "/></map>";
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(document.c_str(), "");
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(layerAt(info, 0)->m_bVisible, c.visible);
        EXPECT_EQ(layerAt(info, 0)->m_cOpacity, c.opacity);
    }
}

TEST_F(TMXReaderTest, PropertiesFollowTheParentElement) {
    // The order of the elements matters, because a property goes to whichever parent was set last.
    // The end of a layer clears the parent and does not go back to the map, so a map property has
    // to come before the layers to be kept.
    const char* document = R"(<map version="1.0" width="1" height="1" tilewidth="1" tileheight="1">
        <property name="m" value="map"/>
        <tileset firstgid="5" name="t"><tile id="2"><property name="t" value="tile"/></tile></tileset>
        <property name="stillTile" value="x"/>
        <layer name="l" width="0" height="0"><property name="l" value="layer"/></layer>
        <property name="afterLayer" value="dropped"/>
        <objectgroup name="g"><property name="g" value="group"/>
          <object name="o"><property name="p" value="object"/></object></objectgroup>
        </map>)";
    // The rows below follow the document from top to bottom, and the dropped property is the only
    // one that has to be looked for in the log.
    CCTMXMapInfo* info = nullptr;
    std::string log = captureStdout([&] { info = CCTMXMapInfo::formatWithXML(document, ""); });
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(text(info->getProperties(), "m"), "map");
    auto* tile = dynamic_cast<CCDictionary*>(info->getTileProperties()->objectForKey(7));
    ASSERT_NE(tile, nullptr) << "first GID 5 + id 2";
    EXPECT_EQ(text(tile, "t"), "tile");
    EXPECT_EQ(text(tile, "stillTile"), "x") << "the tile stays the parent after its end tag";
    EXPECT_EQ(text(layerAt(info, 0)->getProperties(), "l"), "layer");
    EXPECT_NE(log.find("Parent element is unsupported. Cannot add property named 'afterLayer' with value 'dropped'"),
              std::string::npos)
        << log;
    EXPECT_EQ(groupAt(info, 0)->propertyNamed("g")->m_sString, "group");
    EXPECT_EQ(text(groupAt(info, 0)->objectNamed("o"), "p"), "object");
}

// Tiles start after the margin and repeat every tile size plus spacing, here 2 and 34 pixels. Flip
// flags may be left on the GID, since they are removed before the tile is looked up.
TEST_F(TMXReaderTest, RectForGIDWithMarginAndSpacing) {
    CCTMXTilesetInfo tileset;
    tileset.m_uFirstGid = 1;
    tileset.m_tTileSize = CCSize(32, 32);
    tileset.m_uMargin = 2;
    tileset.m_uSpacing = 2;
    tileset.m_tImageSize = CCSize(200, 70);
    struct Case {
        unsigned int gid;
        CCRect rect;
    };
    // (200 - 4 + 2) / 34 = 5.82: five columns.
    const Case cases[] = {
        {1, CCRect(2, 2, 32, 32)},
        {5, CCRect(138, 2, 32, 32)},
        {6, CCRect(2, 36, 32, 32)},
        {8, CCRect(70, 36, 32, 32)},
        {8 | TMXTileFlipHorizontal, CCRect(70, 36, 32, 32)},
        {8 | TMXTileFlipAll, CCRect(70, 36, 32, 32)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tileset.rectForGID(c.gid), c.rect) << c.gid;
    }
    // Narrower than a tile and its spacing: one column, logged once.
    tileset.m_tImageSize = CCSize(20, 70);
    std::string log = captureStdout([&] {
        // With a single column each GID is one row further down: GID 3 is tile 2, so y = 2 * 34 +
        // 2 = 70. The column count must not become 0 here, as the tile number is divided by it.
        EXPECT_EQ(tileset.rectForGID(3), CCRect(2, 70, 32, 32));
        EXPECT_EQ(tileset.rectForGID(4), CCRect(2, 104, 32, 32));
    });
    // The first and the last occurrence being the same place means the text is there at most once;
    // the next check makes sure it is there at all.
    EXPECT_EQ(log.find("no whole column"), log.rfind("no whole column")) << log;
    EXPECT_NE(log.find("no whole column"), std::string::npos) << log;
}

// The tiles an image holds as rectForGID cuts it, and the GIDs past them.
TEST_F(TMXReaderTest, TheTilesOfATilesetImage) {
    struct Case {
        CCSize image;
        unsigned int margin, spacing;
        unsigned int tiles;
        const char* gids;
    };
    // Columns and rows are counted alike: (70 - 4 + 2) / 34 = 2 rows and 5 columns make 10 tiles,
    // and from first GID 5 the last is 5 + 10 - 1 = 14. A height of 20 leaves (20 - 4 + 2) / 34 =
    // 0 rows, so there is no tile even though five columns fit.
    const Case cases[] = {
        {CCSize(200, 70), 2, 2, 10, "'w' (GIDs 5 to 14)"}, // 5 columns of 2 rows
        {CCSize(64, 32), 0, 0, 2, "'w' (GIDs 5 to 6)"},
        {CCSize(20, 70), 2, 2, 2, "'w' (GIDs 5 to 6)"}, // too narrow: one column
        {CCSize(200, 20), 2, 2, 0, "'w' (no whole tile)"},
        {CCSize(0, 0), 0, 0, 0, "'w' (no whole tile)"}, // not known yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gids);
        CCTMXTilesetInfo tileset;
        tileset.m_sName = "w";
        tileset.m_uFirstGid = 5;
        tileset.m_tTileSize = CCSize(32, 32);
        tileset.m_uMargin = c.margin;
        tileset.m_uSpacing = c.spacing;
        tileset.m_tImageSize = c.image;
        EXPECT_EQ(tileset.tileCount(), c.tiles);
        EXPECT_EQ(tileset.describeGids(), c.gids);
        // While the image size is unknown no GID counts as past the end. A tileset whose image is
        // known but holds no whole tile is different: there even its first GID is past the end.
        const bool known = c.image.width > 0;
        // GID 4 lies below the first GID, which is another matter than being past the last tile.
        EXPECT_FALSE(tileset.isPastLastTile(4));
        EXPECT_EQ(tileset.isPastLastTile(5 + c.tiles), known);
        EXPECT_EQ(tileset.isPastLastTile((5 + c.tiles) | TMXTileFlipAll), known) << "flags left out";
        // Checks the last tile itself, GID 14 in the first case. Without tiles, 4 + 0 would be a
        // GID below the first one and the check would say nothing.
        if (c.tiles > 0) {
            EXPECT_FALSE(tileset.isPastLastTile((4 + c.tiles) | TMXTileFlipHorizontal));
        }
    }
}

TEST_F(TMXReaderTest, ANewRecordParsesIntoContainersItMakes) {
    auto* info = new CCTMXMapInfo();
    info->autorelease();
    // An object made with new has no containers until the first parse creates them, so a caller
    // must not read the lists before that.
    EXPECT_EQ(info->getLayers(), nullptr);
    EXPECT_TRUE(info->parseXMLString(R"(<map version="1.0"><layer name="a" width="0" height="0"/>
        <property name="p" value="q"/></map>)"));
    ASSERT_NE(info->getLayers(), nullptr);
    EXPECT_EQ(info->getLayers()->count(), 1u);
    EXPECT_NE(info->getTilesets(), nullptr);
    EXPECT_NE(info->getObjectGroups(), nullptr);
    EXPECT_NE(info->getTileProperties(), nullptr);
    // Empty and null texts are refused with a false result, as is a file that cannot be found.
    EXPECT_FALSE(info->parseXMLString(""));
    EXPECT_FALSE(info->parseXMLString(nullptr));
    EXPECT_FALSE(info->parseXMLFile("no-such-map.tmx"));
    // Containers a caller replaced with other objects or with one keyed by
    // numbers are skipped, not misread.
    auto* strange = CCArray::create();
    // A string where the reader expects a layer. The property handler would take the last entry of
    // this list as the layer to write to.
    strange->addObject(CCString::create("not a layer"));
    info->setLayers(strange);
    auto* stringKeyed = CCDictionary::create();
    // Tile properties are keyed by GID. One entry under a text key makes this a dictionary that a
    // numeric key cannot be used with.
    stringKeyed->setObject(CCString::create("x"), "a");
    info->setTileProperties(stringKeyed);
    // Set by hand, because the first document below consists of a property alone and has no layer
    // element that would make the layer its parent.
    info->setParentElement(TMXParentLayer);
    std::string log = captureStdout([&] {
        EXPECT_TRUE(info->parseXMLString(R"(<property name="p" value="q"/>)"));
        // The tile element makes the tile the parent, so this property is headed for the
        // dictionary keyed by text.
        EXPECT_TRUE(info->parseXMLString(R"(<tileset name="t"/><tile id="1"/><property name="p" value="q"/>)"));
    });
    EXPECT_NE(log.find("no place for the property"), std::string::npos) << log;
}

// Every seed of the fuzz target's corpus, with what reading it must give.
TEST_F(TMXReaderTest, NegativeCorpusFailsCleanlyOrReadsWithoutTheBadPart) {
    // Lowered for this test so that the oversized layer is refused at a known limit, which the
    // expected message repeats. It is put back at the end, since settings are shared by the whole
    // process.
    Settings::shared().set("tmx.max_layer_cells", "1000000");
    struct Expectation {
        bool reads;
        const char* logged;
    };
    // The text is a part of the log that must be present. An empty text is found in any log, so
    // those entries check the result alone and do not claim that nothing was logged. Layer data of
    // the wrong length or in an unread format refuses the map, while a misplaced element or
    // property is skipped and the rest is read.
    const std::map<std::string, Expectation> expectations = {
        {"short_plain.tmx", {false, "fewer than its 16"}},
        {"short_zlib.tmx", {false, "inflates to 12 bytes instead of 16"}},
        {"long_zlib.tmx", {false, "inflates to 20 bytes instead of 16"}},
        {"bad_base64.tmx", {false, "engine: TiledMap: decode data error"}},
        {"bad_zlib.tmx", {false, "engine: TiledMap: inflate data error"}},
        {"truncated_gzip.tmx", {false, "engine: TiledMap: inflate data error"}},
        {"unknown_compression.tmx", {false, "TMX: unsupported compression method"}},
        {"csv.tmx", {false, "Only base64 and/or gzip/zlib maps are supported"}},
        {"xml_tiles.tmx", {false, "Only base64 and/or gzip/zlib maps are supported"}},
        {"csv_after_base64.tmx", {false, "Only base64 and/or gzip/zlib maps are supported"}},
        {"tile_before_tileset.tmx", {true, "tile element outside a tileset"}},
        {"object_before_group.tmx", {true, "object element outside an object group"}},
        {"data_before_layer.tmx", {true, "data element outside a layer"}},
        {"empty_property_name.tmx", {true, "property without a name"}},
        {"orphan_property.tmx", {true, "Parent element is unsupported"}},
        {"zero_columns.tmx", {true, ""}},
        {"huge_layer.tmx", {false, "is beyond 1000000 cells"}},
        {"negative_layer.tmx", {false, "is beyond"}},
        {"fractional_layer.tmx", {true, ""}},
        {"self_tsx.tmx", {true, "nested too deep"}},
        {"no_tileset.tmx", {true, ""}},
        {"opacity_nan.tmx", {true, ""}},
        {"malformed.tmx", {false, ""}},
        {"property_texts.tmx", {true, ""}},
        {"tiled_level1.tmx", {true, ""}},
        {"tiled_level1_zstd.tmx", {false, "TMX: unsupported compression method: map '"}},
        {"tiled_beyond.tmx", {true, ""}},
    };
    unsigned int seen = 0;
    // Files come in no fixed order, so each is looked up by its name and the trace carries that
    // name.
    for (const auto& entry : std::filesystem::directory_iterator(tmxCorpus())) {
        std::string name = entry.path().filename().string();
        auto found = expectations.find(name);
        // A corpus file without an entry is passed over, so new files may be added without
        // touching this test.
        if (found == expectations.end()) {
            continue;
        }
        ++seen;
        SCOPED_TRACE(name);
        CCTMXMapInfo* info = nullptr;
        std::string log = captureStdout([&] { info = CCTMXMapInfo::formatWithTMXFile(entry.path().c_str()); });
        EXPECT_EQ(info != nullptr, found->second.reads) << log;
        EXPECT_NE(log.find(found->second.logged), std::string::npos) << log;
        if (info) {
            // Whatever was read holds whole layers.
            for (unsigned int i = 0; i < info->getLayers()->count(); ++i) {
                CCTMXLayerInfo* layer = layerAt(info, i);
                // A layer without cells may have no array, but one that has cells must never be
                // handed on without it.
                if (CCTMXLayerInfo::cellCount(layer->m_tLayerSize) > 0) {
                    EXPECT_NE(layer->m_pTiles, nullptr) << layer->m_sName;
                }
            }
        }
    }
    // Catches the opposite case: an expectation whose file is gone from the corpus would otherwise
    // go unnoticed.
    EXPECT_EQ(seen, expectations.size());
    Settings::shared().set("tmx.max_layer_cells", "16777216");
}

} // namespace

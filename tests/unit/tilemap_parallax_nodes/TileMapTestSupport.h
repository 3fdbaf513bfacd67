// Shared pieces of the tile-map tests: the fixture directory as the bundle
// (maps, tilesets and TGA files from tools/make_tmx_fixtures.py), the seed
// corpus of the TMX fuzz target, file reading, records and maps made by
// hand, and the layers' culling switch.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "DirectorTest.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCArray.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "textures/CCTextureCache.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXLayerInfo.h"
#include "unit/textures/TextureTestSupport.h"

namespace engine {

// Geometry compared and printed by the tile-map tests.
inline bool operator==(const CCPoint& a, const CCPoint& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const CCSize& a, const CCSize& b) { return a.width == b.width && a.height == b.height; }
inline bool operator==(const CCRect& a, const CCRect& b) { return a.origin == b.origin && a.size == b.size; }
inline std::ostream& operator<<(std::ostream& out, const CCPoint& p) { return out << "(" << p.x << ", " << p.y << ")"; }
inline std::ostream& operator<<(std::ostream& out, const CCSize& s) { return out << s.width << " x " << s.height; }
inline std::ostream& operator<<(std::ostream& out, const CCRect& r) { return out << r.origin << " " << r.size; }

} // namespace engine

namespace engine::test {

inline std::string tileFixtures() { return std::string(VELMO_TEST_FIXTURES) + "/tilemap_parallax_nodes"; }
inline std::string tmxCorpus() { return std::string(VELMO_TEST_FIXTURES) + "/../../fuzz/corpus/tmx"; }

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fixture directory as the bundle, with fresh file utilities and texture
// cache before and after.
inline void useTileFixtures() {
    FileUtilsLinux::setResourceDirectory(tileFixtures() + "/");
    CCFileUtils::purgeFileUtils();
    CCTextureCache::purgeSharedTextureCache();
}

inline void leaveTileFixtures() {
    CCTextureCache::purgeSharedTextureCache();
    CCFileUtils::purgeFileUtils();
}

// A layer record of width x height cells holding the given GIDs (malloc'd,
// owned by the record); autoreleased.
inline CCTMXLayerInfo* layerRecord(const char* name, int width, int height, const std::vector<unsigned int>& gids) {
    auto* info = new CCTMXLayerInfo();
    info->autorelease();
    info->m_sName = name;
    info->m_tLayerSize = CCSize(static_cast<float>(width), static_cast<float>(height));
    size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    info->m_pTiles = static_cast<unsigned int*>(std::calloc(cells + 1, sizeof(unsigned int)));
    for (size_t i = 0; i < cells && i < gids.size(); ++i) {
        info->m_pTiles[i] = gids[i];
    }
    return info;
}

// Plain base64 layer data of the GIDs (4 bytes little-endian each).
inline std::string base64Gids(const std::vector<unsigned int>& gids) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    for (unsigned int gid : gids) {
        for (int i = 0; i < 4; ++i) {
            bytes += static_cast<char>((gid >> (8 * i)) & 0xFF);
        }
    }
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned int n = static_cast<unsigned char>(bytes[i]) << 16;
        size_t left = bytes.size() - i;
        if (left > 1) {
            n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        if (left > 2) {
            n |= static_cast<unsigned char>(bytes[i + 2]);
        }
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += left > 1 ? alphabet[(n >> 6) & 63] : '=';
        out += left > 2 ? alphabet[n & 63] : '=';
    }
    return out;
}

// A layer element of width x height cells with plain base64 data.
inline std::string layerElement(const char* name, int width, int height, const std::vector<unsigned int>& gids,
                                const char* attributes = "") {
    return std::string("<layer name=\"") + name + "\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" " + attributes + "><data encoding=\"base64\">" + base64Gids(gids) +
           "</data></layer>";
}

// An orthogonal map document of 8 x 8 pixel tiles around the body.
inline std::string mapDocument(int width, int height, const std::string& body) {
    return "<map version=\"1.0\" orientation=\"orthogonal\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" tilewidth=\"8\" tileheight=\"8\">" + body + "</map>";
}

// The 4 x 2 tiles of 8 pixels of tiles8.png from the first GID on.
inline std::string tiles8(unsigned int firstGid, const char* image = "tiles8.png") {
    return "<tileset firstgid=\"" + std::to_string(firstGid) +
           "\" name=\"t\" tilewidth=\"8\" tileheight=\"8\"><image source=\"" + image + "\"/></tileset>";
}

// Director render tests on the fixture bundle.
// GIDs of count cells from a seed, about one empty cell in six, flipped
// when asked.
inline std::vector<unsigned int> drawGids(unsigned int seed, size_t count, unsigned int tiles, bool flips) {
    std::mt19937 random(seed);
    std::vector<unsigned int> gids(count);
    for (unsigned int& gid : gids) {
        // About one empty cell in six.
        gid = random() % 6 == 0 ? 0 : 1 + random() % tiles;
        if (flips && gid) {
            gid |= (random() % 8) << 29;
        }
    }
    return gids;
}

inline std::string drawProperties(const std::string& properties) {
    return properties.empty() ? "" : "<properties>" + properties + "</properties>";
}

// A one-layer map from tiles8.png (32 x 16 pixels) cut into tiles of
// tileWidth x tileHeight, on a grid of gridWidth x gridHeight.
inline std::string drawMap(const char* orientation, int width, int height, int gridWidth, int gridHeight, int tileWidth,
                           int tileHeight, const std::vector<unsigned int>& gids, const char* layerAttributes = "",
                           const std::string& properties = "") {
    std::string layer = layerElement("l", width, height, gids, layerAttributes);
    layer.insert(layer.find('>') + 1, drawProperties(properties));
    return std::string("<map version=\"1.0\" orientation=\"") + orientation + "\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) + "\" tilewidth=\"" + std::to_string(gridWidth) +
           "\" tileheight=\"" + std::to_string(gridHeight) + "\"><tileset firstgid=\"1\" name=\"t\" tilewidth=\"" +
           std::to_string(tileWidth) + "\" tileheight=\"" + std::to_string(tileHeight) +
           "\"><image source=\"tiles8.png\"/></tileset>" + layer + "</map>";
}

// Culling on or off for every TMX layer below root (root included): each
// layer keeps its own switch.
inline void setCulling(CCNode* root, bool enabled) {
    if (auto* layer = dynamic_cast<CCTMXLayer*>(root)) {
        layer->setCullingEnabled(enabled);
    }
    if (CCArray* children = root->getChildren()) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            setCulling(static_cast<CCNode*>(children->objectAtIndex(i)), enabled);
        }
    }
}

class TileMapRenderTest : public DirectorRenderTest {
protected:
    void SetUp() override {
        DirectorRenderTest::SetUp();
        useTileFixtures();
    }
    void TearDown() override {
        leaveTileFixtures();
        DirectorRenderTest::TearDown();
    }
};

} // namespace engine::test

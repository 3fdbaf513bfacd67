// What the gl functions work out before GL sees their arguments: the
// extension splitter over GL's strings, the bytes of a pixel rectangle under
// each pack or unpack store, the bytes of an index list, and the type id the
// GL node registers under.
#include "GLScriptData.h"
#include "GLNode.h"
#include "js_proxy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using jsb_gl::PixelStore;

TEST(GLScriptDataTest, ExtensionSplitterKeepsTheCharacterAfterASeparator) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        // Each name followed by one blank: no empty name for the last blank.
        {"GL_a GL_b ", {"GL_a", "GL_b"}},
        {"GL_a,GL_b", {"GL_a", "GL_b"}},
        // The character right after a separator belongs to the next name.
        {"GL_a, GL_b", {"GL_a", " GL_b"}},
        {"GL_a  GL_b", {"GL_a", " GL_b"}},
        {"GL_a", {"GL_a"}},
        {"", {""}},
        // A separator first ends an empty name; the one after it is kept.
        {" GL_a", {"", "GL_a"}},
        {",,", {"", ","}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jsb_gl::splitExtensions(c.text), c.names) << '"' << c.text << '"';
    }
}

TEST(GLScriptDataTest, RectangleBytesPadEveryRowButTheLast) {
    auto aligned = [](int alignment) {
        PixelStore store;
        store.alignment = alignment;
        return store;
    };
    PixelStore rows;
    rows.alignment = 4;
    rows.rowLength = 5;
    rows.skipRows = 1;
    rows.skipPixels = 2;
    struct Case {
        int width, height;
        GLenum format, type;
        PixelStore store;
        uint64_t bytes;
    };
    const Case cases[] = {
        // 3 x 2 RGBA: 12-byte rows, padded only at 8.
        {3, 2, GL_RGBA, GL_UNSIGNED_BYTE, aligned(1), 24},
        {3, 2, GL_RGBA, GL_UNSIGNED_BYTE, aligned(4), 24},
        {3, 2, GL_RGBA, GL_UNSIGNED_BYTE, aligned(8), 28},
        // 3 x 2 RGB: 9-byte rows padded to 9, 10, 12 and 16; the last unpadded.
        {3, 2, GL_RGB, GL_UNSIGNED_BYTE, aligned(1), 18},
        {3, 2, GL_RGB, GL_UNSIGNED_BYTE, aligned(2), 19},
        {3, 2, GL_RGB, GL_UNSIGNED_BYTE, aligned(4), 21},
        {3, 2, GL_RGB, GL_UNSIGNED_BYTE, aligned(8), 25},
        {1, 3, GL_ALPHA, GL_UNSIGNED_BYTE, aligned(4), 9},
        {2, 2, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, aligned(8), 12},
        // Packed 16-bit pixels: rows of 3 x 2 bytes padded to 8.
        {3, 2, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, aligned(8), 14},
        {3, 2, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, aligned(4), 14},
        // An element as large as the alignment: rows are not padded.
        {3, 2, GL_RGB, GL_FLOAT, aligned(4), 72},
        {3, 2, GL_RGB, GL_FLOAT, aligned(8), 40 + 36},
        // Row length and skips: 1 row and 2 pixels skipped, rows 20 bytes.
        {3, 2, GL_RGBA, GL_UNSIGNED_BYTE, rows, 20 + 8 + 20 + 12},
        // Nothing to move.
        {0, 5, GL_RGBA, GL_UNSIGNED_BYTE, aligned(4), 0},
        {5, 0, GL_RGBA, GL_UNSIGNED_BYTE, aligned(4), 0},
        {-1, 5, GL_RGBA, GL_UNSIGNED_BYTE, aligned(4), 0},
        // A pair no GL knows: the largest pixel, so no view is too small for GL.
        {2, 1, 99999, GL_UNSIGNED_BYTE, aligned(4), 32},
        {2, 1, GL_RGBA, 99999, aligned(4), 32},
        // Past 32 bits, and past 64 (saturated, so always too much for a view).
        {65536, 65536, GL_RGBA, GL_UNSIGNED_BYTE, aligned(4), uint64_t{1} << 34},
        {2147483647, 2147483647, GL_RGBA, GL_FLOAT, aligned(8), UINT64_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jsb_gl::rectangleBytes(c.width, c.height, c.format, c.type, c.store), c.bytes)
            << c.width << "x" << c.height << " format " << c.format << " type " << c.type << " alignment "
            << c.store.alignment;
    }
}

TEST(GLScriptDataTest, IndexBytesByType) {
    EXPECT_EQ(jsb_gl::indexBytes(3, GL_UNSIGNED_BYTE), 3u);
    EXPECT_EQ(jsb_gl::indexBytes(3, GL_UNSIGNED_SHORT), 6u);
    EXPECT_EQ(jsb_gl::indexBytes(3, GL_UNSIGNED_INT), 12u);
    EXPECT_EQ(jsb_gl::indexBytes(3, 99999), 12u) << "an unknown type counts as the largest";
    EXPECT_EQ(jsb_gl::indexBytes(0, GL_UNSIGNED_SHORT), 0u);
    EXPECT_EQ(jsb_gl::indexBytes(-4, GL_UNSIGNED_SHORT), 0u);
    EXPECT_EQ(jsb_gl::indexBytes(2147483647, GL_UNSIGNED_INT), uint64_t{2147483647} * 4);
}

TEST(GLScriptDataTest, GLNodeTypeIdIsTheHashOfItsMangledName) {
    EXPECT_STREQ(typeid(GLNode).name(), "6GLNode");
    EXPECT_EQ(TypeTest<GLNode>::s_id(), jsb_type_hash("6GLNode"));
}

} // namespace

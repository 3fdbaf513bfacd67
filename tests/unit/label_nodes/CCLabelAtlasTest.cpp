// The character-map label: cells and texture coordinates per byte, atlas
// growth, content size, the char-map property list, and its quads drawn from
// a map of coloured cells.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "label_nodes/CCLabelAtlas.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "unit/textures/TextureTestSupport.h"

using namespace engine;
using namespace engine::test;

namespace {

// Gives each test its own temporary resource bundle on top of the rendering fixture. The base
// SetUp runs first and the base TearDown runs before the files are deleted, so the directory
// outlives the engine objects that were loaded from it.
class LabelAtlasRenderTest : public DirectorRenderTest {
protected:
    void SetUp() override {
        DirectorRenderTest::SetUp();
        // mkdtemp replaces the trailing X characters in place, so the template has to be a
        // writable array and not a pointer to a literal.
        char tmpl[] = "/tmp/velmo-charmap-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        std::filesystem::create_directories(root + "/bundle/maps");
        FileUtilsLinux::setResourceDirectory(root + "/bundle/");
        // Done after the resource directory is set, so lookups from here on start from the new
        // bundle and not from state an earlier test left behind.
        CCFileUtils::purgeFileUtils();
    }
    void TearDown() override {
        DirectorRenderTest::TearDown();
        std::filesystem::remove_all(root);
    }

    // A map of 120 x 64 pixels: 10 cells of 12 x 32 per row, two rows.
    CCTexture2D* map120x64() {
        // The image is owned here and released once the texture is built from it. The texture is
        // handed out autoreleased, so a label that uses it must hold its own reference.
        CCImage* image = solidImage(120, 64, {255, 255, 255, 255});
        auto* texture = new CCTexture2D();
        EXPECT_TRUE(texture->initWithImage(image));
        image->release();
        texture->autorelease();
        return texture;
    }

    std::string root;
};

// A cell is 12 / 120 = 0.1 wide and 32 / 64 = 0.5 high in texture coordinates. For the space, 32 -
// 48 is -16, which is 240 as a byte; with 10 cells per row that is column 0 of row 24, so its top
// lies at 24 x 0.5 = 12, far outside the map.
TEST_F(LabelAtlasRenderTest, EachByteTakesItsCell) {
    auto* label = new CCLabelAtlas();
    ASSERT_TRUE(label->initWithString("123 ", map120x64(), 12, 32, '0'));
    label->autorelease();
    ccV3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();
    struct Cell {
        float left, top;
    };
    // '1', '2', '3' are cells 1 to 3 of the first row; ' ' (32) wraps to
    // cell 240: column 0, row 24.
    const Cell cells[] = {{0.1f, 0}, {0.2f, 0}, {0.3f, 0}, {0, 12.0f}};
    // Positions depend on the index alone, while texture coordinates depend on the byte. Quad 2
    // shows '3', so it spans x 24 to 36 and u 0.3 to 0.4.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(quads[i].tl.texCoords.u, cells[i].left);
        EXPECT_FLOAT_EQ(quads[i].tl.texCoords.v, cells[i].top);
        EXPECT_FLOAT_EQ(quads[i].br.texCoords.u, cells[i].left + 0.1f);
        EXPECT_FLOAT_EQ(quads[i].br.texCoords.v, cells[i].top + 0.5f);
        EXPECT_EQ(quads[i].bl.vertices.x, 12.0f * i);
        EXPECT_EQ(quads[i].tr.vertices.x, 12.0f * (i + 1));
        EXPECT_EQ(quads[i].tr.vertices.y, 32.0f);
        EXPECT_EQ(quads[i].bl.colors.a, 255);
    }
    EXPECT_EQ(label->getContentSize().width, 48.0f);
    EXPECT_EQ(label->getContentSize().height, 32.0f);
    EXPECT_STREQ(label->getString(), "123 ");
}

// Follows one label through shorter, longer and empty text. The atlas keeps its largest size, and
// the number of quads to draw is what tracks the current text.
TEST_F(LabelAtlasRenderTest, TheAtlasOnlyGrows) {
    auto* label = new CCLabelAtlas();
    ASSERT_TRUE(label->initWithString("12345678", map120x64(), 12, 32, '0'));
    label->autorelease();
    label->setString("12345");
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 8u);
    EXPECT_EQ(label->getTextureAtlas()->getCapacity(), 8u);
    // Three of the eight quads are left over from the longer text; only this smaller count keeps
    // them off the screen. The width follows it: 5 x 12 = 60.
    EXPECT_EQ(label->getQuadsToDraw(), 5u);
    EXPECT_EQ(label->getContentSize().width, 60.0f);
    label->setString("1234567890ab");
    EXPECT_EQ(label->getTextureAtlas()->getCapacity(), 12u);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 12u);
    label->setString("");
    EXPECT_EQ(label->getQuadsToDraw(), 0u);
    EXPECT_EQ(label->getContentSize().width, 0.0f);
    // The height is that of one cell row and does not depend on the text, so it stays at 32 even
    // when nothing is drawn.
    EXPECT_EQ(label->getContentSize().height, 32.0f);
    // UTF-8 text: one quad per byte.
    label->setString("\xC3\xA9\n");
    // The two bytes of the accented letter and the line feed take a quad each; a line feed starts
    // no new row.
    EXPECT_EQ(label->getQuadsToDraw(), 3u);
}

TEST_F(LabelAtlasRenderTest, CharMapPropertyListNamesTheMap) {
    CCImage* image = solidImage(240, 128, {255, 255, 255, 255});
    // 240 x 128 pixels in cells of 24 x 64 gives 10 cells per row and two rows, the same grid as
    // the smaller map of the other tests.
    ASSERT_TRUE(image->saveToFile((root + "/bundle/maps/digits.png").c_str(), false));
    image->release();
    // Overwrites the same file with another version number. The temporary stream is closed at the
    // end of the statement, so the list is complete on disk before a label reads it.
    auto writePlist = [&](int version) {
        std::ofstream(root + "/bundle/maps/digits.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            << "<key>version</key><integer>" << version << "</integer>"
            << "<key>textureFilename</key><string>digits.png</string>"
            << "<key>itemWidth</key><integer>24</integer><key>itemHeight</key><integer>64</integer>"
            << "<key>firstChar</key><integer>48</integer></dict></plist>\n";
    };
    writePlist(1);
    director->setContentScaleFactor(2);
    // The texture path comes from the list's own directory.
    CCLabelAtlas* label = CCLabelAtlas::create("12", "maps/digits.plist");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize().width, 24.0f) << "24-pixel cells are 12 points";
    EXPECT_EQ(label->getContentSize().height, 32.0f);
    ccV3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();
    // '1' is 49 - 48 = cell 1, which starts at 24 / 240 = 0.1. Using the 12-point size against the
    // pixel width would give 0.05 instead.
    EXPECT_FLOAT_EQ(quads[0].tl.texCoords.u, 0.1f) << "coordinates use 24-pixel cells of a 240-pixel map";
    EXPECT_FLOAT_EQ(quads[0].br.texCoords.u, 0.2f);
    EXPECT_FLOAT_EQ(quads[0].br.texCoords.v, 0.5f);

    writePlist(2);
    CCFileUtils::sharedFileUtils()->purgeCachedEntries();
    // An unknown version only logs the failed assertion here; a label is still created from the
    // list.
    std::string log = captureStdout([&] { EXPECT_NE(CCLabelAtlas::create("1", "maps/digits.plist"), nullptr); });
    EXPECT_NE(log.find("Assert failed: Unsupported version. Upgrade engine version"), std::string::npos) << log;

    std::ofstream(root + "/bundle/maps/broken.plist")
        << "<plist><dict><key>version</key><integer>1</integer></dict></plist>";
    // Covers a list without a texture name or cell sizes, a list that does not exist, and an image
    // that does not exist. Each returns null, and the captured output is dropped to keep the test
    // log short.
    captureStdout([&] {
        EXPECT_EQ(CCLabelAtlas::create("1", "maps/broken.plist"), nullptr);
        EXPECT_EQ(CCLabelAtlas::create("1", "maps/missing.plist"), nullptr);
        EXPECT_EQ(CCLabelAtlas::create("1", "maps/missing.png", 12, 32, '0'), nullptr);
    });
}

TEST_F(LabelAtlasRenderTest, QuadsShowTheirCellsOnScreen) {
    // A 4x1 map of 2x2 cells: red, green, blue, white; first code 'a'.
    const Pixel colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    std::vector<uint8_t> data(8 * 2 * 4);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 8; ++x) {
            const Pixel& p = colours[x / 2];
            // Four bytes per pixel, rows packed without padding: x = 5, y = 1 starts at byte (8 +
            // 5) x 4 = 52 and takes colour 5 / 2 = 2, blue.
            uint8_t* d = &data[(y * 8 + x) * 4];
            d[0] = p.r, d[1] = p.g, d[2] = p.b, d[3] = p.a;
        }
    }
    auto* image = new CCImage();
    ASSERT_TRUE(image->initWithImageData(data.data(), static_cast<int>(data.size()), CCImage::kFmtRawData, 8, 2, 8));
    auto* texture = new CCTexture2D();
    ASSERT_TRUE(texture->initWithImage(image));
    // Without nearest-texel sampling, neighbouring cells could blend at their borders and the
    // exact colour comparisons below would fail.
    texture->setAliasTexParameters();
    image->release();
    texture->autorelease();

    auto* label = new CCLabelAtlas();
    ASSERT_TRUE(label->initWithString("dcab", texture, 2, 2, 'a'));
    label->autorelease();

    OffscreenTarget target(8, 2);
    ASSERT_TRUE(target.complete());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    pixelProjection(8, 2);
    // The draw counter is global and keeps running, so only the difference across the visit means
    // anything.
    unsigned int drawsBefore = g_uNumberOfDraws;
    label->visit();
    EXPECT_EQ(g_uNumberOfDraws, drawsBefore + 1) << "all quads in one call";
    // Indices into colours, each the letter minus 'a': d is 3 (white), c is 2 (blue), a is 0 (red)
    // and b is 1 (green).
    const int expected[] = {3, 2, 0, 1};
    for (int i = 0; i < 4; ++i) {
        // Probes two opposite corners of each 2 x 2 quad, so a quad shifted or scaled by a pixel
        // is noticed as well as a wrong cell.
        EXPECT_EQ(target.pixel(i * 2, 0), colours[expected[i]]) << "quad " << i;
        EXPECT_EQ(target.pixel(i * 2 + 1, 1), colours[expected[i]]) << "quad " << i;
    }

    label->setColor({255, 0, 0});
    // Cleared again so that pixels of the first, untinted drawing cannot be mistaken for the
    // second. The label colour multiplies the texel, which is why blue times red leaves black with
    // full alpha.
    glClear(GL_COLOR_BUFFER_BIT);
    label->visit();
    EXPECT_EQ(target.pixel(0, 0), (Pixel{255, 0, 0, 255})) << "white cell tinted red";
    EXPECT_EQ(target.pixel(2, 0), (Pixel{0, 0, 0, 255})) << "blue cell tinted red is black";
}

} // namespace

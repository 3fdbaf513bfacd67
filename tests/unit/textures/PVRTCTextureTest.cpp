// PVRTC files on a GL without PVRTC: the loader decodes every level to
// RGBA8888. Hand-made files of one colour pair, and the gradient fixtures
// of tools/make_pvr_fixtures.py, whose expected pixels (NAME.rgba) come from
// the format's description written out in tests/support/pvrtc_reference.py,
// both read back from the GL level by level; the decoder alone against the
// same pixels exactly, and against the format vendor's own decodes of its
// encoder's pictures and of hand-written blocks of the 2 bpp interpolated
// mode's flags; the texture's reported format and size; refusals.
#include <gtest/gtest.h>

#include "CCConfiguration.h"
#include "TextureTestSupport.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "platform/ImageCodecs.h"
#include "support/Settings.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"
#include "textures/CCTexturePVR.h"
#include "textures/PVRTCDecoder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::test;

namespace {

std::string pvrtcFixture(const std::string& name) { return std::string(VELMO_TEST_FIXTURES) + "/pvr/" + name; }

// A missing file gives an empty vector and no error. The callers notice it when parsing fails or
// the size check does.
std::vector<unsigned char> readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the lowest byte first whatever the host's order: 0x19 becomes 19 00 00 00.
void put32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
}

// A version-2 file of one level, pixel type 0x19 (4 bpp) or 0x18 (2 bpp).
std::vector<unsigned char> pvrV2(uint32_t width, uint32_t height, bool twoBitsPerPixel,
                                 const std::vector<unsigned char>& level) {
    std::vector<unsigned char> out;
    // Eleven words here, the four-byte tag and one more word make 13 words, the 52 bytes that the
    // first word states. Height comes before width, and the zero after them means no levels beyond
    // the first.
    for (uint32_t word : {52u, height, width, 0u, twoBitsPerPixel ? 0x18u : 0x19u, static_cast<uint32_t>(level.size()),
                          twoBitsPerPixel ? 2u : 4u, 0u, 0u, 0u, 0u}) {
        put32(out, word);
    }
    out.insert(out.end(), {'P', 'V', 'R', '!'});
    put32(out, 1);
    // The level starts directly behind the header, at byte 52.
    out.insert(out.end(), level.begin(), level.end());
    return out;
}

// Draws a level of the texture at its own size (the minifying filter then
// picks that level) and returns its pixels, top row first as in the file.
std::vector<unsigned char> drawLevel(CCTexture2D& texture, int width, int height) {
    // The target's size is what selects the level: a 16 x 16 texture drawn at 4 x 4 shrinks four
    // times and samples level 2.
    OffscreenTarget target(width, height);
    EXPECT_TRUE(target.complete());
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    pixelProjection(width, height);
    texture.drawInRect(CCRect(0, 0, static_cast<float>(width), static_cast<float>(height)));
    std::vector<uint8_t> bottomUp = target.pixels();
    std::vector<unsigned char> topDown;
    // The target's rows come bottom first, so they are copied from the last to the first to line
    // up with the file's order.
    for (int y = height - 1; y >= 0; --y) {
        auto row = bottomUp.begin() + static_cast<std::ptrdiff_t>(y) * width * 4;
        topDown.insert(topDown.end(), row, row + width * 4);
    }
    return topDown;
}

// The first pixel (x, y, top row first) more than tolerance away, or "".
std::string firstDifference(const std::vector<unsigned char>& actual, const unsigned char* expected, int width,
                            int height, int tolerance) {
    // Reads width * height * 4 bytes from both sides without checking their lengths, so the caller
    // must make sure that many are there.
    for (int i = 0; i < width * height * 4; ++i) {
        if (std::abs(actual[i] - expected[i]) > tolerance) {
            // With a width of 16, byte 70 belongs to pixel 17, reported as pixel 1,1 channel 2.
            int p = i / 4;
            char text[160];
            std::snprintf(text, sizeof text, "pixel %d,%d channel %d: %d, expected %d", p % width, p / width, i % 4,
                          actual[i], expected[i]);
            return text;
        }
    }
    return "";
}

class PVRTCRenderTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        CCConfiguration::sharedConfiguration()->gatherGPUInfo();
        // With PVRTC in the GL the decoder would not be what is tested. A fatal failure in SetUp
        // keeps the test body from running.
        ASSERT_FALSE(CCConfiguration::sharedConfiguration()->supportsPVRTC()) << "this GL has no PVRTC";
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/velmo-pvrtc-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
    }
    void TearDown() override {
        CCTexture2D::PVRImagesHavePremultipliedAlpha(false);
        CCTextureCache::purgeSharedTextureCache();
        CCConfiguration::purgeConfiguration();
        // The refusal test changes image.max_dimension in these shared settings, and a limit left
        // behind would refuse files in later tests.
        Settings::shared().reset();
        std::filesystem::remove_all(root);
        RenderTest::TearDown();
    }

    std::string writeFile(const std::string& name, const std::vector<unsigned char>& bytes) {
        std::string path = root + "/" + name;
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete when its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // A directory for each test, made in SetUp and removed with its contents in TearDown.
    std::string root;
};

// Levels of a parsed file, for the decoder alone.
class ParsedLevels : public CCTexturePVR {
public:
    // Tries version 2 and then version 3 on the same bytes, with no upload to the GL. Containers
    // are not unpacked here, so data must be a plain file. The callers keep data alive for as long
    // as they read the levels.
    bool parse(std::vector<unsigned char>& data) {
        auto len = static_cast<unsigned int>(data.size());
        return unpackPVRv2Data(data.data(), len) || unpackPVRv3Data(data.data(), len);
    }
    // The index is not checked; the callers stay below getNumberOfMipmaps().
    const ccPVRMipmap& level(unsigned int i) const { return m_asMipmaps[i]; }
    // The format information comes from the parsed header, so this and alpha() may be asked only
    // after parse() succeeded.
    bool twoBitsPerPixel() const { return m_pPixelFormatInfo->bpp == 2; }
    bool alpha() const { return m_pPixelFormatInfo->alpha; }
};

// Modulation only chooses a mix of colours A and B. When both widen to the same colour every mix
// gives it, so the expected pixel is known without a second decoder.
struct EqualColours {
    const char* name;
    bool twoBitsPerPixel;
    bool mode;
    // Colour word without the mode bit: B in the high half, A in the low.
    uint32_t colours;
    Pixel expected;
};

TEST_F(PVRTCRenderTest, BlocksWhoseTwoColoursAreEqualDecodeToThatColourWhateverTheModulation) {
    // Opaque: A is R5 G5 B4 (20, 10, 9: blue 9 widens to 19), B R5 G5 B5
    // (20, 10, 19). Translucent: A is A3 R4 G4 B3 (5, 12, 3, 6), B A3 R4 G4
    // B4 (5, 12, 3, 13): both widen to 25, 6, 27 with alpha 10 of 15.
    const uint32_t opaque = (0x8000u | 20u << 10 | 10u << 5 | 19u) << 16 | (0x8000u | 20u << 10 | 10u << 5 | 9u << 1);
    // The top bit of each half is clear, which marks it translucent. Red 12 widens from four bits
    // to five as 12 << 1 | 12 >> 3 = 25, and A's blue 6 from three bits as 6 << 2 | 6 >> 1 = 27,
    // the same as B's 13.
    const uint32_t translucent =
        (5u << 12 | 12u << 8 | 3u << 4 | 13u) << 16 | (5u << 12 | 12u << 8 | 3u << 4 | 6u << 1);
    // Five bits widen to eight by repeating the top bits: 20 gives 160 + 5 = 165 and 25 gives 200
    // + 6 = 206. Alpha 10 of 15 gives 170.
    const Pixel opaqueColour{165, 82, 156, 255}, translucentColour{206, 49, 222, 170};
    const EqualColours cases[] = {
        {"4 bpp", false, false, opaque, opaqueColour},
        {"4 bpp translucent", false, false, translucent, translucentColour},
        {"4 bpp punch-through", false, true, opaque, opaqueColour},
        {"2 bpp", true, false, opaque, opaqueColour},
        {"2 bpp interpolated", true, true, translucent, translucentColour},
    };
    // A fixed seed gives the same modulation words on each run, so a failure can be repeated.
    std::mt19937 random(72);
    for (const EqualColours& c : cases) {
        SCOPED_TRACE(c.name);
        // A block covers 8 x 4 pixels at 2 bpp and 4 x 4 at 4 bpp, so the wider image keeps the
        // grid at 4 x 4 blocks.
        const int width = c.twoBitsPerPixel ? 32 : 16, height = 16;
        const int blocks = 16; // 4 x 4 blocks either way
        // Every block the same modulation word, so the code of a pixel is
        // known where it matters (punch-through).
        const uint32_t modulation = random();
        std::vector<unsigned char> level;
        // Identical blocks make their order in the file irrelevant, so this test does not depend
        // on the Morton order.
        for (int i = 0; i < blocks; ++i) {
            // Each block is eight bytes, the modulation word before the colour word. Sixteen of
            // them are 128 bytes, which is both 16 x 16 at 4 bpp and 32 x 16 at 2 bpp.
            put32(level, modulation);
            // The mode bit is the lowest bit of the colour word, which both colour constants leave
            // clear.
            put32(level, c.colours | (c.mode ? 1u : 0u));
        }
        std::string path = writeFile("equal.pvr", pvrV2(width, height, c.twoBitsPerPixel, level));
        CCTexture2D texture;
        ASSERT_TRUE(texture.initWithPVRFile(path.c_str()));
        std::vector<unsigned char> pixels = drawLevel(texture, width, height);
        int punched = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = &pixels[static_cast<size_t>(y * width + x) * 4];
                Pixel expected = c.expected;
                // Code 2 of the punch-through mode has no alpha.
                if (!c.twoBitsPerPixel && c.mode && ((modulation >> (2 * ((y % 4) * 4 + x % 4))) & 3) == 2) {
                    // Codes take two bits each, row by row from the lowest. Image pixel 5,2 is 1,2
                    // within its block, so index 9 and a shift of 18. Only the alpha changes; the
                    // colour is still compared.
                    expected.a = 0;
                    ++punched;
                }
                // ASSERT stops at the first wrong pixel, where EXPECT could print hundreds of
                // messages.
                ASSERT_TRUE(pixelNear(Pixel{p[0], p[1], p[2], p[3]}, expected, 1)) << "at " << x << "," << y;
            }
        }
        // Without a code 2 in the random word the alpha branch above would never run and the
        // punch-through case would prove nothing.
        if (!c.twoBitsPerPixel && c.mode) {
            EXPECT_GT(punched, 0) << "the modulation word holds code 2 somewhere";
        }
    }
}

// The reference file holds the RGBA pixels of every level back to back, top row first. The levels
// field counts level 0 too.
struct GradientCase {
    const char* file;
    const char* pixels; // the reference's NAME.rgba
    unsigned int width, height, levels;
    CCTexture2DPixelFormat format;
};

// The chains run down to 1 x 1: five levels from 16 and six from 32. The gzip copy of the 4 bpp
// chain shares the plain file's reference.
const GradientCase kGradients[] = {
    {"pvrtc4_gradient.pvr", "pvrtc4_gradient.rgba", 16, 16, 1, kCCTexture2DPixelFormat_PVRTC4},
    {"pvrtc4_punch_through.pvr", "pvrtc4_punch_through.rgba", 16, 16, 1, kCCTexture2DPixelFormat_PVRTC4},
    {"pvrtc2_interpolated.pvr", "pvrtc2_interpolated.rgba", 32, 32, 1, kCCTexture2DPixelFormat_PVRTC2},
    {"pvrtc2_direct.pvr", "pvrtc2_direct.rgba", 32, 16, 1, kCCTexture2DPixelFormat_PVRTC2},
    {"pvrtc4_wrap.pvr", "pvrtc4_wrap.rgba", 16, 16, 1, kCCTexture2DPixelFormat_PVRTC4},
    {"pvrtc4_wide_rgb.pvr", "pvrtc4_wide_rgb.rgba", 32, 16, 1, kCCTexture2DPixelFormat_PVRTC4},
    {"pvrtc2_tall_rgb.pvr", "pvrtc2_tall_rgb.rgba", 16, 32, 1, kCCTexture2DPixelFormat_PVRTC2},
    {"pvrtc4_chain.pvr", "pvrtc4_chain.rgba", 16, 16, 5, kCCTexture2DPixelFormat_PVRTC4},
    {"PVRTC4_CHAIN.PVR.GZ", "pvrtc4_chain.rgba", 16, 16, 5, kCCTexture2DPixelFormat_PVRTC4},
    {"pvrtc2_chain.pvr", "pvrtc2_chain.rgba", 32, 32, 6, kCCTexture2DPixelFormat_PVRTC2},
    {"pvrtc4_sprite.pvr.ccz", "pvrtc4_sprite.rgba", 32, 32, 1, kCCTexture2DPixelFormat_PVRTC4},
};

TEST_F(PVRTCRenderTest, GradientFilesDecodeToTheReferencePixelsAtEveryLevel) {
    for (const GradientCase& c : kGradients) {
        SCOPED_TRACE(c.file);
        std::vector<unsigned char> expected = readWhole(pvrtcFixture(c.pixels));
        CCTexture2D texture;
        ASSERT_TRUE(texture.initWithPVRFile(pvrtcFixture(c.file).c_str()));
        // The texture reports PVRTC although the pixels given to the GL are decoded RGBA8888.
        EXPECT_EQ(texture.getPixelFormat(), c.format) << "the file's format, as on a GL that has it";
        EXPECT_EQ(texture.getPixelsWide(), c.width);
        EXPECT_EQ(texture.getPixelsHigh(), c.height);
        EXPECT_EQ(texture.getContentSizeInPixels().width, static_cast<float>(c.width));
        EXPECT_EQ(texture.getContentSizeInPixels().height, static_cast<float>(c.height));
        EXPECT_EQ(texture.hasMipmaps(), c.levels > 1);
        EXPECT_FALSE(texture.hasPremultipliedAlpha());
        // Byte position of the current level in the reference. The 16 x 16 chain adds 1024, 256,
        // 64, 16 and 4 to end at 1364.
        size_t offset = 0;
        int width = static_cast<int>(c.width), height = static_cast<int>(c.height);
        for (unsigned int level = 0; level < c.levels; ++level) {
            SCOPED_TRACE("level " + std::to_string(level));
            // Must come before the comparison, which reads the expected bytes without a length
            // check of its own.
            ASSERT_LE(offset + static_cast<size_t>(width) * height * 4, expected.size());
            std::vector<unsigned char> drawn = drawLevel(texture, width, height);
            // These pixels went through a GL draw, hence the tolerance of 1. The decoder alone is
            // held to 0 in the next test.
            EXPECT_EQ(firstDifference(drawn, expected.data() + offset, width, height, 1), "");
            offset += static_cast<size_t>(width) * height * 4;
            // Halves each side but never below 1, the GL's own rule for the size of the next
            // level.
            width = std::max(width / 2, 1);
            height = std::max(height / 2, 1);
        }
        EXPECT_EQ(offset, expected.size()) << "every level of the reference was drawn";
    }
}

TEST_F(PVRTCRenderTest, TheDecoderGivesTheReferencePixelsExactly) {
    for (const GradientCase& c : kGradients) {
        // The gzip file needs its own comparison because its name is upper case and the search for
        // ".pvr." misses it.
        if (std::string(c.file).find(".pvr.") != std::string::npos || std::string(c.file) == "PVRTC4_CHAIN.PVR.GZ") {
            continue; // the containers hold the same files as the plain ones
        }
        SCOPED_TRACE(c.file);
        std::vector<unsigned char> data = readWhole(pvrtcFixture(c.file));
        std::vector<unsigned char> expected = readWhole(pvrtcFixture(c.pixels));
        auto* levels = new ParsedLevels();
        ASSERT_TRUE(levels->parse(data));
        ASSERT_EQ(levels->getNumberOfMipmaps(), c.levels);
        size_t offset = 0;
        uint32_t width = c.width, height = c.height;
        for (unsigned int i = 0; i < c.levels; ++i) {
            const ccPVRMipmap& level = levels->level(i);
            // The parser and the decoder work out a level's length separately. They must agree,
            // since decode() refuses data that is too short.
            EXPECT_EQ(level.len, PVRTCDecoder::levelBytes(width, height, levels->twoBitsPerPixel()));
            std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
            ASSERT_TRUE(PVRTCDecoder::decode(level.address, level.len, width, height, levels->twoBitsPerPixel(),
                                             levels->alpha(), pixels.data()));
            // Tolerance 0, because no GL sampling or rounding lies between the decoder and these
            // bytes.
            EXPECT_EQ(
                firstDifference(pixels, expected.data() + offset, static_cast<int>(width), static_cast<int>(height), 0),
                "")
                << "level " << i;
            offset += pixels.size();
            width = std::max<uint32_t>(width / 2, 1);
            height = std::max<uint32_t>(height / 2, 1);
        }
        levels->release();
    }

    // What the fixtures show: the wrap brings the white last column and row
    // to the first pixel, and punch-through leaves holes.
    std::vector<unsigned char> wrap = readWhole(pvrtcFixture("pvrtc4_wrap.rgba"));
    // At 4 bpp the first pixel lies midway between four blocks and takes a quarter of each; three
    // of them are reached by wrapping round the edges. Three white quarters give 191 of 255.
    EXPECT_EQ(std::vector<unsigned char>(wrap.begin(), wrap.begin() + 4),
              (std::vector<unsigned char>{191, 191, 191, 255}));
    std::vector<unsigned char> punched = readWhole(pvrtcFixture("pvrtc4_punch_through.rgba"));
    int holes = 0;
    // Starts at byte 3 and steps by 4 to visit just the alpha values.
    for (size_t i = 3; i < punched.size(); i += 4) {
        holes += punched[i] == 0;
    }
    EXPECT_GT(holes, 0);

    // Short data, and sides the Morton order cannot take.
    std::vector<unsigned char> blocks(32, 0), out(8 * 8 * 4, 1);
    // An 8 x 8 image at 4 bpp is 2 x 2 blocks of eight bytes, so 31 bytes are one short.
    EXPECT_FALSE(PVRTCDecoder::decode(blocks.data(), 31, 8, 8, false, true, out.data()));
    // The full 32 bytes are passed here, so the width of 6, which is no power of two, is what gets
    // refused; the next call does the same for a side of 0.
    EXPECT_FALSE(PVRTCDecoder::decode(blocks.data(), 32, 6, 8, false, true, out.data()));
    EXPECT_FALSE(PVRTCDecoder::decode(blocks.data(), 32, 8, 0, false, true, out.data()));
    EXPECT_EQ(out, std::vector<unsigned char>(8 * 8 * 4, 1)) << "nothing written";
    // Even a single pixel takes the smallest grid of 2 x 2 blocks, four times eight bytes.
    EXPECT_EQ(PVRTCDecoder::levelBytes(1, 1, true), 32u);
    // At 2 bpp 64 pixels across are 8 blocks and 32 down are 8 blocks, at eight bytes each.
    EXPECT_EQ(PVRTCDecoder::levelBytes(64, 32, true), 8u * 8 * 8);
}

// Level 0 of each file against the vendor tool's decode of it (NAME.dec.png,
// read through CCImage, so both sides are compared premultiplied).
TEST_F(PVRTCRenderTest, TheDecoderGivesTheVendorsOwnDecodes) {
    const std::string vendor = std::string(VELMO_TEST_FIXTURES) + "/pvrtc/";
    const std::string pvr = std::string(VELMO_TEST_FIXTURES) + "/pvr/";
    // The base is completed with ".pvr" for the encoded file and ".dec.png" for the picture it
    // must decode to.
    const struct {
        std::string base;
        uint32_t width, height;
    } cases[] = {
        {vendor + "icon256-PVRTC1_2", 256, 256},    {vendor + "icon256-PVRTC1_4", 256, 256},
        {vendor + "tiles128x64-PVRTC1_2", 128, 64}, {vendor + "tiles128x64-PVRTC1_4", 128, 64},
        {pvr + "pvrtc2_flags_clear", 32, 16},       {pvr + "pvrtc2_flags_horizontal", 32, 16},
        {pvr + "pvrtc2_flags_vertical", 32, 16},    {pvr + "pvrtc2_flags_mixed", 32, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        std::vector<unsigned char> data = readWhole(c.base + ".pvr");
        auto* levels = new ParsedLevels();
        ASSERT_TRUE(levels->parse(data));
        std::vector<unsigned char> pixels(static_cast<size_t>(c.width) * c.height * 4);
        ASSERT_TRUE(PVRTCDecoder::decode(levels->level(0).address, levels->level(0).len, c.width, c.height,
                                         levels->twoBitsPerPixel(), levels->alpha(), pixels.data()));
        // The levels can go now, since the comparison below needs only the decoded pixels.
        levels->release();
        // The decoder returns straight alpha while the image reader multiplies colour by alpha, so
        // the same step is applied here before comparing. Alpha itself is left as it is.
        for (size_t i = 0; i < pixels.size(); i += 4) {
            for (size_t k = 0; k < 3; ++k) {
                pixels[i + k] = imagecodec::premultiply(pixels[i + k], pixels[i + 3]);
            }
        }
        CCImage expected;
        ASSERT_TRUE(expected.initWithImageFile((c.base + ".dec.png").c_str()));
        ASSERT_EQ(expected.getWidth(), c.width);
        ASSERT_EQ(expected.getHeight(), c.height);
        // Level 0 must match to the last bit, after the same premultiplication on both sides.
        EXPECT_EQ(firstDifference(pixels, expected.getData(), static_cast<int>(c.width), static_cast<int>(c.height), 0),
                  "");
    }
}

TEST_F(PVRTCRenderTest, TheSmallestChainsLoadWithTheirLevelsFormatsAndBitsPerPixel) {
    // 8 x 8 at 4 bpp with four levels of 32 bytes (2 x 2 blocks each).
    std::vector<unsigned char> data = readWhole(pvrtcFixture("v2_pvrtc4.pvr"));
    auto* levels = new ParsedLevels();
    ASSERT_TRUE(levels->parse(data));
    ASSERT_EQ(levels->getNumberOfMipmaps(), 4u);
    for (unsigned int i = 0; i < 4; ++i) {
        // Only the 8 x 8 level needs 32 bytes for its pixels. The 4 x 4 level would fit in one
        // block, but it and the smaller ones are still stored as 2 x 2 blocks.
        EXPECT_EQ(levels->level(i).len, 32u);
    }
    levels->release();

    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    const std::string four = pvrtcFixture("v2_pvrtc4.pvr"), two = pvrtcFixture("v3_pvrtc2.pvr");
    CCTexture2D* fourBits = cache->addImage(four.c_str());
    ASSERT_NE(fourBits, nullptr);
    EXPECT_TRUE(fourBits->hasMipmaps());
    // The cached texture too keeps the file's format, which the bits per pixel in the dump below
    // depend on.
    EXPECT_EQ(fourBits->getPixelFormat(), kCCTexture2DPixelFormat_PVRTC4);
    CCTexture2D* twoBits = cache->addImage(two.c_str());
    ASSERT_NE(twoBits, nullptr);
    EXPECT_EQ(twoBits->getPixelFormat(), kCCTexture2DPixelFormat_PVRTC2);
    EXPECT_EQ(twoBits->getPixelsWide(), 16u);
    EXPECT_EQ(twoBits->getPixelsHigh(), 8u);
    EXPECT_FALSE(CCConfiguration::sharedConfiguration()->supportsPVRTC()) << "still what the GL offers";
    // Premultiplied as the process-wide setting says, decoded or not.
    CCTexture2D::PVRImagesHavePremultipliedAlpha(true);
    CCTexture2D premultiplied;
    // Loaded into a texture of its own, because the cache would return the one already loaded for
    // this path under the other setting.
    EXPECT_TRUE(premultiplied.initWithPVRFile(two.c_str()));
    EXPECT_TRUE(premultiplied.hasPremultipliedAlpha());
    CCTexture2D::PVRImagesHavePremultipliedAlpha(false);
    std::string log = captureStdout([&] { cache->dumpCachedTextureInfo(); });
    // Memory is counted at the file's bits per pixel: 8 x 8 at 4 bpp is 32 bytes, which rounds
    // down to 0 KB. At the decoded format the line would say 32 bpp.
    EXPECT_NE(log.find(" 8 x 8 @ 4 bpp => 0 KB"), std::string::npos) << log;
    EXPECT_NE(log.find(" 16 x 8 @ 2 bpp => 0 KB"), std::string::npos) << log;
}

TEST_F(PVRTCRenderTest, FilesTheDecoderCannotTakeAreRefused) {
    struct Refusal {
        const char* file;
        const char* setting; // image.max_dimension, or null
        const char* logged;
    };
    // A limit of 15 is below both sides of the 16 x 16 file. A limit of 16 is exceeded only by the
    // height of the 16 x 32 file, so each side has to be checked.
    const Refusal refusals[] = {
        {"bad_pvrtc4_truncated_level.pvr", nullptr, "PVR mipmap level 4 is truncated (31 bytes of 32)"},
        {"bad_pvrtc4_npot.pvr", nullptr,
         "engine: TexturePVR: Error uploading compressed texture level: 0 . glError: 0x0501"},
        {"pvrtc4_chain.pvr", "15",
         "engine: WARNING: PVRTC image 16 x 16 pixels is over the image.max_dimension setting (15)"},
        {"pvrtc2_tall_rgb.pvr", "16",
         "engine: WARNING: PVRTC image 16 x 32 pixels is over the image.max_dimension setting (16)"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.file);
        // Reset on each turn, so that a limit set for one row does not decide the next.
        Settings::shared().reset();
        if (r.setting) {
            Settings::shared().set("image.max_dimension", r.setting);
        }
        CCTexture2D texture;
        std::string path = pvrtcFixture(r.file);
        std::string log = captureStdout([&] { EXPECT_FALSE(texture.initWithPVRFile(path.c_str())); });
        // The specific reason and the texture's general line must both be there; the second alone
        // would not show that the intended rule refused the file.
        EXPECT_NE(log.find(r.logged), std::string::npos) << log;
        EXPECT_NE(log.find("engine: Couldn't load PVR image " + path), std::string::npos) << log;
        EXPECT_EQ(texture.getName(), 0u);
    }
    // At the limit the file loads.
    Settings::shared().set("image.max_dimension", "16");
    // The limit is inclusive: the 16 x 16 chain refused above at 15 loads at 16.
    CCTexture2D texture;
    EXPECT_TRUE(texture.initWithPVRFile(pvrtcFixture("pvrtc4_chain.pvr").c_str()));
}

} // namespace

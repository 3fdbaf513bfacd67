// PowerVR files (fixtures from tools/make_pvr_fixtures.py): every plain pixel
// format of both versions read back from the GL, mipmap chains and the
// containers, the refusals with their log lines, the premultiplied setting
// and the texture state cache after a load. PVRTC files, which this GL
// decodes, are PVRTCTextureTest's.
#include <gtest/gtest.h>

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "TextureTestSupport.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDictionary.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"
#include "textures/CCTextureETC.h"
#include "textures/CCTexturePVR.h"

#include <string>
#include <vector>

using namespace engine;
using namespace engine::test;

namespace {

// The name is used as given, so the upper-case names in the tables below must match the files' own
// spelling where the file system tells case apart.
std::string fixture(const std::string& name) { return std::string(VELMO_TEST_FIXTURES) + "/pvr/" + name; }

// The premultiplied setting, the configuration and the texture cache are process-wide. SetUp and
// TearDown both put the setting back to false, so a test that turns it on cannot change the next
// one.
class TexturePVRRenderTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // The tests ask this shared object what the GL supports (BGRA pixels, sizes that are no
        // power of two), so it is filled before a test body runs.
        CCConfiguration::sharedConfiguration()->gatherGPUInfo();
        CCTexture2D::PVRImagesHavePremultipliedAlpha(false);
    }
    void TearDown() override {
        CCTexture2D::PVRImagesHavePremultipliedAlpha(false);
        // Cached textures are let go before RenderTest::TearDown runs, in the reverse order of
        // SetUp.
        CCTextureCache::purgeSharedTextureCache();
        CCConfiguration::purgeConfiguration();
        RenderTest::TearDown();
    }

    // Draws the texture over a size x size target (one texel per pixel at
    // the full size) and returns the target's pixels.
    static Pixel drawAndRead(CCTexture2D& texture, int width, int height, int x, int y) {
        OffscreenTarget target(width, height);
        EXPECT_TRUE(target.complete());
        // Cleared to transparent black, so a pixel the draw misses reads 0, 0, 0, 0 and cannot
        // pass for an opaque colour.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        pixelProjection(width, height);
        texture.drawInRect(CCRect(0, 0, static_cast<float>(width), static_cast<float>(height)));
        // The target counts y from the bottom: in a 4 x 4 target the top-left pixel is 0, 3.
        return target.pixel(x, y);
    }

    // Asks the GL for the filter instead of trusting a field of the texture. The bind goes through
    // the state cache, so the cache still knows what is bound afterwards.
    static GLint minFilterOf(GLuint name) {
        ccGLBindTexture2D(name);
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        return filter;
    }
};

// One file of the format table. The name is completed by the test to a version prefix, this name
// and ".pvr"; format is what the texture must report, which need not be the file's own channel
// order.
struct FormatCase {
    const char* name;
    CCTexture2DPixelFormat format;
    // Read back: top-left, top-right, bottom-left, bottom-right quadrant.
    Pixel quadrants[4];
};

constexpr Pixel kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

// The bgra8888 file is reported as RGBA8888. The two RGB formats store no alpha, so their fourth
// quadrant reads 255 where the formats with alpha read 0. I8 repeats its value in red, green and
// blue and is opaque.
const FormatCase kFormats[] = {
    {"rgba8888", kCCTexture2DPixelFormat_RGBA8888, {kRed, kGreen, kBlue, {255, 255, 255, 0}}},
    {"bgra8888", kCCTexture2DPixelFormat_RGBA8888, {kRed, kGreen, kBlue, {255, 255, 255, 0}}},
    {"rgba4444", kCCTexture2DPixelFormat_RGBA4444, {kRed, kGreen, kBlue, {255, 255, 255, 0}}},
    {"rgba5551", kCCTexture2DPixelFormat_RGB5A1, {kRed, kGreen, kBlue, {255, 255, 255, 0}}},
    {"rgb565", kCCTexture2DPixelFormat_RGB565, {kRed, kGreen, kBlue, {255, 255, 255, 255}}},
    {"rgb888", kCCTexture2DPixelFormat_RGB888, {kRed, kGreen, kBlue, {255, 255, 255, 255}}},
    // Alpha only: black with the file's alpha.
    {"a8", kCCTexture2DPixelFormat_A8, {{0, 0, 0, 255}, {0, 0, 0, 170}, {0, 0, 0, 85}, {0, 0, 0, 0}}},
    {"i8", kCCTexture2DPixelFormat_I8, {{0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 255}, {255, 255, 255, 255}}},
    {"ai88",
     kCCTexture2DPixelFormat_AI88,
     {{0, 0, 0, 255}, {85, 85, 85, 170}, {170, 170, 170, 85}, {255, 255, 255, 0}}},
};

TEST_F(TexturePVRRenderTest, EveryPlainFormatOfBothVersionsLoadsWithItsPixels) {
    // Checked first, so that a GL without BGRA stops here with a clear message and not at the
    // bgra8888 row of the table.
    ASSERT_TRUE(CCConfiguration::sharedConfiguration()->supportsBGRA8888()) << "this GL takes BGRA pixels";
    // Two versions times nine formats make 18 files. A failed ASSERT in the loop ends the whole
    // test, and the trace names the file it stopped at.
    for (const char* version : {"v2_", "v3_"}) {
        for (const FormatCase& c : kFormats) {
            std::string file = std::string(version) + c.name + ".pvr";
            SCOPED_TRACE(file);
            CCTexture2D texture;
            ASSERT_TRUE(texture.initWithPVRFile(fixture(file).c_str()));
            EXPECT_NE(texture.getName(), 0u);
            EXPECT_EQ(texture.getPixelFormat(), c.format);
            EXPECT_EQ(texture.getPixelsWide(), 4u);
            EXPECT_EQ(texture.getPixelsHigh(), 4u);
            EXPECT_EQ(texture.getContentSizeInPixels().width, 4.0f);
            // A maximum of 1 on both axes means that the 4 x 4 image fills its texture with no
            // padding.
            EXPECT_EQ(texture.getMaxS(), 1.0f);
            EXPECT_EQ(texture.getMaxT(), 1.0f);
            EXPECT_FALSE(texture.hasMipmaps());
            EXPECT_FALSE(texture.hasPremultipliedAlpha());
            // A file of one level needs a filter that samples no mipmaps; with a mipmap filter the
            // GL would treat the texture as incomplete and not sample its texels.
            EXPECT_EQ(minFilterOf(texture.getName()), GL_LINEAR);
            // Pixel positions in the order of FormatCase::quadrants, with y counted upwards, so
            // the top quadrants have y = 3.
            const int at[4][2] = {{0, 3}, {3, 3}, {0, 0}, {3, 0}};
            for (int q = 0; q < 4; ++q) {
                // At 4 x 4 on 4 x 4 each pixel centre meets a texel centre, so the linear filter
                // returns one unmixed texel. The tolerance of 1 leaves room for rounding.
                EXPECT_TRUE(pixelNear(drawAndRead(texture, 4, 4, at[q][0], at[q][1]), c.quadrants[q], 1))
                    << "quadrant " << q;
            }
        }
    }
}

// A mipmapped file with the size of its level 0. Entry 0 of levelSizes belongs to level 1, since
// level 0 is drawn at width x height.
struct ChainCase {
    const char* file;
    unsigned int width, height;
    // The sizes drawn to reach levels 1, 2 and 3.
    int levelSizes[3][2];
};

TEST_F(TexturePVRRenderTest, MipmapChainsLoadEveryLevelFromEveryContainer) {
    const ChainCase cases[] = {
        {"v2_rgba8888_mips.pvr", 8, 8, {{4, 4}, {2, 2}, {1, 1}}},
        {"v3_rgba8888_mips.pvr", 8, 8, {{4, 4}, {2, 2}, {1, 1}}},
        // Non-square chains end in levels narrower than two pixels.
        {"v2_rgba8888_wide_mips.pvr", 8, 4, {{4, 2}, {2, 1}, {1, 1}}},
        {"v3_rgba8888_wide_mips.pvr", 8, 4, {{4, 2}, {2, 1}, {1, 1}}},
        {"v2_rgba8888_mips.pvr.ccz", 8, 8, {{4, 4}, {2, 2}, {1, 1}}},
        {"V3_RGBA8888_MIPS.PVR.GZ", 8, 8, {{4, 4}, {2, 2}, {1, 1}}},
    };
    // Levels 1, 2 and 3 each have a colour of their own, so the colour read back tells which level
    // the GL sampled.
    const Pixel levelColours[3] = {{0, 255, 255, 255}, {255, 0, 255, 255}, {255, 255, 0, 255}};
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.file);
        // The loader is first checked without a texture around it. It is reference counted, hence
        // new and release instead of a local object.
        auto* pvr = new CCTexturePVR();
        ASSERT_TRUE(pvr->initWithContentsOfFile(fixture(c.file).c_str()));
        // The count includes level 0: 8, 4, 2 and 1 pixels wide make four levels.
        EXPECT_EQ(pvr->getNumberOfMipmaps(), 4u);
        EXPECT_EQ(pvr->getWidth(), c.width);
        EXPECT_EQ(pvr->getHeight(), c.height);
        EXPECT_EQ(pvr->getFormat(), kCCTexture2DPixelFormat_RGBA8888);
        pvr->release();

        CCTexture2D texture;
        std::string log;
        // The load is captured because its warnings are checked below. ASSERT_TRUE returns from
        // the lambda only, so the test body goes on after a failure here.
        log = captureStdout([&] { ASSERT_TRUE(texture.initWithPVRFile(fixture(c.file).c_str())); });
        EXPECT_TRUE(texture.hasMipmaps());
        EXPECT_EQ(texture.getPixelsWide(), c.width);
        // This filter takes the nearest level without mixing two of them, which is what lets the
        // draws below isolate a level.
        EXPECT_EQ(minFilterOf(texture.getName()), GL_LINEAR_MIPMAP_NEAREST);
        int w = static_cast<int>(c.width), h = static_cast<int>(c.height);
        EXPECT_TRUE(pixelNear(drawAndRead(texture, w, h, 0, h - 1), kRed, 1)) << "level 0, top-left";
        EXPECT_TRUE(pixelNear(drawAndRead(texture, w, h, w - 1, 0), {255, 255, 255, 0}, 1)) << "level 0, bottom-right";
        // The level follows from the larger reduction of the two axes. The 8 x 4 texture drawn at
        // 1 x 1 shrinks 8 times across and 4 times down, and log2 of 8 selects level 3.
        for (int level = 0; level < 3; ++level) {
            EXPECT_TRUE(pixelNear(drawAndRead(texture, c.levelSizes[level][0], c.levelSizes[level][1], 0, 0),
                                  levelColours[level], 1))
                << "level " << level + 1;
        }
        // Comparing with wide checks both directions: the 8 x 4 chains must warn about 4 x 2 and 2
        // x 1, and the square chains must not warn at all.
        bool wide = c.width != c.height;
        EXPECT_EQ(log.find("Mipmap level 1 is not squared. Texture won't render correctly. width=4 != height=2") !=
                      std::string::npos,
                  wide)
            << log;
        EXPECT_EQ(log.find("Mipmap level 2 is not squared") != std::string::npos, wide) << log;
        EXPECT_EQ(log.find("Mipmap level 3 is not squared"), std::string::npos) << "1 x 1 is square";
    }

    // A shorter chain with 16-bit texels, so that neither the count of four nor the RGBA8888
    // format could be a constant.
    CCTexturePVR* small = new CCTexturePVR();
    ASSERT_TRUE(small->initWithContentsOfFile(fixture("v3_rgba4444_mips.pvr").c_str()));
    EXPECT_EQ(small->getNumberOfMipmaps(), 3u);
    EXPECT_EQ(small->getFormat(), kCCTexture2DPixelFormat_RGBA4444);
    small->release();
}

TEST_F(TexturePVRRenderTest, OddSizesFlippedImagesAndMetadataLoad) {
    CCTexture2D npot;
    // The 3 x 5 file depends on this capability, so a GL without it fails here and not in the
    // load.
    ASSERT_TRUE(CCConfiguration::sharedConfiguration()->supportsNPOT());
    ASSERT_TRUE(npot.initWithPVRFile(fixture("v2_npot.pvr").c_str()));
    EXPECT_EQ(npot.getPixelsWide(), 3u);
    EXPECT_EQ(npot.getPixelsHigh(), 5u);
    EXPECT_TRUE(pixelNear(drawAndRead(npot, 3, 5, 0, 4), kRed, 1));

    CCTexture2D flipped;
    // A flipped image is only warned about; the load itself must still succeed.
    std::string log = captureStdout([&] { EXPECT_TRUE(flipped.initWithPVRFile(fixture("v2_flipped.pvr").c_str())); });
    EXPECT_NE(log.find("engine: WARNING: Image is flipped. Regenerate it using PVRTexTool"), std::string::npos) << log;

    CCTexture2D metadata;
    ASSERT_TRUE(metadata.initWithPVRFile(fixture("v3_metadata.pvr").c_str()));
    // Pixel 3, 3 is the top-right quadrant. Texels read from the metadata onwards would be shifted
    // and not give green there.
    EXPECT_TRUE(pixelNear(drawAndRead(metadata, 4, 4, 3, 3), kGreen, 1)) << "levels start after the metadata";
    EXPECT_FALSE(metadata.hasPremultipliedAlpha()) << "the file's flag is not taken over";
}

TEST_F(TexturePVRRenderTest, FilesThatDoNotFitTheirHeadersAreRefused) {
    struct Refusal {
        const char* file;
        const char* logged; // empty: only the texture's own line
        // Defaults to null, so most rows name only what must be logged.
        const char* notLogged = nullptr;
    };
    // The texts must match the loader's log letter for letter, including its spelling. The byte
    // counts follow from four bytes per texel: 64 for a 4 x 4 level, and 4 for level 2, which is 1
    // x 1.
    const Refusal refusals[] = {
        {"bad_short_header.pvr", ""},
        {"bad_v2_data_length.pvr", "engine: WARNING: pvr file version mismatch"},
        // A data length that wraps 32 bits would walk levels far past the file.
        {"bad_v2_data_length_wraps.pvr", "engine: WARNING: pvr file version mismatch", "Maximum number of mipmaps"},
        {"bad_v2_truncated_level.pvr", "PVR mipmap level 0 is truncated (20 bytes of 64)"},
        {"bad_v2_no_data.pvr", "PVR file holds no image data"},
        {"bad_v2_huge.pvr", "PVR mipmap level 0 is truncated"},
        {"bad_v2_sixteen_levels.pvr",
         "TexturePVR: Maximum number of mipmaps reached. Increase the CC_PVRMIPMAP_MAX value"},
        {"bad_v3_metadata_past_end.pvr", ""},
        {"bad_v3_metadata_wraps.pvr", ""},
        {"bad_v3_truncated_level.pvr", "PVR mipmap level 0 is truncated (63 bytes of 64)"},
        {"bad_v3_missing_level.pvr", "PVR mipmap level 2 is truncated (0 bytes of 4)"},
        {"bad_v3_no_mipmaps.pvr", "PVR file holds no image data"},
        {"bad_v3_sixteen_mipmaps.pvr",
         "TexturePVR: Maximum number of mimpaps reached. Increate the CC_PVRMIPMAP_MAX value"},
        {"bad_v3_huge.pvr", "PVR mipmap level 0 is truncated"},
        {"bad_v3_unknown_format.pvr", "engine: WARNING: unsupported pvr pixelformat: 61626700"},
        {"bad_version.pvr", "engine: WARNING: pvr file version mismatch"},
        {"v2_rgb555.pvr", "engine: WARNING: Unsupported PVR Pixel Format: 0x14. Re-encode it with a OpenGL "
                          "pixel format variant"},
        {"v2_a8_too_wide.pvr.gz", "engine: TexturePVR: Error uploading compressed texture level: 0 . glError: 0x0501"},
        {"missing.pvr", ""},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.file);
        CCTexture2D texture;
        std::string path = fixture(r.file);
        std::string log = captureStdout([&] { EXPECT_FALSE(texture.initWithPVRFile(path.c_str())); });
        // The texture adds this line whatever the loader's reason was, so it is expected for each
        // row, the missing file included.
        EXPECT_NE(log.find("engine: Couldn't load PVR image " + path), std::string::npos) << log;
        EXPECT_NE(log.find(r.logged), std::string::npos) << log;
        // The wrapping length has to be refused before the levels are walked; the mipmap maximum
        // in the log would show that the walk had started.
        if (r.notLogged) {
            EXPECT_EQ(log.find(r.notLogged), std::string::npos) << log;
        }
        // A refused load leaves the texture without a GL name and with no size.
        EXPECT_EQ(texture.getName(), 0u);
        EXPECT_EQ(texture.getPixelsWide(), 0u);
    }
}

TEST_F(TexturePVRRenderTest, PremultipliedAlphaFollowsTheSettingTheDirectorPasses) {
    // The setting has to be in place before the load that is to follow it.
    CCTexture2D::PVRImagesHavePremultipliedAlpha(true);
    CCTexture2D marked;
    ASSERT_TRUE(marked.initWithPVRFile(fixture("v2_rgba8888.pvr").c_str()));
    EXPECT_TRUE(marked.hasPremultipliedAlpha());
    CCTexture2D::PVRImagesHavePremultipliedAlpha(false);
    CCTexture2D unmarked;
    ASSERT_TRUE(unmarked.initWithPVRFile(fixture("v3_metadata.pvr").c_str()));
    EXPECT_FALSE(unmarked.hasPremultipliedAlpha()) << "the file's own flag is not taken over";

    // A new director passes the configuration's value on, false by default.
    for (bool configured : {true, false}) {
        // The true turn comes first. The false turn sets nothing and relies on the purge at the
        // end of the loop to bring the default back.
        if (configured) {
            CCConfiguration::sharedConfiguration()->getValueDictionary()->setObject(
                CCBool::create(true), "engine.texture.pvrv2_has_alpha_premultiplied");
        }
        // Set to the opposite beforehand, so the expected value can only have come from the
        // director.
        CCTexture2D::PVRImagesHavePremultipliedAlpha(!configured);
        // Called for its side effect: making the director passes the configured value on, so the
        // dictionary entry must already be there.
        CCDirector::sharedDirector();
        CCTexture2D texture;
        ASSERT_TRUE(texture.initWithPVRFile(fixture("v3_rgba8888.pvr").c_str()));
        EXPECT_EQ(texture.hasPremultipliedAlpha(), configured);
        // The purge also drops the configuration with the value set above.
        CCDirector::sharedDirector()->end();
        // The second turn needs a newly made director, so both calls run before the loop goes
        // round.
        CCDirector::sharedDirector()->mainLoop();
    }
}

TEST_F(TexturePVRRenderTest, LoadingKeepsTheTextureCacheTrueAndFreesTheOldName) {
    GLuint other = 0;
    glGenTextures(1, &other);
    // From here on the state cache holds other as the bound texture.
    ccGLBindTexture2D(other);

    CCTexture2D texture;
    ASSERT_TRUE(texture.initWithPVRFile(fixture("v2_rgba8888.pvr").c_str()));
    GLuint first = texture.getName();
    // Had the load bound its texture behind the cache's back, the cache would still hold other and
    // skip this bind, and the GL would report the loaded texture instead.
    ccGLBindTexture2D(other);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), other) << "the load's own bind went through the state cache";

    ASSERT_TRUE(texture.initWithPVRFile(fixture("v3_rgba4444.pvr").c_str()));
    // A GL may hand out a deleted name again. The names must differ for the glIsTexture check on
    // first to mean anything.
    EXPECT_NE(texture.getName(), first);
    EXPECT_FALSE(glIsTexture(first)) << "re-initialising deleted the first texture";
    EXPECT_EQ(texture.getPixelFormat(), kCCTexture2DPixelFormat_RGBA4444);
    // Deleted through the cache as well, so that it does not go on holding a name that is gone.
    ccGLDeleteTexture(other);

    // A loader whose name was not handed over deletes its texture.
    auto* pvr = new CCTexturePVR();
    ASSERT_TRUE(pvr->initWithContentsOfFile(fixture("v2_a8.pvr").c_str()));
    // Reading the name does not take it over: the loader stays the owner, and its release deletes
    // the texture.
    GLuint owned = pvr->getName();
    EXPECT_TRUE(glIsTexture(owned));
    pvr->release();
    EXPECT_FALSE(glIsTexture(owned));
}

TEST_F(TexturePVRRenderTest, TheCacheRoutesPVRNamesAndKeepsETCRefused) {
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    std::string ccz = fixture("v2_rgba8888_mips.pvr.ccz");
    CCTexture2D* texture = cache->addImage(ccz.c_str());
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->hasMipmaps());
    // Compared by pointer: both entry points must find the same cache entry for one path.
    EXPECT_EQ(cache->addPVRImage(ccz.c_str()), texture) << "the second request is the cached texture";

    auto* etc = new CCTextureETC();
    EXPECT_FALSE(etc->initWithFile(fixture("v2_rgba8888.pvr").c_str()));
    EXPECT_EQ(etc->getName(), 0u);
    etc->release();
    // Refused by the loader's rule, not for want of ETC1 in this GL.
    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // With the extension listed, the refusals on both sides of this check cannot be put down to
    // the GL.
    EXPECT_NE(extensions.find("GL_OES_compressed_ETC1_RGB8_texture"), std::string::npos);
    CCTexture2D refused;
    std::string log = captureStdout([&] { EXPECT_FALSE(refused.initWithETCFile("any.pkm")); });
    EXPECT_NE(log.find("engine: Couldn't load ETC image any.pkm"), std::string::npos);
}

} // namespace

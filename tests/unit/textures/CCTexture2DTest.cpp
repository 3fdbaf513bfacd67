// Textures on the off-screen surface: drawn directly, every pixel-format
// conversion read back, unpack alignment, size limits, parameters, mipmaps,
// re-initialising and textures made from text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CCConfiguration.h"
#include "TextureTestSupport.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "shaders/ccGLStateCache.h"
#include "support/Checks.h"
#include "support/Settings.h"
#include "textures/CCTexture2D.h"

using namespace engine;
using namespace engine::test;

namespace {

// Fixture for drawing textures into an off-screen target. The blend set-up makes a drawn pixel
// equal to its texel, and the opaque blue clear colour makes undrawn pixels recognisable. Tests
// may change the default pixel format and the settings freely, because TearDown puts both back.
class TextureRenderTest : public DirectorRenderTest {
protected:
    void SetUp() override {
        DirectorRenderTest::SetUp();
        // Source times one plus destination times zero: the texel replaces the pixel, alpha
        // included. With ordinary alpha blending an A8 texel of alpha 0x80 would read back mixed
        // with the blue background.
        ccGLBlendFunc(GL_ONE, GL_ZERO);
        glClearColor(0, 0, 1, 1);
    }
    void TearDown() override {
        // The default format is static, so it outlives the test. The conversion test, for one,
        // leaves it at RGBA4444, and later image textures would be quantised to that.
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
        Settings::shared().reset();
        DirectorRenderTest::TearDown();
    }

    // A texture from raw pixels, nearest filtering so each texel reads exactly.
    CCTexture2D* textureFrom(CCImage* image) {
        // The texture is autoreleased, so callers must not release it. The image stays the
        // caller's, who may release it as soon as this returns. EXPECT is used because gtest's
        // ASSERT macros cannot stand in a function that returns a value.
        auto* texture = new CCTexture2D();
        EXPECT_TRUE(texture->initWithImage(image));
        texture->setAliasTexParameters();
        texture->autorelease();
        return texture;
    }
};

TEST_F(TextureRenderTest, DrawAtPointShowsTheFirstRowOnTopAndNothingElse) {
    // 2x2: first row red, green; second row white, black (all opaque).
    std::vector<uint8_t> data = {255, 0, 0, 255, 0, 255, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255};
    auto* image = new CCImage();
    ASSERT_TRUE(image->initWithImageData(data.data(), 16, CCImage::kFmtRawData, 2, 2, 8));
    CCTexture2D* texture = textureFrom(image);
    image->release();

    OffscreenTarget target(8, 8);
    ASSERT_TRUE(target.complete());
    glClear(GL_COLOR_BUFFER_BIT);
    pixelProjection(8, 8);
    // The quad covers x 2 to 3 and y 2 to 3. Pixel rows are counted from the bottom, so the
    // image's first row lands on y = 3 and its second on y = 2.
    texture->drawAtPoint(CCPoint(2, 2));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_EQ(target.pixel(2, 3), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(target.pixel(3, 3), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(target.pixel(2, 2), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(target.pixel(3, 2), (Pixel{0, 0, 0, 255}));
    // One neighbour on each side: left, right, above and below. Each must still hold the clear
    // colour.
    for (Pixel p : {target.pixel(1, 2), target.pixel(4, 3), target.pixel(2, 4), target.pixel(3, 1)}) {
        EXPECT_EQ(p, (Pixel{0, 0, 255, 255})) << "drawn outside the texture's rectangle";
    }

    // drawInRect stretches the same texels over the rectangle.
    glClear(GL_COLOR_BUFFER_BIT);
    texture->drawInRect(CCRect(0, 0, 8, 8));
    // Each of the 2x2 texels now fills 4x4 pixels, so the top left corner shows the first texel
    // and the bottom right corner the last.
    EXPECT_EQ(target.pixel(0, 7), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(target.pixel(7, 0), (Pixel{0, 0, 0, 255}));
}

TEST_F(TextureRenderTest, EachPixelFormatConversionReadsBack) {
    struct Case {
        CCTexture2DPixelFormat format;
        Pixel input;
        // One-bit alpha keeps just the top bit, so 0xFF reads 255 and 0x7F reads 0. RGB565 and
        // RGB888 drop alpha and read 255, while A8 drops the colour and reads 0 there.
        Pixel expected; // what the quantised texel reads back as
        unsigned int bitsPerPixel;
    };
    // 0x80/0x40/0xC0 keep 8/4/12 in four bits (0x88, 0x44, 0xCC), 16/16/24
    // in 5-6-5 (132, 65, 197) and 16/8/24 in five bits (132, 66, 197).
    const Case cases[] = {
        {kCCTexture2DPixelFormat_RGBA8888, {0x80, 0x40, 0xC0, 0xFF}, {0x80, 0x40, 0xC0, 0xFF}, 32},
        {kCCTexture2DPixelFormat_RGBA4444, {0x80, 0x40, 0xC0, 0xFF}, {0x88, 0x44, 0xCC, 0xFF}, 16},
        {kCCTexture2DPixelFormat_RGB5A1, {0x80, 0x40, 0xC0, 0xFF}, {132, 66, 197, 255}, 16},
        {kCCTexture2DPixelFormat_RGB5A1, {0x80, 0x40, 0xC0, 0x7F}, {132, 66, 197, 0}, 16},
        {kCCTexture2DPixelFormat_RGB565, {0x80, 0x40, 0xC0, 0x10}, {132, 65, 197, 255}, 16},
        {kCCTexture2DPixelFormat_A8, {0x80, 0x40, 0xC0, 0x80}, {0, 0, 0, 0x80}, 8},
        {kCCTexture2DPixelFormat_RGB888, {0x80, 0x40, 0xC0, 0x20}, {0x80, 0x40, 0xC0, 0xFF}, 32},
        {kCCTexture2DPixelFormat_RGBA4444, {255, 0, 0, 255}, {255, 0, 0, 255}, 16},
    };
    OffscreenTarget target(4, 4);
    ASSERT_TRUE(target.complete());
    pixelProjection(4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        // Has to come before the texture is made, since initWithImage takes its target format from
        // this default.
        CCTexture2D::setDefaultAlphaPixelFormat(c.format);
        CCImage* image = solidImage(3, 3, c.input);
        ASSERT_NE(image, nullptr);
        CCTexture2D* texture = textureFrom(image);
        image->release();
        EXPECT_EQ(texture->getPixelFormat(), c.format);
        EXPECT_EQ(texture->bitsPerPixelForFormat(), c.bitsPerPixel);
        glClear(GL_COLOR_BUFFER_BIT);
        texture->drawInRect(CCRect(0, 0, 4, 4));
        // The margin of 1 allows for rounding when few bits widen to eight: 16 in five bits is 16
        // * 255 / 31 = 131.6, listed as 132.
        EXPECT_TRUE(pixelNear(target.pixel(1, 1), c.expected, 1));
        EXPECT_TRUE(pixelNear(target.pixel(3, 3), c.expected, 1));
    }
}

TEST_F(TextureRenderTest, UnpackAlignmentFollowsTheRowLength) {
    struct Case {
        CCTexture2DPixelFormat format;
        unsigned int width;
        GLint alignment;
    };
    // The expected alignment is the largest of 8, 4, 2 and 1 that divides the row's byte length.
    // 204 is 4 * 51 but no multiple of 8, giving 4; the last two cases both have 6-byte rows (6 *
    // 1 and 3 * 2), giving 2.
    const Case cases[] = {
        {kCCTexture2DPixelFormat_RGBA8888, 100, 8}, // 400-byte rows
        {kCCTexture2DPixelFormat_RGB888, 101, 1},   // 303: uploads use 24 bits
        {kCCTexture2DPixelFormat_RGB565, 102, 4},   // 204
        {kCCTexture2DPixelFormat_A8, 6, 2},         {kCCTexture2DPixelFormat_AI88, 3, 2},
    };
    for (const Case& c : cases) {
        // Four bytes per pixel for two rows is enough for the widest format here, so one size
        // serves every case.
        std::vector<uint8_t> pixels(c.width * 4 * 2);
        CCTexture2D texture;
        // The content is half the texture's width, which is what makes getMaxS 0.5. Dividing by
        // 2.0f keeps the half for odd widths: 50.5 / 101 is exactly 0.5, where integer division
        // would give 50 / 101.
        ASSERT_TRUE(texture.initWithData(pixels.data(), c.format, c.width, 2, CCSize(c.width / 2.0f, 2)));
        GLint alignment = 0;
        // The alignment is global GL state that stays as the last upload left it, so it is read
        // before another texture is made.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, c.alignment) << c.width;
        EXPECT_FLOAT_EQ(texture.getMaxS(), 0.5f);
        EXPECT_FLOAT_EQ(texture.getMaxT(), 1.0f);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(TextureRenderTest, ImagesUpToTheMaximumTextureSizeAreAccepted) {
    // Lifts the image class's own limit first, so that images one pixel over the GL maximum can be
    // built and the refusal comes from the texture.
    Settings::shared().set("image.max_dimension", "65535");
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    ASSERT_GT(max, 0);

    // A single row reaches the limit cheaply: at a maximum of 16384 it takes 64 KB of RGBA, where
    // a full square would take 1 GB.
    CCImage* fits = solidImage(max, 1, {1, 2, 3, 255});
    ASSERT_NE(fits, nullptr);
    CCTexture2D accepted;
    EXPECT_TRUE(accepted.initWithImage(fits));
    EXPECT_EQ(accepted.getPixelsWide(), static_cast<unsigned int>(max));
    fits->release();

    // Each side goes over the limit alone, so a check of just the width or just the height would
    // fail one of the two rounds.
    for (auto [w, h] : {std::pair{max + 1, 1}, std::pair{1, max + 1}}) {
        CCImage* tooBig = solidImage(w, h, {1, 2, 3, 255});
        ASSERT_NE(tooBig, nullptr);
        CCTexture2D refused;
        std::string log = captureStdout([&] { EXPECT_FALSE(refused.initWithImage(tooBig)); });
        std::string expected = "engine: WARNING: Image (" + std::to_string(w) + " x " + std::to_string(h) +
                               ") is bigger than the supported " + std::to_string(max) + " x " + std::to_string(max);
        EXPECT_NE(log.find(expected), std::string::npos) << log;
        // Name 0 means that no GL texture is held after the refusal.
        EXPECT_EQ(refused.getName(), 0u);
        tooBig->release();
    }

    CCTexture2D none;
    std::string log = captureStdout([&] { EXPECT_FALSE(none.initWithImage(nullptr)); });
    EXPECT_NE(log.find("engine: CCTexture2D. Can't create Texture. UIImage is nil"), std::string::npos);
}

TEST_F(TextureRenderTest, ImageTexturesHaveTheImageSizeAndFlags) {
    CCImage* image = solidImage(300, 200, {9, 9, 9, 255});
    ASSERT_NE(image, nullptr);
    CCTexture2D texture;
    ASSERT_TRUE(texture.initWithImage(image));
    EXPECT_EQ(texture.getPixelsWide(), 300u);
    EXPECT_EQ(texture.getPixelsHigh(), 200u);
    // The size is not rounded up to a power of two. With a 512-wide texture the image would end at
    // 300 / 512, about 0.59.
    EXPECT_FLOAT_EQ(texture.getMaxS(), 1.0f);
    EXPECT_FLOAT_EQ(texture.getMaxT(), 1.0f);
    EXPECT_FALSE(texture.hasPremultipliedAlpha()); // raw images are not premultiplied
    EXPECT_EQ(texture.getContentSize().width, 300.0f);
    ASSERT_NE(texture.getShaderProgram(), nullptr);
    image->release();
}

TEST_F(TextureRenderTest, ContentSizeIsInPoints) {
    CCImage* image = solidImage(200, 50, {9, 9, 9, 255});
    ASSERT_NE(image, nullptr);
    CCTexture2D texture;
    ASSERT_TRUE(texture.initWithImage(image));
    image->release();
    // The factor changes after the texture exists, so the size in points must follow the current
    // factor (200 / 2 = 100) while the size in pixels stays put.
    director->setContentScaleFactor(2);
    EXPECT_EQ(texture.getContentSize().width, 100.0f);
    EXPECT_EQ(texture.getContentSize().height, 25.0f);
    EXPECT_EQ(texture.getContentSizeInPixels().width, 200.0f);
}

TEST_F(TextureRenderTest, TheDirectorSetsThePixelFormatForImagesWithAlpha) {
    struct Case {
        const char* setting;
        CCTexture2DPixelFormat format;
    };
    // The order matters: the unknown name expects RGB5A1 because the row before it set that.
    const Case cases[] = {
        {"rgba4444", kCCTexture2DPixelFormat_RGBA4444},
        {"rgba5551", kCCTexture2DPixelFormat_RGB5A1},
        {"bgra", kCCTexture2DPixelFormat_RGB5A1}, // unknown: left as it was
        {"rgba8888", kCCTexture2DPixelFormat_RGBA8888},
    };
    for (const Case& c : cases) {
        // The director picks up the format when it is created, so every round ends the old one,
        // runs a loop pass to finish that, and stores the setting before asking for the next.
        CCDirector::sharedDirector()->end();
        CCDirector::sharedDirector()->mainLoop();
        CCConfiguration::sharedConfiguration()->getValueDictionary()->setObject(CCString::create(c.setting),
                                                                                "engine.texture.pixel_format_for_png");
        // Renews the fixture's pointer, which would otherwise still refer to the director that was
        // ended.
        director = CCDirector::sharedDirector();
        EXPECT_EQ(CCTexture2D::defaultAlphaPixelFormat(), c.format) << c.setting;
    }
}

TEST_F(TextureRenderTest, ReinitialisingDeletesTheGLTextureHeldBefore) {
    CCImage* image = solidImage(2, 2, {1, 2, 3, 255});
    ASSERT_NE(image, nullptr);
    CCTexture2D texture;
    ASSERT_TRUE(texture.initWithImage(image));
    GLuint first = texture.getName();
    ASSERT_TRUE(glIsTexture(first));
    ASSERT_TRUE(texture.initWithImage(image));
    EXPECT_NE(texture.getName(), 0u);
    // GL may hand a deleted name out again. If both names are equal, glIsTexture would describe
    // the new texture, so the old one can be checked only when they differ.
    if (texture.getName() != first) {
        EXPECT_FALSE(glIsTexture(first)) << "the first GL texture leaked";
    }
    image->release();
}

TEST_F(TextureRenderTest, FormatQueriesFollowTheTable) {
    struct Row {
        CCTexture2DPixelFormat format;
        const char* name;
        unsigned int bits;
    };
    const Row rows[] = {
        {kCCTexture2DPixelFormat_RGBA8888, "RGBA8888", 32},
        {kCCTexture2DPixelFormat_RGB888, "RGB888", 32},
        {kCCTexture2DPixelFormat_RGB565, "RGB565", 16},
        {kCCTexture2DPixelFormat_A8, "A8", 8},
        {kCCTexture2DPixelFormat_I8, "I8", 8},
        {kCCTexture2DPixelFormat_AI88, "AI88", 16},
        {kCCTexture2DPixelFormat_RGBA4444, "RGBA4444", 16},
        {kCCTexture2DPixelFormat_RGB5A1, "RGB5A1", 16},
        {kCCTexture2DPixelFormat_PVRTC4, "PVRTC4", 4},
        {kCCTexture2DPixelFormat_PVRTC2, "PVRTC2", 2},
    };
    CCTexture2D texture;
    for (const Row& row : rows) {
        EXPECT_EQ(texture.bitsPerPixelForFormat(row.format), row.bits) << row.name;
    }
    // Without an argument the query uses the texture's own format, which reads as RGBA8888 on one
    // that was not initialised.
    EXPECT_STREQ(texture.stringForFormat(), "RGBA8888");

    ScriptCallScope fromScript;
    EXPECT_THROW(texture.bitsPerPixelForFormat(static_cast<CCTexture2DPixelFormat>(10)), ScriptError);
    std::vector<uint8_t> pixels(16);
    // The 16 bytes would suffice for 2x2 pixels even at 32 bits each, so the refusal is about the
    // compressed format and not the amount of data.
    EXPECT_THROW(texture.initWithData(pixels.data(), kCCTexture2DPixelFormat_PVRTC4, 2, 2, CCSize(2, 2)), ScriptError);
}

TEST_F(TextureRenderTest, MipmapsAndFiltersOnPowerOfTwoTextures) {
    CCImage* image = solidImage(4, 4, {10, 20, 30, 255});
    ASSERT_NE(image, nullptr);
    CCTexture2D texture;
    ASSERT_TRUE(texture.initWithImage(image));
    image->release();
    // glGetTexParameteriv answers for the bound texture, so the helper binds this one before each
    // query.
    auto minFilter = [&] {
        GLint value = 0;
        ccGLBindTexture2D(texture.getName());
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
        return value;
    };
    EXPECT_EQ(minFilter(), GL_LINEAR);
    texture.setAliasTexParameters();
    EXPECT_EQ(minFilter(), GL_NEAREST);
    texture.generateMipmap();
    EXPECT_TRUE(texture.hasMipmaps());
    // The same call now picks the mipmap variant of the nearest filter, because the texture has
    // mipmaps. The filter is set again after generateMipmap for that reason.
    texture.setAliasTexParameters();
    EXPECT_EQ(minFilter(), GL_NEAREST_MIPMAP_NEAREST);
    texture.setAntiAliasTexParameters();
    EXPECT_EQ(minFilter(), GL_LINEAR_MIPMAP_NEAREST);
    // The first value is the minifying filter, the one read back below. GL_REPEAT is accepted on
    // this 4x4 texture, but the same parameters are refused for the 3x4 one.
    ccTexParams params{GL_LINEAR, GL_NEAREST, GL_REPEAT, GL_REPEAT};
    texture.setTexParameters(&params);
    EXPECT_EQ(minFilter(), GL_LINEAR);

    // One side that is not a power of two is enough for both refusals.
    CCImage* npotImage = solidImage(3, 4, {10, 20, 30, 255});
    CCTexture2D npot;
    ASSERT_TRUE(npot.initWithImage(npotImage));
    npotImage->release();
    ScriptCallScope fromScript;
    EXPECT_THROW(npot.generateMipmap(), ScriptError);
    EXPECT_THROW(npot.setTexParameters(&params), ScriptError);
    // A refused call must leave the flag unset, or later filter calls would choose mipmap filters
    // for a texture without mipmap levels.
    EXPECT_FALSE(npot.hasMipmaps());
}

TEST_F(TextureRenderTest, TextTexturesArePremultipliedAndAligned) {
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
    CCTexture2D texture;
    // Right (2) and vertically centred (1): the image alignment 0x32.
    ASSERT_TRUE(texture.initWithString("Ag", "DejaVu Sans", 12, CCSize(64, 40), kCCTextAlignmentRight,
                                       kCCVerticalTextAlignmentCenter));
    EXPECT_TRUE(texture.hasPremultipliedAlpha());
    EXPECT_EQ(texture.getPixelsWide(), 64u);
    EXPECT_EQ(texture.getPixelsHigh(), 40u);
    EXPECT_EQ(texture.getPixelFormat(), kCCTexture2DPixelFormat_RGBA8888);

    OffscreenTarget target(64, 40);
    ASSERT_TRUE(target.complete());
    // Ink is found by its alpha, so the background must be transparent. The fixture's blue has
    // alpha 255 and would count as ink wherever it showed.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    pixelProjection(64, 40);
    texture.drawAtPoint(CCPoint(0, 0));
    // The bounds start inside out, so the first ink pixel sets all four. If there is none, maxX
    // stays -1, which is tested before the bounds are used.
    int minX = 64, maxX = -1, minY = 40, maxY = -1;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Skips faint antialiased edges: only pixels more than about a quarter opaque count.
            if (target.pixel(x, y).a > 64) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    ASSERT_GE(maxX, 0) << "no ink; image at " << target.save("text-texture");
    EXPECT_GE(maxX, 60) << "right-aligned ink ends at the right edge";
    // All ink lies in the right half, which also rules out a stretched text that merely reaches
    // the right edge.
    EXPECT_GT(minX, 32);
    // The middle of 40 rows is 20. The margin of 5 is needed because the ink of "Ag", with its
    // descender, need not be centred in its line.
    EXPECT_NEAR((minY + maxY) / 2.0, 20.0, 5.0) << "vertically centred";

    ccFontDefinition definition;
    definition.m_fontName = "DejaVu Sans";
    definition.m_fontSize = 12;
    // The cast forces in a value outside the vertical alignments, to show that initWithString
    // checks the definition it is given.
    definition.m_vertAlignment = static_cast<CCVerticalTextAlignment>(3);
    ScriptCallScope fromScript;
    CCTexture2D refused;
    EXPECT_THROW(refused.initWithString("x", &definition), ScriptError);
}

TEST_F(TextureRenderTest, CompressedFilesFailWithTheirLogLines) {
    CCTexture2D texture;
    std::string log = captureStdout([&] {
        EXPECT_FALSE(texture.initWithPVRFile("a.pvr"));
        EXPECT_FALSE(texture.initWithETCFile("b.pkm"));
    });
    EXPECT_NE(log.find("engine: Couldn't load PVR image a.pvr"), std::string::npos);
    EXPECT_NE(log.find("engine: Couldn't load ETC image b.pkm"), std::string::npos);
    // Both failed loads ran on this one texture, and neither may leave a GL name behind.
    EXPECT_EQ(texture.getName(), 0u);
}

} // namespace

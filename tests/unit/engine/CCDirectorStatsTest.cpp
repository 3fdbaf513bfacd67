// The statistics display on the off-screen view: three character-map labels
// from the built-in glyph image, refreshed once the accumulated frame time
// passes half a second, drawn after the scene, with the draw counter reset.
#include <gtest/gtest.h>

#include <string>

#include "CCDirector.h"
#include "GLTestContext.h"
#include "ccFPSImages.h"
#include "label_nodes/CCLabelAtlas.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/CCImage.h"
#include "platform/linux/CCDirectorCaller.h"
#include "platform/linux/CCEGLView.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

using namespace engine;
using namespace engine::test;

namespace {

class DirectorStatsRenderTest : public DirectorRenderTest {
protected:
    void SetUp() override {
        DirectorRenderTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        frameMicros = 16666;
        captureStdout([&] { director->setOpenGLView(view); });
    }
};

TEST_F(DirectorStatsRenderTest, TheGlyphImageHasTwelveCellsOfTwelveByThirtyTwo) {
    unsigned char* data = nullptr;
    unsigned int length = 0;
    getFPSImageData(&data, &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, cc_fps_images_len());
    CCImage image;
    ASSERT_TRUE(image.initWithImageData(data, static_cast<int>(length), CCImage::kFmtUnKnown, 0, 0, 8));
    ASSERT_EQ(image.getWidth(), 256);
    ASSERT_EQ(image.getHeight(), 32);
    // Every one of the twelve glyph cells has ink; the rest is empty.
    for (int cell = 0; cell < 22; ++cell) {
        int ink = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = cell * 12; x < cell * 12 + 12 && x < 256; ++x) {
                ink += image.getData()[(y * 256 + x) * 4 + 3] > 128;
            }
        }
        if (cell < 12) {
            EXPECT_GT(ink, 4) << "cell " << cell;
        } else {
            EXPECT_EQ(ink, 0) << "cell " << cell;
        }
    }
}

TEST_F(DirectorStatsRenderTest, LabelsKeepTheirTextsUntilHalfASecondHasPassed) {
    ASSERT_NE(director->getFPSLabel(), nullptr);
    ASSERT_NE(director->getSPFLabel(), nullptr);
    ASSERT_NE(director->getDrawsLabel(), nullptr);
    EXPECT_STREQ(director->getFPSLabel()->getString(), "00.0");
    EXPECT_STREQ(director->getSPFLabel()->getString(), "0.000");
    EXPECT_STREQ(director->getDrawsLabel()->getString(), "000");
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->textureForKey("cc_fps_images");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelFormat(), kCCTexture2DPixelFormat_RGBA4444);
    EXPECT_EQ(CCTexture2D::defaultAlphaPixelFormat(), kCCTexture2DPixelFormat_RGBA8888) << "the format is restored";

    // Positions scaled by the design height / 320 (the view is 64 high).
    float factor = view->getDesignResolutionSize().height / 320.0f;
    EXPECT_FLOAT_EQ(director->getDrawsLabel()->getPositionY(), 34 * factor);
    EXPECT_FLOAT_EQ(director->getSPFLabel()->getPositionY(), 17 * factor);
    EXPECT_FLOAT_EQ(director->getFPSLabel()->getPositionY(), 0);
    EXPECT_FLOAT_EQ(director->getFPSLabel()->getScale(), factor);

    director->setDisplayStats(true);
    director->runWithScene(CCScene::create());
    for (int i = 1; i <= 30; ++i) {
        frame();
        ASSERT_STREQ(director->getFPSLabel()->getString(), "00.0") << "frame " << i;
        ASSERT_STREQ(director->getSPFLabel()->getString(), "0.000") << "frame " << i;
    }
    frame(); // frame 31: 31 x 16,666 us passes 0.5 s
    EXPECT_STREQ(director->getFPSLabel()->getString(), "60.0");
    EXPECT_STREQ(director->getSPFLabel()->getString(), "0.000") << "the fixed clock stands still within a frame";
    // The previous frame's three label draws were counted and reset; the
    // empty scene draws nothing before the statistics.
    EXPECT_STREQ(director->getDrawsLabel()->getString(), "   0");
    EXPECT_EQ(g_uNumberOfDraws, 0u) << "reset after every statistics step";
}

TEST_F(DirectorStatsRenderTest, LabelsDrawTheirGlyphsAtTheBottomLeft) {
    director->setDisplayStats(true);
    director->runWithScene(CCScene::create());
    OffscreenTarget target(64, 64);
    ASSERT_TRUE(target.complete());
    // The target starts with fresh matrices: the projection goes on after it
    // (2D, so the read-back is pixel-exact).
    director->setProjection(kCCDirectorProjection2D);
    frame();
    int ink = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            ink += target.pixel(x, y).r > 60;
        }
    }
    EXPECT_GT(ink, 0) << "no glyphs; image at " << target.save("stats");
    // Nothing right of the widest label (5 cells of 12 x 0.2 pixels).
    for (int y = 0; y < 64; ++y) {
        EXPECT_EQ(target.pixel(63, y).r, 0);
    }
}

TEST_F(DirectorStatsRenderTest, ChangingTheContentScaleRemakesTheLabels) {
    CCLabelAtlas* before = director->getFPSLabel();
    before->retain();
    director->setContentScaleFactor(2);
    EXPECT_NE(director->getFPSLabel(), nullptr);
    EXPECT_NE(director->getFPSLabel(), before);
    EXPECT_EQ(before->retainCount(), 1u) << "the director let the old label go";
    before->release();
    ASSERT_NE(CCTextureCache::sharedTextureCache()->textureForKey("cc_fps_images"), nullptr);
}

} // namespace

namespace {

TEST_F(DirectorStatsRenderTest, PurgingCachedDataDropsUnusedTexturesOnly) {
    unsigned char* data = nullptr;
    unsigned int length = 0;
    getFPSImageData(&data, &length);
    CCImage image;
    ASSERT_TRUE(image.initWithImageData(data, static_cast<int>(length), CCImage::kFmtUnKnown, 0, 0, 8));
    ASSERT_NE(CCTextureCache::sharedTextureCache()->addUIImage(&image, "unused"), nullptr);
    frame(); // the frame's pool lets go of the new texture's creation reference
    captureStdout([&] { director->purgeCachedData(); });
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey("unused"), nullptr);
    EXPECT_NE(CCTextureCache::sharedTextureCache()->textureForKey("cc_fps_images"), nullptr)
        << "the statistics labels still use it";
}

} // namespace

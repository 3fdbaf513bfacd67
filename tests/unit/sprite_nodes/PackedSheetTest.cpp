// Round trip through a sheet packed by tools/pack_sprite_sheet.py (trimmed
// frames and frames stored turned a quarter turn among them): every frame,
// drawn by a sprite at its untrimmed size, is pixel-equal to its source
// image, and mirrored when flipped.
#include <gtest/gtest.h>

#include <filesystem>

#include "SpriteTestSupport.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "textures/CCTexture2D.h"

using namespace engine;
using namespace engine::test;

namespace {

// Draws every frame of a packed sheet through a sprite and compares the result with the loose
// image it was packed from. The fixture first copies sheet and images into the temporary bundle,
// so the frame cache and CCImage load from the same place. sourcePixels then rearranges the
// decoded image into the row order of a framebuffer read-back, mirroring it when the sprite is
// flipped. The comparison therefore covers trimming, rotation and flipping at once.
class PackedSheetRenderTest : public SpriteBundleRenderTest {
protected:
    void SetUp() override {
        SpriteBundleRenderTest::SetUp();
        std::filesystem::path fixtures = std::filesystem::path(VELMO_TEST_FIXTURES) / "sprite_nodes" / "packed";
        // The base SetUp has to run first, because it creates the bundle directory and sets its
        // path; the fixture's contents are merged into it.
        std::filesystem::copy(fixtures, bundle, std::filesystem::copy_options::recursive);
    }
    // The source image's pixels, bottom row first as read back, optionally mirrored.
    std::vector<uint8_t> sourcePixels(const std::string& name, int& width, int& height, bool mirror) {
        CCImage image;
        EXPECT_TRUE(image.initWithImageFile((bundle + name).c_str()));
        width = image.getWidth();
        height = image.getHeight();
        std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
        const unsigned char* data = image.getData();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int sx = mirror ? width - 1 - x : x;
                const unsigned char* from = data + (static_cast<size_t>(y) * width + sx) * 4;
                // Each pixel is four bytes. In a 4 x 4 image, row 0 lands in row 3, and a mirrored
                // x of 0 reads column 3.
                std::copy(from, from + 4, &out[(static_cast<size_t>(height - 1 - y) * width + x) * 4]);
            }
        }
        return out;
    }
};

TEST_F(PackedSheetRenderTest, EveryFrameRendersAsItsSourceImage) {
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    cache->addSpriteFramesWithFile("sheet.plist");
    int rotatedFrames = 0;
    for (const char* name : {"full.png", "trimmed.png", "tall.png", "tall_trimmed.png"}) {
        for (bool flip : {false, true}) {
            SCOPED_TRACE(testing::Message() << name << (flip ? " flipped" : ""));
            CCSpriteFrame* frame = cache->spriteFrameByName(name);
            ASSERT_NE(frame, nullptr);
            // Counted on the unflipped pass only, so a frame visited twice adds one.
            rotatedFrames += frame->isRotated() && !flip;
            // Nearest sampling keeps neighbouring texels out of the result, which the zero
            // tolerance below depends on.
            frame->getTexture()->setAliasTexParameters();
            CCSprite* sprite = CCSprite::createWithSpriteFrame(frame);
            sprite->setAnchorPoint(CCPointZero);
            sprite->setFlipX(flip);
            int width = 0, height = 0;
            std::vector<uint8_t> expected = sourcePixels(name, width, height, flip);
            OffscreenTarget target(width, height);
            ASSERT_TRUE(target.complete());
            renderNodeTree(sprite, target);
            std::string label = std::string("packed-") + name + (flip ? "-flipped" : "");
            EXPECT_TRUE(imagesNear(target.pixels(), expected, width, height, 0, label));
        }
    }
    // Without this count, a sheet repacked with no turned frames would still pass and leave
    // rotation untested.
    EXPECT_EQ(rotatedFrames, 2);
}

} // namespace

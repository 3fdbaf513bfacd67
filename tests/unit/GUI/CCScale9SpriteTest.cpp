// The nine-slice sprite: the worked layout (a 30 x 30 region, insets 10, at
// 100 x 50), the default thirds, the empty sprite that ignores colour and
// insets, rebuilds that keep size, colour and opacity, the cascading parent,
// the frame-name and unreadable-image failures; and drawn: a nine-colour source pixel-exact at two
// sizes with no seam, a turned sheet frame drawn as the straight one, and a
// resized copy that leaves its source's drawing as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUI/CCControlExtension/CCScale9Sprite.h"
#include "base_nodes/CCNodeRGBA.h"
#include "cocoa/CCArray.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"
#include "unit/sprite_nodes/SpriteTestSupport.h"

using namespace engine;
using namespace engine::extension;
using namespace engine::test;

namespace {

// Nine distinct colours, row by row from the top-left: each part of a
// 30 x 30 source cut at 10 and 20 has its own.
const Pixel kNineColours[9] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                               {255, 255, 0, 255}, {255, 0, 255, 255}, {0, 255, 255, 255},
                               {128, 0, 0, 255},   {0, 128, 0, 255},   {0, 0, 128, 255}};

Pixel nineTexel(int x, int y) { return kNineColours[(y / 10) * 3 + (x / 10)]; }

// A 64 x 32 sheet: the nine-colour image straight at (0, 0) and turned a
// quarter clockwise at (32, 0), as a packer stores a rotated frame.
Pixel sheetWithTurnedCopy(int x, int y) {
    if (x < 30 && y < 30) {
        return nineTexel(x, y);
    }
    if (x >= 32 && x < 62 && y < 30) {
        // texture (32 + 29 - fy, fx) holds frame texel (fx, fy)
        int fx = y, fy = 29 - (x - 32);
        return nineTexel(fx, fy);
    }
    return Pixel{0, 0, 0, 0};
}

// The part colour a sprite drawn at (0, 0), w x h, shows at pixel (x, y)
// counted from the bottom-left, with 10-point borders.
Pixel expectedNine(int x, int y, int w, int h) {
    int fromTop = h - 1 - y;
    int col = x < 10 ? 0 : (x >= w - 10 ? 2 : 1);
    int row = fromTop < 10 ? 0 : (fromTop >= h - 10 ? 2 : 1);
    return kNineColours[row * 3 + col];
}

class Scale9RenderTest : public SpriteBundleRenderTest {
protected:
    CCScale9Sprite* nine(const CCRect& insets = CCRect(10, 10, 10, 10)) {
        CCTexture2D* texture = textureFromPixels(30, 30, nineTexel);
        CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 30, 30));
        return CCScale9Sprite::createWithSpriteFrame(frame, insets);
    }
    // Draws the sprite at the origin (anchor (0, 0)) into a fresh target.
    std::vector<uint8_t> draw(CCScale9Sprite* sprite, int w, int h) {
        OffscreenTarget target(w, h);
        sprite->setAnchorPoint(CCPoint(0, 0));
        sprite->setPosition(CCPoint(0, 0));
        renderNodeTree(sprite, target);
        return target.pixels();
    }
    ::testing::AssertionResult showsNineColours(CCScale9Sprite* sprite, int w, int h) {
        sprite->setPreferredSize(CCSize(static_cast<float>(w), static_cast<float>(h)));
        std::vector<uint8_t> actual = draw(sprite, w, h);
        std::vector<uint8_t> expected(actual.size());
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                Pixel p = expectedNine(x, y, w, h);
                uint8_t* at = &expected[(static_cast<size_t>(y) * w + x) * 4];
                at[0] = p.r;
                at[1] = p.g;
                at[2] = p.b;
                at[3] = p.a;
            }
        }
        return imagesNear(actual, expected, w, h, 0, "scale9-nine-" + std::to_string(w) + "x" + std::to_string(h));
    }
};

TEST_F(Scale9RenderTest, WorkedLayoutScalesTheCentreAndPlacesTheCorners) {
    CCScale9Sprite* sprite = nine();
    ASSERT_NE(sprite, nullptr);
    sprite->setContentSize(CCSize(100, 50));
    sprite->visit();
    EXPECT_FLOAT_EQ(sprite->getCentre()->getScaleX(), 8);
    EXPECT_FLOAT_EQ(sprite->getCentre()->getScaleY(), 3);
    EXPECT_TRUE(sprite->getBottomRight()->getPosition().equals(CCPoint(90, 0)));
    EXPECT_TRUE(sprite->getTopLeft()->getPosition().equals(CCPoint(0, 40)));
    EXPECT_TRUE(sprite->getTop()->getPosition().equals(CCPoint(10, 40)));
    EXPECT_FLOAT_EQ(sprite->getTop()->getScaleX(), 8);
    EXPECT_FLOAT_EQ(sprite->getLeft()->getScaleY(), 3);
    // One batch node, the only child, holding the nine parts with their z and tags.
    ASSERT_EQ(sprite->getChildrenCount(), 1u);
    EXPECT_EQ(sprite->getChildren()->objectAtIndex(0), sprite->getBatchNode());
    EXPECT_EQ(sprite->getBatchNode()->getChildrenCount(), 9u);
    struct {
        CCSprite* part;
        int z, tag;
    } const table[] = {{sprite->getCentre(), 0, 0},  {sprite->getTop(), 1, 1},         {sprite->getLeft(), 1, 2},
                       {sprite->getRight(), 1, 3},   {sprite->getBottom(), 1, 4},      {sprite->getTopRight(), 2, 5},
                       {sprite->getTopLeft(), 2, 6}, {sprite->getBottomRight(), 2, 7}, {sprite->getBottomLeft(), 2, 8}};
    for (const auto& row : table) {
        EXPECT_EQ(row.part->getZOrder(), row.z) << row.tag;
        EXPECT_EQ(row.part->getTag(), row.tag);
    }
}

TEST_F(Scale9RenderTest, ZeroRectAndZeroInsetsTakeTheWholeTextureInThirds) {
    writePng("nine.png", 30, 30, nineTexel);
    CCScale9Sprite* sprite = CCScale9Sprite::create("nine.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getOriginalSize().equals(CCSize(30, 30)));
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(30, 30)));
    EXPECT_TRUE(sprite->getCapInsets().equals(CCRectZero));
    const float third = 30 * 0.33333334f;
    EXPECT_FLOAT_EQ(sprite->getCentre()->getContentSize().width, third);
    EXPECT_FLOAT_EQ(sprite->getTopLeft()->getContentSize().height, third);
    EXPECT_TRUE(sprite->getAnchorPoint().equals(CCPoint(0.5f, 0.5f)));
}

TEST_F(Scale9RenderTest, CreateFormsReachTheirRegionAndInsets) {
    writePng("nine.png", 30, 30, nineTexel);
    struct Row {
        const char* name;
        CCScale9Sprite* sprite;
        CCSize original;
        CCRect insets;
    } const rows[] = {
        {"file", CCScale9Sprite::create("nine.png"), CCSize(30, 30), CCRectZero},
        {"file, rect", CCScale9Sprite::create("nine.png", CCRect(0, 0, 20, 10)), CCSize(20, 10), CCRectZero},
        {"insets, file", CCScale9Sprite::create(CCRect(5, 5, 20, 20), "nine.png"), CCSize(30, 30),
         CCRect(5, 5, 20, 20)},
        {"file, rect, insets", CCScale9Sprite::create("nine.png", CCRect(10, 0, 20, 20), CCRect(2, 2, 16, 16)),
         CCSize(20, 20), CCRect(2, 2, 16, 16)},
    };
    for (const Row& row : rows) {
        ASSERT_NE(row.sprite, nullptr) << row.name;
        EXPECT_TRUE(row.sprite->getOriginalSize().equals(row.original)) << row.name;
        EXPECT_TRUE(row.sprite->getCapInsets().equals(row.insets)) << row.name;
        EXPECT_NE(row.sprite->getBatchNode(), nullptr) << row.name;
    }
}

// An image that cannot be read: every file form gives null, and initWithFile
// on a built sprite answers false and leaves it showing what it showed.
TEST_F(Scale9RenderTest, UnreadableImageGivesNoSpriteAndLeavesABuiltOneAsItWas) {
    struct Row {
        const char* name;
        CCScale9Sprite* (*create)();
    } const rows[] = {
        {"file", [] { return CCScale9Sprite::create("missing.png"); }},
        {"file, rect", [] { return CCScale9Sprite::create("missing.png", CCRect(0, 0, 20, 10)); }},
        {"insets, file", [] { return CCScale9Sprite::create(CCRect(5, 5, 20, 20), "missing.png"); }},
        {"file, rect, insets",
         [] { return CCScale9Sprite::create("missing.png", CCRect(10, 0, 20, 20), CCRect(2, 2, 16, 16)); }},
    };
    for (const Row& row : rows) {
        CCScale9Sprite* sprite = nullptr;
        const std::string out = captureStdout([&] { sprite = row.create(); });
        EXPECT_EQ(sprite, nullptr) << row.name;
        // The image loader says why; the create adds nothing of its own.
        EXPECT_NE(out.find("missing.png"), std::string::npos) << row.name << ": " << out;
    }
    CCScale9Sprite* built = nine();
    CCSpriteBatchNode* batch = built->getBatchNode();
    captureStdout([&] { EXPECT_FALSE(built->initWithFile("missing.png")); });
    EXPECT_EQ(built->getBatchNode(), batch);
    EXPECT_TRUE(built->getOriginalSize().equals(CCSize(30, 30)));
    EXPECT_TRUE(built->getCapInsets().equals(CCRect(10, 10, 10, 10)));
    EXPECT_NE(built->getCentre(), nullptr);
}

TEST_F(Scale9RenderTest, EmptySpriteIgnoresColourOpacityAndInsets) {
    CCScale9Sprite* sprite = CCScale9Sprite::create();
    ASSERT_NE(sprite, nullptr);
    sprite->setOpacity(100);
    sprite->setColor(ccc3(1, 2, 3));
    sprite->setOpacityModifyRGB(true);
    sprite->setCapInsets(CCRect(1, 1, 1, 1));
    sprite->setInsetLeft(4);
    EXPECT_EQ(sprite->getOpacity(), 255);
    EXPECT_EQ(sprite->getColor().r, 255);
    EXPECT_FALSE(sprite->isOpacityModifyRGB());
    EXPECT_TRUE(sprite->getCapInsets().equals(CCRectZero));
    EXPECT_EQ(sprite->getChildrenCount(), 0u);
    EXPECT_FLOAT_EQ(sprite->getInsetLeft(), 4); // stored, though nothing is rebuilt
    sprite->setSpriteFrame(nullptr);            // no frame: nothing changes
    EXPECT_EQ(sprite->getBatchNode(), nullptr);
}

TEST_F(Scale9RenderTest, RebuildsKeepSizeColourAndOpacity) {
    CCScale9Sprite* sprite = nine();
    sprite->setPreferredSize(CCSize(80, 40));
    sprite->setColor(ccc3(10, 20, 30));
    sprite->setOpacity(77);

    sprite->setCapInsets(CCRect(5, 5, 20, 20));
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(80, 40)));
    sprite->setInsetLeft(3);
    sprite->setInsetTop(4);
    EXPECT_TRUE(sprite->getCapInsets().equals(CCRect(3, 4, 27, 26)));
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(80, 40)));
    for (CCSprite* part : {sprite->getCentre(), sprite->getTopLeft(), sprite->getBottomRight()}) {
        EXPECT_EQ(part->getOpacity(), 77);
        EXPECT_EQ(part->getColor().g, 20);
    }
    // Every side back to 0 (of either sign): the default thirds again.
    sprite->setInsetLeft(-0.0f);
    sprite->setInsetTop(0);
    EXPECT_TRUE(sprite->getCapInsets().equals(CCRectZero));
    EXPECT_FLOAT_EQ(sprite->getCentre()->getContentSize().width, 30 * 0.33333334f);

    // A new frame: its size, the per-side insets at 0, colour and opacity kept.
    sprite->setInsetRight(2);
    CCTexture2D* other = textureFromPixels(16, 12, [](int, int) { return Pixel{9, 9, 9, 255}; });
    sprite->setSpriteFrame(CCSpriteFrame::createWithTexture(other, CCRect(0, 0, 16, 12)));
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(16, 12)));
    EXPECT_FLOAT_EQ(sprite->getInsetRight(), 0);
    EXPECT_EQ(sprite->getOpacity(), 77);
    EXPECT_EQ(sprite->getCentre()->getOpacity(), 77);
    EXPECT_EQ(sprite->getCentre()->getColor().b, 30);
}

TEST_F(Scale9RenderTest, CascadingParentOpacityBecomesTheSpritesOwn) {
    CCScale9Sprite* sprite = nine();
    CCNodeRGBA* parent = CCNodeRGBA::create();
    parent->setCascadeOpacityEnabled(true);
    parent->addChild(sprite);
    parent->setOpacity(128);
    EXPECT_EQ(sprite->getOpacity(), 128);
    EXPECT_EQ(sprite->getTop()->getOpacity(), 128);
}

TEST_F(Scale9RenderTest, UnknownFrameNameGivesNullAndTheOneArgumentFormLogs) {
    std::string out = captureStdout([&] { EXPECT_EQ(CCScale9Sprite::createWithSpriteFrameName("none.png"), nullptr); });
    EXPECT_NE(out.find("Could not allocate CCScale9Sprite()"), std::string::npos) << out;
    out = captureStdout(
        [&] { EXPECT_EQ(CCScale9Sprite::createWithSpriteFrameName("none.png", CCRect(1, 1, 1, 1)), nullptr); });
    EXPECT_EQ(out.find("Could not allocate"), std::string::npos) << out;

    CCTexture2D* texture = textureFromPixels(30, 30, nineTexel);
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
        CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 30, 30)), "nine.png");
    CCScale9Sprite* found = CCScale9Sprite::createWithSpriteFrameName("nine.png");
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->getOriginalSize().equals(CCSize(30, 30)));
}

TEST_F(Scale9RenderTest, NineColoursDrawPixelExactWithoutSeamsAtTwoSizes) {
    CCScale9Sprite* sprite = nine();
    EXPECT_TRUE(showsNineColours(sprite, 48, 36));
    EXPECT_TRUE(showsNineColours(sprite, 61, 25));
}

TEST_F(Scale9RenderTest, TurnedSheetFrameDrawsAsTheStraightOne) {
    CCTexture2D* sheet = textureFromPixels(64, 32, sheetWithTurnedCopy);
    CCSpriteFrame* straight = CCSpriteFrame::createWithTexture(sheet, CCRect(0, 0, 30, 30));
    CCSpriteFrame* turned =
        CCSpriteFrame::createWithTexture(sheet, CCRect(32, 0, 30, 30), true, CCPointZero, CCSize(30, 30));
    CCScale9Sprite* a = CCScale9Sprite::createWithSpriteFrame(straight, CCRect(10, 10, 10, 10));
    CCScale9Sprite* b = CCScale9Sprite::createWithSpriteFrame(turned, CCRect(10, 10, 10, 10));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (CCScale9Sprite* s : {a, b}) {
        s->setPreferredSize(CCSize(52, 44));
    }
    std::vector<uint8_t> pa = draw(a, 52, 44), pb = draw(b, 52, 44);
    EXPECT_TRUE(imagesNear(pb, pa, 52, 44, 0, "scale9-turned"));
    EXPECT_TRUE(showsNineColours(b, 52, 44));
}

TEST_F(Scale9RenderTest, ResizedCopyLeavesItsSourceDrawingUnchanged) {
    CCScale9Sprite* source = nine();
    source->setPreferredSize(CCSize(40, 40));
    std::vector<uint8_t> before = draw(source, 40, 40);

    CCScale9Sprite* copy = source->resizableSpriteWithCapInsets(CCRect(5, 5, 20, 20));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getBatchNode(), source->getBatchNode());
    EXPECT_EQ(copy->getBatchNode()->getTexture(), source->getBatchNode()->getTexture());
    EXPECT_TRUE(copy->getCapInsets().equals(CCRect(5, 5, 20, 20)));
    EXPECT_TRUE(copy->getOriginalSize().equals(CCSize(30, 30)));
    EXPECT_EQ(source->getBatchNode()->getChildrenCount(), 9u);

    std::vector<uint8_t> after = draw(source, 40, 40);
    EXPECT_TRUE(imagesNear(after, before, 40, 40, 0, "scale9-source-after-copy"));
    // The copy draws its own insets: on the top row, pixel 11 samples texel 9
    // of the copy's 20-wide top edge (red) but texel 10 of the source's (green).
    copy->setPreferredSize(CCSize(40, 40));
    std::vector<uint8_t> pc = draw(copy, 40, 40);
    const size_t at = (static_cast<size_t>(39) * 40 + 11) * 4;
    EXPECT_EQ(pc[at], 255);
    EXPECT_EQ(pc[at + 1], 0);
    EXPECT_EQ(before[at], 0);
    EXPECT_EQ(before[at + 1], 255);
}

} // namespace

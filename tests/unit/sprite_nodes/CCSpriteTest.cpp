// Sprites drawn by themselves: texture coordinates for upright and rotated
// rectangles under flips and content scale factors, the offset position of
// trimmed frames, the colour table, the shared white texture, frames from the
// caches, the flip actions, and rendered pixels (quadrants under flips, every
// frame of a packed sheet equal to its source image).
#include <gtest/gtest.h>

#include <functional>

#include "SpriteTestSupport.h"
#include "actions/CCActionInstant.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCArray.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/Checks.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

using namespace engine;
using namespace engine::test;

namespace {

// Tests sprites that draw themselves, first through the quad they build and then through the
// pixels they leave in an offscreen target. The geometry and colour tests read the quad without
// drawing, so they need only a plain texture from the fixture. Others fill the shared frame and
// animation caches by name and look sprites up through them, or step flip actions by hand. The
// rendering tests place a sprite so that it covers the whole target and then sample it.
class SpriteRenderTest : public SpriteBundleRenderTest {
protected:
    // Opaque white texels, so only the size of the texture matters to the geometry tests, and
    // drawn pixels show the sprite's own colour.
    CCTexture2D* plainTexture(int width, int height) {
        return textureFromPixels(width, height, [](int, int) { return Pixel{255, 255, 255, 255}; });
    }
};

void expectTex(const ccTex2F& t, float u, float v) {
    EXPECT_FLOAT_EQ(t.u, u);
    EXPECT_FLOAT_EQ(t.v, v);
}

TEST_F(SpriteRenderTest, TextureCoordinatesForUprightAndRotatedRectsUnderFlips) {
    // Each corner is a u, v pair named by its place on the sprite. In these pairs v grows
    // downwards in the texture, so an upright bottom corner has the larger v.
    struct Case {
        float factor;
        bool rotated, flipX, flipY;
        float bl[2], br[2], tl[2], tr[2];
    };
    // On a 100x100 texture the rectangle (10, 20, 30, 40) spans u 0.1 to 0.4 and v 0.2 to 0.6. A
    // rotated one lies on its side with width and height exchanged, spanning u 0.1 to 0.5 and v
    // 0.2 to 0.5, and the sprite's top edge is found along the right side of that area.
    const Case cases[] = {
        {1, false, false, false, {0.1f, 0.6f}, {0.4f, 0.6f}, {0.1f, 0.2f}, {0.4f, 0.2f}},
        {1, false, true, false, {0.4f, 0.6f}, {0.1f, 0.6f}, {0.4f, 0.2f}, {0.1f, 0.2f}},
        {1, false, false, true, {0.1f, 0.2f}, {0.4f, 0.2f}, {0.1f, 0.6f}, {0.4f, 0.6f}},
        {2, false, false, false, {0.1f, 0.6f}, {0.4f, 0.6f}, {0.1f, 0.2f}, {0.4f, 0.2f}},
        {1, true, false, false, {0.1f, 0.2f}, {0.1f, 0.5f}, {0.5f, 0.2f}, {0.5f, 0.5f}},
        // Rotated: flip X swaps top and bottom, flip Y left and right.
        {1, true, true, false, {0.1f, 0.5f}, {0.1f, 0.2f}, {0.5f, 0.5f}, {0.5f, 0.2f}},
        {1, true, false, true, {0.5f, 0.2f}, {0.5f, 0.5f}, {0.1f, 0.2f}, {0.1f, 0.5f}},
        {2, true, false, false, {0.1f, 0.2f}, {0.1f, 0.5f}, {0.5f, 0.2f}, {0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "factor " << c.factor << " rotated " << c.rotated << " flipX " << c.flipX
                                        << " flipY " << c.flipY);
        director->setContentScaleFactor(c.factor);
        // The rectangle is in points, so the texture grows with the factor to keep the fractions:
        // at factor 2 x becomes 20 pixels of 200, still 0.1.
        int side = static_cast<int>(100 * c.factor);
        auto* sprite = new CCSprite();
        ASSERT_TRUE(sprite->initWithTexture(plainTexture(side, side), CCRect(10, 20, 30, 40), c.rotated));
        sprite->setFlipX(c.flipX);
        sprite->setFlipY(c.flipY);
        // The quad is read with no draw in between, so the flips must already show in its
        // coordinates.
        ccV3F_C4B_T2F_Quad q = sprite->getQuad();
        expectTex(q.bl.texCoords, c.bl[0], c.bl[1]);
        expectTex(q.br.texCoords, c.br[0], c.br[1]);
        expectTex(q.tl.texCoords, c.tl[0], c.tl[1]);
        expectTex(q.tr.texCoords, c.tr[0], c.tr[1]);
        sprite->release();
    }
    // The last row leaves the factor at 2, so it is put back before the test ends.
    director->setContentScaleFactor(1);
}

TEST_F(SpriteRenderTest, TrimmedFrameOffsetFollowsFlipX) {
    CCTexture2D* texture = plainTexture(64, 64);
    CCSpriteFrame* frame =
        CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 20, 30), false, CCPoint(3, -2), CCSize(40, 40));
    CCSprite* sprite = CCSprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    // The trimmed rectangle is centred in the original size and then moved by the frame's offset:
    // (40 - 20) / 2 + 3 = 13 and (40 - 30) / 2 - 2 = 3.
    EXPECT_TRUE(sprite->getOffsetPosition().equals(CCPoint(13, 3)));
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(40, 40)));
    ccV3F_C4B_T2F_Quad q = sprite->getQuad();
    EXPECT_FLOAT_EQ(q.bl.vertices.x, 13);
    // The quad starts at the offset position and has the trimmed size, not the content size: 3 +
    // 30 = 33.
    EXPECT_FLOAT_EQ(q.tr.vertices.y, 33);
    // A horizontal flip mirrors the trimmed margin as well, so the x offset changes sign, 10 - 3 =
    // 7, while y stays at 3.
    sprite->setFlipX(true);
    EXPECT_TRUE(sprite->getOffsetPosition().equals(CCPoint(7, 3)));
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    // The flip belongs to the sprite, not the frame: the frame handed back has the unflipped
    // offset, and the original frame still counts as displayed.
    CCSpriteFrame* shown = sprite->displayFrame();
    EXPECT_TRUE(shown->getOffsetInPixels().equals(CCPoint(3, -2)));
    EXPECT_TRUE(shown->getOriginalSizeInPixels().equals(CCSize(40, 40)));
    // A frame without a texture is never the one displayed.
    EXPECT_FALSE(sprite->isFrameDisplayed(CCSpriteFrame::create("nowhere.png", CCRect(0, 0, 20, 30))));
}

TEST_F(SpriteRenderTest, ColourTable) {
    struct Case {
        bool modifyRGB;
        GLubyte opacity;
        ccColor3B colour;
        ccColor4B expected;
    };
    // With modifyRGB on, each channel is scaled by opacity / 255 and cut down to a whole number:
    // at 128, 255 gives 128, 100 gives 50 (from 50.2) and 1 gives 0 (from 0.5). With it off only
    // alpha changes.
    const Case cases[] = {
        {true, 128, {255, 100, 1}, {128, 50, 0, 128}},
        {true, 0, {255, 100, 1}, {0, 0, 0, 0}},
        {false, 128, {255, 100, 1}, {255, 100, 1, 128}},
        {true, 255, {7, 8, 9}, {7, 8, 9, 255}},
    };
    for (const Case& c : cases) {
        CCSprite* sprite = CCSprite::createWithTexture(plainTexture(4, 4));
        sprite->setOpacityModifyRGB(c.modifyRGB);
        sprite->setColor(c.colour);
        // Opacity comes after the colour, so setting it must scale the colour already stored.
        sprite->setOpacity(c.opacity);
        ccV3F_C4B_T2F_Quad q = sprite->getQuad();
        for (const ccV3F_C4B_T2F* corner : {&q.tl, &q.bl, &q.tr, &q.br}) {
            EXPECT_EQ(corner->colors.r, c.expected.r);
            EXPECT_EQ(corner->colors.g, c.expected.g);
            EXPECT_EQ(corner->colors.b, c.expected.b);
            EXPECT_EQ(corner->colors.a, c.expected.a);
        }
    }
}

TEST_F(SpriteRenderTest, EmptySpritesShareTheWhiteTexture) {
    CCSprite* a = CCSprite::create();
    CCSprite* b = CCSprite::create();
    ASSERT_NE(a->getTexture(), nullptr);
    EXPECT_EQ(a->getTexture(), b->getTexture());
    // The fallback texture is kept in the texture cache under this key, which is why both sprites
    // get the same object.
    EXPECT_EQ(a->getTexture(), CCTextureCache::sharedTextureCache()->textureForKey("cc_2x2_white_image"));
    EXPECT_EQ(a->getTexture()->getPixelsWide(), 2u);
    // The size stays zero although the white texture is 2x2; the fallback does not lend the sprite
    // its dimensions.
    EXPECT_TRUE(a->getContentSize().equals(CCSizeZero));
    // A file that does not load gives no sprite.
    EXPECT_EQ(CCSprite::create("absent.png"), nullptr);
    EXPECT_EQ(CCSprite::createWithSpriteFrame(nullptr), nullptr);
    // A frame whose file does not load keeps its geometry on the white texture.
    CCSprite* lost = CCSprite::createWithSpriteFrame(
        CCSpriteFrame::create("absent.png", CCRect(0, 0, 6, 6), false, CCPoint(1, 1), CCSize(10, 10)));
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->getTexture(), a->getTexture());
    EXPECT_TRUE(lost->getContentSize().equals(CCSize(10, 10)));
    // Same centring as for any trimmed frame: (10 - 6) / 2 + 1 = 3 on both axes.
    EXPECT_TRUE(lost->getOffsetPosition().equals(CCPoint(3, 3)));
}

TEST_F(SpriteRenderTest, FramesFromTheCachesByName) {
    CCTexture2D* texture = plainTexture(32, 32);
    // The two frames differ in origin and size, so the texture rectangle alone tells which one a
    // sprite shows.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
        CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 8, 8)), "one");
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
        CCSpriteFrame::createWithTexture(texture, CCRect(8, 0, 4, 4)), "two");
    CCSprite* sprite = CCSprite::createWithSpriteFrameName("one");
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getTextureRect().equals(CCRect(0, 0, 8, 8)));

    CCArray* frames = CCArray::create();
    frames->addObject(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("one"));
    frames->addObject(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("two"));
    CCAnimationCache::sharedAnimationCache()->addAnimation(CCAnimation::createWithSpriteFrames(frames, 0.1f), "walk");
    // The index counts from zero, so 1 selects the frame called two.
    sprite->setDisplayFrameWithAnimationName("walk", 1);
    EXPECT_TRUE(sprite->getTextureRect().equals(CCRect(8, 0, 4, 4)));

    // Stays open to the end of the test, so each refusal below happens inside it and is expected
    // as a ScriptError.
    ScriptCallScope scope;
    EXPECT_THROW(CCSprite::createWithSpriteFrameName("three"), ScriptError);
    // Whichever way the name comes, the refusal names it (a subclass's create
    // runs the init).
    const std::function<void()> byName[] = {
        [] { CCSprite::createWithSpriteFrameName("three"); },
        [] {
            auto* fresh = new CCSprite();
            // Handed to the pool before the init, because the init throws and a release placed
            // after it would never run.
            fresh->autorelease();
            fresh->initWithSpriteFrameName("three");
        },
    };
    for (const auto& call : byName) {
        try {
            call();
            // Reached only when the call returns normally; without it a missing refusal would pass
            // in silence.
            ADD_FAILURE() << "no refusal";
        } catch (const ScriptError& e) {
            EXPECT_STREQ(e.what(), "Invalid spriteFrameName: three");
        }
    }
    // The animation has two frames, so 2 is the first index past the end; the next call uses a
    // name this test never added.
    EXPECT_THROW(sprite->setDisplayFrameWithAnimationName("walk", 2), ScriptError);
    EXPECT_THROW(sprite->setDisplayFrameWithAnimationName("run", 0), ScriptError);
    // Animations a script made without init, or with a frame that shows no
    // sprite frame, are refused the same way.
    auto* bare = new CCAnimation();
    bare->autorelease();
    CCAnimationCache::sharedAnimationCache()->addAnimation(bare, "bare");
    EXPECT_THROW(sprite->setDisplayFrameWithAnimationName("bare", 0), ScriptError);
    auto* blank = new CCAnimationFrame();
    blank->autorelease();
    CCArray* blanks = CCArray::create();
    blanks->addObject(blank);
    CCAnimationCache::sharedAnimationCache()->addAnimation(CCAnimation::create(blanks, 0.1f, 1), "blank");
    // Index 0 is in range here, so a check of the bounds is not enough: the sprite frame itself
    // has to be tested as well.
    EXPECT_THROW(sprite->setDisplayFrameWithAnimationName("blank", 0), ScriptError);
    // The rectangle is still that of frame two, which shows that refused calls leave the sprite as
    // it was.
    EXPECT_TRUE(sprite->getTextureRect().equals(CCRect(8, 0, 4, 4)));
}

TEST_F(SpriteRenderTest, FlipActionsFlipSpritesAndLeaveOtherNodesAlone) {
    CCSprite* sprite = CCSprite::createWithTexture(plainTexture(4, 4));
    CCFlipX* flipX = CCFlipX::create(true);
    flipX->startWithTarget(sprite);
    // An instant action does its work in the step, not at the start, so stepping by hand stands in
    // for the action manager.
    flipX->step(0);
    EXPECT_TRUE(sprite->isFlipX());
    CCFlipY* flipY = CCFlipY::create(true);
    flipY->startWithTarget(sprite);
    flipY->step(0);
    EXPECT_TRUE(sprite->isFlipY());

    // Reversing a flip to true gives a flip to false; it sets the flag to a fixed value.
    auto* back = static_cast<CCFlipX*>(flipX->reverse());
    back->startWithTarget(sprite);
    back->step(0);
    EXPECT_FALSE(sprite->isFlipX());
    auto* copy = static_cast<CCFlipY*>(flipY->copy());
    // Unlike the reversed action, the copy is owned by the caller and has to be handed to the
    // pool.
    copy->autorelease();
    // Cleared first, so the flag can be true afterwards only if the copy kept its own value and
    // ran.
    sprite->setFlipY(false);
    copy->startWithTarget(sprite);
    copy->step(0);
    EXPECT_TRUE(sprite->isFlipY());

    // Any node can be handed the action from script: nothing happens to it.
    CCNode* node = CCNode::create();
    CCFlipX* onNode = CCFlipX::create(true);
    onNode->startWithTarget(node);
    std::string out = captureStdout([&] { onNode->step(0); });
    // The action still reports that it is done, so a target of the wrong kind does not hold it
    // open.
    EXPECT_TRUE(onNode->isDone());
}

// ---- Rendered pixels.

Pixel quadrant(int x, int y, int size) {
    bool right = x >= size / 2;
    bool top = y < size / 2; // texel rows count from the top
    if (top) {
        return right ? Pixel{0, 255, 0, 255} : Pixel{255, 0, 0, 255};
    }
    return right ? Pixel{255, 255, 0, 255} : Pixel{0, 0, 255, 255};
}

TEST_F(SpriteRenderTest, QuadrantsLandWhereTheFlipsSay) {
    CCTexture2D* texture = textureFromPixels(8, 8, [](int x, int y) { return quadrant(x, y, 8); });
    struct Case {
        bool flipX, flipY;
        Pixel topLeft, topRight, bottomLeft, bottomRight;
    };
    const Pixel red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, yellow{255, 255, 0, 255};
    // A flip in x exchanges the columns and one in y the rows; with both, each colour moves to the
    // opposite corner.
    const Case cases[] = {
        {false, false, red, green, blue, yellow},
        {true, false, green, red, yellow, blue},
        {false, true, blue, yellow, red, green},
        {true, true, yellow, blue, green, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flipX " << c.flipX << " flipY " << c.flipY);
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        sprite->setFlipX(c.flipX);
        sprite->setFlipY(c.flipY);
        // Centres the 8x8 sprite on the 8x8 target, so each texel lands on one pixel.
        sprite->setPosition(CCPoint(4, 4));
        OffscreenTarget target(8, 8);
        ASSERT_TRUE(target.complete());
        renderNodeTree(sprite, target);
        // Target rows count from the bottom, unlike the texel rows, so y = 6 is near the top. The
        // samples at 1 and 6 keep clear of the colour borders at 4.
        EXPECT_EQ(target.pixel(1, 6), c.topLeft);
        EXPECT_EQ(target.pixel(6, 6), c.topRight);
        EXPECT_EQ(target.pixel(1, 1), c.bottomLeft);
        EXPECT_EQ(target.pixel(6, 1), c.bottomRight);
    }
}

TEST_F(SpriteRenderTest, OneDrawPerOwnDrawnSprite) {
    CCSprite* sprite = CCSprite::createWithTexture(plainTexture(4, 4));
    sprite->setPosition(CCPoint(2, 2));
    OffscreenTarget target(4, 4);
    // The counter is global and may already have a value, so only the difference counts.
    unsigned int before = g_uNumberOfDraws;
    renderNodeTree(sprite, target);
    EXPECT_EQ(g_uNumberOfDraws, before + 1);
    // The white pixel shows that the counted draw really put the sprite on the target.
    EXPECT_EQ(target.pixel(0, 0), (Pixel{255, 255, 255, 255}));
}

} // namespace

// Sprite frames: the point and pixel forms at content scale factors 1 and 2,
// which setters keep both forms in step, texture ownership and copies.
#include <gtest/gtest.h>

#include "DirectorTest.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "textures/CCTexture2D.h"

using namespace engine;
using namespace engine::test;

namespace {

// Checks the geometry, texture ownership and copying of sprite frames through their public
// getters. The fixture owns one bare texture, made after the director is set up and released
// before the director goes down, so a test can count the references that frames add to it. Tests
// that compare points with pixels set the director's content scale factor before making a frame,
// then read both forms back.
class SpriteFrameTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        texture = new CCTexture2D();
    }
    void TearDown() override {
        // Gives up only the fixture's own reference; a frame that still retains the texture keeps
        // it alive past this call.
        texture->release();
        DirectorTest::TearDown();
    }
    CCTexture2D* texture = nullptr;
};

void expectRect(const CCRect& actual, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(actual.origin.x, x);
    EXPECT_FLOAT_EQ(actual.origin.y, y);
    EXPECT_FLOAT_EQ(actual.size.width, w);
    EXPECT_FLOAT_EQ(actual.size.height, h);
}

TEST_F(SpriteFrameTest, CreationFormsConvertBetweenPointsAndPixels) {
    // Holds the input and the expected results together: pixelForm picks which half is passed in,
    // and both halves are checked afterwards.
    struct Case {
        float factor;
        bool pixelForm;
        CCRect pixels, points;
        CCPoint offsetPixels, offsetPoints;
        CCSize originalPixels, originalPoints;
        bool rotated;
    };
    // At factor 2 pixels are twice the points: in the third row the offset (4, -6) becomes (2, -3)
    // and the original size 100x120 becomes 50x60. At factor 1 both forms are equal.
    const Case cases[] = {
        // Two-argument form: the rectangle in points.
        {2, false, {20, 40, 60, 80}, {10, 20, 30, 40}, {0, 0}, {0, 0}, {60, 80}, {30, 40}, false},
        {1, false, {10, 20, 30, 40}, {10, 20, 30, 40}, {0, 0}, {0, 0}, {30, 40}, {30, 40}, false},
        // Five-argument form: every value in pixels.
        {2, true, {20, 40, 60, 80}, {10, 20, 30, 40}, {4, -6}, {2, -3}, {100, 120}, {50, 60}, true},
        {1, true, {20, 40, 60, 80}, {20, 40, 60, 80}, {4, -6}, {4, -6}, {100, 120}, {100, 120}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "factor " << c.factor << (c.pixelForm ? " pixel form" : " point form"));
        director->setContentScaleFactor(c.factor);
        // The file and texture forms must give the same geometry; they differ here only in the
        // stored file name, which is empty for a frame made from a texture.
        for (bool fromFile : {false, true}) {
            CCSpriteFrame* frame = nullptr;
            if (c.pixelForm) {
                frame = fromFile ? CCSpriteFrame::create("a.png", c.pixels, c.rotated, c.offsetPixels, c.originalPixels)
                                 : CCSpriteFrame::createWithTexture(texture, c.pixels, c.rotated, c.offsetPixels,
                                                                    c.originalPixels);
            } else {
                // This form takes no offset or original size, so the table expects a zero offset
                // and an original size equal to the rectangle's own.
                frame = fromFile ? CCSpriteFrame::create("a.png", c.points)
                                 : CCSpriteFrame::createWithTexture(texture, c.points);
            }
            const CCRect& p = c.points;
            const CCRect& px = c.pixels;
            expectRect(frame->getRect(), p.origin.x, p.origin.y, p.size.width, p.size.height);
            expectRect(frame->getRectInPixels(), px.origin.x, px.origin.y, px.size.width, px.size.height);
            EXPECT_TRUE(frame->getOffset().equals(c.offsetPoints));
            EXPECT_TRUE(frame->getOffsetInPixels().equals(c.offsetPixels));
            EXPECT_TRUE(frame->getOriginalSize().equals(c.originalPoints));
            EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(c.originalPixels));
            EXPECT_EQ(frame->isRotated(), c.rotated);
            EXPECT_EQ(frame->getTextureFilename(), fromFile ? "a.png" : "");
        }
    }
}

TEST_F(SpriteFrameTest, RectAndOffsetSettersKeepBothFormsOriginalSizeSettersDoNot) {
    // With factor 1 a setter that forgot the other form would go unnoticed, because both forms
    // would hold the same numbers.
    director->setContentScaleFactor(2);
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 10, 10));
    frame->setRect(CCRect(1, 2, 3, 4));
    expectRect(frame->getRectInPixels(), 2, 4, 6, 8);
    frame->setRectInPixels(CCRect(10, 20, 30, 40));
    expectRect(frame->getRect(), 5, 10, 15, 20);
    frame->setOffset(CCPoint(3, -1));
    EXPECT_TRUE(frame->getOffsetInPixels().equals(CCPoint(6, -2)));
    frame->setOffsetInPixels(CCPoint(8, 4));
    EXPECT_TRUE(frame->getOffset().equals(CCPoint(4, 2)));
    // The 20x20 expected next is left from creation, where the 10x10 rectangle was doubled; this
    // setter changes the point form alone.
    frame->setOriginalSize(CCSize(7, 7));
    EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(CCSize(20, 20)));
    // Likewise the point size stays at 7x7, so code that needs both forms to agree must call both
    // setters.
    frame->setOriginalSizeInPixels(CCSize(50, 50));
    EXPECT_TRUE(frame->getOriginalSize().equals(CCSize(7, 7)));
}

TEST_F(SpriteFrameTest, TextureIsRetainedOnceAndSharedByCopies) {
    // Counts are compared with this starting value, so the test does not depend on how many
    // references exist before the frame.
    unsigned int base = texture->retainCount();
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture, CCRect(1, 2, 3, 4));
    EXPECT_EQ(texture->retainCount(), base + 1);
    // Setting the texture the frame already holds must leave the count unchanged, neither leaking
    // a reference nor dropping the last one.
    frame->setTexture(texture);
    EXPECT_EQ(texture->retainCount(), base + 1);

    // The copy is a separate object that belongs to the caller with a count of one, hence the
    // explicit release below. Its texture is shared, not duplicated, and retained once more.
    auto* copy = static_cast<CCSpriteFrame*>(frame->copy());
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_NE(copy, frame);
    EXPECT_EQ(copy->getTexture(), texture);
    EXPECT_EQ(texture->retainCount(), base + 2);
    EXPECT_TRUE(copy->getRectInPixels().equals(frame->getRectInPixels()));
    copy->release();
    EXPECT_EQ(texture->retainCount(), base + 1);

    // Null is a valid argument: the frame gives back its reference, and without a file name the
    // getter then returns null.
    frame->setTexture(nullptr);
    EXPECT_EQ(texture->retainCount(), base);
    EXPECT_EQ(frame->getTexture(), nullptr);
}

TEST_F(SpriteFrameTest, CopyOfAFileFrameHasTheNameAndNoTexture) {
    CCSpriteFrame* frame = CCSpriteFrame::create("missing.png", CCRect(0, 0, 2, 2), true, CCPoint(1, 1), CCSize(4, 4));
    // The copy must carry the file name, since that is all a frame made from a file has to find
    // its texture by.
    auto* copy = static_cast<CCSpriteFrame*>(frame->copy());
    EXPECT_EQ(copy->getTextureFilename(), "missing.png");
    EXPECT_TRUE(copy->isRotated());
    EXPECT_TRUE(copy->getOffsetInPixels().equals(CCPoint(1, 1)));
    copy->release();
    // Neither a texture nor a name: nothing to ask the texture cache for.
    EXPECT_EQ(CCSpriteFrame::createWithTexture(nullptr, CCRect(0, 0, 1, 1))->getTexture(), nullptr);
}

} // namespace

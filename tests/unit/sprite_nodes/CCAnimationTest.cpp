// Animations and animation frames: delay units and durations, the deep copy
// of animation frames (the caller's frames never reach the animation), the
// shallow keeping of sprite frames, copies, and the element-type check.
#include <gtest/gtest.h>

#include "DirectorTest.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/Checks.h"
#include "textures/CCTexture2D.h"

using namespace engine;
using namespace engine::test;

namespace {

// Gives the tests frames that share one texture. The texture has no pixels; it serves to show by
// pointer that copied frames still refer to the same one.
class AnimationTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        texture = new CCTexture2D();
    }
    void TearDown() override {
        texture->release();
        DirectorTest::TearDown();
    }
    // The x value moves the rectangle, which makes frames tell apart: 8 gives the rectangle (8, 0,
    // 8, 8).
    CCSpriteFrame* spriteFrame(float x) { return CCSpriteFrame::createWithTexture(texture, CCRect(x, 0, 8, 8)); }
    // Returns an autoreleased frame, so a caller that puts it into an array has nothing to
    // release. A null dictionary means that the frame has no user info.
    CCAnimationFrame* animationFrame(float x, float units, CCDictionary* info = nullptr) {
        auto* frame = new CCAnimationFrame();
        frame->initWithSpriteFrame(spriteFrame(x), units, info);
        frame->autorelease();
        return frame;
    }
    CCTexture2D* texture = nullptr;
};

// The cast is unchecked and the index must be below the frame count, so tests establish the count
// first or use indices they have just filled.
CCAnimationFrame* frameAt(CCAnimation* animation, unsigned int i) {
    return static_cast<CCAnimationFrame*>(animation->getFrames()->objectAtIndex(i));
}

TEST_F(AnimationTest, EmptyAnimation) {
    CCAnimation* animation = CCAnimation::create();
    EXPECT_EQ(animation->getFrames()->count(), 0u);
    EXPECT_EQ(animation->getDuration(), 0.0f);
    // Even without frames the loop count is 1, not 0; the duration is 0 because there are no units
    // to multiply.
    EXPECT_EQ(animation->getLoops(), 1u);
    EXPECT_FALSE(animation->getRestoreOriginalFrame());
}

TEST_F(AnimationTest, SpriteFramesAreKeptThemselvesOneUnitEach) {
    CCArray* frames = CCArray::create();
    for (float x : {0.0f, 8.0f, 16.0f}) {
        frames->addObject(spriteFrame(x));
    }
    // Each sprite frame is wrapped in a new animation frame of one unit, but the sprite frame
    // inside is the caller's own object. Three frames thus give 3 units, and 3 times 0.1 seconds.
    CCAnimation* animation = CCAnimation::createWithSpriteFrames(frames, 0.1f);
    EXPECT_EQ(animation->getTotalDelayUnits(), 3.0f);
    EXPECT_EQ(animation->getDuration(), 3.0f * 0.1f);
    EXPECT_EQ(animation->getLoops(), 1u);
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_EQ(frameAt(animation, i)->getSpriteFrame(), frames->objectAtIndex(i));
        EXPECT_EQ(frameAt(animation, i)->getDelayUnits(), 1.0f);
        EXPECT_EQ(frameAt(animation, i)->getUserInfo(), nullptr);
    }
    CCSpriteFrame* extra = spriteFrame(24);
    animation->addSpriteFrame(extra);
    EXPECT_EQ(frameAt(animation, 3)->getSpriteFrame(), extra);
    EXPECT_EQ(animation->getTotalDelayUnits(), 4.0f);
}

TEST_F(AnimationTest, AnimationFramesAreCopiedSoTheCallersChangesDoNotReachIt) {
    CCDictionary* info = CCDictionary::create();
    info->setObject(CCString::create("hit"), "event");
    CCArray* frames = CCArray::create();
    frames->addObject(animationFrame(0, 1));
    frames->addObject(animationFrame(8, 2, info));
    frames->addObject(animationFrame(16, 3));
    CCAnimation* animation = CCAnimation::create(frames, 0.05f, 2);
    // The units add up to 1 + 2 + 3 = 6, and 6 times 0.05 gives 0.3 seconds. That is the length of
    // one run: the loop count of 2 does not enter the duration.
    EXPECT_EQ(animation->getTotalDelayUnits(), 6.0f);
    EXPECT_EQ(animation->getDuration(), 6.0f * 0.05f);
    EXPECT_EQ(animation->getLoops(), 2u);

    // The middle frame is examined because it is the one with user info, so all levels of the copy
    // can be checked on it.
    CCAnimationFrame* held = frameAt(animation, 1);
    EXPECT_NE(held, frames->objectAtIndex(1));
    EXPECT_NE(held->getSpriteFrame(), static_cast<CCAnimationFrame*>(frames->objectAtIndex(1))->getSpriteFrame());
    EXPECT_TRUE(held->getSpriteFrame()->getRect().equals(CCRect(8, 0, 8, 8)));
    // The copy stops at the texture: the animation frame, the sprite frame and the dictionary are
    // new objects, while the texture is shared.
    EXPECT_EQ(held->getSpriteFrame()->getTexture(), texture);
    ASSERT_NE(held->getUserInfo(), nullptr);
    EXPECT_NE(held->getUserInfo(), info);
    EXPECT_STREQ(held->getUserInfo()->valueForKey("event")->getCString(), "hit");

    // The caller changes its array and its frames afterwards.
    auto* callers = static_cast<CCAnimationFrame*>(frames->objectAtIndex(1));
    // Each of these changes aims at another level: the units at the animation frame, the rectangle
    // at the sprite frame, the entry at the dictionary and the removal at the array. A copy that
    // shared one of them would show it below.
    callers->setDelayUnits(10);
    callers->getSpriteFrame()->setRect(CCRect(99, 99, 1, 1));
    info->setObject(CCString::create("miss"), "event");
    frames->removeAllObjects();
    EXPECT_EQ(animation->getFrames()->count(), 3u);
    EXPECT_EQ(held->getDelayUnits(), 2.0f);
    EXPECT_TRUE(held->getSpriteFrame()->getRect().equals(CCRect(8, 0, 8, 8)));
    EXPECT_STREQ(held->getUserInfo()->valueForKey("event")->getCString(), "hit");

    animation->addSpriteFrame(spriteFrame(24));
    // The appended sprite frame brings one unit, so the total goes from 6 to 7.
    EXPECT_EQ(animation->getTotalDelayUnits(), 7.0f);
    EXPECT_EQ(animation->getDuration(), 7.0f * 0.05f);
    // A frame's units changed in place are not counted again.
    held->setDelayUnits(5);
    // The total is a sum kept as frames are added. Counting afresh would give 1 + 5 + 3 + 1 = 10,
    // so code that changes a frame's units afterwards cannot rely on the total or the duration to
    // follow.
    EXPECT_EQ(animation->getTotalDelayUnits(), 7.0f);
}

TEST_F(AnimationTest, CopyHasNewFramesAndTheSameSettings) {
    CCArray* frames = CCArray::create();
    frames->addObject(animationFrame(0, 2));
    frames->addObject(animationFrame(8, 1));
    CCAnimation* animation = CCAnimation::create(frames, 0.25f, 3);
    animation->setRestoreOriginalFrame(true);
    // copy() hands over a reference that the caller owns, hence the release at the end of the
    // test.
    auto* copy = static_cast<CCAnimation*>(animation->copy());
    EXPECT_EQ(copy->getDelayPerUnit(), 0.25f);
    EXPECT_EQ(copy->getLoops(), 3u);
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    EXPECT_EQ(copy->getTotalDelayUnits(), 3.0f);
    ASSERT_EQ(copy->getFrames()->count(), 2u);
    for (unsigned int i = 0; i < 2; ++i) {
        EXPECT_NE(frameAt(copy, i), frameAt(animation, i));
        EXPECT_NE(frameAt(copy, i)->getSpriteFrame(), frameAt(animation, i)->getSpriteFrame());
        EXPECT_EQ(frameAt(copy, i)->getDelayUnits(), frameAt(animation, i)->getDelayUnits());
    }
    copy->release();
}

TEST_F(AnimationTest, FrameSettersRetainTheNewValueBeforeReleasingTheOld) {
    CCSpriteFrame* sprite = spriteFrame(0);
    // Counts are compared with this starting value because the autorelease pool already holds the
    // sprite frame.
    unsigned int base = sprite->retainCount();
    auto* frame = new CCAnimationFrame();
    frame->initWithSpriteFrame(sprite, 1, nullptr);
    EXPECT_EQ(sprite->retainCount(), base + 1);
    // Setting the value already held must leave the count unchanged. If the setter released first,
    // a frame that was the sole owner would destroy the object just before retaining it.
    frame->setSpriteFrame(sprite);
    EXPECT_EQ(sprite->retainCount(), base + 1);
    frame->release();
    EXPECT_EQ(sprite->retainCount(), base);
}

TEST_F(AnimationTest, WrongElementTypeIsAProgrammingError) {
    CCArray* notFrames = CCArray::create();
    notFrames->addObject(CCString::create("frame"));
    // While this scope is open, a failed type check arrives as a ScriptError that the test can
    // catch.
    ScriptCallScope scope;
    EXPECT_THROW(CCAnimation::createWithSpriteFrames(notFrames, 0.1f), ScriptError);
    EXPECT_THROW(CCAnimation::create(notFrames, 0.1f, 1), ScriptError);
    // Sprite frames are not animation frames either.
    CCArray* spriteFrames = CCArray::create();
    spriteFrames->addObject(spriteFrame(0));
    EXPECT_THROW(CCAnimation::create(spriteFrames, 0.1f, 1), ScriptError);
}

} // namespace

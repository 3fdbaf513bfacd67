// The frame animation action: split times, the frame shown at each time,
// loops, restoring the original frame, the reverse and wrong targets.
#include "GLTestContext.h"

#include "CCDirector.h"

#include "actions/CCAnimate.h"
#include "cocoa/CCArray.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "textures/CCTexture2D.h"

using namespace engine;
using namespace engine::test;

namespace {

// Sprites need a GL context (their shader program): the render fixture with
// a director on a fixed-step clock.
class AnimateRenderTest : public DirectorRenderTest {
protected:
    void SetUp() override {
        DirectorRenderTest::SetUp();
        texture = new CCTexture2D();
        sprite = CCSprite::createWithTexture(texture, CCRect(100, 0, 8, 8));
        sprite->retain();
    }
    void TearDown() override {
        sprite->release();
        texture->release();
        DirectorRenderTest::TearDown();
    }
    // Frames at x = 0, 10, 20, ... with the given delay units.
    CCAnimation* animation(std::initializer_list<float> units, unsigned int loops, float perUnit = 0.1f) {
        CCArray* frames = CCArray::create();
        float x = 0;
        for (float u : units) {
            auto* frame = new CCAnimationFrame();
            frame->initWithSpriteFrame(CCSpriteFrame::createWithTexture(texture, CCRect(x, 0, 8, 8)), u, nullptr);
            frames->addObject(frame);
            frame->release();
            x += 10;
        }
        return CCAnimation::create(frames, perUnit, loops);
    }
    // The x of the shown frame: 10 times its index, 100 for the original.
    float shown() { return sprite->getTextureRect().origin.x; }

    CCTexture2D* texture = nullptr;
    CCSprite* sprite = nullptr;
};

TEST_F(AnimateRenderTest, ShowsEachFrameFromItsSplitTime) {
    auto* animate = CCAnimate::create(animation({1, 1, 2, 1}, 1));
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.5f);
    animate->startWithTarget(sprite);
    struct Row {
        float t;
        float x;
    };
    // Split times 0, 0.2, 0.4, 0.8.
    const Row rows[] = {{0, 0}, {0.19f, 0}, {0.2f, 10}, {0.5f, 20}, {0.79f, 20}, {0.8f, 30}, {1, 30}};
    for (const Row& r : rows) {
        animate->update(r.t);
        EXPECT_FLOAT_EQ(shown(), r.x) << r.t;
    }
}

TEST_F(AnimateRenderTest, AJumpShowsTheFramesInBetweenAndLoopsRestartAtFrameZero) {
    auto* animate = CCAnimate::create(animation({1, 1, 2, 1}, 2));
    animate->startWithTarget(sprite);
    animate->update(0.05f);
    EXPECT_FLOAT_EQ(shown(), 0);
    animate->update(0.45f); // 0.9 of the first pass
    EXPECT_FLOAT_EQ(shown(), 30);
    animate->update(0.5f); // the second pass begins
    EXPECT_FLOAT_EQ(shown(), 0);
    animate->update(0.65f);
    EXPECT_FLOAT_EQ(shown(), 10);
}

TEST_F(AnimateRenderTest, RestoresTheOriginalFrameWhenAsked) {
    for (bool restore : {true, false}) {
        SCOPED_TRACE(restore);
        sprite->setDisplayFrame(CCSpriteFrame::createWithTexture(texture, CCRect(100, 0, 8, 8)));
        CCAnimation* anim = animation({1, 1}, 1);
        anim->setRestoreOriginalFrame(restore);
        auto* animate = CCAnimate::create(anim);
        animate->startWithTarget(sprite);
        animate->update(1);
        EXPECT_FLOAT_EQ(shown(), 10);
        animate->stop();
        EXPECT_FLOAT_EQ(shown(), restore ? 100.0f : 10.0f);
    }
}

TEST_F(AnimateRenderTest, ThroughTheManagerWithRealFrames) {
    sprite->onEnter();
    sprite->runAction(CCAnimate::create(animation({1, 1, 1, 1}, 1, 0.1f)));
    frame(16667); // first step counts no time: frame 0
    EXPECT_FLOAT_EQ(shown(), 0);
    for (int i = 0; i < 6; ++i) {
        frame(20000);
    }
    EXPECT_FLOAT_EQ(shown(), 10); // 0.12 s in
    for (int i = 0; i < 20; ++i) {
        frame(20000);
    }
    EXPECT_FLOAT_EQ(shown(), 30);
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
    sprite->onExit();
}

TEST_F(AnimateRenderTest, ReverseShowsTheFramesBackwards) {
    CCAnimation* anim = animation({1, 3}, 2, 0.2f);
    anim->setRestoreOriginalFrame(true);
    auto* rev = static_cast<CCAnimate*>(CCAnimate::create(anim)->reverse());
    CCAnimation* r = rev->getAnimation();
    EXPECT_FLOAT_EQ(r->getDelayPerUnit(), 0.2f);
    EXPECT_EQ(r->getLoops(), 2u);
    EXPECT_TRUE(r->getRestoreOriginalFrame());
    rev->startWithTarget(sprite);
    rev->update(0);
    EXPECT_FLOAT_EQ(shown(), 10);
    rev->update(0.4f); // 0.8 of the first pass: split times 0, 0.75
    EXPECT_FLOAT_EQ(shown(), 0);
}

TEST_F(AnimateRenderTest, WrongTargetsAndEmptyTimingAreHarmless) {
    // A plain node is no sprite: nothing is shown, nothing breaks.
    CCNode* plain = CCNode::create();
    auto* animate = CCAnimate::create(animation({1, 1}, 1));
    animate->startWithTarget(plain);
    animate->update(0.7f);
    animate->stop();

    // Zero delay units: every frame starts at once, the last one shows.
    auto* flat = CCAnimate::create(animation({0, 0, 0}, 1));
    flat->startWithTarget(sprite);
    flat->update(0);
    EXPECT_FLOAT_EQ(shown(), 20);

    // A second initialisation replaces the split times.
    auto* again = CCAnimate::create(animation({1, 1, 1}, 1));
    again->initWithAnimation(animation({1, 1}, 1));
    again->startWithTarget(sprite);
    again->update(0.6f);
    EXPECT_FLOAT_EQ(shown(), 10);
    auto* copy = static_cast<CCAnimate*>(again->copy()->autorelease());
    EXPECT_NE(copy->getAnimation(), again->getAnimation());
    EXPECT_FLOAT_EQ(copy->getDuration(), again->getDuration());
}

} // namespace

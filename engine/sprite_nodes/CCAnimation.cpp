/*
 * Builds timed frame sequences out of sprite frames and keeps their total length in delay units.
 * Sprite frames are wrapped one by one in animation frames of one unit each, while ready-made
 * animation frames bring their own lengths. The static creators run the matching init method on a
 * new object, and frames can be appended afterwards, each adding one unit to the total. Objects
 * are reference counted: setters retain what they store and destructors release it.
 */
#include "sprite_nodes/CCAnimation.h"

#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

namespace engine {

CCAnimationFrame::CCAnimationFrame() = default;

CCAnimationFrame::~CCAnimationFrame() {
    CC_SAFE_RELEASE(m_pSpriteFrame);
    CC_SAFE_RELEASE(m_pUserInfo);
}

// Goes through the setters, so initialising a frame again releases what it held before.
bool CCAnimationFrame::initWithSpriteFrame(CCSpriteFrame* spriteFrame, float delayUnits, CCDictionary* userInfo) {
    setSpriteFrame(spriteFrame);
    setDelayUnits(delayUnits);
    setUserInfo(userInfo);
    return true;
}

void CCAnimationFrame::setSpriteFrame(CCSpriteFrame* spriteFrame) {
    if (spriteFrame == m_pSpriteFrame) {
        return;
    }
    // The new object is retained before the old one is released, in case the old one held the last
    // reference to it. Null is accepted and clears the field.
    CC_SAFE_RETAIN(spriteFrame);
    CC_SAFE_RELEASE(m_pSpriteFrame);
    m_pSpriteFrame = spriteFrame;
}

void CCAnimationFrame::setUserInfo(CCDictionary* userInfo) {
    if (userInfo == m_pUserInfo) {
        return;
    }
    CC_SAFE_RETAIN(userInfo);
    CC_SAFE_RELEASE(m_pUserInfo);
    m_pUserInfo = userInfo;
}

// Fills the object handed over in the zone, which lets a derived class pass in its own instance,
// or else makes a new one. The caller owns the result.
CCObject* CCAnimationFrame::copyWithZone(CCZone* zone) {
    CCAnimationFrame* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<CCAnimationFrame*>(zone->m_pCopyObject);
    } else {
        copy = new CCAnimationFrame();
    }
    // A frame without a sprite frame copies as one without.
    CCSpriteFrame* spriteFrame = nullptr;
    if (m_pSpriteFrame) {
        // copy() returns an object the caller owns. Autorelease gives that reference up later,
        // while the setter called from initWithSpriteFrame takes one of its own.
        spriteFrame = static_cast<CCSpriteFrame*>(m_pSpriteFrame->copy());
        spriteFrame->autorelease();
    }
    CCDictionary* userInfo = nullptr;
    if (m_pUserInfo) {
        userInfo = static_cast<CCDictionary*>(m_pUserInfo->copy());
        userInfo->autorelease();
    }
    copy->initWithSpriteFrame(spriteFrame, m_fDelayUnits, userInfo);
    return copy;
}

CCAnimation::CCAnimation() = default;

CCAnimation::~CCAnimation() { CC_SAFE_RELEASE(m_pFrames); }

CCAnimation* CCAnimation::create() {
    return createInitialised<CCAnimation>([&](CCAnimation* animation) { animation->init(); });
}

CCAnimation* CCAnimation::createWithSpriteFrames(CCArray* spriteFrames, float delay) {
    return createInitialised<CCAnimation>(
        [&](CCAnimation* animation) { animation->initWithSpriteFrames(spriteFrames, delay); });
}

CCAnimation* CCAnimation::create(CCArray* animationFrames, float delayPerUnit, unsigned int loops) {
    return createInitialised<CCAnimation>(
        [&](CCAnimation* animation) { animation->initWithAnimationFrames(animationFrames, delayPerUnit, loops); });
}

// Differs from bare construction in two ways: there is a frames array, though empty, and the loop
// count is 1 instead of 0.
bool CCAnimation::init() { return initWithSpriteFrames(nullptr, 0.0f); }

bool CCAnimation::initWithSpriteFrames(CCArray* spriteFrames, float delay) {
    CCObject* object = nullptr;
    // Every element is checked before any member changes, as the loop below casts without
    // checking.
    CCARRAY_FOREACH(spriteFrames, object) { CCAssert(dynamic_cast<CCSpriteFrame*>(object), "element type is wrong!"); }
    m_uLoops = 1;
    m_fDelayPerUnit = delay;
    setFrames(CCArray::create());
    CCARRAY_FOREACH(spriteFrames, object) {
        auto* frame = new CCAnimationFrame();
        frame->initWithSpriteFrame(static_cast<CCSpriteFrame*>(object), 1, nullptr);
        m_pFrames->addObject(frame);
        // The array holds its own reference, so dropping the one from new leaves the array as the
        // only owner.
        frame->release();
        m_fTotalDelayUnits++;
    }
    return true;
}

bool CCAnimation::initWithAnimationFrames(CCArray* animationFrames, float delayPerUnit, unsigned int loops) {
    CCObject* object = nullptr;
    CCARRAY_FOREACH(animationFrames, object) {
        CCAssert(dynamic_cast<CCAnimationFrame*>(object), "element type is wrong!");
    }
    m_fDelayPerUnit = delayPerUnit;
    m_uLoops = loops;
    // No array is no frames.
    setFrames(animationFrames ? CCArray::createWithArray(animationFrames) : CCArray::create());
    // Sums the frames now held: lengths of 1, 2.5 and 1 add 4.5 units.
    CCARRAY_FOREACH(m_pFrames, object) {
        m_fTotalDelayUnits += static_cast<CCAnimationFrame*>(object)->getDelayUnits();
    }
    return true;
}

void CCAnimation::addSpriteFrame(CCSpriteFrame* spriteFrame) {
    // An animation made without init has no frames array yet.
    if (!m_pFrames) {
        setFrames(CCArray::create());
    }
    auto* frame = new CCAnimationFrame();
    frame->initWithSpriteFrame(spriteFrame, 1.0f, nullptr);
    m_pFrames->addObject(frame);
    frame->release();
    // Keeps the total in step with the array, since getDuration reads the total and not the
    // frames.
    m_fTotalDelayUnits++;
}

void CCAnimation::addSpriteFrameWithTexture(CCTexture2D* texture, const CCRect& rect) {
    addSpriteFrame(CCSpriteFrame::createWithTexture(texture, rect));
}

void CCAnimation::addSpriteFrameWithFileName(const char* fileName) {
    // A failed load is logged and leaves the animation as it was.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(fileName);
    if (!texture) {
        CCLog("CCAnimation: couldn't load the frame image %s", fileName ? fileName : "");
        return;
    }
    CCSize size = texture->getContentSize();
    addSpriteFrame(CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, size.width, size.height)));
}

// With 4.5 units at 0.1 seconds each, the duration is 0.45 seconds. Loops are not counted in.
float CCAnimation::getDuration() { return m_fTotalDelayUnits * m_fDelayPerUnit; }

// Swaps the array only. The total delay units are not summed here; that is done by the methods
// that add frames.
void CCAnimation::setFrames(CCArray* frames) {
    if (frames == m_pFrames) {
        return;
    }
    // The frame animation action reads every element as an animation frame.
    CCObject* object = nullptr;
    CCARRAY_FOREACH(frames, object) { CCAssert(dynamic_cast<CCAnimationFrame*>(object), "element type is wrong!"); }
    CC_SAFE_RETAIN(frames);
    CC_SAFE_RELEASE(m_pFrames);
    m_pFrames = frames;
}

CCObject* CCAnimation::copyWithZone(CCZone* zone) {
    CCAnimation* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<CCAnimation*>(zone->m_pCopyObject);
    } else {
        copy = new CCAnimation();
    }
    // The init gives the copy its own frames array and sums its delay units afresh. The restore
    // flag is no argument of it and has to be carried over separately.
    copy->initWithAnimationFrames(m_pFrames, m_fDelayPerUnit, m_uLoops);
    copy->setRestoreOriginalFrame(m_bRestoreOriginalFrame);
    return copy;
}

} // namespace engine

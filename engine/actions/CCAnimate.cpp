/*
 * Plays an animation's frames on a sprite by comparing the action's progress with a table of frame
 * start times. Initialising builds that table once, as fractions of a single loop, and makes the
 * action last for all loops together. Starting resets the frame and loop counters and may keep the
 * sprite's current frame, which stopping puts back. Each update turns overall progress into
 * progress within the current loop and shows the frames that have come due since the last one.
 */
#include "actions/CCAnimate.h"

#include "actions/ActionCopy.h"
#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/Checks.h"
#include "support/Create.h"

#include <cmath>

namespace engine {

namespace {
// A null or empty list passes; a null element fails, since the cast then yields null.
bool allAnimationFrames(CCArray* frames) {
    const unsigned int n = frames ? frames->count() : 0;
    for (unsigned int i = 0; i < n; ++i) {
        if (!dynamic_cast<CCAnimationFrame*>(frames->objectAtIndex(i))) {
            return false;
        }
    }
    return true;
}
} // namespace

// The list lives as long as the action, so initialising and updating use it without a null check.
CCAnimate::CCAnimate() : m_pSplitTimes(new std::vector<float>()) {}

CCAnimate::~CCAnimate() {
    CC_SAFE_RELEASE(m_pAnimation);
    CC_SAFE_RELEASE(m_pOrigFrame);
    delete m_pSplitTimes;
}

CCAnimate* CCAnimate::create(CCAnimation* animation) {
    CCAssert(animation != nullptr, "Animate: argument Animation must be non-NULL");
    return createInitialised<CCAnimate>([&](CCAnimate* animate) { animate->initWithAnimation(animation); });
}

bool CCAnimate::initWithAnimation(CCAnimation* animation) {
    CCAssert(animation != nullptr, "Animate: argument Animation must be non-NULL");
    const float singleDuration = animation->getDuration();
    if (!CCActionInterval::initWithDuration(singleDuration * static_cast<float>(animation->getLoops()))) {
        return false;
    }
    m_nNextFrame = 0;
    setAnimation(animation);
    CC_SAFE_RELEASE(m_pOrigFrame);
    m_pOrigFrame = nullptr;
    m_uExecutedLoops = 0;

    CCArray* frames = animation->getFrames();
    CCAssert(allAnimationFrames(frames), "element type is wrong!");
    // A second initialisation starts a fresh list.
    m_pSplitTimes->clear();
    const unsigned int n = frames ? frames->count() : 0;
    m_pSplitTimes->reserve(n);
    const float totalUnits = animation->getTotalDelayUnits();
    const float unit = singleDuration / totalUnits;
    float accumUnits = 0;
    for (unsigned int i = 0; i < n; ++i) {
        auto* frame = dynamic_cast<CCAnimationFrame*>(frames->objectAtIndex(i));
        float value = (accumUnits * unit) / singleDuration;
        // No length (0 seconds or 0 units) would give not-a-number: every
        // frame then starts at once.
        if (!std::isfinite(value)) {
            value = 0;
        }
        // Stored before this frame's own units are added, so the entry is where the frame starts,
        // not where it ends. Delay units 1, 2 and 1 give 0, 0.25 and 0.75.
        m_pSplitTimes->push_back(value);
        if (frame) {
            accumUnits += frame->getDelayUnits();
        }
    }
    return true;
}

// Replaces only the animation: the split times stay those of the last initialisation, so update
// bounds its index by both lists. Retaining the new one first keeps it alive if releasing the old
// one drops other references to it.
void CCAnimate::setAnimation(CCAnimation* animation) {
    if (m_pAnimation != animation) {
        CC_SAFE_RETAIN(animation);
        CC_SAFE_RELEASE(m_pAnimation);
        m_pAnimation = animation;
    }
}

CCObject* CCAnimate::copyWithZone(CCZone* zone) {
    return detail::copyAction<CCAnimate, CCActionInterval>(this, zone, [this](CCAnimate* c) {
        // The new action gets its own copy of the animation, which its initialisation retains.
        c->initWithAnimation(static_cast<CCAnimation*>(detail::heldPart(m_pAnimation)->copy()->autorelease()));
    });
}

void CCAnimate::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    CC_SAFE_RELEASE(m_pOrigFrame);
    m_pOrigFrame = nullptr;
    auto* sprite = dynamic_cast<CCSprite*>(target);
    if (!sprite) {
        CCLog("CCAnimate: the target is not a sprite; no frames are shown");
    } else if (detail::heldPart(m_pAnimation)->getRestoreOriginalFrame()) {
        m_pOrigFrame = sprite->displayFrame();
        // Held by this action until the next start, a new initialisation or destruction, because
        // the sprite drops its own hold when another frame is shown.
        m_pOrigFrame->retain();
    }
    m_nNextFrame = 0;
    m_uExecutedLoops = 0;
}

void CCAnimate::stop() {
    auto* sprite = dynamic_cast<CCSprite*>(m_pTarget);
    // The frame goes back before the base class's stop runs, while the target is still at hand.
    if (detail::heldPart(m_pAnimation)->getRestoreOriginalFrame() && sprite && m_pOrigFrame) {
        sprite->setDisplayFrame(m_pOrigFrame);
    }
    CCActionInterval::stop();
}

void CCAnimate::update(float t) {
    // With 2 loops, t = 0.6 becomes 1.2: loop 1 has begun, so frames restart from the first and t
    // wraps to 0.2. At t = 1 the wrap is skipped, as it would give 0 and leave the closing frames
    // unshown.
    if (t < 1.0f) {
        t *= static_cast<float>(detail::heldPart(m_pAnimation)->getLoops());
        const auto loopNumber = static_cast<unsigned int>(t);
        if (loopNumber > m_uExecutedLoops) {
            m_nNextFrame = 0;
            m_uExecutedLoops++;
        }
        t = fmodf(t, 1.0f);
    }
    auto* sprite = dynamic_cast<CCSprite*>(m_pTarget);
    if (!sprite) {
        return;
    }
    CCArray* frames = detail::heldPart(m_pAnimation)->getFrames();
    const unsigned int numberOfFrames = frames ? frames->count() : 0;
    // Resumes after the last frame shown. A long step can make several frames due at once; they
    // are set in order and the latest stays. Stopping at the first frame not yet due relies on
    // start times never decreasing.
    for (unsigned int i = static_cast<unsigned int>(m_nNextFrame); i < numberOfFrames && i < m_pSplitTimes->size();
         ++i) {
        const float splitTime = (*m_pSplitTimes)[i];
        if (splitTime <= t) {
            auto* frame = static_cast<CCAnimationFrame*>(frames->objectAtIndex(i));
            if (CCSpriteFrame* spriteFrame = frame->getSpriteFrame()) {
                sprite->setDisplayFrame(spriteFrame);
            }
            // A frame without a sprite frame also counts as passed, leaving the previous picture
            // up.
            m_nNextFrame = static_cast<int>(i) + 1;
        } else {
            break;
        }
    }
}

CCFiniteTimeAction* CCAnimate::reverse() {
    CCArray* oldArray = detail::heldPart(m_pAnimation)->getFrames();
    CCArray* newArray = CCArray::createWithCapacity(oldArray ? oldArray->count() : 0);
    CCAssert(allAnimationFrames(oldArray), "element type is wrong!");
    if (oldArray && oldArray->count() > 0) {
        // The test comes before the decrement, so the unsigned index visits 2, 1, 0 for three
        // frames and ends without wrapping.
        for (unsigned int i = oldArray->count(); i-- > 0;) {
            CCObject* element = oldArray->objectAtIndex(i);
            if (!element) {
                break;
            }
            newArray->addObject(element->copy()->autorelease());
        }
    }
    CCAnimation* newAnim =
        CCAnimation::create(newArray, detail::heldPart(m_pAnimation)->getDelayPerUnit(), m_pAnimation->getLoops());
    // Set separately because the create call above takes only frames, delay and loops.
    newAnim->setRestoreOriginalFrame(detail::heldPart(m_pAnimation)->getRestoreOriginalFrame());
    return CCAnimate::create(newAnim);
}

} // namespace engine

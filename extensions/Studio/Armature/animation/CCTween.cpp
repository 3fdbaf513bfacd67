/*
 * Moves one bone through the key frames of a movement. play resets the search state, picks the
 * start and target of the blend and writes the first pose. Each clock step then reaches
 * updateHandler, which switches from the blend to the main phase, gets the eased position between
 * two key frames from updateFrameData and passes it to tweenNodeTo. setBetween prepares that
 * interpolation: m_pFrom is the start, m_pBetween the difference to the target. m_iTotalDuration
 * and m_iBetweenDuration hold the time window of the current pair, so zeroing both forces a new
 * search.
 */
#include "Studio/Armature/animation/CCTween.h"

#include "Studio/Armature/CCArmature.h"
#include "Studio/Armature/CCBone.h"
#include "Studio/Armature/animation/CCArmatureAnimation.h"
#include "Studio/Armature/display/CCDisplayManager.h"
#include "Studio/Armature/utils/CCTransformHelp.h"
#include "Studio/Armature/utils/CCTweenFunction.h"
#include "support/Angles.h"
#include "support/Create.h"

#include <cmath>

namespace engine::extension {

namespace {
constexpr float kTweenDataVersion = 0.3f;
// The Bezier curve reads eight parameters.
constexpr int kCustomEasingParams = 8;
} // namespace

CCTween* CCTween::create(CCBone* bone) {
    return createInitialised<CCTween>([bone](CCTween* t) { return t->init(bone); });
}

CCTween::CCTween()
    : m_pMovementBoneData(nullptr), m_pTweenData(nullptr), m_pFrom(nullptr), m_pBetween(nullptr), m_pBone(nullptr),
      m_eFrameTweenEasing(kCCTweenLinear), m_iBetweenDuration(0), m_iTotalDuration(0), m_iFromIndex(0), m_iToIndex(0),
      m_pAnimation(nullptr), m_bPassLastFrame(false) {}

// Only m_pFrom and m_pBetween are released, because init creates them; the bone, its tween data
// and the movement data are borrowed. The controller is told first, while the tween is still
// whole.
CCTween::~CCTween() {
    setAnimation(nullptr);
    if (m_pFrom) {
        m_pFrom->release();
    }
    if (m_pBetween) {
        m_pBetween->release();
    }
}

void CCTween::setAnimation(CCArmatureAnimation* animation) {
    if (m_pAnimation == animation) {
        return;
    }
    if (m_pAnimation) {
        m_pAnimation->tweenDetached(this);
    }
    m_pAnimation = animation;
    if (m_pAnimation) {
        m_pAnimation->tweenAttached(this);
    }
}

bool CCTween::init(CCBone* bone) {
    if (!m_pFrom) {
        m_pFrom = new CCFrameData();
    }
    if (!m_pBetween) {
        m_pBetween = new CCFrameData();
    }
    // A null bone still initialises, but play then returns at once. A repeated init keeps the two
    // records made before.
    m_pBone = bone;
    m_pTweenData = bone ? bone->getTweenData() : nullptr;
    if (m_pTweenData) {
        m_pTweenData->displayIndex = -1;
    }
    setAnimation(bone && bone->getArmature() ? bone->getArmature()->getAnimation() : nullptr);
    return true;
}

void CCTween::play(CCMovementBoneData* movementBoneData, int durationTo, int durationTween, int loop, int tweenEasing) {
    if (!movementBoneData || movementBoneData->frames.count() == 0 || !m_pBone || !m_pTweenData) {
        return; // no frames, or a tween without its bone: nothing to play
    }
    CCProcessBase::play(durationTo, durationTween, loop, tweenEasing);
    m_eLoopType = loop ? ANIMATION_LOOP_BLENDING : ANIMATION_ONCE_BLENDING;
    m_iTotalDuration = 0;
    m_iBetweenDuration = 0;
    m_iFromIndex = m_iToIndex = 0;

    CCMovementBoneData* previous = m_pMovementBoneData;
    m_pMovementBoneData = movementBoneData;
    m_iRawDuration = static_cast<int>(m_pMovementBoneData->duration);
    auto* first = static_cast<CCFrameData*>(m_pMovementBoneData->frames.objectAtIndex(0));
    // The blend may start from the tween data, and setBetween hands its start to arriveKeyFrame,
    // so this index asks for the first key frame's display from the beginning of the blend.
    m_pTweenData->displayIndex = first->displayIndex;

    CCArmature* armature = m_pBone->getArmature();
    if (armature && armature->getArmatureData() && armature->getArmatureData()->dataVersion >= kTweenDataVersion) {
        // This has to come before the setBetween calls below, which may copy the tween data into
        // m_pFrom as the start of the blend.
        CCTransformHelp::nodeSub(*m_pTweenData, *m_pBone->getBoneData());
        m_pTweenData->scaleX += 1;
        m_pTweenData->scaleY += 1;
    }

    if (m_iRawDuration == 0 || m_pMovementBoneData->frames.count() == 1) {
        m_eLoopType = ANIMATION_SINGLE_FRAME;
        setBetween(durationTo != 0 ? m_pTweenData : first, first, true);
        m_eFrameTweenEasing = kCCTweenLinear;
    } else {
        m_iDurationTween = static_cast<int>(static_cast<float>(durationTween) * m_pMovementBoneData->scale);
        if (loop && m_pMovementBoneData->delay != 0) {
            // A loop with a delay blends toward the pose at 1 - delay, where updateHandler later
            // starts the loop. m_pBetween holds first that pose and then the difference to it;
            // tweenNodeTo allows this because it reads each field before overwriting it.
            setBetween(m_pTweenData, tweenNodeTo(updateFrameData(1 - m_pMovementBoneData->delay), m_pBetween), true);
        } else if (previous != m_pMovementBoneData && durationTo != 0) {
            // A different movement blends in from the present pose; replaying the same one, or a
            // blend of 0 frames, starts directly on the first key frame.
            setBetween(m_pTweenData, first, true);
        } else {
            setBetween(first, first, true);
        }
    }
    tweenNodeTo(0);
}

void CCTween::gotoAndPlay(int frameIndex) {
    CCProcessBase::gotoFrame(frameIndex);
    m_iTotalDuration = 0;
    m_iBetweenDuration = 0;
    m_iFromIndex = m_iToIndex = 0;
    m_bIsPlaying = true;
    m_bIsComplete = m_bIsPause = false;
    // Sets both clock values from the index: with raw duration 11 and a main phase of 20 frames,
    // index 5 gives percent 0.5 and frame 10. The pose itself is left to updateHandler.
    m_fCurrentPercent = static_cast<float>(m_iCurFrameIndex) / (static_cast<float>(m_iRawDuration) - 1);
    m_fCurrentFrame = static_cast<float>(m_iNextFrameIndex) * m_fCurrentPercent;
}

void CCTween::gotoAndPause(int frameIndex) {
    gotoAndPlay(frameIndex);
    pause();
}

void CCTween::updateHandler() {
    if (!m_pMovementBoneData || !m_pTweenData) {
        return;
    }
    if (m_fCurrentPercent >= 1) {
        switch (m_eLoopType) {
        case ANIMATION_SINGLE_FRAME:
            m_fCurrentPercent = 1;
            m_bIsPlaying = false;
            break;
        case ANIMATION_ONCE_BLENDING:
            m_eLoopType = ANIMATION_ONCE;
            if (m_iDurationTween <= 0) {
                m_fCurrentPercent = 1;
                m_bIsComplete = true;
                m_bIsPlaying = false;
                break;
            }
            // Carries the overshoot of the blend into the main phase, rescaled to its length:
            // percent 1.05 of a 10-frame blend is half a frame, so a 20-frame main phase starts at
            // percent 0.025 and frame 0.5.
            m_fCurrentPercent =
                (m_fCurrentPercent - 1) * static_cast<float>(m_iNextFrameIndex) / static_cast<float>(m_iDurationTween);
            if (m_fCurrentPercent >= 1) {
                m_fCurrentPercent = 1;
                m_bIsComplete = true;
                m_bIsPlaying = false;
                break;
            }
            m_iNextFrameIndex = m_iDurationTween;
            m_fCurrentFrame = m_fCurrentPercent * static_cast<float>(m_iNextFrameIndex);
            m_iTotalDuration = 0;
            m_iBetweenDuration = 0;
            m_iFromIndex = m_iToIndex = 0;
            break;
        case ANIMATION_ONCE:
            m_fCurrentPercent = 1;
            m_bIsComplete = true;
            m_bIsPlaying = false;
            break;
        case ANIMATION_LOOP_BLENDING:
            m_eLoopType = ANIMATION_LOOP;
            // At least 1, because the division below and the fmod of later rounds use it as
            // divisor. With delay 0.25 and 40 frames the loop starts at frame 30, percent 0.75;
            // without a delay it starts at 0. The overshoot of the blend is dropped.
            m_iNextFrameIndex = m_iDurationTween > 0 ? m_iDurationTween : 1;
            if (m_pMovementBoneData->delay != 0) {
                m_fCurrentFrame = (1 - m_pMovementBoneData->delay) * static_cast<float>(m_iNextFrameIndex);
                m_fCurrentPercent = m_fCurrentFrame / static_cast<float>(m_iNextFrameIndex);
            } else {
                m_fCurrentPercent = 0;
                m_fCurrentFrame = 0;
            }
            m_iTotalDuration = 0;
            m_iBetweenDuration = 0;
            m_iFromIndex = m_iToIndex = 0;
            break;
        default:
            // The two indexes are kept at the end of a round, so the next search goes on from
            // m_iToIndex and wraps to the first key frame by itself.
            m_fCurrentFrame = std::fmod(m_fCurrentFrame, static_cast<float>(m_iNextFrameIndex));
            m_iTotalDuration = 0;
            m_iBetweenDuration = 0;
            break;
        }
    }
    float percent = m_fCurrentPercent;
    if (percent < 1 && m_eLoopType < ANIMATION_LOOP) {
        // Blend and single-frame phases slow down toward their end: 0.5 becomes about 0.71.
        // Storing the eased value does not compound, since update derives the percent anew from
        // m_fCurrentFrame.
        percent = std::sin(percent * kHalfPi);
        m_fCurrentPercent = percent;
    }
    if (m_eLoopType >= ANIMATION_LOOP) {
        percent = updateFrameData(percent);
    }
    if (m_eFrameTweenEasing != kCCTweenNoEasing) {
        tweenNodeTo(percent);
    }
}

void CCTween::setBetween(CCFrameData* from, CCFrameData* to, bool limit) {
    if (!from || !to) {
        return;
    }
    // When just one side has a negative display index, the other side's pose is the start and the
    // position and scale differences are 0, so the bone does not slide to or from a hidden frame.
    if (from->displayIndex < 0 && to->displayIndex >= 0) {
        m_pFrom->copy(to);
        m_pBetween->subtract(to, to, limit);
    } else if (to->displayIndex < 0 && from->displayIndex >= 0) {
        m_pFrom->copy(from);
        m_pBetween->subtract(to, to, limit);
    } else {
        m_pFrom->copy(from);
        m_pBetween->subtract(from, to, limit);
    }
    if (!from->tweenFrame) {
        m_pTweenData->copy(from);
        // Set back to true because play may use this record as the start of a blend, and
        // tweenNodeTo holds a start without tweenFrame at percent 0.
        m_pTweenData->tweenFrame = true;
    }
    arriveKeyFrame(from);
}

void CCTween::arriveKeyFrame(CCFrameData* keyFrameData) {
    if (!keyFrameData || !m_pBone) {
        return;
    }
    CCDisplayManager* manager = m_pBone->getDisplayManager();
    if (!manager->getForceChangeDisplay()) {
        manager->changeDisplayWithIndex(keyFrameData->displayIndex, false);
    }
    m_pTweenData->zOrder = keyFrameData->zOrder;
    m_pBone->updateZOrder();
    m_pBone->setBlendFunc(keyFrameData->blendFunc);
    CCArmature* child = m_pBone->getChildArmature();
    if (child && !keyFrameData->movementName.empty() && child->getAnimation()) {
        child->getAnimation()->play(keyFrameData->movementName.c_str());
    }
}

CCFrameData* CCTween::tweenNodeTo(float percent, CCFrameData* node) {
    if (!node) {
        node = m_pTweenData;
    }
    if (!node || !m_pFrom) {
        return node;
    }
    // A start frame without tweenFrame keeps its pose until setBetween installs another pair.
    if (!m_pFrom->tweenFrame) {
        percent = 0;
    }
    node->x = m_pFrom->x + percent * m_pBetween->x;
    node->y = m_pFrom->y + percent * m_pBetween->y;
    node->scaleX = m_pFrom->scaleX + percent * m_pBetween->scaleX;
    node->scaleY = m_pFrom->scaleY + percent * m_pBetween->scaleY;
    node->skewX = m_pFrom->skewX + percent * m_pBetween->skewX;
    node->skewY = m_pFrom->skewY + percent * m_pBetween->skewY;
    if (m_pBone) {
        m_pBone->setTransformDirty(true);
    }
    if (m_pBetween->useColor) {
        tweenColorTo(percent, node);
    }
    return node;
}

void CCTween::tweenColorTo(float percent, CCFrameData* node) {
    // Fractions are cut off: alpha 255 with a difference of -255 gives 127 at percent 0.5.
    node->alpha =
        static_cast<int>(static_cast<float>(m_pFrom->alpha) + static_cast<float>(m_pBetween->alpha) * percent);
    node->red = static_cast<int>(static_cast<float>(m_pFrom->red) + static_cast<float>(m_pBetween->red) * percent);
    node->green =
        static_cast<int>(static_cast<float>(m_pFrom->green) + static_cast<float>(m_pBetween->green) * percent);
    node->blue = static_cast<int>(static_cast<float>(m_pFrom->blue) + static_cast<float>(m_pBetween->blue) * percent);
    if (m_pBone) {
        m_pBone->updateColor();
    }
}

float CCTween::updateFrameData(float currentPercent) {
    if (currentPercent > 1 && m_pMovementBoneData->delay != 0) {
        currentPercent = std::fmod(currentPercent, 1.0f);
    }
    // Time runs from 0 to raw duration - 1, so percent 0.5 of raw duration 11 is time 5.
    const float playedTime = static_cast<float>(m_iRawDuration - 1) * currentPercent;
    CCArray& frames = m_pMovementBoneData->frames;
    const int length = static_cast<int>(frames.count());

    if (playedTime < static_cast<float>(m_iTotalDuration) ||
        playedTime >= static_cast<float>(m_iTotalDuration + m_iBetweenDuration)) {
        auto* first = static_cast<CCFrameData*>(frames.objectAtIndex(0));
        auto* last = static_cast<CCFrameData*>(frames.objectAtIndex(length - 1));
        if (playedTime < static_cast<float>(first->frameIndex)) {
            setBetween(first, first, true);
            return m_fCurrentPercent;
        }
        if (playedTime >= static_cast<float>(last->frameIndex)) {
            // The first step past the last key frame still goes through the search, which can
            // raise that frame's event; later steps hold the frame here.
            if (m_bPassLastFrame) {
                setBetween(last, last, true);
                return m_fCurrentPercent;
            }
            m_bPassLastFrame = true;
        } else {
            m_bPassLastFrame = false;
        }

        CCFrameData* from = nullptr;
        CCFrameData* to = nullptr;
        // At most one pass around the list: a file's frame indexes need not
        // be in order.
        for (int steps = 0; steps <= length; ++steps) {
            m_iFromIndex = m_iToIndex;
            from = static_cast<CCFrameData*>(frames.objectAtIndex(m_iFromIndex));
            m_iTotalDuration = from->frameIndex;
            m_iToIndex = m_iFromIndex + 1;
            if (m_iToIndex >= length) {
                m_iToIndex = 0;
            }
            to = static_cast<CCFrameData*>(frames.objectAtIndex(m_iToIndex));
            // Events are raised before the tests that end the search, so key frames passed over in
            // a long step raise theirs too. With key frames at 0, 5, 10 and 15, a step from the
            // first pair to time 12 visits 5 and 10, and the linear result is (12 - 10) / 5 = 0.4.
            if (!from->eventName.empty() && m_pAnimation && !m_pAnimation->isIgnoreFrameEvent()) {
                m_pAnimation->frameEvent(m_pBone, from->eventName.c_str(), from->frameIndex,
                                         static_cast<int>(playedTime));
            }
            if (playedTime == static_cast<float>(from->frameIndex) ||
                (m_bPassLastFrame && m_iFromIndex == length - 1)) {
                break;
            }
            if (!(playedTime < static_cast<float>(from->frameIndex) ||
                  playedTime >= static_cast<float>(to->frameIndex))) {
                break;
            }
        }
        m_iBetweenDuration = to->frameIndex - from->frameIndex;
        m_eFrameTweenEasing = from->easing;
        // Without the limit a skew difference of more than half a turn between neighbouring key
        // frames is kept, whereas play limits it for a blend.
        setBetween(from, to, false);
    }

    float result = m_iBetweenDuration == 0
                       ? 0.0f
                       : (playedTime - static_cast<float>(m_iTotalDuration)) / static_cast<float>(m_iBetweenDuration);
    // The key frame's own easing has priority; a linear one gives way to m_eTweenEasing.
    const int easing = m_eFrameTweenEasing != kCCTweenLinear ? m_eFrameTweenEasing : m_eTweenEasing;
    if (easing != kCCTweenLinear && easing != kCCTweenNoEasing && !m_bPassLastFrame) {
        float* params = m_pFrom->easingParams;
        // A Bezier frame with too few parameters eases linearly.
        if (easing == kCCTweenCustomEasing && m_pFrom->easingParamCount < kCustomEasingParams) {
            params = nullptr;
        }
        result = CCTweenFunction::tweenTo(result, static_cast<CCTweenType>(easing), params);
    }
    return result;
}

} // namespace engine::extension

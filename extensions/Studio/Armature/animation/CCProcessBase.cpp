/*
 * Turns elapsed time into the progress of a phase that lasts m_iNextFrameIndex frames. play opens
 * a phase; update advances a fractional frame counter, derives the percent from it and calls
 * updateHandler, where a subclass such as CCTween reacts and sets up the next phase. Nothing
 * advances until the raw duration is above 0, and play does not set it.
 */
#include "Studio/Armature/animation/CCProcessBase.h"

#include <cmath>

namespace engine::extension {

CCProcessBase::CCProcessBase()
    : m_fProcessScale(1.0f), m_bIsPause(true), m_bIsComplete(true), m_bIsPlaying(false), m_fCurrentPercent(0.0f),
      m_iRawDuration(0), m_eLoopType(1), m_eTweenEasing(0), m_iDurationTween(0), m_fCurrentFrame(0.0f),
      m_iCurFrameIndex(0), m_iNextFrameIndex(0), m_fAnimationInternal(kFrameInterval) {}

CCProcessBase::~CCProcessBase() = default;

void CCProcessBase::play(int durationTo, int /*durationTween*/, int /*loop*/, int tweenEasing) {
    m_bIsComplete = false;
    m_bIsPause = false;
    m_bIsPlaying = true;
    m_fCurrentFrame = 0.0f;
    m_iNextFrameIndex = durationTo;
    m_eTweenEasing = tweenEasing;
}

void CCProcessBase::pause() {
    m_bIsPause = true;
    m_bIsPlaying = false;
}

void CCProcessBase::resume() {
    m_bIsPause = false;
    m_bIsPlaying = true;
}

void CCProcessBase::stop() {
    m_bIsComplete = true;
    m_bIsPlaying = false;
}

void CCProcessBase::update(float dt) {
    if (m_bIsComplete || m_bIsPause || m_iRawDuration <= 0 || dt > 1.0f) {
        return;
    }
    // A phase of no frames is finished at once, which also keeps 0 out of the divisions below.
    if (m_iNextFrameIndex <= 0) {
        m_fCurrentPercent = 1.0f;
        m_fCurrentFrame = 0.0f;
    } else {
        m_fCurrentFrame += m_fProcessScale * (dt / m_fAnimationInternal);
        // The percent is taken before the wrap, so updateHandler sees 1 or more at the end of a
        // phase while the counter keeps the overshoot: 10.5 frames of 10 give percent 1.05 and
        // frame 0.5.
        m_fCurrentPercent = m_fCurrentFrame / static_cast<float>(m_iNextFrameIndex);
        m_fCurrentFrame = std::fmod(m_fCurrentFrame, static_cast<float>(m_iNextFrameIndex));
    }
    updateHandler();
}

void CCProcessBase::gotoFrame(int frameIndex) {
    if (m_eLoopType == ANIMATION_ONCE_BLENDING) {
        m_eLoopType = ANIMATION_ONCE;
    } else if (m_eLoopType == ANIMATION_LOOP_BLENDING) {
        m_eLoopType = ANIMATION_LOOP;
    }
    m_iCurFrameIndex = frameIndex;
    m_iNextFrameIndex = m_iDurationTween;
}

int CCProcessBase::getCurrentFrameIndex() {
    // Percent 0.5 of raw duration 11 gives frame 5.
    m_iCurFrameIndex = static_cast<int>(m_fCurrentPercent * static_cast<float>(m_iRawDuration - 1));
    return m_iCurFrameIndex;
}

} // namespace engine::extension

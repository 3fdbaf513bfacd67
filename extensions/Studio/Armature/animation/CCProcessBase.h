// CCProcessBase: the frame clock of an armature's animation and of each bone's
// tween. It counts frames of 1/60 s of elapsed time times a process scale and
// hands the progress of the current phase (blend or main) to updateHandler.
#pragma once

#include "cocoa/CCObject.h"

namespace engine::extension {

// The loop states, as stored and compared.
enum AnimationType {
    ANIMATION_SINGLE_FRAME = -4,
    ANIMATION_ONCE_BLENDING = -3,
    ANIMATION_LOOP_BLENDING = -2,
    ANIMATION_LOOP = 0,
    ANIMATION_ONCE = 2,
};

class CCProcessBase : public CCObject {
public:
    CCProcessBase();
    ~CCProcessBase() override;

    // Starts the clock: the blend phase lasts durationTo frames.
    virtual void play(int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    // The frame index of the current percent within the raw duration.
    virtual int getCurrentFrameIndex();
    // Jumps into the main phase at frame index.
    virtual void gotoFrame(int frameIndex);
    virtual void updateHandler() {}

    // Advances the clock; a step longer than a second is dropped.
    void update(float dt) override;

    virtual float getProcessScale() { return m_fProcessScale; }
    virtual void setProcessScale(float scale) { m_fProcessScale = scale; }
    virtual bool getIsPause() { return m_bIsPause; }
    virtual void setIsPause(bool pause) { m_bIsPause = pause; }
    virtual bool getIsComplete() { return m_bIsComplete; }
    virtual void setIsComplete(bool complete) { m_bIsComplete = complete; }
    virtual bool getIsPlaying() { return m_bIsPlaying; }
    virtual void setIsPlaying(bool playing) { m_bIsPlaying = playing; }
    virtual float getCurrentPercent() { return m_fCurrentPercent; }
    virtual void setCurrentPercent(float percent) { m_fCurrentPercent = percent; }
    virtual int getRawDuration() { return m_iRawDuration; }
    virtual void setRawDuration(int duration) { m_iRawDuration = duration; }
    virtual int getLoopType() { return m_eLoopType; }
    virtual void setLoopType(int type) { m_eLoopType = type; }
    virtual int getTweenEasing() { return m_eTweenEasing; }
    virtual void setTweenEasing(int easing) { m_eTweenEasing = easing; }

    // The fixed frame length, 1/60 s.
    static constexpr float kFrameInterval = 1.0f / 60.0f;

protected:
    float m_fProcessScale;
    bool m_bIsPause;
    bool m_bIsComplete;
    bool m_bIsPlaying;
    float m_fCurrentPercent;
    int m_iRawDuration;
    int m_eLoopType;
    int m_eTweenEasing;
    int m_iDurationTween;
    float m_fCurrentFrame;
    int m_iCurFrameIndex;
    int m_iNextFrameIndex;
    float m_fAnimationInternal;
};

} // namespace engine::extension

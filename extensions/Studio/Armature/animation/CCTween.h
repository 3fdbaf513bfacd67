// CCTween: one bone's clock. It finds the key frames around the current time
// in the bone's frames of the playing movement, interpolates position, scale,
// skew and colour into the bone's tween data, eases, and applies what a key
// frame starts (display, z order, blend function, a child armature's
// movement).
#pragma once

#include "Studio/Armature/animation/CCProcessBase.h"
#include "Studio/Armature/datas/CCMovementBoneData.h"

namespace engine::extension {

class CCBone;
class CCArmatureAnimation;

class CCTween : public CCProcessBase {
public:
    static CCTween* create(CCBone* bone);

    CCTween();
    ~CCTween() override;

    virtual bool init(CCBone* bone);
    virtual void play(CCMovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                      int tweenEasing);
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    // The eased percent between the two key frames around percent.
    virtual float updateFrameData(float currentPercent);
    virtual void setBetween(CCFrameData* from, CCFrameData* to, bool limit = true);
    // node null means the tween data.
    virtual CCFrameData* tweenNodeTo(float percent, CCFrameData* node = nullptr);
    virtual void tweenColorTo(float percent, CCFrameData* node);
    virtual void arriveKeyFrame(CCFrameData* keyFrameData);
    virtual CCMovementBoneData* getMovementBoneData() { return m_pMovementBoneData; }
    virtual void setMovementBoneData(CCMovementBoneData* data) { m_pMovementBoneData = data; }

    void updateHandler() override;

    // The controller this tween belongs to, or null. Held weakly: the
    // controller clears it when it is destroyed.
    CCArmatureAnimation* getAnimation() { return m_pAnimation; }
    void setAnimation(CCArmatureAnimation* animation);

    CCBone* getBone() { return m_pBone; }

private:
    using CCProcessBase::play;

    CCMovementBoneData* m_pMovementBoneData;
    CCFrameData* m_pTweenData;
    CCFrameData* m_pFrom;
    CCFrameData* m_pBetween;
    CCBone* m_pBone;
    int m_eFrameTweenEasing;
    int m_iBetweenDuration;
    int m_iTotalDuration;
    int m_iFromIndex;
    int m_iToIndex;
    CCArmatureAnimation* m_pAnimation;
    bool m_bPassLastFrame;
};

} // namespace engine::extension

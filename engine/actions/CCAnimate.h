// The frame animation action: plays a sprite-frame animation on a sprite,
// showing in order every frame whose start time has been reached, and can
// put the sprite's original frame back when it stops.
#pragma once

#include "actions/CCActionInterval.h"

#include <vector>

namespace engine {

class CCAnimation;
class CCSpriteFrame;

class CCAnimate : public CCActionInterval {
public:
    CCAnimate();
    ~CCAnimate() override;

    static CCAnimate* create(CCAnimation* animation);
    // An animation without length gives every frame the start time 0.
    bool initWithAnimation(CCAnimation* animation);

    CCObject* copyWithZone(CCZone* zone) override;
    // On a target that is no sprite the action runs its time and shows nothing.
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;

    virtual CCAnimation* getAnimation() { return m_pAnimation; }
    virtual void setAnimation(CCAnimation* animation);

protected:
    CCAnimation* m_pAnimation = nullptr;
    std::vector<float>* m_pSplitTimes;
    int m_nNextFrame = 0;
    CCSpriteFrame* m_pOrigFrame = nullptr;
    unsigned int m_uExecutedLoops = 0;
};

} // namespace engine

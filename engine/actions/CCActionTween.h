// The tween: drives one float property, named by a key, of a target that
// implements CCActionTweenDelegate.
#pragma once

#include "actions/CCActionInterval.h"

#include <string>

namespace engine {

class CCActionTweenDelegate {
public:
    virtual ~CCActionTweenDelegate() = default;
    virtual void updateTweenAction(float value, const char* key) = 0;
};

class CCActionTween : public CCActionInterval {
public:
    static CCActionTween* create(float duration, const char* key, float from, float to);
    bool initWithDuration(float duration, const char* key, float from, float to);

    // A target without the delegate is logged and left alone: the tween
    // then only runs its time out.
    void startWithTarget(CCNode* target) override;
    // Exactly the to value at t = 1.
    void update(float dt) override;
    CCFiniteTimeAction* reverse() override;
    CCObject* copyWithZone(CCZone* zone) override;

protected:
    std::string m_strKey;
    float m_fFrom = 0;
    float m_fTo = 0;
    float m_fDelta = 0;
    CCActionTweenDelegate* m_pDelegate = nullptr;
};

} // namespace engine

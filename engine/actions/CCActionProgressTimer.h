// The progress actions: drive a progress timer's percentage over their
// duration, CCProgressTo from the percentage the timer shows at the start
// (0 when it is full), CCProgressFromTo between two given percentages.
//
// Scripts can run them on any node: on a node that is not a progress timer
// the start logs one line and the action runs its time out touching nothing.
#pragma once

#include "actions/CCActionInterval.h"

namespace engine {

class CCProgressTimer;

class CCProgressTo : public CCActionInterval {
public:
    // Autoreleased whatever the initialiser answers.
    static CCProgressTo* create(float duration, float percent);
    bool initWithDuration(float duration, float percent);

    void startWithTarget(CCNode* target) override;
    void update(float time) override;
    CCObject* copyWithZone(CCZone* zone) override;

protected:
    float m_fTo = 0;
    float m_fFrom = 0;
    CCProgressTimer* m_pTimer = nullptr;
};

class CCProgressFromTo : public CCActionInterval {
public:
    static CCProgressFromTo* create(float duration, float fromPercentage, float toPercentage);
    bool initWithDuration(float duration, float fromPercentage, float toPercentage);

    void startWithTarget(CCNode* target) override;
    void update(float time) override;
    // The same duration with the ends exchanged.
    CCActionInterval* reverse() override;
    CCObject* copyWithZone(CCZone* zone) override;

protected:
    float m_fTo = 0;
    float m_fFrom = 0;
    CCProgressTimer* m_pTimer = nullptr;
};

} // namespace engine

// The timeline's extra eases: a one-dimensional cubic Bezier ease over four
// control values, and the quadratic, cubic, quartic, quintic and circular
// curves the engine's ease family lacks. Each wraps an inner interval action
// and hands its update the eased fraction, computed in single precision
// (powf for the powers). A reverse keeps the same curve around the inner
// action's reverse; the Bezier reverse runs its control values backwards.
#pragma once

#include "actions/CCActionEase.h"

namespace engine::extension {

class CCEaseBezierAction : public CCActionEase {
public:
    static CCEaseBezierAction* create(CCActionInterval* action);
    // The control values p0 to p3, all 0 until set: an unset ease hands its
    // inner action 0 for every t.
    virtual void setBezierParamer(float p0, float p1, float p2, float p3);

    void update(float time) override;
    CCObject* copyWithZone(CCZone* zone) override;
    CCFiniteTimeAction* reverse() override;

private:
    float m_p0 = 0;
    float m_p1 = 0;
    float m_p2 = 0;
    float m_p3 = 0;
};

#define VELMO_EASE_EX(Name)                                                                                            \
    class Name : public CCActionEase {                                                                                 \
    public:                                                                                                            \
        static Name* create(CCActionInterval* action);                                                                 \
        void update(float time) override;                                                                              \
        CCObject* copyWithZone(CCZone* zone) override;                                                                 \
        CCFiniteTimeAction* reverse() override;                                                                        \
    };
VELMO_EASE_EX(CCEaseQuadraticActionIn)
VELMO_EASE_EX(CCEaseQuadraticActionOut)
VELMO_EASE_EX(CCEaseQuadraticActionInOut)
VELMO_EASE_EX(CCEaseQuarticActionIn)
VELMO_EASE_EX(CCEaseQuarticActionInOut)
VELMO_EASE_EX(CCEaseQuinticActionIn)
VELMO_EASE_EX(CCEaseQuinticActionOut)
VELMO_EASE_EX(CCEaseQuinticActionInOut)
VELMO_EASE_EX(CCEaseCircleActionIn)
VELMO_EASE_EX(CCEaseCircleActionOut)
// The in-out curve of its family: the in-curve over the first half and the
// mirrored out-curve over the second, meeting at 0.5.
VELMO_EASE_EX(CCEaseCircleActionInOut)
VELMO_EASE_EX(CCEaseCubicActionIn)
VELMO_EASE_EX(CCEaseCubicActionOut)
// As the circular in-out: the cubic in-curve, then the mirrored out-curve.
VELMO_EASE_EX(CCEaseCubicActionInOut)
#undef VELMO_EASE_EX

} // namespace engine::extension

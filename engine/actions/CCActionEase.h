// Ease actions: an interval action around an inner interval action that
// hands the inner action's update an eased time instead of the linear one.
// Rate, exponential, sine, elastic, bounce and back curves, all computed in
// single precision (the curve values are what scripts observe).
#pragma once

#include "actions/CCActionInterval.h"

namespace engine {

// Holds one retained inner action and forwards start, stop and update to it. The inner action is
// never stepped here: it only receives the times that the ease's update computes, so its progress
// follows the ease's clock.
class CCActionEase : public CCActionInterval {
public:
    ~CCActionEase() override;

    static CCActionEase* create(CCActionInterval* action);
    // Takes the inner action's duration (0 becomes the float epsilon).
    bool initWithAction(CCActionInterval* action);

    // Copies the inner action as well, into the object carried by the zone if there is one.
    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    // Stops the inner action before clearing its own target.
    void stop() override;
    // Back and elastic curves can hand the inner action times below 0 or above 1.
    void update(float time) override;
    // Wraps the reversed inner action in a new ease and leaves this one as it is.
    CCFiniteTimeAction* reverse() override;
    // The pointer is borrowed: the ease keeps its own reference, so a caller that stores it must
    // retain it.
    virtual CCActionInterval* getInnerAction() { return m_pInner; }

protected:
    // Null until initWithAction succeeds. The reference is released when another action is set and
    // in the destructor.
    CCActionInterval* m_pInner = nullptr;
};

// Adds the rate but no curve: update is inherited, so an object of this class itself runs linearly
// whatever its rate.
class CCEaseRateAction : public CCActionEase {
public:
    static CCEaseRateAction* create(CCActionInterval* action, float rate);
    // Hides the one-argument base version, so code using this type must give a rate.
    bool initWithAction(CCActionInterval* action, float rate);
    CCObject* copyWithZone(CCZone* zone) override;
    // The new ease gets the reciprocal of the rate.
    CCFiniteTimeAction* reverse() override;
    float getRate() const { return m_fRate; }
    // Takes effect at the next update, even in the middle of a run, where it can make the motion
    // jump.
    void setRate(float rate) { m_fRate = rate; }

protected:
    float m_fRate = 0;
};

// The generated classes add no fields and inherit initWithAction. They declare their own create,
// copy and reverse because the inherited ones would produce a CCEaseRateAction, which has no
// curve.
#define VELMO_EASE_RATE(Name)                                                                                          \
    class Name : public CCEaseRateAction {                                                                             \
    public:                                                                                                            \
        static Name* create(CCActionInterval* action, float rate);                                                     \
        void update(float time) override;                                                                              \
        CCObject* copyWithZone(CCZone* zone) override;                                                                 \
        CCFiniteTimeAction* reverse() override;                                                                        \
    };
// Above a rate of 1, CCEaseIn starts slowly, CCEaseOut starts fast and CCEaseInOut is slow at both
// ends. At a rate of 1 all three are linear.
VELMO_EASE_RATE(CCEaseIn)
VELMO_EASE_RATE(CCEaseOut)
VELMO_EASE_RATE(CCEaseInOut)
#undef VELMO_EASE_RATE

#define VELMO_EASE_PLAIN(Name, Base)                                                                                   \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        static Name* create(CCActionInterval* action);                                                                 \
        void update(float time) override;                                                                              \
        CCObject* copyWithZone(CCZone* zone) override;                                                                 \
        CCFiniteTimeAction* reverse() override;                                                                        \
    };
VELMO_EASE_PLAIN(CCEaseExponentialIn, CCActionEase)
VELMO_EASE_PLAIN(CCEaseExponentialOut, CCActionEase)
VELMO_EASE_PLAIN(CCEaseExponentialInOut, CCActionEase)
VELMO_EASE_PLAIN(CCEaseSineIn, CCActionEase)
VELMO_EASE_PLAIN(CCEaseSineOut, CCActionEase)
VELMO_EASE_PLAIN(CCEaseSineInOut, CCActionEase)
VELMO_EASE_PLAIN(CCEaseBackIn, CCActionEase)
VELMO_EASE_PLAIN(CCEaseBackOut, CCActionEase)
VELMO_EASE_PLAIN(CCEaseBackInOut, CCActionEase)

class CCEaseElastic : public CCActionEase {
public:
    // Uses a period of 0.3.
    static CCEaseElastic* create(CCActionInterval* action);
    static CCEaseElastic* create(CCActionInterval* action, float period);
    // Leaving out the period sets it to 0.3, and this also overwrites a value given earlier
    // through setPeriod.
    bool initWithAction(CCActionInterval* action, float period = 0.3f);
    CCObject* copyWithZone(CCZone* zone) override;
    // A plain elastic ease has no reverse: fails its precondition.
    CCFiniteTimeAction* reverse() override;
    // Can return 0.45 after 0 was set, once an In, Out or InOut elastic ease has been updated
    // strictly between its ends.
    float getPeriod() const { return m_fPeriod; }
    // Accepts any value; a 0 stays in the field until such an update replaces it.
    void setPeriod(float period) { m_fPeriod = period; }

protected:
    // The length of one swing as a fraction of the whole run for the In and Out curves. InOut
    // doubles time first, so there a swing takes half that fraction.
    float m_fPeriod = 0.3f;
};

// A period of 0 is taken as 0.45 (0.3 x 1.5), which the period field keeps.
#define VELMO_EASE_ELASTIC(Name)                                                                                       \
    class Name : public CCEaseElastic {                                                                                \
    public:                                                                                                            \
        static Name* create(CCActionInterval* action);                                                                 \
        static Name* create(CCActionInterval* action, float period);                                                   \
        void update(float time) override;                                                                              \
        CCObject* copyWithZone(CCZone* zone) override;                                                                 \
        CCFiniteTimeAction* reverse() override;                                                                        \
    };
// In and Out reverse to each other and InOut to itself, each keeping the period.
VELMO_EASE_ELASTIC(CCEaseElasticIn)
VELMO_EASE_ELASTIC(CCEaseElasticOut)
VELMO_EASE_ELASTIC(CCEaseElasticInOut)
#undef VELMO_EASE_ELASTIC

class CCEaseBounce : public CCActionEase {
public:
    // Has no update of its own, so this ease runs linearly; the class is there to share bounceTime
    // with its subclasses.
    static CCEaseBounce* create(CCActionInterval* action);
    // Meant for times from 0 to 1, and returns 1 at time 1. It reads no fields, so the result
    // depends on the argument alone.
    float bounceTime(float time);
    CCObject* copyWithZone(CCZone* zone) override;
    CCFiniteTimeAction* reverse() override;
};

// These derive from CCEaseBounce rather than CCActionEase so that their updates can call
// bounceTime.
VELMO_EASE_PLAIN(CCEaseBounceIn, CCEaseBounce)
VELMO_EASE_PLAIN(CCEaseBounceOut, CCEaseBounce)
VELMO_EASE_PLAIN(CCEaseBounceInOut, CCEaseBounce)
#undef VELMO_EASE_PLAIN

} // namespace engine

// The ease curves. Every value is single precision with the float constants
// below; comparisons are strict and the t = 0 / t = 1 tests exact, so the
// eased times match what scripts were tuned on bit for bit.
#include "actions/CCActionEase.h"
#include "actions/ActionCopy.h"

#include "ccMacros.h"
#include "support/Angles.h"
#include "support/Checks.h"
#include "support/Create.h"

#include <cmath>

namespace engine {

namespace {

// The subclass copy: the zone's object or a new T, initialised only (no base
// copy, so the tag is not carried).
template <typename T, typename Init> T* easeCopy(CCZone* zone, Init init) {
    // An object already in the zone belongs to the caller, which expects it to be filled in place.
    // Only an object made here may be released when init throws.
    const bool own = !(zone && zone->m_pCopyObject);
    // The cast is unchecked, so an object carried by the zone must really be a T or a class
    // derived from it.
    T* copy = own ? new T() : static_cast<T*>(zone->m_pCopyObject);
    try {
        init(copy);
    } catch (...) {
        if (own) {
            copy->release(); // refused inside a script call: nothing is kept
        }
        throw;
    }
    return copy;
}

// The autorelease hands off the reference that copy() gives, so the retain in the new ease's
// initWithAction is the one that keeps the inner copy alive.
CCActionInterval* innerCopy(CCActionInterval* inner) {
    return static_cast<CCActionInterval*>(detail::heldPart(inner)->copy()->autorelease());
}

// The result is cast without a check, so the inner action's reverse() must itself be an interval
// action.
CCActionInterval* innerReverse(CCActionInterval* inner) {
    return static_cast<CCActionInterval*>(detail::heldPart(inner)->reverse());
}

// An elastic period of 0 would divide by zero: the in-out ease's guard.
float guardedPeriod(float& period) {
    // The period comes in by reference, so the replacement is written back to the ease's field and
    // later calls, copies and reversals see 0.45 instead of 0. Negative periods pass through
    // unchanged.
    if (period == 0) {
        period = 0.3f * 1.5f;
    }
    return period;
}
} // namespace

// --- CCActionEase -------------------------------------------------------------------------

CCActionEase::~CCActionEase() { CC_SAFE_RELEASE(m_pInner); }

CCActionEase* CCActionEase::create(CCActionInterval* action) {
    CCAssert(action != nullptr, "");
    return createInitialised<CCActionEase>([&](CCActionEase* ease) { return ease->initWithAction(action); });
}

// The ease lasts exactly as long as the action it wraps. If the base init fails, the inner action
// already held stays in place.
bool CCActionEase::initWithAction(CCActionInterval* action) {
    CCAssert(action != nullptr, "");
    if (!CCActionInterval::initWithDuration(action->getDuration())) {
        return false;
    }
    // Retaining before releasing matters when the action passed in is the one already held: the
    // other order could destroy it before it is stored again.
    action->retain();
    CC_SAFE_RELEASE(m_pInner);
    m_pInner = action;
    return true;
}

CCObject* CCActionEase::copyWithZone(CCZone* zone) {
    detail::heldPart(m_pInner); // refused before anything is made
    // Set only when a zone is made here, so the delete at the end leaves a caller's zone alone.
    CCZone* ownZone = nullptr;
    CCActionEase* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<CCActionEase*>(zone->m_pCopyObject);
    } else {
        copy = new CCActionEase();
        ownZone = new CCZone(copy);
    }
    // The base class copies its part into the object named by the zone. Passing a zone that holds
    // this copy keeps it from making a second object.
    CCActionInterval::copyWithZone(ownZone ? ownZone : zone);
    // The copy gets an inner action of its own, so starting or stopping one ease does not disturb
    // the other's inner action.
    copy->initWithAction(innerCopy(m_pInner));
    delete ownZone;
    return copy;
}

void CCActionEase::startWithTarget(CCNode* target) {
    // The base start comes first because it sets m_pTarget, which is then passed to the inner
    // action.
    CCActionInterval::startWithTarget(target);
    detail::heldPart(m_pInner)->startWithTarget(m_pTarget);
}

void CCActionEase::stop() {
    detail::heldPart(m_pInner)->stop();
    CCActionInterval::stop();
}

// The plain ease is linear: time goes through unchanged. The curve classes override this method
// and feed the inner action a reshaped time.
void CCActionEase::update(float time) { detail::heldPart(m_pInner)->update(time); }

CCFiniteTimeAction* CCActionEase::reverse() { return CCActionEase::create(innerReverse(m_pInner)); }

// --- Rate eases -----------------------------------------------------------------------------

CCEaseRateAction* CCEaseRateAction::create(CCActionInterval* action, float rate) {
    CCAssert(action != nullptr, "");
    return createInitialised<CCEaseRateAction>(
        [&](CCEaseRateAction* ease) { return ease->initWithAction(action, rate); });
}

bool CCEaseRateAction::initWithAction(CCActionInterval* action, float rate) {
    if (!CCActionEase::initWithAction(action)) {
        return false;
    }
    // The rate is stored as given and read again at each update of the derived eases.
    m_fRate = rate;
    return true;
}

CCObject* CCEaseRateAction::copyWithZone(CCZone* zone) {
    return easeCopy<CCEaseRateAction>(zone,
                                      [this](CCEaseRateAction* c) { c->initWithAction(innerCopy(m_pInner), m_fRate); });
}

CCFiniteTimeAction* CCEaseRateAction::reverse() {
    // The reciprocal inverts the power curve: a rate of 2 comes back as 0.5, and reversing twice
    // returns to 2 apart from rounding.
    return CCEaseRateAction::create(innerReverse(m_pInner), 1 / m_fRate);
}

// ReverseRate is pasted as an expression into reverse(), so the m_fRate in it is the rate of the
// ease being reversed at that moment. Each class needs its own create and copy so that the object
// made has the right update.
#define VELMO_RATE_COMMON(Name, ReverseRate)                                                                           \
    Name* Name::create(CCActionInterval* action, float rate) {                                                         \
        CCAssert(action != nullptr, "");                                                                               \
        return createInitialised<Name>([&](Name* ease) { return ease->initWithAction(action, rate); });                \
    }                                                                                                                  \
    CCObject* Name::copyWithZone(CCZone* zone) {                                                                       \
        return easeCopy<Name>(zone, [this](Name* c) { c->initWithAction(innerCopy(m_pInner), m_fRate); });             \
    }                                                                                                                  \
    CCFiniteTimeAction* Name::reverse() { return Name::create(innerReverse(m_pInner), ReverseRate); }

// In and Out keep their class when reversed and take 1 / rate, which turns a slow start into a
// fast one. InOut is symmetric about its midpoint, so its rate stays the same.
VELMO_RATE_COMMON(CCEaseIn, 1 / m_fRate)
VELMO_RATE_COMMON(CCEaseOut, 1 / m_fRate)
VELMO_RATE_COMMON(CCEaseInOut, m_fRate)
#undef VELMO_RATE_COMMON

void CCEaseIn::update(float time) { detail::heldPart(m_pInner)->update(powf(time, m_fRate)); }

// The root makes the start fast for rates above 1: with a rate of 2, half time gives about 0.71,
// where CCEaseIn gives 0.25.
void CCEaseOut::update(float time) { detail::heldPart(m_pInner)->update(powf(time, 1 / m_fRate)); }

void CCEaseInOut::update(float time) {
    // Doubling gives each half of the run a full unit: 0 to 1 for the first, 1 to 2 for the
    // second.
    time *= 2;
    if (time < 1) {
        // With a rate of 2, time 0.25 is doubled to 0.5 and gives 0.5 * 0.25 = 0.125.
        detail::heldPart(m_pInner)->update(0.5f * powf(time, m_fRate));
    } else {
        // This is the first half turned about the midpoint: with a rate of 2, time 0.75 is doubled
        // to 1.5 and gives 1 - 0.5 * 0.25 = 0.875. Both branches tend to 0.5 at the middle.
        detail::heldPart(m_pInner)->update(1.0f - 0.5f * powf(2 - time, m_fRate));
    }
}

// --- Plain eases (exponential, sine, back, bounce) -----------------------------------------------

#define VELMO_PLAIN_COMMON(Name, Reverse)                                                                              \
    Name* Name::create(CCActionInterval* action) {                                                                     \
        CCAssert(action != nullptr, "");                                                                               \
        return createInitialised<Name>([&](Name* ease) { return ease->initWithAction(action); });                      \
    }                                                                                                                  \
    CCObject* Name::copyWithZone(CCZone* zone) {                                                                       \
        return easeCopy<Name>(zone, [this](Name* c) { c->initWithAction(innerCopy(m_pInner)); });                      \
    }                                                                                                                  \
    CCFiniteTimeAction* Name::reverse() { return Reverse::create(innerReverse(m_pInner)); }

// Playing backwards swaps the two ends of a curve, so each In class reverses to its Out partner
// and the other way round. The InOut classes and the linear CCEaseBounce reverse to their own
// class.
VELMO_PLAIN_COMMON(CCEaseExponentialIn, CCEaseExponentialOut)
VELMO_PLAIN_COMMON(CCEaseExponentialOut, CCEaseExponentialIn)
VELMO_PLAIN_COMMON(CCEaseExponentialInOut, CCEaseExponentialInOut)
VELMO_PLAIN_COMMON(CCEaseSineIn, CCEaseSineOut)
VELMO_PLAIN_COMMON(CCEaseSineOut, CCEaseSineIn)
VELMO_PLAIN_COMMON(CCEaseSineInOut, CCEaseSineInOut)
VELMO_PLAIN_COMMON(CCEaseBackIn, CCEaseBackOut)
VELMO_PLAIN_COMMON(CCEaseBackOut, CCEaseBackIn)
VELMO_PLAIN_COMMON(CCEaseBackInOut, CCEaseBackInOut)
VELMO_PLAIN_COMMON(CCEaseBounce, CCEaseBounce)
VELMO_PLAIN_COMMON(CCEaseBounceIn, CCEaseBounceOut)
VELMO_PLAIN_COMMON(CCEaseBounceOut, CCEaseBounceIn)
VELMO_PLAIN_COMMON(CCEaseBounceInOut, CCEaseBounceInOut)
#undef VELMO_PLAIN_COMMON

void CCEaseExponentialIn::update(float time) {
    // Without the test, time 0 would give 2^-10 - 0.001, about -0.00002, and the inner action
    // would not start exactly at 0.
    detail::heldPart(m_pInner)->update(time == 0 ? 0 : powf(2, 10 * (time / 1 - 1)) - 1 * 0.001f);
}

void CCEaseExponentialOut::update(float time) {
    // The power only approaches its limit: at time 1 it would give 1 - 2^-10, about 0.999. The
    // test makes the inner action finish at exactly 1.
    detail::heldPart(m_pInner)->update(time == 1 ? 1 : (-powf(2, -10 * time / 1) + 1));
}

void CCEaseExponentialInOut::update(float time) {
    time /= 0.5f;
    if (time < 1) {
        // Time 0.25 has become 0.5 here and gives 0.5 * 2^-5 = 0.015625, so little has moved by
        // the first quarter.
        time = 0.5f * powf(2, 10 * (time - 1));
    } else {
        // The mirrored half: time 0.75 has become 1.5 and gives 0.5 * (2 - 2^-5) = 0.984375.
        time = 0.5f * (-powf(2, -10 * (time - 1)) + 2);
    }
    detail::heldPart(m_pInner)->update(time);
}

// One minus the cosine over a quarter turn starts flat and ends steep: half time gives about 0.29.
void CCEaseSineIn::update(float time) { detail::heldPart(m_pInner)->update(-1 * cosf(time * kHalfPi) + 1); }

void CCEaseSineOut::update(float time) { detail::heldPart(m_pInner)->update(sinf(time * kHalfPi)); }

void CCEaseSineInOut::update(float time) { detail::heldPart(m_pInner)->update(-0.5f * (cosf(kPi * time) - 1)); }

void CCEaseBackIn::update(float time) {
    const float overshoot = 1.70158f;
    // The result is negative until time reaches about 0.63, which pulls the motion back behind its
    // start: at 0.5 it is about -0.088. The inner action must therefore accept times below 0.
    detail::heldPart(m_pInner)->update(time * time * ((overshoot + 1) * time - overshoot));
}

void CCEaseBackOut::update(float time) {
    const float overshoot = 1.70158f;
    // Shifting to the range -1 to 0 mirrors the back-in curve, so this one passes its end before
    // settling: at 0.5 the result is about 1.088.
    time = time - 1;
    detail::heldPart(m_pInner)->update(time * time * ((overshoot + 1) * time + overshoot) + 1);
}

void CCEaseBackInOut::update(float time) {
    // The larger overshoot makes up in part for the halving below: time 0.25 gives about -0.1 and
    // 0.75 about 1.1.
    const float overshoot = 1.70158f * 1.525f;
    time = time * 2;
    if (time < 1) {
        detail::heldPart(m_pInner)->update((time * time * ((overshoot + 1) * time - overshoot)) / 2);
    } else {
        // The doubled time runs from 1 to 2 in this half. Moving it to -1 to 0 lets the curve end
        // at exactly 1 when time is 1.
        time = time - 2;
        detail::heldPart(m_pInner)->update((time * time * ((overshoot + 1) * time + overshoot)) / 2 + 1);
    }
}

// Four parabolas in a row, with low points at 0, 0.75, 0.9375 and 0.984375, meet at 1 where their
// ranges join, like a ball bouncing lower each time. Time 0.5 falls in the second: the offset is
// about -0.045 and the result 0.765625.
float CCEaseBounce::bounceTime(float time) {
    // The range tests compare in double, the offsets are float quotients.
    if (time < 1 / 2.75) {
        return 7.5625f * time * time;
    } else if (time < 2 / 2.75) {
        time -= 1.5f / 2.75f;
        return 7.5625f * time * time + 0.75f;
    } else if (time < 2.5 / 2.75) {
        time -= 2.25f / 2.75f;
        return 7.5625f * time * time + 0.9375f;
    }
    time -= 2.625f / 2.75f;
    return 7.5625f * time * time + 0.984375f;
}

// The bounce is flipped in both time and value, so the small bounces come first: time 0.5 gives 1
// - 0.765625 = 0.234375.
void CCEaseBounceIn::update(float time) { detail::heldPart(m_pInner)->update(1 - bounceTime(1 - time)); }

void CCEaseBounceOut::update(float time) { detail::heldPart(m_pInner)->update(bounceTime(time)); }

void CCEaseBounceInOut::update(float time) {
    float newT = 0;
    if (time < 0.5f) {
        time = time * 2;
        // The first half squeezes a whole bounce-in into 0 to 0.5: time 0.25 gives 0.234375 * 0.5,
        // about 0.117.
        newT = (1 - bounceTime(1 - time)) * 0.5f;
    } else {
        // The second half squeezes a whole bounce-out into 0.5 to 1: time 0.75 gives 0.765625 *
        // 0.5 + 0.5, about 0.883.
        newT = bounceTime(time * 2 - 1) * 0.5f + 0.5f;
    }
    detail::heldPart(m_pInner)->update(newT);
}

// --- Elastic eases -----------------------------------------------------------------------------

CCEaseElastic* CCEaseElastic::create(CCActionInterval* action) { return create(action, 0.3f); }

CCEaseElastic* CCEaseElastic::create(CCActionInterval* action, float period) {
    CCAssert(action != nullptr, "");
    return createInitialised<CCEaseElastic>([&](CCEaseElastic* ease) { return ease->initWithAction(action, period); });
}

// The period is set only after the base init succeeds, so a failed call leaves the old one in
// place.
bool CCEaseElastic::initWithAction(CCActionInterval* action, float period) {
    if (!CCActionEase::initWithAction(action)) {
        return false;
    }
    m_fPeriod = period;
    return true;
}

CCObject* CCEaseElastic::copyWithZone(CCZone* zone) {
    return easeCopy<CCEaseElastic>(zone,
                                   [this](CCEaseElastic* c) { c->initWithAction(innerCopy(m_pInner), m_fPeriod); });
}

// There is no return statement, so the failed CCAssert has to leave the function.
CCFiniteTimeAction* CCEaseElastic::reverse() { CCAssert(false, "Override me"); }

#define VELMO_ELASTIC_COMMON(Name, Reverse)                                                                            \
    Name* Name::create(CCActionInterval* action) { return create(action, 0.3f); }                                      \
    Name* Name::create(CCActionInterval* action, float period) {                                                       \
        CCAssert(action != nullptr, "");                                                                               \
        return createInitialised<Name>([&](Name* ease) { return ease->initWithAction(action, period); });              \
    }                                                                                                                  \
    CCObject* Name::copyWithZone(CCZone* zone) {                                                                       \
        return easeCopy<Name>(zone, [this](Name* c) { c->initWithAction(innerCopy(m_pInner), m_fPeriod); });           \
    }                                                                                                                  \
    CCFiniteTimeAction* Name::reverse() { return Reverse::create(innerReverse(m_pInner), m_fPeriod); }

// The reversed ease takes the current period field, which is already 0.45 if an update has
// replaced a period of 0.
VELMO_ELASTIC_COMMON(CCEaseElasticIn, CCEaseElasticOut)
VELMO_ELASTIC_COMMON(CCEaseElasticOut, CCEaseElasticIn)
VELMO_ELASTIC_COMMON(CCEaseElasticInOut, CCEaseElasticInOut)
#undef VELMO_ELASTIC_COMMON

void CCEaseElasticIn::update(float time) {
    float newT = 0;
    // The ends skip the sine so that the inner action gets exactly 0 and 1. A period of 0 is not
    // replaced by such a call.
    if (time == 0 || time == 1) {
        newT = time;
    } else {
        const float period = guardedPeriod(m_fPeriod);
        // A quarter-period shift puts the sine at -1 when the shifted time is 0, so the negated
        // wave lands on 1 at the end.
        const float s = period / 4;
        time = time - 1;
        // The power grows from 2^-10 to 1, so the swings widen towards the end. With a period of
        // 0.3, time 0.85 gives about -0.35, below the start.
        newT = -powf(2, 10 * time) * sinf((time - s) * kPi * 2 / period);
    }
    detail::heldPart(m_pInner)->update(newT);
}

void CCEaseElasticOut::update(float time) {
    float newT = 0;
    if (time == 0 || time == 1) {
        newT = time;
    } else {
        const float period = guardedPeriod(m_fPeriod);
        const float s = period / 4;
        // The swings shrink instead, around 1: with a period of 0.3, time 0.15 gives about 1.35.
        newT = powf(2, -10 * time) * sinf((time - s) * kPi * 2 / period) + 1;
    }
    detail::heldPart(m_pInner)->update(newT);
}

void CCEaseElasticInOut::update(float time) {
    float newT = 0;
    if (time == 0 || time == 1) {
        newT = time;
    } else {
        time = time * 2;
        const float period = guardedPeriod(m_fPeriod);
        const float s = period / 4;
        // Time now runs from -1 to 1, with its sign telling the halves apart. Both formulas give
        // 0.5 at 0, so the halves join without a jump.
        time = time - 1;
        if (time < 0) {
            newT = -0.5f * powf(2, 10 * time) * sinf((time - s) * kPi * 2 / period);
        } else {
            newT = powf(2, -10 * time) * sinf((time - s) * kPi * 2 / period) * 0.5f + 1;
        }
    }
    detail::heldPart(m_pInner)->update(newT);
}

} // namespace engine

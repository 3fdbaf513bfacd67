// The extra ease curves. Powers go through powf with float exponents and the
// circular ease-in takes its root in double precision, so the eased values
// are the single-precision ones the timeline files were tuned against.
#include "Studio/Action/CCActionEaseEx.h"

#include "support/Checks.h"
#include "support/Create.h"

#include <cmath>

namespace engine::extension {

namespace {

// The zone's object or a new T, initialised around a copy of the inner action.
template <typename T> T* easeExCopy(CCZone* zone, CCActionInterval* inner) {
    // The copy is built around the inner action, so an ease that was not given one cannot be
    // copied.
    CCAssert(inner != nullptr, "the ease is used before its inner action was set");
    // When the zone already carries an object, that one is filled in and no new one is made. own
    // records which case applies, because only an object made here may be released on failure.
    const bool own = !(zone && zone->m_pCopyObject);
    T* copy = own ? new T() : static_cast<T*>(zone->m_pCopyObject);
    try {
        // copy hands over a reference, and autorelease gives it up again later, so the new ease
        // has to hold the inner action by its own reference.
        copy->initWithAction(static_cast<CCActionInterval*>(inner->copy()->autorelease()));
    } catch (...) {
        if (own) {
            copy->release();
        }
        throw;
    }
    return copy;
}

CCActionInterval* reversedInner(CCActionInterval* inner) {
    CCAssert(inner != nullptr, "the ease is used before its inner action was set");
    return static_cast<CCActionInterval*>(inner->reverse());
}

CCActionInterval* heldInner(CCActionInterval* inner) {
    CCAssert(inner != nullptr, "the ease is used before its inner action was set");
    return inner;
}

float quadraticInOut(float t) {
    t *= 2;
    if (t < 1) {
        return 0.5f * t * t;
    }
    --t;
    return -0.5f * (t * (t - 2) - 1);
}

float quarticInOut(float t) {
    t *= 2;
    if (t < 1) {
        return 0.5f * powf(t, 4.0f);
    }
    t -= 2;
    // t is now between -1 and 0, and an even power loses its sign, so the term is subtracted from
    // 1: 0.75 gives 1 - 0.5 * 0.0625 = 0.96875.
    return 1 - 0.5f * powf(t, 4.0f);
}

float quinticInOut(float t) {
    t *= 2;
    if (t < 1) {
        return 0.5f * powf(t, 5.0f);
    }
    t -= 2;
    // An odd power keeps the minus sign, so here the term is added to 1: 0.75 gives 0.5 * -0.03125
    // + 1 = 0.984375.
    return 0.5f * powf(t, 5.0f) + 1;
}

float cubicInOut(float t) {
    t *= 2;
    if (t < 1) {
        return 0.5f * powf(t, 3.0f);
    }
    t -= 2;
    return 0.5f * powf(t, 3.0f) + 1;
}

// Each half is a quarter circle, and the root stays real for fractions from 0 to 1. At 0.3, t is
// 0.6 and the result is -0.5 * (0.8 - 1) = 0.1; at 0.7 it is 0.5 * (0.8 + 1) = 0.9.
float circleInOut(float t) {
    t *= 2;
    if (t < 1) {
        return -0.5f * (sqrtf(1 - t * t) - 1);
    }
    t -= 2;
    return 0.5f * (sqrtf(1 - t * t) + 1);
}

} // namespace

// --- Bezier ----------------------------------------------------------------------------------

CCEaseBezierAction* CCEaseBezierAction::create(CCActionInterval* action) {
    CCAssert(action != nullptr, "");
    return createInitialised<CCEaseBezierAction>(
        [&](CCEaseBezierAction* ease) { return ease->initWithAction(action); });
}

void CCEaseBezierAction::setBezierParamer(float p0, float p1, float p2, float p3) {
    m_p0 = p0;
    m_p1 = p1;
    m_p2 = p2;
    m_p3 = p3;
}

void CCEaseBezierAction::update(float time) {
    const float u = 1 - time;
    // The four weights add up to 1, so time 0 gives p0 and time 1 gives p3; the inner action runs
    // from its start to its end only with p0 = 0 and p3 = 1. With values 0, 0, 1, 1 a time of 0.25
    // gives 0.140625 + 0.015625 = 0.15625.
    const float eased = powf(u, 3.0f) * m_p0 + 3 * time * powf(u, 2.0f) * m_p1 + 3 * powf(time, 2.0f) * u * m_p2 +
                        powf(time, 3.0f) * m_p3;
    heldInner(m_pInner)->update(eased);
}

CCObject* CCEaseBezierAction::copyWithZone(CCZone* zone) {
    CCEaseBezierAction* copy = easeExCopy<CCEaseBezierAction>(zone, m_pInner);
    // The shared copy helper carries over only the inner action, so the control values have to be
    // set here.
    copy->setBezierParamer(m_p0, m_p1, m_p2, m_p3);
    return copy;
}

CCFiniteTimeAction* CCEaseBezierAction::reverse() {
    CCEaseBezierAction* reversed = CCEaseBezierAction::create(reversedInner(m_pInner));
    reversed->setBezierParamer(m_p3, m_p2, m_p1, m_p0);
    return reversed;
}

// --- The polynomial and circular curves ----------------------------------------------------------

#define VELMO_EASE_EX_COMMON(Name, Curve)                                                                              \
    Name* Name::create(CCActionInterval* action) {                                                                     \
        CCAssert(action != nullptr, "");                                                                               \
        return createInitialised<Name>([&](Name* ease) { return ease->initWithAction(action); });                      \
    }                                                                                                                  \
    CCObject* Name::copyWithZone(CCZone* zone) { return easeExCopy<Name>(zone, m_pInner); }                            \
    CCFiniteTimeAction* Name::reverse() { return Name::create(reversedInner(m_pInner)); }                              \
    void Name::update(float t) { heldInner(m_pInner)->update(Curve); }

// The second argument is pasted into update as an expression, so it must call the fraction t. Each
// curve gives 0 at 0 and 1 at 1, which lets the inner action start and finish exactly. The
// out-curves work on t - 1 or an equal form: at 0.5 the quadratic one gives 0.75 and the cubic one
// -0.125 + 1 = 0.875.
VELMO_EASE_EX_COMMON(CCEaseQuadraticActionIn, powf(t, 2.0f))
VELMO_EASE_EX_COMMON(CCEaseQuadraticActionOut, -t*(t - 2))
VELMO_EASE_EX_COMMON(CCEaseQuadraticActionInOut, quadraticInOut(t))
VELMO_EASE_EX_COMMON(CCEaseQuarticActionIn, powf(t, 4.0f))
VELMO_EASE_EX_COMMON(CCEaseQuarticActionInOut, quarticInOut(t))
VELMO_EASE_EX_COMMON(CCEaseQuinticActionIn, powf(t, 5.0f))
VELMO_EASE_EX_COMMON(CCEaseQuinticActionOut, powf(t - 1, 5.0f) + 1)
VELMO_EASE_EX_COMMON(CCEaseQuinticActionInOut, quinticInOut(t))
VELMO_EASE_EX_COMMON(CCEaseCircleActionIn, static_cast<float>(1 - std::sqrt(1.0 - static_cast<double>(t * t))))
VELMO_EASE_EX_COMMON(CCEaseCircleActionOut, sqrtf(1 - (t - 1) * (t - 1)))
VELMO_EASE_EX_COMMON(CCEaseCircleActionInOut, circleInOut(t))
VELMO_EASE_EX_COMMON(CCEaseCubicActionIn, powf(t, 3.0f))
VELMO_EASE_EX_COMMON(CCEaseCubicActionOut, powf(t - 1, 3.0f) + 1)
VELMO_EASE_EX_COMMON(CCEaseCubicActionInOut, cubicInOut(t))
#undef VELMO_EASE_EX_COMMON

} // namespace engine::extension

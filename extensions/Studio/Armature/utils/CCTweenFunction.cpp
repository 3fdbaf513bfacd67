/*
 * Turns a time fraction into an eased fraction through one switch on the easing kind. Custom,
 * elastic and bounce curves go to the local helpers, the others are computed in their own case.
 * Many in-out cases use the doubled time u: below 1 they play the ease-in at half height, from
 * there a mirrored ease-out that fills the upper half. Time is not clamped, so the caller keeps it
 * between 0 and 1.
 */
#include "Studio/Armature/utils/CCTweenFunction.h"

#include "support/Angles.h"

#include <cmath>

namespace engine::extension {

namespace {

constexpr float kTwoPi = kPi * 2.0f;

// Four parabolas of equal steepness that meet at height 1. Each later arc is shifted to its own
// centre and lifted by its lowest value: x = 0.5 falls in the second, becomes about -0.045 and
// gives 0.0156 + 0.75 = 0.7656.
float bounce(float x) {
    if (x < 1 / 2.75) {
        return 7.5625f * x * x;
    }
    if (x < 2 / 2.75) {
        x -= static_cast<float>(1.5 / 2.75);
        return 7.5625f * x * x + 0.75f;
    }
    if (x < 2.5 / 2.75) {
        x -= static_cast<float>(2.25 / 2.75);
        return 7.5625f * x * x + 0.9375f;
    }
    x -= static_cast<float>(2.625 / 2.75);
    return 7.5625f * x * x + 0.984375f;
}

// A cubic Bezier over four values, with t used directly as the curve parameter; the even items are
// not read. The array must reach item 7. Values 0, 1, 1, 1 at t = 0.5 give 0.375 + 0.375 + 0.125 =
// 0.875. Null parameters leave time linear.
float customEase(float t, const float* p) {
    if (p == nullptr) {
        return t;
    }
    const float s = 1 - t;
    return s * s * s * p[1] + 3 * t * s * s * p[3] + 3 * t * t * s * p[5] + t * t * t * p[7];
}

float elasticIn(float t, const float* params) {
    const float period = params ? params[0] : 0.3f;
    // The decaying power is still 1/1024 at the far end, so both ends are returned exactly instead
    // of computed.
    if (t == 0 || t == 1) {
        return t;
    }
    // A quarter period of phase puts the sine at its peak when t = 1. With period 0.3, t = 0.5
    // gives 0.03125 * -0.5, a dip just below 0.
    const float s = period / 4;
    const float u = t - 1;
    return std::pow(2.0f, 10 * u) * std::sin((s - u) * kTwoPi / period);
}

float elasticOut(float t, const float* params) {
    const float period = params ? params[0] : 0.3f;
    if (t == 0 || t == 1) {
        return t;
    }
    return std::pow(2.0f, -10 * t) * std::sin((t - period / 4) * kTwoPi / period) + 1;
}

float elasticInOut(float t, const float* params) {
    float period = params ? params[0] : 0.3f;
    if (t == 0 || t == 1) {
        return t;
    }
    // The period divides below, so a given zero is replaced first; without parameters it is
    // already 0.3.
    if (period == 0) {
        period = 0.45f;
    }
    const float s = period / 4;
    // v runs from -1 to 1, and both halves meet at 0.5 when v is 0.
    const float v = 2 * t - 1;
    if (v < 0) {
        return -0.5f * std::pow(2.0f, 10 * v) * std::sin((v - s) * kTwoPi / period);
    }
    return 0.5f * std::pow(2.0f, -10 * v) * std::sin((v - s) * kTwoPi / period) + 1;
}

} // namespace

float CCTweenFunction::tweenTo(float time, CCTweenType type, float* easingParams) {
    const float t = time;
    const float u = 2 * t;
    // Switching on the plain number lets values without an enumerator reach the default.
    switch (static_cast<int>(type)) {
    case kCCTweenCustomEasing: return customEase(t, easingParams);
    case kCCTweenLinear: return t;

    case kCCTweenSineEaseIn: return 1 - std::cos(t * kHalfPi);
    case kCCTweenSineEaseOut: return std::sin(t * kHalfPi);

    case kCCTweenQuadEaseIn: return t * t;
    case kCCTweenQuadEaseOut: return t * (2 - t);
    case kCCTweenQuadEaseInOut: {
        if (u < 1) {
            return 0.5f * u * u;
        }
        return -0.5f * ((u - 1) * (u - 3) - 1);
    }

    case kCCTweenCubicEaseIn: return t * t * t;
    case kCCTweenCubicEaseOut: {
        const float w = t - 1;
        return w * w * w + 1;
    }
    case kCCTweenCubicEaseInOut: {
        if (u < 1) {
            return 0.5f * u * u * u;
        }
        const float w = u - 2;
        return 0.5f * (w * w * w + 2);
    }

    case kCCTweenQuartEaseIn: return t * t * t * t;
    case kCCTweenQuartEaseOut: {
        const float w = t - 1;
        // An even power loses the sign of w, so it is subtracted from 1, where the cubic and
        // quintic curves add theirs.
        return 1 - w * w * w * w;
    }
    case kCCTweenQuartEaseInOut: {
        if (u < 1) {
            return 0.5f * u * u * u * u;
        }
        const float w = u - 2;
        return -0.5f * (w * w * w * w - 2);
    }

    case kCCTweenQuintEaseIn: return t * t * t * t * t;
    case kCCTweenQuintEaseOut: {
        const float w = t - 1;
        return w * w * w * w * w + 1;
    }
    case kCCTweenQuintEaseInOut: {
        if (u < 1) {
            return 0.5f * u * u * u * u * u;
        }
        const float w = u - 2;
        return 0.5f * (w * w * w * w * w + 2);
    }

    case kCCTweenExpoEaseIn: return t == 0 ? 0 : std::pow(2.0f, 10 * (t - 1)) - 0.001f;
    // At t = 1 the power would still leave 1/1024 missing, hence the exact 1.
    case kCCTweenExpoEaseOut: return t == 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
    case kCCTweenExpoEaseInOut:
        if (u < 1) {
            return 0.5f * std::pow(2.0f, 10 * (u - 1));
        }
        return 0.5f * (2 - std::pow(2.0f, -10 * (u - 1)));

    // Time above 1 would put a negative number under the root and yield NaN.
    case kCCTweenCircEaseIn: return static_cast<float>(1 - std::sqrt(static_cast<double>(1 - t * t)));
    case kCCTweenCircEaseOut: {
        const float w = t - 1;
        return static_cast<float>(std::sqrt(static_cast<double>(1 - w * w)));
    }
    case kCCTweenCircEaseInOut: {
        if (u < 1) {
            return static_cast<float>(-0.5 * (std::sqrt(static_cast<double>(1 - u * u)) - 1));
        }
        const float w = u - 2;
        return static_cast<float>(0.5 * (std::sqrt(static_cast<double>(1 - w * w)) + 1));
    }

    case kCCTweenElasticEaseIn: return elasticIn(t, easingParams);
    case kCCTweenElasticEaseOut: return elasticOut(t, easingParams);
    case kCCTweenElasticEaseInOut: return elasticInOut(t, easingParams);

    // The coefficients differ by exactly 1, so the curve ends at 1; before that it dips below 0,
    // to about -0.088 at t = 0.5.
    case kCCTweenBackEaseIn: return t * t * (2.70158f * t - 1.70158f);
    case kCCTweenBackEaseOut: {
        const float w = t - 1;
        return w * w * (2.70158f * w + 1.70158f) + 1;
    }
    case kCCTweenBackEaseInOut: {
        constexpr float k = 2.5949095f;
        if (u < 1) {
            return 0.5f * u * u * ((k + 1) * u - k);
        }
        const float w = u - 2;
        return 0.5f * w * w * ((k + 1) * w + k) + 1;
    }

    // The ease-in is the ease-out run backwards and turned upside down.
    case kCCTweenBounceEaseIn: return 1 - bounce(1 - t);
    case kCCTweenBounceEaseOut: return bounce(t);
    case kCCTweenBounceEaseInOut:
        if (t < 0.5f) {
            return 0.5f * (1 - bounce(1 - 2 * t));
        }
        return 0.5f * bounce(2 * t - 1) + 0.5f;

    case kCCTweenSineEaseInOut:
    default: return -0.5f * (std::cos(kPi * t) - 1);
    }
}

} // namespace engine::extension

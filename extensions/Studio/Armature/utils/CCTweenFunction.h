// CCTweenFunction: the easing curves of armature frames, a pure function of
// the time fraction, the easing kind and its parameters. Single precision
// throughout, as the frames were authored against, except the circular
// curves' roots and the bounce's range tests, which are double.
#pragma once

namespace engine::extension {

// The easing kinds, numbered as the files write them. Any other number eases
// as kCCTweenSineEaseInOut. kCCTweenNoEasing marks the absence of a tween
// easing; it never reaches tweenTo.
enum CCTweenType {
    kCCTweenCustomEasing = -1,
    kCCTweenLinear = 0,
    kCCTweenSineEaseIn,
    kCCTweenSineEaseOut,
    kCCTweenSineEaseInOut,
    kCCTweenQuadEaseIn,
    kCCTweenQuadEaseOut,
    kCCTweenQuadEaseInOut,
    kCCTweenCubicEaseIn,
    kCCTweenCubicEaseOut,
    kCCTweenCubicEaseInOut,
    kCCTweenQuartEaseIn,
    kCCTweenQuartEaseOut,
    kCCTweenQuartEaseInOut,
    kCCTweenQuintEaseIn,
    kCCTweenQuintEaseOut,
    kCCTweenQuintEaseInOut,
    kCCTweenExpoEaseIn,
    kCCTweenExpoEaseOut,
    kCCTweenExpoEaseInOut,
    kCCTweenCircEaseIn,
    kCCTweenCircEaseOut,
    kCCTweenCircEaseInOut,
    kCCTweenElasticEaseIn,
    kCCTweenElasticEaseOut,
    kCCTweenElasticEaseInOut,
    kCCTweenBackEaseIn,
    kCCTweenBackEaseOut,
    kCCTweenBackEaseInOut,
    kCCTweenBounceEaseIn,
    kCCTweenBounceEaseOut,
    kCCTweenBounceEaseInOut,
    kCCTweenNoEasing = 10000,
};

class CCTweenFunction {
public:
    // The eased value of time (0 to 1). easingParams may be null; the custom
    // curve reads items 1, 3, 5 and 7 of it, the elastic curves item 0 (the
    // period, 0.3 without parameters).
    static float tweenTo(float time, CCTweenType type, float* easingParams);
};

} // namespace engine::extension

// CCControlUtils: colour conversion, rectangle union, sprite placing.
#include "GUI/CCControlExtension/CCControlUtils.h"

#include <algorithm>
#include <cmath>

#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrameCache.h"

namespace engine::extension {

// Stateless helpers that work on the values passed in, apart from the sprite helper, which reads
// the shared frame cache and adds a child to the target. The two colour conversions undo each
// other for ordinary colours, but alpha is dropped on the way to HSV and comes back as 1. Both
// treat the hue as a wheel of six sectors of 60 degrees.
HSV CCControlUtils::HSVfromRGB(RGBA value) {
    HSV out{};
    double min = std::min({value.r, value.g, value.b});
    double max = std::max({value.r, value.g, value.b});
    out.v = max;
    double delta = max - min;
    if (max <= 0) {
        out.s = 0;
        out.h = -1;
        return out;
    }
    out.s = delta / max;
    if (delta <= 0) {
        out.h = 0; // a grey has no hue of its own; 0 keeps the picker's slider on the ring
        return out;
    }
    // The largest channel picks the base on the wheel, red 0, green 2 or blue 4, and the other two
    // shift it by at most 1. For r 0.2, g 0.8, b 0.5 this is 2 + 0.3 / 0.6 = 2.5, which becomes
    // 150 degrees.
    if (value.r >= max) {
        out.h = (value.g - value.b) / delta;
    } else if (value.g >= max) {
        out.h = 2.0 + (value.b - value.r) / delta;
    } else {
        out.h = 4.0 + (value.r - value.g) / delta;
    }
    out.h *= 60.0;
    // Only the red case with more blue than green falls below zero; -30 becomes 330.
    if (out.h < 0.0) {
        out.h += 360.0;
    }
    return out;
}

RGBA CCControlUtils::RGBfromHSV(HSV value) {
    RGBA out{};
    out.a = 1;
    if (value.s <= 0.0) {
        out.r = out.g = out.b = value.v; // any hue: the grey of that value
        return out;
    }
    double hh = value.h;
    // NaN, negative and full-turn hues all start the wheel at red.
    if (std::isnan(hh) || hh < 0.0 || hh >= 360.0) {
        hh = 0.0;
    }
    hh *= 1.0 / 60.0;
    // The whole part is the sector and the fraction is the way through it. Hue 150 with s 0.75 and
    // v 0.8 gives sector 2 and fraction 0.5, so p is 0.2, t is 0.5 and the result is (0.2, 0.8,
    // 0.5).
    long i = static_cast<long>(hh);
    double ff = hh - static_cast<double>(i);
    double p = value.v * (1.0 - value.s);
    double q = value.v * (1.0 - (value.s * ff));
    double t = value.v * (1.0 - (value.s * (1.0 - ff)));
    switch (i) {
    case 0: out = {value.v, t, p, 1}; break;
    case 1: out = {q, value.v, p, 1}; break;
    case 2: out = {p, value.v, t, 1}; break;
    case 3: out = {p, q, value.v, 1}; break;
    case 4: out = {t, p, value.v, 1}; break;
    default: out = {value.v, p, q, 1}; break;
    }
    return out;
}

CCRect CCControlUtils::CCRectUnion(const CCRect& src1, const CCRect& src2) {
    float x1 = std::min(src1.getMinX(), src2.getMinX());
    float y1 = std::min(src1.getMinY(), src2.getMinY());
    float x2 = std::max(src1.getMaxX(), src2.getMaxX());
    float y2 = std::max(src1.getMaxY(), src2.getMaxY());
    return CCRect(x1, y1, x2 - x1, y2 - y1);
}

CCSprite* CCControlUtils::addSpriteToTargetWithPosAndAnchor(const char* spriteName, CCNode* target, CCPoint pos,
                                                            CCPoint anchor) {
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteName);
    if (frame == nullptr) {
        return nullptr; // no frame of that name: no sprite
    }
    CCSprite* sprite = CCSprite::createWithSpriteFrame(frame);
    if (sprite == nullptr) {
        return nullptr;
    }
    sprite->setPosition(pos);
    sprite->setAnchorPoint(anchor);
    target->addChild(sprite);
    return sprite;
}

} // namespace engine::extension

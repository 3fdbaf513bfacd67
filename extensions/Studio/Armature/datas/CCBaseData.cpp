/*
 * Holds the transform and colour values that a tween works on, and computes the difference between
 * two such records. CCTween scales that difference by a percent and adds it to a start record, so
 * the results are signed and may lie outside the range of a real colour. A new record is opaque
 * white at scale 1.
 */
#include "Studio/Armature/datas/CCBaseData.h"

#include "support/Create.h"

namespace engine::extension {

namespace {
// The range test of the skews is in double precision; the turn added or
// taken is 2 pi rounded to a float.
constexpr double kPi = 3.14159265358979323846;
constexpr float kTwoPiF = static_cast<float>(2.0 * kPi);

// Replaces a turn of more than pi by the shorter one the other way: 4.0 becomes about -2.28.
float limitSkew(float skew) {
    if (skew > kPi) {
        skew -= kTwoPiF;
    }
    if (skew < -kPi) {
        skew += kTwoPiF;
    }
    return skew;
}
} // namespace

CCBaseData* CCBaseData::create() {
    return createInitialised<CCBaseData>([](CCBaseData*) {});
}

CCBaseData::CCBaseData()
    : x(0.0f), y(0.0f), zOrder(0), skewX(0.0f), skewY(0.0f), scaleX(1.0f), scaleY(1.0f), tweenRotation(0.0f),
      useColor(false), alpha(255), red(255), green(255), blue(255) {}

CCBaseData::~CCBaseData() = default;

void CCBaseData::copy(const CCBaseData* node) {
    x = node->x;
    y = node->y;
    zOrder = node->zOrder;
    skewX = node->skewX;
    skewY = node->skewY;
    scaleX = node->scaleX;
    scaleY = node->scaleY;
    tweenRotation = node->tweenRotation;
    useColor = node->useColor;
    alpha = node->alpha;
    red = node->red;
    green = node->green;
    blue = node->blue;
}

void CCBaseData::subtract(CCBaseData* from, CCBaseData* to, bool limit) {
    x = to->x - from->x;
    y = to->y - from->y;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;

    // This record's own flag counts too, so a difference that has once used colour goes on
    // computing the channels in later calls.
    if (useColor || from->useColor || to->useColor) {
        alpha = to->alpha - from->alpha;
        red = to->red - from->red;
        green = to->green - from->green;
        blue = to->blue - from->blue;
        useColor = true;
    } else {
        alpha = red = green = blue = 0;
        useColor = false;
    }

    if (limit) {
        skewX = limitSkew(skewX);
        skewY = limitSkew(skewY);
    }

    if (to->tweenRotation != 0.0f) {
        // Added after the limit, which would otherwise take a whole turn out again: a tween
        // rotation of 1 raises skewX and lowers skewY by about 6.28.
        const double turns = to->tweenRotation * 2.0 * kPi;
        skewX = static_cast<float>(skewX + turns);
        skewY = static_cast<float>(skewY - turns);
    }
}

void CCBaseData::setColor(const ccColor4B& color) {
    red = color.r;
    green = color.g;
    blue = color.b;
    alpha = color.a;
}

ccColor4B CCBaseData::getColor() {
    return ccc4(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue),
                static_cast<uint8_t>(alpha));
}

} // namespace engine::extension

// Positions and scales by their stored types.
#include "CCBReader/CCBRelativePositioning.h"

#include "CCBReader/CCBReader.h"
#include "base_nodes/CCNode.h"

#include <cmath>

namespace engine::extension {

// Turns stored positions and scales into the values a node uses, choosing the rule by type number;
// percentages go through percentOf, and both multiply-resolution types read the scale from
// CCBReader at each call.
float percentOf(float whole, float percent) {
    // The volatile stores round each product to float. 50 percent of 320 gives 16000 * 0.01f,
    // which rounds to 160; kept in wider precision it would be 159.9999964 and truncate to 159.
    volatile float product = whole * percent; // single precision, as stored
    product = product * 0.01f;
    return std::trunc(static_cast<float>(product));
}

CCPoint getAbsolutePosition(const CCPoint& pt, int type, const CCSize& containerSize, const char*) {
    const float w = containerSize.width;
    const float h = containerSize.height;
    switch (type) {
    case kCCBPositionTypeRelativeBottomLeft: return pt;
    case kCCBPositionTypeRelativeTopLeft: return CCPoint(pt.x, h - pt.y);
    case kCCBPositionTypeRelativeTopRight: return CCPoint(w - pt.x, h - pt.y);
    // In a 320 by 480 container, (10, 20) becomes (310, 20).
    case kCCBPositionTypeRelativeBottomRight: return CCPoint(w - pt.x, pt.y);
    case kCCBPositionTypePercent: return CCPoint(percentOf(w, pt.x), percentOf(h, pt.y));
    case kCCBPositionTypeMultiplyResolution: {
        const float s = CCBReader::getResolutionScale();
        return CCPoint(pt.x * s, pt.y * s);
    }
    default: return CCPoint(0, 0);
    }
}

void setRelativeScale(CCNode* node, float scaleX, float scaleY, int type, const char*) {
    if (type == kCCBScaleTypeMultiplyResolution) {
        const float s = CCBReader::getResolutionScale();
        scaleX *= s;
        scaleY *= s;
    }
    node->setScaleX(scaleX);
    node->setScaleY(scaleY);
}

} // namespace engine::extension

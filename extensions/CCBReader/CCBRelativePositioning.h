// The relative positioning of builder documents: stored positions by their
// position type against a container, and stored scales by their scale type
// under the process-wide resolution scale (CCBReader::getResolutionScale).
#pragma once

#include "cocoa/CCGeometry.h"

namespace engine {
class CCNode;
}

namespace engine::extension {

enum {
    kCCBPositionTypeRelativeBottomLeft = 0,
    kCCBPositionTypeRelativeTopLeft = 1,
    kCCBPositionTypeRelativeTopRight = 2,
    kCCBPositionTypeRelativeBottomRight = 3,
    kCCBPositionTypePercent = 4,
    kCCBPositionTypeMultiplyResolution = 5,
};

enum {
    kCCBScaleTypeAbsolute = 0,
    kCCBScaleTypeMultiplyResolution = 1,
};

// percent % of whole, formed in single precision (as documents store both)
// and truncated toward zero: positions and sizes of the percent types.
float percentOf(float whole, float percent);

// Types 0 to 5; any other type gives (0, 0). Percentages are formed in single
// precision and truncated toward zero.
CCPoint getAbsolutePosition(const CCPoint& pt, int type, const CCSize& containerSize, const char* propertyName);

// Scale type 1 multiplies both factors by the resolution scale.
void setRelativeScale(CCNode* node, float scaleX, float scaleY, int type, const char* propertyName);

} // namespace engine::extension

// CCControlUtils: what the controls share: RGB and HSV conversion, the union
// of two rectangles, and adding a sprite of a named frame to a node.
//
// The conversions give a grey (equal channels) the hue 0, black the hue -1,
// and turn any colour of saturation 0 or below into the grey of its value,
// whatever the hue; a hue that is NaN, negative or 360 and above counts as 0.
#pragma once

#include "cocoa/CCGeometry.h"

namespace engine {
class CCNode;
class CCSprite;
} // namespace engine

namespace engine::extension {

struct RGBA {
    double r; // 0..1
    double g;
    double b;
    double a;
};

struct HSV {
    double h; // degrees
    double s; // 0..1
    double v; // 0..1
};

class CCControlUtils {
public:
    static HSV HSVfromRGB(RGBA value);
    static RGBA RGBfromHSV(HSV value);
    // The smallest rectangle holding both.
    static CCRect CCRectUnion(const CCRect& rect1, const CCRect& rect2);
    // A sprite of the named frame, placed and added to target; null when the
    // frame cache has no such frame.
    static CCSprite* addSpriteToTargetWithPosAndAnchor(const char* spriteName, CCNode* target, CCPoint pos,
                                                       CCPoint anchor);
};

} // namespace engine::extension

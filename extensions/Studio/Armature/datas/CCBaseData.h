// CCBaseData: the transform and colour of a bone or of one key frame, and the
// per-frame delta the tween moves by. Angles are radians; the colour fields
// are plain ints, so a difference below 0 or a sum above 255 is kept as it is.
#pragma once

#include "ccTypes.h"
#include "cocoa/CCObject.h"

namespace engine::extension {

class CCBaseData : public CCObject {
public:
    // A record with the defaults alone, autoreleased.
    static CCBaseData* create();

    CCBaseData();
    ~CCBaseData() override;

    // Copies every field of the table above.
    virtual void copy(const CCBaseData* node);
    // This record becomes to minus from: position, skews and scales, and the
    // colour when any of the three uses one. With limit, each skew is brought
    // into (-pi, pi]; a tween rotation of to adds whole turns to skewX and
    // takes them from skewY.
    virtual void subtract(CCBaseData* from, CCBaseData* to, bool limit);
    // Takes the four channels; useColor is left as it is.
    virtual void setColor(const ccColor4B& color);
    // The four channels, each cut to a byte.
    virtual ccColor4B getColor();

    float x;
    float y;
    int zOrder;
    float skewX;
    float skewY;
    float scaleX;
    float scaleY;
    // Whole turns added while tweening toward this frame.
    float tweenRotation;
    // The colour fields carry information.
    bool useColor;
    int alpha;
    int red;
    int green;
    int blue;
};

} // namespace engine::extension

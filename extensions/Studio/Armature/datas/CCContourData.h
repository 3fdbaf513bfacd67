// CCContourData: one collision contour of a sub-texture, as an ordered list
// of vertex objects (CCContourVertex2).
#pragma once

#include "cocoa/CCArray.h"
#include "cocoa/CCGeometry.h"

namespace engine::extension {

class CCContourVertex2 : public CCObject {
public:
    CCContourVertex2(float xx, float yy) : x(xx), y(yy) {}

    float x;
    float y;
};

class CCContourData : public CCObject {
public:
    static CCContourData* create();

    CCContourData();
    ~CCContourData() override;

    // An empty vertex list; true.
    virtual bool init();
    // Appends a new vertex with the point's coordinates (the list holds the
    // only lasting reference).
    virtual void addVertex(CCPoint* vertex);

    // CCContourVertex2 objects, held by value.
    CCArray vertices;
};

} // namespace engine::extension

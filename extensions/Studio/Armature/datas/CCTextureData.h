// CCTextureData: one sub-texture of an armature's texture atlas: its pivot
// (fractions of its size) and its collision contours.
#pragma once

#include "Studio/Armature/datas/CCContourData.h"
#include "cocoa/CCArray.h"

#include <string>

namespace engine::extension {

class CCTextureData : public CCObject {
public:
    static CCTextureData* create();

    CCTextureData();
    ~CCTextureData() override;

    // An empty contour list; true.
    virtual bool init();
    void addContourData(CCContourData* contourData);

    float height;
    float width;
    float pivotX;
    float pivotY;
    std::string name;
    // CCContourData records, held by value.
    CCArray contours;
};

} // namespace engine::extension

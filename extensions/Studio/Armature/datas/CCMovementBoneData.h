// CCMovementBoneData: the key frames of one bone in one movement, in timeline
// order, with the bone's delay and speed in that movement.
#pragma once

#include "Studio/Armature/datas/CCFrameData.h"
#include "cocoa/CCArray.h"

#include <string>

namespace engine::extension {

class CCMovementBoneData : public CCObject {
public:
    static CCMovementBoneData* create();

    CCMovementBoneData();
    ~CCMovementBoneData() override;

    // An empty frame list; true.
    virtual bool init();
    void addFrameData(CCFrameData* frameData);
    // The frame at index, or null past the end.
    CCFrameData* getFrameData(int index);

    float delay;
    float scale;
    // The sum of the frame durations.
    float duration;
    // The bone's name.
    std::string name;
    // CCFrameData records, held by value.
    CCArray frames;
};

} // namespace engine::extension

// CCMovementData: one movement (a clip of the whole armature): its length,
// speed, blend-in and tween lengths, looping and easing, and the frames of
// each bone by bone name.
#pragma once

#include "Studio/Armature/datas/CCMovementBoneData.h"
#include "cocoa/CCDictionary.h"

#include <string>

namespace engine::extension {

class CCMovementData : public CCObject {
public:
    static CCMovementData* create();

    CCMovementData();
    ~CCMovementData() override;

    // Stores the bone's frames under its name, replacing a record of that
    // name; a record without a name is not stored.
    void addMovementBoneData(CCMovementBoneData* movBoneData);
    CCMovementBoneData* getMovementBoneData(const char* boneName);

    std::string name;
    // Frames.
    int duration;
    // Playback speed factor.
    float scale;
    // Frames used to blend into this movement.
    int durationTo;
    int durationTween;
    bool loop;
    int easing;
    // CCMovementBoneData by bone name, held by value.
    CCDictionary boneMovements;
};

} // namespace engine::extension

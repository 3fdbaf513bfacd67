// CCFrameData: one key frame of one bone in one movement: the transform it
// holds, where it stands on the bone's timeline, how long it lasts, how the
// bone eases toward the next frame, and the display, blend and events that
// start with it.
#pragma once

#include "Studio/Armature/datas/CCBaseData.h"

#include <string>

namespace engine::extension {

class CCFrameData : public CCBaseData {
public:
    static CCFrameData* create();

    CCFrameData();
    ~CCFrameData() override;

    // Every CCBaseData field and, from another frame, also its duration,
    // display, easing with a fresh copy of its parameters, blend and tween
    // flag (not the index or the names).
    void copy(const CCBaseData* baseData) override;

    // The easing curves read parameters up to item 7 whatever the count, so
    // an array holds at least this many values (0 past the count).
    static constexpr int kEasingParamsRead = 8;
    // A new array of the count's values, as easingParams holds them; null
    // for no values.
    static float* newEasingParams(const float* values, int count);

    // Position on the movement bone's timeline.
    int frameIndex;
    // Frames until the next key frame.
    int duration;
    // The easing toward the next frame (a CCTweenType).
    int easing;
    int easingParamCount;
    // easingParamCount values (at least kEasingParamsRead allocated), owned
    // (new[]), or null.
    float* easingParams;
    bool tweenFrame;
    // The display shown from this frame on; -1 hides the bone's display.
    int displayIndex;
    ccBlendFunc blendFunc;
    std::string eventName;
    std::string movementName;
    std::string soundName;
    std::string soundEffectName;

private:
    CCFrameData(const CCFrameData&) = delete;
    CCFrameData& operator=(const CCFrameData&) = delete;
};

} // namespace engine::extension

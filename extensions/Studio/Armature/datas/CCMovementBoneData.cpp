/*
 * Keeps a bone's key frames in the order they are added and looks them up by position. Adding a
 * frame leaves duration unchanged, so that sum has to be set separately.
 */
#include "Studio/Armature/datas/CCMovementBoneData.h"

#include "support/Create.h"

namespace engine::extension {

CCMovementBoneData* CCMovementBoneData::create() {
    return createInitialised<CCMovementBoneData>([](CCMovementBoneData* data) { return data->init(); });
}

CCMovementBoneData::CCMovementBoneData() : delay(0.0f), scale(1.0f), duration(0.0f) {}

CCMovementBoneData::~CCMovementBoneData() = default;

bool CCMovementBoneData::init() {
    frames.removeAllObjects();
    return true;
}

void CCMovementBoneData::addFrameData(CCFrameData* frameData) { frames.addObject(frameData); }

CCFrameData* CCMovementBoneData::getFrameData(int index) {
    // With 3 frames, indexes 0 to 2 pass, while -1 and 3 give null.
    if (index < 0 || static_cast<unsigned>(index) >= frames.count()) {
        return nullptr; // no frame at an index outside the list
    }
    return static_cast<CCFrameData*>(frames.objectAtIndex(static_cast<unsigned>(index)));
}

} // namespace engine::extension

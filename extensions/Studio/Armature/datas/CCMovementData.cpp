/*
 * Files each bone's frames under the bone's name and finds them again by it. A record must
 * therefore have its name before it is added, as one that is still unnamed is dropped without a
 * sign.
 */
#include "Studio/Armature/datas/CCMovementData.h"

#include "support/Create.h"

namespace engine::extension {

CCMovementData* CCMovementData::create() {
    return createInitialised<CCMovementData>([](CCMovementData*) {});
}

CCMovementData::CCMovementData() : duration(0), scale(1.0f), durationTo(0), durationTween(0), loop(true), easing(0) {}

CCMovementData::~CCMovementData() = default;

void CCMovementData::addMovementBoneData(CCMovementBoneData* movBoneData) {
    if (!movBoneData->name.empty()) {
        boneMovements.setObject(movBoneData, movBoneData->name);
    }
}

CCMovementBoneData* CCMovementData::getMovementBoneData(const char* boneName) {
    if (boneName == nullptr || boneName[0] == '\0') {
        return nullptr; // no bone has a null or empty name
    }
    return static_cast<CCMovementBoneData*>(boneMovements.objectForKey(boneName));
}

} // namespace engine::extension

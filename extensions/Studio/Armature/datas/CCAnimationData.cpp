#include "Studio/Armature/datas/CCAnimationData.h"

#include "support/Create.h"

namespace engine::extension {

CCAnimationData* CCAnimationData::create() {
    return createInitialised<CCAnimationData>([](CCAnimationData*) {});
}

CCAnimationData::CCAnimationData() = default;

CCAnimationData::~CCAnimationData() = default;

void CCAnimationData::addMovement(CCMovementData* movData) {
    if (movData->name.empty()) {
        return; // ignored: a movement is found by its name, and one without a name never would be
    }
    movements.setObject(movData, movData->name);
    movementNames.push_back(movData->name);
}

CCMovementData* CCAnimationData::getMovement(const char* movementName) {
    if (movementName == nullptr || movementName[0] == '\0') {
        return nullptr; // no movement has a null or empty name
    }
    return static_cast<CCMovementData*>(movements.objectForKey(movementName));
}

int CCAnimationData::getMovementCount() { return static_cast<int>(movements.count()); }

} // namespace engine::extension

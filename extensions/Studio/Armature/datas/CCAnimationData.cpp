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
        return;
    }
    movements.setObject(movData, movData->name);
    movementNames.push_back(movData->name);
}

CCMovementData* CCAnimationData::getMovement(const char* movementName) {
    if (movementName == nullptr || movementName[0] == '\0') {
        return nullptr;
    }
    return static_cast<CCMovementData*>(movements.objectForKey(movementName));
}

int CCAnimationData::getMovementCount() { return static_cast<int>(movements.count()); }

} // namespace engine::extension

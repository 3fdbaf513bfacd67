// CCAnimationData: every movement of one armature, by movement name, with the
// names in the order they were added (a name added twice is listed twice;
// the dictionary keeps the later record).
#pragma once

#include "Studio/Armature/datas/CCMovementData.h"
#include "cocoa/CCDictionary.h"

#include <string>
#include <vector>

namespace engine::extension {

class CCAnimationData : public CCObject {
public:
    static CCAnimationData* create();

    CCAnimationData();
    ~CCAnimationData() override;

    // Stores and lists the movement; one without a name is neither.
    void addMovement(CCMovementData* movData);
    CCMovementData* getMovement(const char* movementName);
    // Entries of movements (not of movementNames).
    int getMovementCount();

    // The armature's name.
    std::string name;
    // CCMovementData by movement name, held by value.
    CCDictionary movements;
    std::vector<std::string> movementNames;
};

} // namespace engine::extension

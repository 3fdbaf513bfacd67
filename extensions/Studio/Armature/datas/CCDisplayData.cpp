/*
 * Gives each kind of display record its type number at construction and copies records from one to
 * another. The base copy takes over the source's type along with its name, so after a copy a
 * record's number can differ from the one its class starts with.
 */
#include "Studio/Armature/datas/CCDisplayData.h"

#include "support/Create.h"

namespace engine::extension {

CCDisplayData* CCDisplayData::create() {
    return createInitialised<CCDisplayData>([](CCDisplayData*) {});
}

CCDisplayData::CCDisplayData() : displayType(kCCDisplayNone) {}

CCDisplayData::~CCDisplayData() = default;

void CCDisplayData::copy(CCDisplayData* displayData) {
    displayName = displayData->displayName;
    displayType = displayData->displayType;
}

CCSpriteDisplayData* CCSpriteDisplayData::create() {
    return createInitialised<CCSpriteDisplayData>([](CCSpriteDisplayData*) {});
}

// The base constructor sets kCCDisplayNone first; the body then overrides it.
CCSpriteDisplayData::CCSpriteDisplayData() { displayType = kCCDisplaySprite; }

void CCSpriteDisplayData::copy(CCDisplayData* displayData) {
    CCDisplayData::copy(displayData);
    // A source of another class has no skin, so skinData then keeps the values it had.
    if (auto* sprite = dynamic_cast<CCSpriteDisplayData*>(displayData)) {
        skinData.copy(&sprite->skinData);
    }
}

CCArmatureDisplayData* CCArmatureDisplayData::create() {
    return createInitialised<CCArmatureDisplayData>([](CCArmatureDisplayData*) {});
}

CCArmatureDisplayData::CCArmatureDisplayData() { displayType = kCCDisplayArmature; }

CCParticleDisplayData* CCParticleDisplayData::create() {
    return createInitialised<CCParticleDisplayData>([](CCParticleDisplayData*) {});
}

CCParticleDisplayData::CCParticleDisplayData() { displayType = kCCDisplayParticle; }

} // namespace engine::extension

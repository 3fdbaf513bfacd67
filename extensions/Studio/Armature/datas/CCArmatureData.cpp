#include "Studio/Armature/datas/CCArmatureData.h"

#include "support/Create.h"

namespace engine::extension {

CCArmatureData* CCArmatureData::create() {
    return createInitialised<CCArmatureData>([](CCArmatureData* armature) { return armature->init(); });
}

CCArmatureData::CCArmatureData() : dataVersion(0.1f) {}

CCArmatureData::~CCArmatureData() = default;

bool CCArmatureData::init() { return true; }

void CCArmatureData::addBoneData(CCBoneData* boneData) {
    // The dictionary takes no empty key.
    if (!boneData->name.empty()) {
        bones.setObject(boneData, boneData->name);
    }
}

CCBoneData* CCArmatureData::getBoneData(const char* boneName) {
    if (boneName == nullptr || boneName[0] == '\0') {
        return nullptr; // no bone has a null or empty name
    }
    return static_cast<CCBoneData*>(bones.objectForKey(boneName));
}

} // namespace engine::extension

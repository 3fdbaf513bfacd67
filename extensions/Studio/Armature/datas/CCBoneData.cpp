/*
 * Builds a bone record whose list of displays starts empty and grows in the order of the
 * addDisplayData calls.
 */
#include "Studio/Armature/datas/CCBoneData.h"

#include "support/Create.h"

namespace engine::extension {

CCBoneData* CCBoneData::create() {
    return createInitialised<CCBoneData>([](CCBoneData* bone) { return bone->init(); });
}

CCBoneData::CCBoneData() = default;

CCBoneData::~CCBoneData() = default;

bool CCBoneData::init() {
    // A repeated init drops the displays added before.
    displays.removeAllObjects();
    return true;
}

void CCBoneData::addDisplayData(CCDisplayData* displayData) { displays.addObject(displayData); }

} // namespace engine::extension

/*
 * Sets up a sub-texture's record with a centred pivot, 0.5 of its size on each axis, and gathers
 * its contours in the order they are added.
 */
#include "Studio/Armature/datas/CCTextureData.h"

#include "support/Create.h"

namespace engine::extension {

CCTextureData* CCTextureData::create() {
    return createInitialised<CCTextureData>([](CCTextureData* texture) { return texture->init(); });
}

CCTextureData::CCTextureData() : height(0.0f), width(0.0f), pivotX(0.5f), pivotY(0.5f) {}

CCTextureData::~CCTextureData() = default;

bool CCTextureData::init() {
    contours.removeAllObjects();
    return true;
}

void CCTextureData::addContourData(CCContourData* contourData) { contours.addObject(contourData); }

} // namespace engine::extension

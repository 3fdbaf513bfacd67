#include "Studio/Armature/utils/CCSpriteFrameCacheHelper.h"

#include "sprite_nodes/CCSpriteFrameCache.h"

namespace engine::extension {

namespace {
CCSpriteFrameCacheHelper* s_sharedHelper = nullptr;
}

CCSpriteFrameCacheHelper* CCSpriteFrameCacheHelper::sharedSpriteFrameCacheHelper() {
    if (s_sharedHelper == nullptr) {
        s_sharedHelper = new CCSpriteFrameCacheHelper();
    }
    return s_sharedHelper;
}

void CCSpriteFrameCacheHelper::purge() {
    delete s_sharedHelper;
    s_sharedHelper = nullptr;
}

void CCSpriteFrameCacheHelper::addSpriteFrameFromFile(const char* plistPath, const char* imagePath) {
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(plistPath, imagePath);
}

} // namespace engine::extension

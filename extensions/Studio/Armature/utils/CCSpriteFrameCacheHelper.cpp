/*
 * Creates a forwarding helper on first request; it passes sheets straight to the shared
 * sprite-frame cache and holds no frames itself.
 */
#include "Studio/Armature/utils/CCSpriteFrameCacheHelper.h"

#include "sprite_nodes/CCSpriteFrameCache.h"

namespace engine::extension {

namespace {
CCSpriteFrameCacheHelper* s_sharedFrameCacheHelper = nullptr;
}

CCSpriteFrameCacheHelper* CCSpriteFrameCacheHelper::sharedSpriteFrameCacheHelper() {
    if (s_sharedFrameCacheHelper == nullptr) {
        s_sharedFrameCacheHelper = new CCSpriteFrameCacheHelper();
    }
    return s_sharedFrameCacheHelper;
}

void CCSpriteFrameCacheHelper::purge() {
    // Deleting null does nothing, so purge may run before first use; clearing the pointer lets the
    // next request build a fresh helper.
    delete s_sharedFrameCacheHelper;
    s_sharedFrameCacheHelper = nullptr;
}

void CCSpriteFrameCacheHelper::addSpriteFrameFromFile(const char* plistPath, const char* imagePath) {
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(plistPath, imagePath);
}

} // namespace engine::extension

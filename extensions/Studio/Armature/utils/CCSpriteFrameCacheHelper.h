// CCSpriteFrameCacheHelper: the door through which the armature data manager
// adds sprite sheets to the sprite-frame cache.
#pragma once

namespace engine::extension {

class CCSpriteFrameCacheHelper {
public:
    static CCSpriteFrameCacheHelper* sharedSpriteFrameCacheHelper();
    static void purge();

    // The frames of the property list, over the given image.
    void addSpriteFrameFromFile(const char* plistPath, const char* imagePath);

private:
    CCSpriteFrameCacheHelper() = default;
};

} // namespace engine::extension

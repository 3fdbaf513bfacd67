// CCTextureCache: the singleton that turns image file names into shared
// textures. Textures loaded from files, and images added under a key, are
// stored under the name's full path; PVR and ETC files added directly under
// the name as given. The cache holds one reference to each texture; callers
// that keep one retain it. Loading is synchronous, on the main thread.
#pragma once

#include "cocoa/CCObject.h"

namespace engine {

class CCDictionary;
class CCImage;
class CCTexture2D;

class CCTextureCache : public CCObject {
public:
    CCTextureCache();
    ~CCTextureCache() override;
    CCTextureCache(const CCTextureCache&) = delete;
    CCTextureCache& operator=(const CCTextureCache&) = delete;

    static CCTextureCache* sharedTextureCache();
    // Releases the singleton (and every texture only it held) and forgets it.
    static void purgeSharedTextureCache();
    // Whether the shared cache exists (a second cache may only be made without it).
    static bool hasSharedTextureCache();

    // The cached texture for the file, loading it on first use; null when the
    // file cannot be read, decoded or uploaded.
    CCTexture2D* addImage(const char* path);
    CCTexture2D* addPVRImage(const char* path);
    // Always null here: this platform has no ETC decoder.
    CCTexture2D* addETCImage(const char* path);
    // With a key: cached under the key's full path. Without: a new texture on
    // every call, whose reference belongs to the caller. Null when the image
    // cannot make a texture.
    CCTexture2D* addUIImage(CCImage* image, const char* key);

    CCTexture2D* textureForKey(const char* key);
    bool reloadTexture(const char* path);

    void removeAllTextures();
    // Removes the textures that only the cache holds, logging each step.
    void removeUnusedTextures();
    void removeTexture(CCTexture2D* texture);
    void removeTextureForKey(const char* key);

    // A new autoreleased dictionary with the same keys and textures.
    CCDictionary* snapshotTextures();
    // Nothing to do on this platform: the GL context is never lost.
    static void reloadAllTextures() {}

    void dumpCachedTextureInfo();

private:
    CCTexture2D* addCompressedImage(const char* path, bool (CCTexture2D::*init)(const char*), const char* kind);

    CCDictionary* m_pTextures;
};

} // namespace engine

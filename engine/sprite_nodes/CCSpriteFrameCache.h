// CCSpriteFrameCache: the process-wide store of sprite frames by name, and the
// reader of sprite-sheet property lists (formats 0 to 3, format 3 with
// aliases). It remembers the sheets it has read by name, so a sheet named twice
// is read once; that memory is only a hint, cleared by removals that may have
// taken a sheet's frames.
#pragma once

#include <set>
#include <string>

#include "cocoa/CCObject.h"

namespace engine {

class CCDictionary;
class CCSpriteFrame;
class CCTexture2D;

class CCSpriteFrameCache : public CCObject {
public:
    CCSpriteFrameCache();
    ~CCSpriteFrameCache() override;
    CCSpriteFrameCache(const CCSpriteFrameCache&) = delete;
    CCSpriteFrameCache& operator=(const CCSpriteFrameCache&) = delete;

    static CCSpriteFrameCache* sharedSpriteFrameCache();
    // Releases the instance; the next sharedSpriteFrameCache makes an empty one.
    static void purgeSharedSpriteFrameCache();

    bool init();

    // Reads the sheet once per name; its texture is the metadata's
    // textureFileName (relative to the sheet) or the sheet's name with ".png".
    void addSpriteFramesWithFile(const char* plist);
    // The texture file is loaded through the texture cache; nothing is added
    // when it cannot be.
    void addSpriteFramesWithFile(const char* plist, const char* textureFileName);
    // Never records the sheet as read.
    void addSpriteFramesWithFile(const char* plist, CCTexture2D* texture);
    // Stores (and retains) the frame, replacing one of that name.
    void addSpriteFrame(CCSpriteFrame* frame, const char* frameName);

    // The frame of that name or alias; null when there is none (logged only
    // when an alias points at a frame that is not stored).
    CCSpriteFrame* spriteFrameByName(const char* name);

    void removeSpriteFrames();
    // Removes frames that only the cache holds.
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const char* name);
    void removeSpriteFramesFromFile(const char* plist);
    void removeSpriteFramesFromTexture(CCTexture2D* texture);

private:
    void addSpriteFramesWithDictionary(CCDictionary* dictionary, CCTexture2D* texture);
    void removeSpriteFramesFromDictionary(CCDictionary* dictionary);

    CCDictionary* m_pSpriteFrames = nullptr;
    CCDictionary* m_pSpriteFramesAliases = nullptr;
    std::set<std::string>* m_pLoadedFileNames = nullptr;
};

} // namespace engine

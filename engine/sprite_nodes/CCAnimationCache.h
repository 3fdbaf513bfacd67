// CCAnimationCache: the process-wide store of animations by name, and the
// reader of animation property lists (formats 1 and 2) whose frames come from
// the sprite-frame cache, optionally after loading the sheets a list names.
#pragma once

#include "cocoa/CCObject.h"

namespace engine {

class CCAnimation;
class CCDictionary;

class CCAnimationCache : public CCObject {
public:
    CCAnimationCache();
    ~CCAnimationCache() override;
    CCAnimationCache(const CCAnimationCache&) = delete;
    CCAnimationCache& operator=(const CCAnimationCache&) = delete;

    static CCAnimationCache* sharedAnimationCache();
    // Releases the instance; the next sharedAnimationCache makes an empty one.
    static void purgeSharedAnimationCache();

    bool init();

    // Stores (retains) the animation, replacing one of that name.
    void addAnimation(CCAnimation* animation, const char* name);
    // A null or unknown name changes nothing.
    void removeAnimationByName(const char* name);
    // Not retained; null when there is none.
    CCAnimation* animationByName(const char* name);

    // plist: the file the dictionary came from (sheet names are relative to
    // it), or null (sheet names used as written).
    void addAnimationsWithDictionary(CCDictionary* dictionary, const char* plist);
    // Adds nothing when the file gives no dictionary.
    void addAnimationsWithFile(const char* plist);

private:
    void parseVersion1(CCDictionary* animations);
    void parseVersion2(CCDictionary* animations);

    CCDictionary* m_pAnimations = nullptr;
};

} // namespace engine

// Fuzz target: a sprite-sheet dictionary (any of its formats, XML or binary
// property list) read into the sprite-frame cache, then its frames looked up.
#include "FuzzSupport.h"

#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    const std::string path = fuzz::memoryFile(data, size);
    // A texture object without GL storage: the frames only refer to it.
    auto* texture = new CCTexture2D();
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    cache->addSpriteFramesWithFile(path.c_str(), texture);
    for (const char* name : {"a.png", "b.png", "alias"}) {
        if (CCSpriteFrame* frame = cache->spriteFrameByName(name)) {
            (void)frame->getRect();
        }
    }
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    texture->release();
    return 0;
}

// The sprite frames and the two-skin armature the drawing tests use: one
// 8 x 4 texture, its left half red ("red.png") and its right half blue
// ("blue.png"), and "pair", whose bones l and r show a red and a blue skin
// of 4 x 4 pixels centred on (10, 10) and (30, 10).
#pragma once

#include "ArmatureNodeSupport.h"

#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"

#include <vector>

namespace engine::test {

inline void addRedBlueFrames() {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool red = x < 4;
            pixels.insert(pixels.end(),
                          {static_cast<uint8_t>(red ? 255 : 0), 0, static_cast<uint8_t>(red ? 0 : 255), 255});
        }
    }
    auto* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 8, 4, CCSize(8, 4));
    texture->setAliasTexParameters();
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    cache->addSpriteFrame(CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 4, 4)), "red.png");
    cache->addSpriteFrame(CCSpriteFrame::createWithTexture(texture, CCRect(4, 0, 4, 4)), "blue.png");
    texture->release();
}

// Registers "pair" (a movement "still" shows display 0 on both bones).
inline void registerPair(const std::string& name = "pair") {
    ArmatureBuilder b(name);
    ArmatureBuilder::display(b.bone("l", "", 10, 10), extension::kCCDisplaySprite, "red.png");
    ArmatureBuilder::display(b.bone("r", "", 30, 10), extension::kCCDisplaySprite, "blue.png");
    extension::CCMovementData* still = b.movement("still", 1, 0, 1, true);
    for (const char* bone : {"l", "r"}) {
        ArmatureBuilder::frame(still, bone, 0, 0)->displayIndex = 0;
    }
}

} // namespace engine::test

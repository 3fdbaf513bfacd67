// CCDisplayFactory: makes display nodes from display data (a skin for a
// sprite, a nested armature, a particle system) and refreshes them every
// frame from their bone's transform.
#pragma once

#include "Studio/Armature/datas/CCDisplayData.h"

#include <string>

namespace engine {
class CCNode;
}

namespace engine::extension {

class CCBone;
class CCDecorativeDisplay;
class CCSkin;

class CCDisplayFactory {
public:
    // The sprite frame a sprite display of that name shows: the name without
    // its last extension, and ".png"; empty for a name that leaves nothing
    // (the display is an empty skin).
    static std::string spriteFrameNameOf(const std::string& displayName);

    static void addDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay, CCDisplayData* displayData);
    static void createDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay);
    static void updateDisplay(CCBone* bone, float dt, bool dirty);

    static void createSpriteDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay);
    static void initSpriteDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay, const char* displayName,
                                  CCSkin* skin);
    static void addArmatureDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay, CCDisplayData* displayData);
    static void createArmatureDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay);
    static void addParticleDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay, CCDisplayData* displayData);
    static void createParticleDisplay(CCBone* bone, CCDecorativeDisplay* decoDisplay);
    static void updateParticleDisplay(CCBone* bone, CCNode* display, float dt);
};

} // namespace engine::extension

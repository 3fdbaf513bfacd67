// CCDisplayData and its kinds: one display a bone can show (a sprite frame,
// a nested armature or a particle system) and, for a sprite, the skin's
// offset from its bone.
#pragma once

#include "Studio/Armature/datas/CCBaseData.h"

#include <string>

namespace engine::extension {

// The kinds of display, as the files number them.
enum CCDisplayType {
    kCCDisplaySprite = 0,
    kCCDisplayArmature = 1,
    kCCDisplayParticle = 2,
    kCCDisplayNone = 3,
};

class CCDisplayData : public CCObject {
public:
    static CCDisplayData* create();

    CCDisplayData();
    ~CCDisplayData() override;

    // Copies the name and the kind.
    virtual void copy(CCDisplayData* displayData);

    // 0 sprite, 1 armature, 2 particle system, 3 none; a file's unknown kind
    // keeps its number.
    int displayType;
    // The sprite frame's, the armature's or the particle list's name.
    std::string displayName;
};

class CCSpriteDisplayData : public CCDisplayData {
public:
    static CCSpriteDisplayData* create();

    CCSpriteDisplayData();

    // Also the skin, when the source is a sprite display.
    void copy(CCDisplayData* displayData) override;

    // Held by value; the skin's offset from the bone.
    CCBaseData skinData;
};

class CCArmatureDisplayData : public CCDisplayData {
public:
    static CCArmatureDisplayData* create();

    CCArmatureDisplayData();
};

class CCParticleDisplayData : public CCDisplayData {
public:
    static CCParticleDisplayData* create();

    CCParticleDisplayData();
};

} // namespace engine::extension

// The small actions the builder animation manager makes: a display-frame
// switch, a one-shot sound, rotations interpolated as plain numbers (no
// reduction to one turn, no shorter way round) and the instant ease, which
// jumps to the segment's end value at its first tick.
#pragma once

#include "actions/CCActionEase.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"

#include <string>

namespace engine {
class CCSpriteFrame;
}

namespace engine::extension {

class CCBSetSpriteFrame : public CCActionInstant {
public:
    CCBSetSpriteFrame() = default;
    CCBSetSpriteFrame(const CCBSetSpriteFrame&) = delete;
    CCBSetSpriteFrame& operator=(const CCBSetSpriteFrame&) = delete;
    ~CCBSetSpriteFrame() override;
    static CCBSetSpriteFrame* create(CCSpriteFrame* spriteFrame);
    bool initWithSpriteFrame(CCSpriteFrame* spriteFrame);
    CCObject* copyWithZone(CCZone* zone) override;
    // The target is a sprite.
    void update(float time) override;

private:
    CCSpriteFrame* m_spriteFrame = nullptr;
};

class CCBSoundEffect : public CCActionInstant {
public:
    static CCBSoundEffect* create(const char* file, float pitch, float pan, float gain);
    bool initWithSoundFile(const std::string& file, float pitch, float pan, float gain);
    CCObject* copyWithZone(CCZone* zone) override;
    // Plays the file once; pitch, pan and gain are kept, not used.
    void update(float time) override;
    const std::string& getSoundFile() const { return m_soundFile; }
    float getPitch() const { return m_pitch; }
    float getPan() const { return m_pan; }
    float getGain() const { return m_gain; }

private:
    std::string m_soundFile;
    float m_pitch = 0, m_pan = 0, m_gain = 0;
};

// The axis the rotation drives.
enum class CCBRotationAxis { Both, X, Y };

template <CCBRotationAxis Axis> class CCBRotateToT : public CCActionInterval {
public:
    static CCBRotateToT* create(float duration, float angle);
    bool initWithDuration(float duration, float angle);
    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float time) override;

private:
    float m_dstAngle = 0, m_startAngle = 0, m_diffAngle = 0;
};

using CCBRotateTo = CCBRotateToT<CCBRotationAxis::Both>;
using CCBRotateXTo = CCBRotateToT<CCBRotationAxis::X>;
using CCBRotateYTo = CCBRotateToT<CCBRotationAxis::Y>;

class CCBEaseInstant : public CCActionEase {
public:
    static CCBEaseInstant* create(CCActionInterval* action);
    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
};

} // namespace engine::extension

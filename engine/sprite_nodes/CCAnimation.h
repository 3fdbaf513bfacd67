// Frame animations: CCAnimationFrame (a sprite frame, its length in delay
// units and optional user info) and CCAnimation (a sequence of them with the
// seconds per delay unit, a loop count and the restore-original-frame flag).
// An animation built from animation frames holds copies of them, so later
// changes to the caller's frames never reach it.
#pragma once

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

namespace engine {

class CCArray;
class CCDictionary;
class CCSpriteFrame;
class CCTexture2D;

class CCAnimationFrame : public CCObject {
public:
    CCAnimationFrame();
    ~CCAnimationFrame() override;
    CCAnimationFrame(const CCAnimationFrame&) = delete;
    CCAnimationFrame& operator=(const CCAnimationFrame&) = delete;

    virtual bool initWithSpriteFrame(CCSpriteFrame* spriteFrame, float delayUnits, CCDictionary* userInfo);

    virtual CCSpriteFrame* getSpriteFrame() { return m_pSpriteFrame; }
    virtual void setSpriteFrame(CCSpriteFrame* spriteFrame);
    virtual float getDelayUnits() { return m_fDelayUnits; }
    virtual void setDelayUnits(float delayUnits) { m_fDelayUnits = delayUnits; }
    virtual CCDictionary* getUserInfo() { return m_pUserInfo; }
    virtual void setUserInfo(CCDictionary* userInfo);

    // A frame with a copy of the sprite frame and of the user info.
    CCObject* copyWithZone(CCZone* zone) override;

private:
    CCSpriteFrame* m_pSpriteFrame = nullptr;
    float m_fDelayUnits = 0;
    CCDictionary* m_pUserInfo = nullptr;
};

class CCAnimation : public CCObject {
public:
    CCAnimation();
    ~CCAnimation() override;
    CCAnimation(const CCAnimation&) = delete;
    CCAnimation& operator=(const CCAnimation&) = delete;

    static CCAnimation* create();
    // One frame of one delay unit per sprite frame (the frames themselves are kept).
    static CCAnimation* createWithSpriteFrames(CCArray* spriteFrames, float delay = 0.0f);
    // Copies of the given animation frames.
    static CCAnimation* create(CCArray* animationFrames, float delayPerUnit, unsigned int loops);

    bool init();
    bool initWithSpriteFrames(CCArray* spriteFrames, float delay = 0.0f);
    bool initWithAnimationFrames(CCArray* animationFrames, float delayPerUnit, unsigned int loops);

    void addSpriteFrame(CCSpriteFrame* frame);
    // The rectangle in points.
    void addSpriteFrameWithTexture(CCTexture2D* texture, const CCRect& rect);
    // The whole image; nothing is added when it cannot be loaded.
    void addSpriteFrameWithFileName(const char* fileName);

    virtual float getTotalDelayUnits() { return m_fTotalDelayUnits; }
    virtual float getDelayPerUnit() { return m_fDelayPerUnit; }
    virtual void setDelayPerUnit(float delayPerUnit) { m_fDelayPerUnit = delayPerUnit; }
    // Total delay units x delay per unit, computed on each call.
    virtual float getDuration();
    virtual CCArray* getFrames() { return m_pFrames; }
    virtual void setFrames(CCArray* frames);
    virtual bool getRestoreOriginalFrame() { return m_bRestoreOriginalFrame; }
    virtual void setRestoreOriginalFrame(bool restore) { m_bRestoreOriginalFrame = restore; }
    virtual unsigned int getLoops() { return m_uLoops; }
    virtual void setLoops(unsigned int loops) { m_uLoops = loops; }

    CCObject* copyWithZone(CCZone* zone) override;

private:
    float m_fTotalDelayUnits = 0;
    float m_fDelayPerUnit = 0;
    CCArray* m_pFrames = nullptr;
    bool m_bRestoreOriginalFrame = false;
    unsigned int m_uLoops = 0;
};

} // namespace engine

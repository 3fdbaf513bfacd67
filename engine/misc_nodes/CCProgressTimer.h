// CCProgressTimer: shows part of a sprite by a percentage from 0 to 100, as
// a radial sweep around a midpoint from 12 o'clock, or as a bar growing from
// the midpoint in the directions its change rate gives. The geometry is a
// vertex list in the sprite's unit square, built lazily: setters that change
// the shape drop it and the next percentage change rebuilds it.
//
// A timer without a sprite draws nothing; its colour and opacity setters log
// one line and change nothing, and the getters give white and 255. Main
// thread only.
#pragma once

#include "base_nodes/CCNodeRGBA.h"
#include "ccTypes.h"

namespace engine {

class CCSprite;

enum CCProgressTimerType : int {
    kCCProgressTimerTypeRadial = 0,
    kCCProgressTimerTypeBar = 1,
};

class CCProgressTimer : public CCNodeRGBA {
public:
    CCProgressTimer();
    ~CCProgressTimer() override;
    CCProgressTimer(const CCProgressTimer&) = delete;
    CCProgressTimer& operator=(const CCProgressTimer&) = delete;

    static CCProgressTimer* create(CCSprite* sprite);
    // Percentage 0, radial, midpoint (0.5, 0.5), rate (1, 1); always true.
    bool initWithSprite(CCSprite* sprite);

    CCProgressTimerType getType() const { return m_eType; }
    // Drops the geometry when the type changes.
    void setType(CCProgressTimerType type);
    float getPercentage() const { return m_fPercentage; }
    // Clamped to 0..100; an equal value does nothing.
    void setPercentage(float percentage);
    CCSprite* getSprite() const { return m_pSprite; }
    // Takes the sprite's content size and drops the geometry.
    void setSprite(CCSprite* sprite);
    bool isReverseDirection() const { return m_bReverseDirection; }
    void setReverseDirection(bool reverse);
    void setReverseProgress(bool reverse);

    void setColor(const ccColor3B& color) override;
    const ccColor3B& getColor() override;
    void setOpacity(unsigned char opacity) override;
    unsigned char getOpacity() override;

    virtual CCPoint getMidpoint() const { return m_tMidpoint; }
    // Clamped to the unit square; the geometry follows at its next rebuild.
    virtual void setMidpoint(CCPoint point);
    virtual CCPoint getBarChangeRate() const { return m_tBarChangeRate; }
    virtual void setBarChangeRate(CCPoint rate) { m_tBarChangeRate = rate; }

    void draw() override;

    // The geometry (null and 0 while there is none).
    int getVertexCount() const { return m_nVertexDataCount; }
    const ccV2F_C4B_T2F* getVertexData() const { return m_pVertexData; }

protected:
    ccTex2F textureCoordFromAlphaPoint(CCPoint alpha);
    ccVertex2F vertexFromAlphaPoint(CCPoint alpha);
    void updateProgress();
    void updateBar();
    void updateRadial();
    void updateColor();
    CCPoint boundaryTexCoord(char index);
    // (Re)allocates count records; false (and none) when that fails.
    bool allocateVertexData(int count);
    void dropVertexData();
    bool hasSprite(const char* operation) const;

    CCProgressTimerType m_eType;
    float m_fPercentage;
    CCSprite* m_pSprite;
    int m_nVertexDataCount;
    ccV2F_C4B_T2F* m_pVertexData;
    CCPoint m_tMidpoint;
    CCPoint m_tBarChangeRate;
    bool m_bReverseDirection;
};

} // namespace engine

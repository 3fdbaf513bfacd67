// The vertex effects on a node's 3D grid: waves along z, flips about the
// vertical and horizontal middle, a lens, a ripple, shaking, liquid and
// sideways waves, a twirl and the page turn. Each update recomputes every
// vertex from the original geometry as a function of t in single precision
// (the lens only while its centre moved). The shaking draws from ccRandom;
// a range of 0 or less shakes nothing.
#pragma once

#include "actions/CCActionGrid.h"

namespace engine {

class CCWaves3D : public CCGrid3DAction {
    // The grid action's own init stays out of reach: an effect starts only
    // with its parameters.
    using CCGrid3DAction::initWithDuration;

public:
    static CCWaves3D* create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);

    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float amplitude) { m_fAmplitude = amplitude; }
    float getAmplitudeRate() const { return m_fAmplitudeRate; }
    void setAmplitudeRate(float rate) { m_fAmplitudeRate = rate; }

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;

protected:
    unsigned int m_nWaves = 0;
    float m_fAmplitude = 0;
    float m_fAmplitudeRate = 0;
};

class CCFlipX3D : public CCGrid3DAction {
    using CCGrid3DAction::initWithDuration;

public:
    static CCFlipX3D* create(float duration);
    // A grid of 1 x 1.
    virtual bool initWithDuration(float duration);
    // Only a grid of 1 x 1: another size is refused ("Grid size must be
    // (1,1)") and false.
    virtual bool initWithSize(const CCSize& gridSize, float duration);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
};

class CCFlipY3D : public CCFlipX3D {
public:
    static CCFlipY3D* create(float duration);
    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
};

class CCLens3D : public CCGrid3DAction {
    using CCGrid3DAction::initWithDuration;

public:
    static CCLens3D* create(float duration, const CCSize& gridSize, const CCPoint& position, float radius);
    bool initWithDuration(float duration, const CCSize& gridSize, const CCPoint& position, float radius);

    float getLensEffect() const { return m_fLensEffect; }
    // Takes effect at the next move of the centre.
    void setLensEffect(float lensEffect) { m_fLensEffect = lensEffect; }
    void setConcave(bool concave) { m_bConcave = concave; }
    const CCPoint& getPosition() const { return m_position; }
    // A centre that differs from the current one makes the next update
    // recompute the lens.
    void setPosition(const CCPoint& position);

    CCObject* copyWithZone(CCZone* zone) override;
    // Ignores t; does nothing while the centre stayed put.
    void update(float time) override;

protected:
    CCPoint m_position;
    float m_fRadius = 0;
    float m_fLensEffect = 0;
    bool m_bConcave = false;
    bool m_bDirty = false;
};

class CCRipple3D : public CCGrid3DAction {
    using CCGrid3DAction::initWithDuration;

public:
    static CCRipple3D* create(float duration, const CCSize& gridSize, const CCPoint& position, float radius,
                              unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const CCSize& gridSize, const CCPoint& position, float radius,
                          unsigned int waves, float amplitude);

    const CCPoint& getPosition() const { return m_position; }
    void setPosition(const CCPoint& position) { m_position = position; }
    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float amplitude) { m_fAmplitude = amplitude; }
    float getAmplitudeRate() const { return m_fAmplitudeRate; }
    void setAmplitudeRate(float rate) { m_fAmplitudeRate = rate; }

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;

protected:
    CCPoint m_position;
    float m_fRadius = 0;
    unsigned int m_nWaves = 0;
    float m_fAmplitude = 0;
    float m_fAmplitudeRate = 0;
};

class CCShaky3D : public CCGrid3DAction {
    using CCGrid3DAction::initWithDuration;

public:
    static CCShaky3D* create(float duration, const CCSize& gridSize, int range, bool shakeZ);
    bool initWithDuration(float duration, const CCSize& gridSize, int range, bool shakeZ);

    CCObject* copyWithZone(CCZone* zone) override;
    // Ignores t: each vertex moves by new draws from -range to range - 1.
    void update(float time) override;

protected:
    int m_nRandrange = 0;
    bool m_bShakeZ = false;
};

class CCLiquid : public CCGrid3DAction {
    using CCGrid3DAction::initWithDuration;

public:
    static CCLiquid* create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);

    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float amplitude) { m_fAmplitude = amplitude; }
    float getAmplitudeRate() const { return m_fAmplitudeRate; }
    void setAmplitudeRate(float rate) { m_fAmplitudeRate = rate; }

    CCObject* copyWithZone(CCZone* zone) override;
    // The border vertices never move.
    void update(float time) override;

protected:
    unsigned int m_nWaves = 0;
    float m_fAmplitude = 0;
    float m_fAmplitudeRate = 0;
};

class CCWaves : public CCGrid3DAction {
    using CCGrid3DAction::initWithDuration;

public:
    static CCWaves* create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude, bool horizontal,
                           bool vertical);
    bool initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude, bool horizontal,
                          bool vertical);

    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float amplitude) { m_fAmplitude = amplitude; }
    float getAmplitudeRate() const { return m_fAmplitudeRate; }
    void setAmplitudeRate(float rate) { m_fAmplitudeRate = rate; }

    CCObject* copyWithZone(CCZone* zone) override;
    // Vertical moves x along a wave up the grid, then horizontal moves y
    // along a wave across it (from the moved x).
    void update(float time) override;

protected:
    unsigned int m_nWaves = 0;
    float m_fAmplitude = 0;
    float m_fAmplitudeRate = 0;
    bool m_bVertical = false;
    bool m_bHorizontal = false;
};

class CCTwirl : public CCGrid3DAction {
    using CCGrid3DAction::initWithDuration;

public:
    static CCTwirl* create(float duration, const CCSize& gridSize, CCPoint position, unsigned int twirls,
                           float amplitude);
    bool initWithDuration(float duration, const CCSize& gridSize, CCPoint position, unsigned int twirls,
                          float amplitude);

    const CCPoint& getPosition() const { return m_position; }
    void setPosition(const CCPoint& position) { m_position = position; }
    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float amplitude) { m_fAmplitude = amplitude; }
    float getAmplitudeRate() const { return m_fAmplitudeRate; }
    void setAmplitudeRate(float rate) { m_fAmplitudeRate = rate; }

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;

protected:
    CCPoint m_position;
    unsigned int m_nTwirls = 0;
    float m_fAmplitude = 0;
    float m_fAmplitudeRate = 0;
};

class CCPageTurn3D : public CCGrid3DAction {
public:
    static CCPageTurn3D* create(float duration, const CCSize& gridSize);

    CCObject* copyWithZone(CCZone* zone) override;
    // The page curls up from the bottom right as t goes from 0 to 1.
    void update(float time) override;
};

} // namespace engine

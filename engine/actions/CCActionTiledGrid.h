// The tile effects on a node's tiled grid: shaking and shattered tiles,
// shuffled tiles sliding to their new places, four fade-outs that shrink
// and hide tiles in a sweep, tiles switched off in a random order, waving
// and jumping tiles, and rows or columns splitting off the screen. The
// random orders and shakes draw from ccRandom; a shuffle or turn-off start
// with a seed other than 4294967295 reseeds it.
//
// Script-reachable misuse is refused (a script error inside a call from
// script, one log line otherwise): tile operations on an action that is not
// running on a node with a tiled grid, a shuffle of a missing array, a tile
// record that is not there, and positions outside the grid.
#pragma once

#include "actions/CCActionGrid.h"

namespace engine {

// One tile of a shuffle: its current offset in tiles, its place and the
// whole-tile displacement to its destination.
struct Tile {
    CCPoint position;
    CCPoint startPosition;
    CCSize delta;
};

class CCShakyTiles3D : public CCTiledGrid3DAction {
    // The grid action's own init stays out of reach: an effect starts only
    // with its parameters.
    using CCTiledGrid3DAction::initWithDuration;

public:
    static CCShakyTiles3D* create(float duration, const CCSize& gridSize, int range, bool shakeZ);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, int range, bool shakeZ);

    CCObject* copyWithZone(CCZone* zone) override;
    // Ignores t: each corner moves by new draws from -range to range - 1.
    void update(float time) override;

protected:
    int m_nRandrange = 0;
    bool m_bShakeZ = false;
};

class CCShatteredTiles3D : public CCTiledGrid3DAction {
    using CCTiledGrid3DAction::initWithDuration;

public:
    static CCShatteredTiles3D* create(float duration, const CCSize& gridSize, int range, bool shatterZ);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, int range, bool shatterZ);

    CCObject* copyWithZone(CCZone* zone) override;
    // The first update throws the tiles as the shaking tiles do; later ones
    // (also after a new start) write nothing.
    void update(float time) override;

protected:
    int m_nRandrange = 0;
    bool m_bOnce = false;
    bool m_bShatterZ = false;
};

class CCShuffleTiles : public CCTiledGrid3DAction {
    using CCTiledGrid3DAction::initWithDuration;

public:
    ~CCShuffleTiles() override;

    static CCShuffleTiles* create(float duration, const CCSize& gridSize, unsigned int seed);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, unsigned int seed);

    // The first count entries of array in a random order, in place (count
    // draws); a missing array is refused.
    void shuffle(unsigned int* array, unsigned int count);
    // The whole-tile displacement of the tile at pos (width the column,
    // height the row) to its shuffled place; refused, (0, 0), before a start
    // or for a position outside the grid.
    CCSize getDelta(const CCSize& pos);
    // The tile at pos moved by the record's current offset times the step,
    // each product cut to a whole number; a missing record is refused.
    void placeTile(const CCPoint& pos, Tile* tile);

    CCObject* copyWithZone(CCZone* zone) override;
    // Reseeds (unless the seed is 4294967295), shuffles the tile order and
    // makes one record per tile of the target's grid.
    void startWithTarget(CCNode* target) override;
    void update(float time) override;

protected:
    unsigned int m_nSeed = 0;
    unsigned int m_nTilesCount = 0;
    unsigned int* m_pTilesOrder = nullptr;
    Tile* m_pTiles = nullptr;
};

class CCFadeOutTRTiles : public CCTiledGrid3DAction {
public:
    static CCFadeOutTRTiles* create(float duration, const CCSize& gridSize);

    // The tile's fade factor at time: 0 hides it, below 1 shrinks it, 1 or
    // more shows it whole. Needs no target.
    virtual float testFunc(const CCSize& pos, float time);
    // The tile shrunk toward its centre by 1 - distance of a cell.
    virtual void transformTile(const CCPoint& pos, float distance);
    void turnOnTile(const CCPoint& pos);
    void turnOffTile(const CCPoint& pos);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
};

class CCFadeOutBLTiles : public CCFadeOutTRTiles {
public:
    static CCFadeOutBLTiles* create(float duration, const CCSize& gridSize);
    float testFunc(const CCSize& pos, float time) override;
    CCObject* copyWithZone(CCZone* zone) override;
};

class CCFadeOutUpTiles : public CCFadeOutTRTiles {
public:
    static CCFadeOutUpTiles* create(float duration, const CCSize& gridSize);
    float testFunc(const CCSize& pos, float time) override;
    // Shrinks vertically only.
    void transformTile(const CCPoint& pos, float distance) override;
    CCObject* copyWithZone(CCZone* zone) override;
};

class CCFadeOutDownTiles : public CCFadeOutUpTiles {
public:
    static CCFadeOutDownTiles* create(float duration, const CCSize& gridSize);
    float testFunc(const CCSize& pos, float time) override;
    CCObject* copyWithZone(CCZone* zone) override;
};

class CCTurnOffTiles : public CCTiledGrid3DAction {
    using CCTiledGrid3DAction::initWithDuration;

public:
    ~CCTurnOffTiles() override;

    // Seed 0: the same order at every start.
    static CCTurnOffTiles* create(float duration, const CCSize& gridSize);
    static CCTurnOffTiles* create(float duration, const CCSize& gridSize, unsigned int seed);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, unsigned int seed);

    // As CCShuffleTiles::shuffle.
    void shuffle(unsigned int* array, unsigned int count);
    void turnOnTile(const CCPoint& pos);
    void turnOffTile(const CCPoint& pos);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    // The first t x count tiles of the shuffled order hidden, the rest shown.
    void update(float time) override;

protected:
    unsigned int m_nSeed = 0;
    unsigned int m_nTilesCount = 0;
    unsigned int* m_pTilesOrder = nullptr;
};

class CCWavesTiles3D : public CCTiledGrid3DAction {
    using CCTiledGrid3DAction::initWithDuration;

public:
    static CCWavesTiles3D* create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);
    virtual bool initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);

    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float amplitude) { m_fAmplitude = amplitude; }
    float getAmplitudeRate() const { return m_fAmplitudeRate; }
    void setAmplitudeRate(float rate) { m_fAmplitudeRate = rate; }

    CCObject* copyWithZone(CCZone* zone) override;
    // Sets (not adds to) every corner's z.
    void update(float time) override;

protected:
    unsigned int m_nWaves = 0;
    float m_fAmplitude = 0;
    float m_fAmplitudeRate = 0;
};

class CCJumpTiles3D : public CCTiledGrid3DAction {
    using CCTiledGrid3DAction::initWithDuration;

public:
    static CCJumpTiles3D* create(float duration, const CCSize& gridSize, unsigned int jumps, float amplitude);
    bool initWithDuration(float duration, const CCSize& gridSize, unsigned int jumps, float amplitude);

    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float amplitude) { m_fAmplitude = amplitude; }
    float getAmplitudeRate() const { return m_fAmplitudeRate; }
    void setAmplitudeRate(float rate) { m_fAmplitudeRate = rate; }

    CCObject* copyWithZone(CCZone* zone) override;
    // Neighbouring tiles bob in opposite phase.
    void update(float time) override;

protected:
    unsigned int m_nJumps = 0;
    float m_fAmplitude = 0;
    float m_fAmplitudeRate = 0;
};

class CCSplitRows : public CCTiledGrid3DAction {
    using CCTiledGrid3DAction::initWithDuration;

public:
    static CCSplitRows* create(float duration, unsigned int rows);
    // A grid of one column and rows rows.
    virtual bool initWithDuration(float duration, unsigned int rows);

    CCObject* copyWithZone(CCZone* zone) override;
    // Takes the window size in pixels.
    void startWithTarget(CCNode* target) override;
    // Even rows leave to the left, odd rows to the right.
    void update(float time) override;

protected:
    unsigned int m_nRows = 0;
    CCSize m_winSize;
};

class CCSplitCols : public CCTiledGrid3DAction {
    using CCTiledGrid3DAction::initWithDuration;

public:
    static CCSplitCols* create(float duration, unsigned int cols);
    // A grid of cols columns and one row.
    virtual bool initWithDuration(float duration, unsigned int cols);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    // Even columns leave downward, odd columns upward.
    void update(float time) override;

protected:
    unsigned int m_nCols = 0;
    CCSize m_winSize;
};

} // namespace engine

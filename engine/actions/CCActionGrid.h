// The grid action bases and the two instant actions that manage a node's
// grid. A grid action's start puts an active grid of its kind and size on
// the target (or, when the node's grid is marked for reuse, keeps that grid
// and its distorted geometry); its updates rewrite the grid's current
// geometry from the original one. CCStopGrid switches the grid off,
// CCReuseGrid marks it for reuse by the next grid actions.
//
// An effect acts only while its target still has a grid of its kind with
// geometry: otherwise (never started, the grid removed or replaced by one of
// the other kind) its updates and accessors are refused, a script error
// inside a call from script and one log line a run otherwise. A plain
// CCGridAction has no grid kind and is refused at start.
#pragma once

#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "ccTypes.h"
#include "cocoa/CCGeometry.h"

namespace engine {

class CCGridBase;
class CCGrid3D;
class CCTiledGrid3D;

namespace detail {
// One shake of the shaking effects: an integer from -range to range - 1
// drawn from ccRandom, or 0 without a draw for a range of 0 or less.
float shakeOffset(int range);
} // namespace detail

class CCGridAction : public CCActionInterval {
public:
    static CCGridAction* create(float duration, const CCSize& gridSize);
    virtual bool initWithDuration(float duration, const CCSize& gridSize);
    // A new autoreleased grid of the action's kind and size; the plain base
    // has no kind: refused, null.
    virtual CCGridBase* getGrid();

    CCObject* copyWithZone(CCZone* zone) override;
    // Attaches and activates a new grid, or reuses the node's grid when its
    // reuse count is above 0 (and it is active and of the action's size; a
    // mismatch is logged and a new grid taken). A grid that cannot be made
    // leaves the node's grid as it was.
    void startWithTarget(CCNode* target) override;
    // The same effect with time running backwards.
    CCFiniteTimeAction* reverse() override;

    const CCSize& getGridSize() const { return m_sGridSize; }

protected:
    // The target's grid as a G with geometry, or null after a refusal.
    template <typename G> G* targetGrid();
    // A refusal that a frame loop reports once a run: a script error inside
    // a call from script, else a log line the first time; false.
    bool refuseOnce(const char* message);

    CCSize m_sGridSize;
    // Set once a refusal was logged in this run, so a frame loop does not
    // repeat it every frame.
    bool m_bRefusalLogged = false;
};

class CCGrid3DAction : public CCGridAction {
public:
    CCGridBase* getGrid() override;

    // The target's grid; a refused call reads (0, 0, 0) and writes nothing.
    ccVertex3F vertex(const CCPoint& position);
    ccVertex3F originalVertex(const CCPoint& position);
    void setVertex(const CCPoint& position, const ccVertex3F& vertex);

protected:
    CCGrid3D* grid3D();
};

class CCTiledGrid3DAction : public CCGridAction {
public:
    CCGridBase* getGrid() override;

    // The target's grid; a refused call reads zeros and writes nothing.
    ccQuad3 tile(const CCPoint& position);
    ccQuad3 originalTile(const CCPoint& position);
    void setTile(const CCPoint& position, const ccQuad3& coords);

protected:
    CCTiledGrid3D* tiledGrid();
    // Whether the grid still has the tile count the start made orders for;
    // refused once a run otherwise.
    bool sameLayout(CCTiledGrid3D* grid, unsigned int tiles);
};

class CCStopGrid : public CCActionInstant {
public:
    static CCStopGrid* create();
    // Switches off the target's grid when it is active; the grid stays.
    void startWithTarget(CCNode* target) override;
    CCObject* copyWithZone(CCZone* zone) override;
};

class CCReuseGrid : public CCActionInstant {
public:
    static CCReuseGrid* create(int times);
    bool initWithTimes(int times);
    // Adds times to the reuse count of the target's grid when it is active.
    void startWithTarget(CCNode* target) override;
    CCObject* copyWithZone(CCZone* zone) override;

protected:
    int m_nTimes = 0;
};

} // namespace engine

// The grid action bases: the start that attaches or reuses the node's grid,
// the target-grid lookup every effect goes through, and the stop-grid and
// reuse-grid instants.
#include "actions/CCActionGrid.h"

#include "actions/ActionCopy.h"
#include "base_nodes/CCNode.h"
#include "effects/CCGrid.h"
#include "platform/CCCommon.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "support/ccRandom.h"

#include <algorithm>
#include <cstdint>

namespace engine {

using detail::copyAction;

namespace {
// For a null node at the start, or a lookup made while the action has no target.
constexpr const char* kNotRunning = "The grid action is not running on a node";
// For a node whose grid is missing, of another class or without columns.
constexpr const char* kNoGridOfItsKind = "The grid action's node has no grid of its kind";
} // namespace

namespace detail {
// One shake: an integer from -range to range - 1 drawn from the shared
// generator, or 0 without a draw for a range of 0 or less (the remainder by
// twice the range would divide by zero). Computed in 64 bits: twice a large
// range does not fit an int.
float shakeOffset(int range) {
    if (range <= 0) {
        return 0;
    }
    const int64_t span = 2 * static_cast<int64_t>(range);
    // For a range of 3 the span is 6: the remainder runs from 0 to 5 and the result from -3 to 2.
    return static_cast<float>(static_cast<int64_t>(ccRandom()) % span - range);
}
} // namespace detail

// --- CCGridAction ------------------------------------------------------------------

CCGridAction* CCGridAction::create(float duration, const CCSize& gridSize) {
    return createInitialised<CCGridAction>(
        [&](CCGridAction* action) { return action->initWithDuration(duration, gridSize); });
}

bool CCGridAction::initWithDuration(float duration, const CCSize& gridSize) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_sGridSize = gridSize;
    return true;
}

// The subclasses override this to choose the grid class. If CCRefuse returns, the null tells
// startWithTarget to leave the node's grid in place.
CCGridBase* CCGridAction::getGrid() {
    CCRefuse(false, "A plain grid action has no grid of its own; use a 3D or a tiled grid action");
    return nullptr;
}

CCObject* CCGridAction::copyWithZone(CCZone* zone) {
    return copyAction<CCGridAction, CCActionInterval>(
        this, zone, [this](CCGridAction* copy) { copy->initWithDuration(m_fDuration, m_sGridSize); });
}

void CCGridAction::startWithTarget(CCNode* target) {
    // Tested before anything is changed, so a refused start leaves the action as it was.
    if (!CCRefuse(target != nullptr, kNotRunning)) {
        return;
    }
    CCActionInterval::startWithTarget(target);
    // Each start may log one refusal again, even if an earlier run already did.
    m_bRefusalLogged = false;
    CCGridBase* newGrid = getGrid();
    CCGridBase* current = target->getGrid();
    // The count is raised by CCReuseGrid; above 0 it asks the next grid action to keep the
    // deformed grid instead of attaching a new one.
    if (current && current->getReuseGrid() > 0) {
        const CCSize& size = current->getGridSize();
        // Only activity and size are compared here. A grid of the right size but another class is
        // still reused, and targetGrid refuses it later.
        if (current->isActive() && size.width == m_sGridSize.width && size.height == m_sGridSize.height) {
            current->reuse();
            return;
        }
        // A mark for reuse on a grid that cannot serve this action: the
        // action starts on a fresh grid instead of stopping the game.
        CCLog("grid action: the node's grid is marked for reuse but is %s; a new grid is used",
              current->isActive() ? "of another size" : "inactive");
    }
    if (!newGrid) {
        return;
    }
    // The outgoing grid is switched off while the node still holds it, before setGrid replaces it.
    if (current && current->isActive()) {
        current->setActive(false);
    }
    target->setGrid(newGrid);
    target->getGrid()->setActive(true);
}

CCFiniteTimeAction* CCGridAction::reverse() { return CCReverseTime::create(this); }

// Looks the grid up anew at each call, since another action may have replaced it since the start.
// The result is null for a missing target, another grid class or a grid without columns, so
// callers must test it.
template <typename G> G* CCGridAction::targetGrid() {
    G* grid = m_pTarget ? dynamic_cast<G*>(m_pTarget->getGrid()) : nullptr;
    if (grid && grid->columns() > 0) {
        return grid;
    }
    refuseOnce(m_pTarget ? kNoGridOfItsKind : kNotRunning);
    return nullptr;
}

// Effects may look up their grid on each update, so outside a script call only the first refusal
// per start is reported. Inside one, each refusal goes to CCRefuse so that the script gets it. The
// result is meant to be returned as the caller's own failure.
bool CCGridAction::refuseOnce(const char* message) {
    if (ScriptCallScope::active() || !m_bRefusalLogged) {
        m_bRefusalLogged = true;
        return CCRefuse(false, message);
    }
    return false;
}

// --- CCGrid3DAction ------------------------------------------------------------------

CCGridBase* CCGrid3DAction::getGrid() { return CCGrid3D::create(m_sGridSize); }

CCGrid3D* CCGrid3DAction::grid3D() { return targetGrid<CCGrid3D>(); }

// Without a usable grid, reads give a zero vertex, so effects can go on calculating without a test
// of their own.
ccVertex3F CCGrid3DAction::vertex(const CCPoint& position) {
    CCGrid3D* grid = grid3D();
    return grid ? grid->vertex(position) : vertex3(0, 0, 0);
}

ccVertex3F CCGrid3DAction::originalVertex(const CCPoint& position) {
    CCGrid3D* grid = grid3D();
    return grid ? grid->originalVertex(position) : vertex3(0, 0, 0);
}

// Writes are dropped when there is no usable grid.
void CCGrid3DAction::setVertex(const CCPoint& position, const ccVertex3F& vertex) {
    if (CCGrid3D* grid = grid3D()) {
        grid->setVertex(position, vertex);
    }
}

// --- CCTiledGrid3DAction -----------------------------------------------------------

CCGridBase* CCTiledGrid3DAction::getGrid() { return CCTiledGrid3D::create(m_sGridSize); }

CCTiledGrid3D* CCTiledGrid3DAction::tiledGrid() { return targetGrid<CCTiledGrid3D>(); }

// The empty braces give a quad with its corners zeroed when no tiled grid is found.
ccQuad3 CCTiledGrid3DAction::tile(const CCPoint& position) {
    CCTiledGrid3D* grid = tiledGrid();
    return grid ? grid->tile(position) : ccQuad3{};
}

ccQuad3 CCTiledGrid3DAction::originalTile(const CCPoint& position) {
    CCTiledGrid3D* grid = tiledGrid();
    return grid ? grid->originalTile(position) : ccQuad3{};
}

void CCTiledGrid3DAction::setTile(const CCPoint& position, const ccQuad3& coords) {
    if (CCTiledGrid3D* grid = tiledGrid()) {
        grid->setTile(position, coords);
    }
}

// Lets an effect that remembers a tile count check it before indexing. Only the product is
// compared: 4 x 6 and 6 x 4 both match 24. The grid must not be null.
bool CCTiledGrid3DAction::sameLayout(CCTiledGrid3D* grid, unsigned int tiles) {
    return grid->columns() * grid->rows() == tiles || refuseOnce("The node's tiled grid changed since the start");
}

// --- CCStopGrid / CCReuseGrid --------------------------------------------------------

CCStopGrid* CCStopGrid::create() {
    return createInitialised<CCStopGrid>([](CCStopGrid*) { return true; });
}

void CCStopGrid::startWithTarget(CCNode* target) {
    CCActionInstant::startWithTarget(target);
    CCGridBase* grid = m_pTarget ? m_pTarget->getGrid() : nullptr;
    // The grid is switched off but stays attached to the node.
    if (grid && grid->isActive()) {
        grid->setActive(false);
    }
}

CCObject* CCStopGrid::copyWithZone(CCZone* zone) {
    return copyAction<CCStopGrid, CCActionInstant>(this, zone, [](CCStopGrid*) {});
}

CCReuseGrid* CCReuseGrid::create(int times) {
    return createInitialised<CCReuseGrid>([&](CCReuseGrid* action) { return action->initWithTimes(times); });
}

bool CCReuseGrid::initWithTimes(int times) {
    m_nTimes = times;
    return true;
}

// Adds to the grid's count rather than setting it, so several of these actions add up: 1 and then
// 2 allow three reuses. Without an active grid nothing happens.
void CCReuseGrid::startWithTarget(CCNode* target) {
    CCActionInstant::startWithTarget(target);
    CCGridBase* grid = m_pTarget ? m_pTarget->getGrid() : nullptr;
    if (grid && grid->isActive()) {
        // Counts from scripts may be anything: the sum saturates.
        const int64_t sum = static_cast<int64_t>(grid->getReuseGrid()) + m_nTimes;
        // With the count at INT32_MAX, adding 1 leaves it there; an int sum would overflow.
        grid->setReuseGrid(static_cast<int>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX)));
    }
}

CCObject* CCReuseGrid::copyWithZone(CCZone* zone) {
    return copyAction<CCReuseGrid, CCActionInstant>(this, zone,
                                                    [this](CCReuseGrid* copy) { copy->initWithTimes(m_nTimes); });
}

} // namespace engine

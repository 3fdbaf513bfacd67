// The tile effects. Arithmetic is single precision in the order each
// formula is written; the visit is column by column over the tiles of the
// target's grid. The shuffle and turn-off orders are made at each start for
// the grid the start found, and only read by the updates.
#include "actions/CCActionTiledGrid.h"

#include "CCDirector.h"
#include "actions/ActionCopy.h"
#include "base_nodes/CCNode.h"
#include "effects/CCGrid.h"
#include "support/Angles.h"
#include "support/CCPointExtension.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "support/Numbers.h"
#include "support/ccRandom.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace engine {

using detail::copyAction;

namespace {

// As a seed, this value leaves the random sequence running on. Other seeds, 0 included, restart it
// at each start of the action.
constexpr unsigned int kKeepSequence = 0xFFFFFFFFu;
constexpr const char* kNotShuffled = "The tile order is made when the action starts on a node with a tiled grid";

// Every tile (i, j), i over the columns (outer), j over the rows.
template <typename Fn> void forEachTile(CCTiledGrid3D* grid, Fn fn) {
    // The order of the visit decides which random offsets a tile receives in the shaking effects,
    // so changing it changes their look for a given random sequence.
    const size_t w = grid->columns();
    const size_t h = grid->rows();
    for (size_t i = 0; i < w; ++i) {
        for (size_t j = 0; j < h; ++j) {
            fn(CCPoint(static_cast<float>(i), static_cast<float>(j)), i, j);
        }
    }
}

// Draws a separate offset for each corner, so tiles are bent and torn apart rather than moved
// whole. All x offsets are drawn before the y offsets and those before z; another order would hand
// the same random numbers to other coordinates.
void shakeTile(ccQuad3& coords, int range, bool shakeZ) {
    ccVertex3F* corners[4] = {&coords.bl, &coords.br, &coords.tl, &coords.tr};
    for (ccVertex3F* c : corners) {
        c->x += detail::shakeOffset(range);
    }
    for (ccVertex3F* c : corners) {
        c->y += detail::shakeOffset(range);
    }
    if (shakeZ) {
        for (ccVertex3F* c : corners) {
            c->z += detail::shakeOffset(range);
        }
    }
}

// From count - 1 down to 0, swap each entry with one drawn at or below it.
void shuffleOrder(unsigned int* array, unsigned int count) {
    // A null array is accepted together with a count of 0, where there is nothing to touch.
    if (!CCRefuse(array != nullptr || count == 0, "There is no array to shuffle")) {
        return;
    }
    // Signed and 64 bits wide: for a count of 0 the index starts at -1 and the loop does not run,
    // where an unsigned index would wrap and i >= 0 would hold forever.
    for (int64_t i = static_cast<int64_t>(count) - 1; i >= 0; --i) {
        // The remainder can reach i itself, so an entry may stay in place. For i = 3 a draw of 10
        // gives 10 % 4 = 2. The last pass, i = 0, changes nothing but still uses up a random
        // number.
        const auto j = static_cast<size_t>(static_cast<int64_t>(ccRandom()) % (i + 1));
        std::swap(array[i], array[j]);
    }
}

// The order 0 .. count - 1, shuffled; null for no tiles.
unsigned int* newShuffledOrder(unsigned int count) {
    // The updates take a null order as the sign that the start found no tiles. Otherwise the
    // caller owns the array and must free it with delete[].
    if (count == 0) {
        return nullptr;
    }
    auto* order = new unsigned int[count];
    for (unsigned int k = 0; k < count; ++k) {
        order[k] = k;
    }
    shuffleOrder(order, count);
    return order;
}

// The tile count of the target's tiled grid (0 without one).
unsigned int tileCountOf(CCNode* target) {
    // A null target, a node without a grid and a grid of another kind all end up as 0.
    auto* grid = target ? dynamic_cast<CCTiledGrid3D*>(target->getGrid()) : nullptr;
    return grid ? static_cast<unsigned int>(grid->columns() * grid->rows()) : 0;
}

// A product of time and a count as a count: negative and NaN give 0, values
// past the range the largest count.
unsigned int countAt(float value) {
    // Written as a negated test because NaN fails every comparison; value <= 0 would let it
    // through to the cast, which is undefined for it.
    if (!(value > 0)) {
        return 0;
    }
    // As a float this constant is rounded to 4294967296, one more than the largest count. The next
    // smaller float, 4294967040, still fits the cast below.
    if (value >= 4294967295.0f) {
        return 0xFFFFFFFFu;
    }
    return static_cast<unsigned int>(value);
}

} // namespace

// --- CCShakyTiles3D ----------------------------------------------------------------

CCShakyTiles3D* CCShakyTiles3D::create(float duration, const CCSize& gridSize, int range, bool shakeZ) {
    return createInitialised<CCShakyTiles3D>(
        [&](CCShakyTiles3D* action) { return action->initWithDuration(duration, gridSize, range, shakeZ); });
}

bool CCShakyTiles3D::initWithDuration(float duration, const CCSize& gridSize, int range, bool shakeZ) {
    if (!CCTiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nRandrange = range;
    m_bShakeZ = shakeZ;
    return true;
}

CCObject* CCShakyTiles3D::copyWithZone(CCZone* zone) {
    // The copy is set up again from the initialiser's arguments, here and in the other tile
    // effects, so orders and tile records are left for its own start to make.
    return copyAction<CCShakyTiles3D, CCTiledGrid3DAction>(this, zone, [this](CCShakyTiles3D* copy) {
        copy->initWithDuration(m_fDuration, m_sGridSize, m_nRandrange, m_bShakeZ);
    });
}

void CCShakyTiles3D::update(float time) {
    (void)time;
    CCTiledGrid3D* grid = tiledGrid();
    if (!grid) {
        return;
    }
    forEachTile(grid, [&](const CCPoint& pos, size_t, size_t) {
        // Each frame begins from the original corners, so the offsets stay within one shake and do
        // not pile up over the run.
        ccQuad3 coords = grid->originalTile(pos);
        shakeTile(coords, m_nRandrange, m_bShakeZ);
        grid->setTile(pos, coords);
    });
}

// --- CCShatteredTiles3D ------------------------------------------------------------

CCShatteredTiles3D* CCShatteredTiles3D::create(float duration, const CCSize& gridSize, int range, bool shatterZ) {
    return createInitialised<CCShatteredTiles3D>(
        [&](CCShatteredTiles3D* action) { return action->initWithDuration(duration, gridSize, range, shatterZ); });
}

bool CCShatteredTiles3D::initWithDuration(float duration, const CCSize& gridSize, int range, bool shatterZ) {
    if (!CCTiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    // Cleared by the initialiser, which a copy also goes through, so the copy shatters on its own
    // first update.
    m_bOnce = false;
    m_nRandrange = range;
    m_bShatterZ = shatterZ;
    return true;
}

CCObject* CCShatteredTiles3D::copyWithZone(CCZone* zone) {
    return copyAction<CCShatteredTiles3D, CCTiledGrid3DAction>(this, zone, [this](CCShatteredTiles3D* copy) {
        copy->initWithDuration(m_fDuration, m_sGridSize, m_nRandrange, m_bShatterZ);
    });
}

void CCShatteredTiles3D::update(float time) {
    (void)time;
    // One update does the work; the later ones leave the tiles as they were shattered, so they
    // stand still for the rest of the run.
    if (m_bOnce) {
        return;
    }
    CCTiledGrid3D* grid = tiledGrid();
    if (!grid) {
        return;
    }
    forEachTile(grid, [&](const CCPoint& pos, size_t, size_t) {
        ccQuad3 coords = grid->originalTile(pos);
        shakeTile(coords, m_nRandrange, m_bShatterZ);
        grid->setTile(pos, coords);
    });
    // Set after the tiles are written. An update that found no grid has returned above and does
    // not use up the single pass.
    m_bOnce = true;
}

// --- CCShuffleTiles ----------------------------------------------------------------

CCShuffleTiles::~CCShuffleTiles() {
    delete[] m_pTilesOrder;
    delete[] m_pTiles;
}

CCShuffleTiles* CCShuffleTiles::create(float duration, const CCSize& gridSize, unsigned int seed) {
    return createInitialised<CCShuffleTiles>(
        [&](CCShuffleTiles* action) { return action->initWithDuration(duration, gridSize, seed); });
}

bool CCShuffleTiles::initWithDuration(float duration, const CCSize& gridSize, unsigned int seed) {
    if (!CCTiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nSeed = seed;
    return true;
}

CCObject* CCShuffleTiles::copyWithZone(CCZone* zone) {
    return copyAction<CCShuffleTiles, CCTiledGrid3DAction>(
        this, zone, [this](CCShuffleTiles* copy) { copy->initWithDuration(m_fDuration, m_sGridSize, m_nSeed); });
}

void CCShuffleTiles::shuffle(unsigned int* array, unsigned int count) { shuffleOrder(array, count); }

// Tells how many columns and rows separate a tile from its shuffled place. With 3 rows, tile (1,
// 2) has index 1 * 3 + 2 = 5; if the order holds 1 there, the place is column 0, row 1, and the
// result is (-1, -1).
CCSize CCShuffleTiles::getDelta(const CCSize& pos) {
    if (!CCRefuse(m_pTilesOrder != nullptr, kNotShuffled)) {
        return CCSize(0, 0);
    }
    CCTiledGrid3D* grid = tiledGrid();
    if (!grid) {
        return CCSize(0, 0);
    }
    const size_t h = grid->rows();
    // Fractions fail the floor tests and NaN fails the first ones. The row needs its own limit:
    // with 3 rows, (0, 3) would otherwise pass as index 3, which belongs to tile (1, 0). The
    // product is taken in double so that rounding cannot let a position past the count.
    const bool inside = pos.width >= 0 && pos.height >= 0 && pos.width == std::floor(pos.width) &&
                        pos.height == std::floor(pos.height) &&
                        static_cast<double>(pos.width) * h + pos.height < m_nTilesCount && pos.height < h;
    if (!CCRefuse(inside, "The position lies outside the grid")) {
        return CCSize(0, 0);
    }
    const auto idx = static_cast<unsigned int>(pos.width * static_cast<float>(h) + pos.height);
    const unsigned int n = m_pTilesOrder[idx];
    const auto rows = static_cast<unsigned int>(static_cast<int>(h));
    const auto dx = static_cast<float>(static_cast<int>(static_cast<float>(n / rows) - pos.width));
    const auto dy = static_cast<float>(static_cast<int>(static_cast<float>(n % rows) - pos.height));
    return CCSize(dx, dy);
}

// Here tile->position is an offset counted in tiles, which the grid's step turns into coordinates.
// The tile at pos is drawn shifted by it, starting from its original corners.
void CCShuffleTiles::placeTile(const CCPoint& pos, Tile* tile) {
    if (!CCRefuse(tile != nullptr, "There is no tile record to place")) {
        return;
    }
    CCTiledGrid3D* grid = tiledGrid();
    if (!grid) {
        return;
    }
    ccQuad3 coords = grid->originalTile(pos);
    const CCPoint step = grid->getStep();
    // Whole offsets: the products are cut toward zero before they are added.
    const auto dx = static_cast<float>(ccSaturatingInt(tile->position.x * step.x));
    const auto dy = static_cast<float>(ccSaturatingInt(tile->position.y * step.y));
    for (ccVertex3F* c : {&coords.bl, &coords.br, &coords.tl, &coords.tr}) {
        c->x += dx;
        c->y += dy;
    }
    grid->setTile(pos, coords);
}

void CCShuffleTiles::startWithTarget(CCNode* target) {
    CCTiledGrid3DAction::startWithTarget(target);
    // Must come before the order is made. A fixed seed then gives the same order at each start for
    // the same number of tiles.
    if (m_nSeed != kKeepSequence) {
        ccSeedRandom(m_nSeed);
    }
    delete[] m_pTilesOrder;
    delete[] m_pTiles;
    // Cleared before the new allocations: if one of them throws, the destructor must not delete
    // the old arrays a second time.
    m_pTilesOrder = nullptr;
    m_pTiles = nullptr;
    // The arrays follow the grid the start found; without one there are none
    // and the updates are refused.
    m_nTilesCount = tileCountOf(m_pTarget);
    m_pTilesOrder = newShuffledOrder(m_nTilesCount);
    if (!m_pTilesOrder) {
        return;
    }
    CCTiledGrid3D* grid = tiledGrid();
    const size_t w = grid->columns();
    const size_t h = grid->rows();
    m_pTiles = new Tile[m_nTilesCount];
    Tile* tile = m_pTiles;
    // The records are laid out column by column, so record i * h + j belongs to tile (i, j), the
    // same index that getDelta uses for the order.
    for (size_t i = 0; i < w; ++i) {
        for (size_t j = 0; j < h; ++j) {
            const CCPoint place(static_cast<float>(i), static_cast<float>(j));
            tile->position = place;
            tile->startPosition = place;
            // getDelta reads m_pTilesOrder and m_nTilesCount, so both have to be set before this
            // loop.
            tile->delta = getDelta(CCSize(place.x, place.y));
            ++tile;
        }
    }
}

void CCShuffleTiles::update(float time) {
    if (!m_pTiles) {
        refuseOnce(kNotShuffled);
        return;
    }
    CCTiledGrid3D* grid = tiledGrid();
    // The records were made for the grid the start found; a grid of another
    // layout since is not theirs.
    if (!grid || !sameLayout(grid, m_nTilesCount)) {
        return;
    }
    for (unsigned int k = 0; k < m_nTilesCount; ++k) {
        Tile* tile = &m_pTiles[k];
        // The offset grows from nothing at time 0 to the full way at time 1. A delta of (-1, 2) at
        // time 0.5 gives (-0.5, 1). This overwrites the grid place that the start had stored in
        // position.
        tile->position = ccpMult(CCPoint(tile->delta.width, tile->delta.height), time);
        placeTile(tile->startPosition, tile);
    }
}

// --- The fade-outs -------------------------------------------------------------------

CCFadeOutTRTiles* CCFadeOutTRTiles::create(float duration, const CCSize& gridSize) {
    return createInitialised<CCFadeOutTRTiles>(
        [&](CCFadeOutTRTiles* action) { return action->initWithDuration(duration, gridSize); });
}

// Returns the share of its size that a tile keeps, with 1 or more meaning whole. The fade runs
// from tile (0, 0) towards the far corner. On a 10 by 10 grid at time 0.5 the divisor is 10: tile
// (2, 3) gets 0.5 to the sixth, about 0.016, while tile (5, 5) gets 1. The high power keeps the
// shrinking band narrow.
float CCFadeOutTRTiles::testFunc(const CCSize& pos, float time) {
    const CCPoint n = ccpMult(CCPoint(m_sGridSize.width, m_sGridSize.height), time);
    // At time 0 the division would be by zero; 1 leaves the tiles whole.
    if ((n.x + n.y) == 0.0f) {
        return 1.0f;
    }
    return powf((pos.width + pos.height) / (n.x + n.y), 6);
}

void CCFadeOutTRTiles::turnOnTile(const CCPoint& pos) {
    if (CCTiledGrid3D* grid = tiledGrid()) {
        grid->setTile(pos, grid->originalTile(pos));
    }
}

void CCFadeOutTRTiles::turnOffTile(const CCPoint& pos) {
    if (CCTiledGrid3D* grid = tiledGrid()) {
        // With all corners at the same point the tile has no area and nothing of it is drawn.
        grid->setTile(pos, ccQuad3{});
    }
}

// Draws the corners in towards the middle of the tile by half a step times the missing share. With
// a step of 20 and a distance of 0.25, each side moves in by 10 * 0.75 = 7.5, which leaves a width
// of 5 from 20.
void CCFadeOutTRTiles::transformTile(const CCPoint& pos, float distance) {
    CCTiledGrid3D* grid = tiledGrid();
    if (!grid) {
        return;
    }
    ccQuad3 coords = grid->originalTile(pos);
    const CCPoint step = grid->getStep();
    const float sx = (step.x / 2) * (1.0f - distance);
    const float sy = (step.y / 2) * (1.0f - distance);
    coords.bl.x += sx;
    coords.bl.y += sy;
    coords.br.x -= sx;
    coords.br.y += sy;
    coords.tl.x += sx;
    coords.tl.y -= sy;
    coords.tr.x -= sx;
    coords.tr.y -= sy;
    grid->setTile(pos, coords);
}

CCObject* CCFadeOutTRTiles::copyWithZone(CCZone* zone) {
    return copyAction<CCFadeOutTRTiles, CCTiledGrid3DAction>(
        this, zone, [this](CCFadeOutTRTiles* copy) { copy->initWithDuration(m_fDuration, m_sGridSize); });
}

// The other fade-outs have no update of their own here: they vary testFunc, and CCFadeOutUpTiles
// also transformTile. A new direction needs just a function with the same scale, 0 for gone and 1
// or more for whole.
void CCFadeOutTRTiles::update(float time) {
    CCTiledGrid3D* grid = tiledGrid();
    if (!grid) {
        return;
    }
    forEachTile(grid, [&](const CCPoint& pos, size_t, size_t) {
        const float distance = testFunc(CCSize(pos.x, pos.y), time);
        if (distance == 0) {
            turnOffTile(pos);
        } else if (distance < 1) {
            transformTile(pos, distance);
        } else {
            // Whole tiles are written too, so a tile shrunk by an earlier frame is restored if
            // time runs backwards.
            turnOnTile(pos);
        }
    });
}

CCFadeOutBLTiles* CCFadeOutBLTiles::create(float duration, const CCSize& gridSize) {
    return createInitialised<CCFadeOutBLTiles>(
        [&](CCFadeOutBLTiles* action) { return action->initWithDuration(duration, gridSize); });
}

// The limit falls as time passes, so the fade runs from the far corner back towards tile (0, 0).
// On a 10 by 10 grid at time 0.75 the limit is 5, and tile (5, 5) gets (5 / 10) to the sixth,
// about 0.016.
float CCFadeOutBLTiles::testFunc(const CCSize& pos, float time) {
    const CCPoint n = ccpMult(CCPoint(m_sGridSize.width, m_sGridSize.height), (1.0f - time));
    // Tile (0, 0) would divide by zero; the answer 1 keeps it whole.
    if ((pos.width + pos.height) == 0) {
        return 1.0f;
    }
    return powf((n.x + n.y) / (pos.width + pos.height), 6);
}

CCObject* CCFadeOutBLTiles::copyWithZone(CCZone* zone) {
    return copyAction<CCFadeOutBLTiles, CCFadeOutTRTiles>(
        this, zone, [this](CCFadeOutBLTiles* copy) { copy->initWithDuration(m_fDuration, m_sGridSize); });
}

CCFadeOutUpTiles* CCFadeOutUpTiles::create(float duration, const CCSize& gridSize) {
    return createInitialised<CCFadeOutUpTiles>(
        [&](CCFadeOutUpTiles* action) { return action->initWithDuration(duration, gridSize); });
}

// The column plays no part, so a row fades as one, starting with row 0. With 10 rows at time 0.5,
// row 4 gets 0.8 to the sixth, about 0.26, and row 5 is still whole.
float CCFadeOutUpTiles::testFunc(const CCSize& pos, float time) {
    const CCPoint n = ccpMult(CCPoint(m_sGridSize.width, m_sGridSize.height), time);
    if (n.y == 0.0f) {
        return 1.0f;
    }
    return powf(pos.height / n.y, 6);
}

// Moves the corners in y alone: the tiles keep their width, and a row closes like a blind.
void CCFadeOutUpTiles::transformTile(const CCPoint& pos, float distance) {
    CCTiledGrid3D* grid = tiledGrid();
    if (!grid) {
        return;
    }
    ccQuad3 coords = grid->originalTile(pos);
    const CCPoint step = grid->getStep();
    const float sy = (step.y / 2) * (1.0f - distance);
    coords.bl.y += sy;
    coords.br.y += sy;
    coords.tl.y -= sy;
    coords.tr.y -= sy;
    grid->setTile(pos, coords);
}

CCObject* CCFadeOutUpTiles::copyWithZone(CCZone* zone) {
    return copyAction<CCFadeOutUpTiles, CCFadeOutTRTiles>(
        this, zone, [this](CCFadeOutUpTiles* copy) { copy->initWithDuration(m_fDuration, m_sGridSize); });
}

CCFadeOutDownTiles* CCFadeOutDownTiles::create(float duration, const CCSize& gridSize) {
    return createInitialised<CCFadeOutDownTiles>(
        [&](CCFadeOutDownTiles* action) { return action->initWithDuration(duration, gridSize); });
}

// The rows fade from the last one down to row 0. With 10 rows at time 0.5, row 8 gets (5 / 8) to
// the sixth, about 0.06.
float CCFadeOutDownTiles::testFunc(const CCSize& pos, float time) {
    const CCPoint n = ccpMult(CCPoint(m_sGridSize.width, m_sGridSize.height), (1.0f - time));
    // Row 0 has no height to divide by and stays whole.
    if (pos.height == 0) {
        return 1.0f;
    }
    return powf(n.y / pos.height, 6);
}

CCObject* CCFadeOutDownTiles::copyWithZone(CCZone* zone) {
    return copyAction<CCFadeOutDownTiles, CCFadeOutUpTiles>(
        this, zone, [this](CCFadeOutDownTiles* copy) { copy->initWithDuration(m_fDuration, m_sGridSize); });
}

// --- CCTurnOffTiles ----------------------------------------------------------------

CCTurnOffTiles::~CCTurnOffTiles() { delete[] m_pTilesOrder; }

// Seed 0 is a real seed, not the value that keeps the sequence, so actions made this way turn off
// the tiles of equal-sized grids in the same order.
CCTurnOffTiles* CCTurnOffTiles::create(float duration, const CCSize& gridSize) { return create(duration, gridSize, 0); }

CCTurnOffTiles* CCTurnOffTiles::create(float duration, const CCSize& gridSize, unsigned int seed) {
    return createInitialised<CCTurnOffTiles>(
        [&](CCTurnOffTiles* action) { return action->initWithDuration(duration, gridSize, seed); });
}

bool CCTurnOffTiles::initWithDuration(float duration, const CCSize& gridSize, unsigned int seed) {
    if (!CCTiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nSeed = seed;
    return true;
}

CCObject* CCTurnOffTiles::copyWithZone(CCZone* zone) {
    return copyAction<CCTurnOffTiles, CCTiledGrid3DAction>(
        this, zone, [this](CCTurnOffTiles* copy) { copy->initWithDuration(m_fDuration, m_sGridSize, m_nSeed); });
}

void CCTurnOffTiles::shuffle(unsigned int* array, unsigned int count) { shuffleOrder(array, count); }

void CCTurnOffTiles::turnOnTile(const CCPoint& pos) {
    if (CCTiledGrid3D* grid = tiledGrid()) {
        grid->setTile(pos, grid->originalTile(pos));
    }
}

void CCTurnOffTiles::turnOffTile(const CCPoint& pos) {
    if (CCTiledGrid3D* grid = tiledGrid()) {
        grid->setTile(pos, ccQuad3{});
    }
}

void CCTurnOffTiles::startWithTarget(CCNode* target) {
    CCTiledGrid3DAction::startWithTarget(target);
    if (m_nSeed != kKeepSequence) {
        ccSeedRandom(m_nSeed);
    }
    delete[] m_pTilesOrder;
    m_nTilesCount = tileCountOf(m_pTarget);
    // Null when the target has no tiled grid, which makes update refuse.
    m_pTilesOrder = newShuffledOrder(m_nTilesCount);
}

void CCTurnOffTiles::update(float time) {
    if (!m_pTilesOrder) {
        refuseOnce(kNotShuffled);
        return;
    }
    CCTiledGrid3D* grid = tiledGrid();
    // The stored order holds indices for the old tile count, so a grid of another layout is left
    // alone.
    if (!grid || !sameLayout(grid, m_nTilesCount)) {
        return;
    }
    const auto h = static_cast<unsigned int>(grid->rows());
    // The number of tiles that are off by now: 24 tiles at time 0.5 give 12. A time below 0, as an
    // easing may produce, gives 0, and one above 1 gives more than the count, which turns all of
    // them off.
    const unsigned int l = countAt(time * static_cast<float>(m_nTilesCount));
    // Goes through the whole order each frame, so tiles come back on when time runs backwards.
    for (unsigned int k = 0; k < m_nTilesCount; ++k) {
        const unsigned int n = m_pTilesOrder[k];
        // Turns an index back into column and row: with 4 rows, 9 is column 2, row 1.
        const CCPoint pos(static_cast<float>(static_cast<unsigned int>(static_cast<float>(n) / static_cast<float>(h))),
                          static_cast<float>(n % h));
        if (k < l) {
            turnOffTile(pos);
        } else {
            turnOnTile(pos);
        }
    }
}

// --- CCWavesTiles3D ----------------------------------------------------------------

CCWavesTiles3D* CCWavesTiles3D::create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude) {
    return createInitialised<CCWavesTiles3D>(
        [&](CCWavesTiles3D* action) { return action->initWithDuration(duration, gridSize, waves, amplitude); });
}

bool CCWavesTiles3D::initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude) {
    if (!CCTiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    // A rate of 1 applies the amplitude unscaled. A copy passes through here as well and so begins
    // at 1 again.
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCWavesTiles3D::copyWithZone(CCZone* zone) {
    return copyAction<CCWavesTiles3D, CCTiledGrid3DAction>(this, zone, [this](CCWavesTiles3D* copy) {
        copy->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude);
    });
}

void CCWavesTiles3D::update(float time) {
    CCTiledGrid3D* grid = tiledGrid();
    if (!grid) {
        return;
    }
    forEachTile(grid, [&](const CCPoint& pos, size_t, size_t) {
        ccQuad3 coords = grid->originalTile(pos);
        // The tile's place shifts the phase by 0.01 radian per unit of x + y, which makes the wave
        // travel diagonally across the grid. The time term runs through m_nWaves full turns: with
        // 2 waves, time 0.25 is half a turn.
        const float z = sinf(time * kPi * static_cast<float>(m_nWaves) * 2 + (coords.bl.y + coords.bl.x) * 0.01f) *
                        m_fAmplitude * m_fAmplitudeRate;
        // All corners get the same depth, so the tile stays flat. The value replaces the original
        // z, where CCJumpTiles3D adds to it.
        coords.bl.z = z;
        coords.br.z = z;
        coords.tl.z = z;
        coords.tr.z = z;
        grid->setTile(pos, coords);
    });
}

// --- CCJumpTiles3D -----------------------------------------------------------------

CCJumpTiles3D* CCJumpTiles3D::create(float duration, const CCSize& gridSize, unsigned int jumps, float amplitude) {
    return createInitialised<CCJumpTiles3D>(
        [&](CCJumpTiles3D* action) { return action->initWithDuration(duration, gridSize, jumps, amplitude); });
}

bool CCJumpTiles3D::initWithDuration(float duration, const CCSize& gridSize, unsigned int jumps, float amplitude) {
    if (!CCTiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nJumps = jumps;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCJumpTiles3D::copyWithZone(CCZone* zone) {
    return copyAction<CCJumpTiles3D, CCTiledGrid3DAction>(this, zone, [this](CCJumpTiles3D* copy) {
        copy->initWithDuration(m_fDuration, m_sGridSize, m_nJumps, m_fAmplitude);
    });
}

void CCJumpTiles3D::update(float time) {
    CCTiledGrid3D* grid = tiledGrid();
    if (!grid) {
        return;
    }
    const float sinz = sinf(kPi * time * static_cast<float>(m_nJumps) * 2) * m_fAmplitude * m_fAmplitudeRate;
    // Half a turn ahead of sinz, so the two groups of tiles move in opposite directions. With 1
    // jump at time 0.25, sinz is the amplitude and sinz2 its negative.
    const float sinz2 = sinf(kPi * (time * static_cast<float>(m_nJumps) * 2 + 1)) * m_fAmplitude * m_fAmplitudeRate;
    forEachTile(grid, [&](const CCPoint& pos, size_t i, size_t j) {
        ccQuad3 coords = grid->originalTile(pos);
        // The parity of column plus row splits the grid like a chessboard, so tiles that share an
        // edge fall into different groups.
        const float dz = ((i + j) % 2) == 0 ? sinz : sinz2;
        coords.bl.z += dz;
        coords.br.z += dz;
        coords.tl.z += dz;
        coords.tr.z += dz;
        grid->setTile(pos, coords);
    });
}

// --- CCSplitRows / CCSplitCols -----------------------------------------------------

CCSplitRows* CCSplitRows::create(float duration, unsigned int rows) {
    return createInitialised<CCSplitRows>(
        [&](CCSplitRows* action) { return action->initWithDuration(duration, rows); });
}

bool CCSplitRows::initWithDuration(float duration, unsigned int rows) {
    m_nRows = rows;
    // The grid is a single column with one tile per row, which is why update visits column 0
    // alone.
    return CCTiledGrid3DAction::initWithDuration(duration, CCSize(1, static_cast<float>(rows)));
}

CCObject* CCSplitRows::copyWithZone(CCZone* zone) {
    return copyAction<CCSplitRows, CCTiledGrid3DAction>(
        this, zone, [this](CCSplitRows* copy) { copy->initWithDuration(m_fDuration, m_nRows); });
}

void CCSplitRows::startWithTarget(CCNode* target) {
    CCTiledGrid3DAction::startWithTarget(target);
    // Taken once per start, after the base class has started; a window resized during the run does
    // not change the distance.
    m_winSize = CCDirector::sharedDirector()->getWinSizeInPixels();
}

// Slides even rows towards negative x and odd rows towards positive x, by a whole window width at
// time 1. With a width of 480 and time 0.25, row 0 moves by -120 and row 1 by 120.
void CCSplitRows::update(float time) {
    CCTiledGrid3D* grid = tiledGrid();
    if (!grid) {
        return;
    }
    for (size_t j = 0; j < grid->rows(); ++j) {
        const CCPoint pos(0, static_cast<float>(j));
        ccQuad3 coords = grid->originalTile(pos);
        const float direction = j % 2 == 0 ? -1.0f : 1.0f;
        for (ccVertex3F* c : {&coords.bl, &coords.br, &coords.tl, &coords.tr}) {
            c->x += direction * m_winSize.width * time;
        }
        grid->setTile(pos, coords);
    }
}

CCSplitCols* CCSplitCols::create(float duration, unsigned int cols) {
    return createInitialised<CCSplitCols>(
        [&](CCSplitCols* action) { return action->initWithDuration(duration, cols); });
}

bool CCSplitCols::initWithDuration(float duration, unsigned int cols) {
    m_nCols = cols;
    // The counterpart of CCSplitRows: a single row with one tile per column.
    return CCTiledGrid3DAction::initWithDuration(duration, CCSize(static_cast<float>(cols), 1));
}

CCObject* CCSplitCols::copyWithZone(CCZone* zone) {
    return copyAction<CCSplitCols, CCTiledGrid3DAction>(
        this, zone, [this](CCSplitCols* copy) { copy->initWithDuration(m_fDuration, m_nCols); });
}

void CCSplitCols::startWithTarget(CCNode* target) {
    CCTiledGrid3DAction::startWithTarget(target);
    // The height is in pixels and stays fixed for the run, so the columns move evenly with time.
    m_winSize = CCDirector::sharedDirector()->getWinSizeInPixels();
}

// Even columns move towards negative y and odd ones towards positive y. With a height of 320 and
// time 0.5 that is -160 and 160.
void CCSplitCols::update(float time) {
    CCTiledGrid3D* grid = tiledGrid();
    if (!grid) {
        return;
    }
    for (size_t i = 0; i < grid->columns(); ++i) {
        const CCPoint pos(static_cast<float>(i), 0);
        // Taken from the original tile, as the offset is the whole way since the start and not the
        // way since the last frame.
        ccQuad3 coords = grid->originalTile(pos);
        const float direction = i % 2 == 0 ? -1.0f : 1.0f;
        for (ccVertex3F* c : {&coords.bl, &coords.br, &coords.tl, &coords.tr}) {
            c->y += direction * m_winSize.height * time;
        }
        grid->setTile(pos, coords);
    }
}

} // namespace engine

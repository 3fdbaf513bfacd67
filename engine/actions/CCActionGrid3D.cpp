// The vertex effects. Arithmetic is single precision and follows the order
// in which each formula is written (the float reference of the tests is
// written the same way); the visit is column by column over the vertices
// the target's grid has.
#include "actions/CCActionGrid3D.h"

#include "actions/ActionCopy.h"
#include "effects/CCGrid.h"
#include "support/Angles.h"
#include "support/CCPointExtension.h"
#include "support/Checks.h"
#include "support/Create.h"

#include <cmath>
#include <cstdint>

namespace engine {

using detail::copyAction;

namespace {

// Every vertex (i, j), i over the columns (outer), j over the rows.
template <typename Fn> void forEachVertex(CCGrid3D* grid, Fn fn) {
    // The counts are of cells, and both loops run to the count inclusive, so the visit covers (w +
    // 1) * (h + 1) vertices: a 1 x 1 grid gives (0,0), (0,1), (1,0), (1,1). They are read once
    // before the loops, and fn must not change the grid's size.
    const size_t w = grid->columns();
    const size_t h = grid->rows();
    for (size_t i = 0; i <= w; ++i) {
        for (size_t j = 0; j <= h; ++j) {
            // fn gets the vertex both as a point, which the grid's accessors take, and as
            // integers, which let an effect test for the border without comparing floats.
            fn(CCPoint(static_cast<float>(i), static_cast<float>(j)), i, j);
        }
    }
}

} // namespace

// --- CCWaves3D ---------------------------------------------------------------------

CCWaves3D* CCWaves3D::create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude) {
    return createInitialised<CCWaves3D>(
        [&](CCWaves3D* action) { return action->initWithDuration(duration, gridSize, waves, amplitude); });
}

// The base init comes first, and the effect's own fields are set only once it has accepted the
// duration and size. A rate of 1 leaves the amplitude unscaled until a caller changes it.
bool CCWaves3D::initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude) {
    if (!CCGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

// The copy is built by running init on this action's current values, so an amplitude changed
// through its setter carries over, while the amplitude rate starts again at 1.
CCObject* CCWaves3D::copyWithZone(CCZone* zone) {
    return copyAction<CCWaves3D, CCGrid3DAction>(this, zone, [this](CCWaves3D* copy) {
        copy->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude);
    });
}

void CCWaves3D::update(float time) {
    CCGrid3D* grid = grid3D();
    if (!grid) {
        return;
    }
    forEachVertex(grid, [&](const CCPoint& pos, size_t, size_t) {
        // Reading the original vertex rather than the current one keeps the offsets from piling up
        // frame after frame; the result depends on time and the settings alone.
        ccVertex3F v = grid->originalVertex(pos);
        // Time runs the sine through m_nWaves full turns, and x + y shifts the phase, so the
        // crests lie along diagonals about 628 units apart. With 2 waves, amplitude 10 and rate 1,
        // the vertex at x = y = 0 has phase pi / 2 at time 0.125 and rises by 10.
        v.z +=
            sinf(kPi * time * static_cast<float>(m_nWaves) * 2 + (v.y + v.x) * 0.01f) * m_fAmplitude * m_fAmplitudeRate;
        grid->setVertex(pos, v);
    });
}

// --- CCFlipX3D / CCFlipY3D -----------------------------------------------------------

CCFlipX3D* CCFlipX3D::create(float duration) {
    return createInitialised<CCFlipX3D>([&](CCFlipX3D* action) { return action->initWithDuration(duration); });
}

bool CCFlipX3D::initWithDuration(float duration) { return CCGridAction::initWithDuration(duration, CCSize(1, 1)); }

// The size is a parameter so that copies can pass on their stored size; update addresses just the
// four corners of a single cell, which is why no other size can be accepted.
bool CCFlipX3D::initWithSize(const CCSize& gridSize, float duration) {
    if (!CCRefuse(gridSize.width == 1 && gridSize.height == 1, "Grid size must be (1,1)")) {
        return false;
    }
    return CCGridAction::initWithDuration(duration, gridSize);
}

CCObject* CCFlipX3D::copyWithZone(CCZone* zone) {
    return copyAction<CCFlipX3D, CCGrid3DAction>(
        this, zone, [this](CCFlipX3D* copy) { copy->initWithSize(m_sGridSize, m_fDuration); });
}

void CCFlipX3D::update(float time) {
    CCGrid3D* grid = grid3D();
    if (!grid) {
        return;
    }
    float angle = kPi * time;
    // mz swells and falls back over the run as the sine of a half turn, and drives the depth. m
    // goes from 1 towards 0 as the cosine of a quarter turn, and drives the sideways travel, so
    // the two need different angles.
    const float mz = sinf(angle);
    angle = angle / 2.0f;
    const float m = cosf(angle);

    const ccVertex3F corner11 = grid->originalVertex(CCPoint(1, 1));
    const ccVertex3F corner00 = grid->originalVertex(CCPoint(0, 0));
    CCPoint a, b, c, d;
    float x = 0;
    // The original geometry may run in either direction. Both branches make a and b the pair with
    // the smaller x and c and d the pair with the larger one, and x the larger coordinate, so the
    // code below needs no further cases.
    if (corner11.x > corner00.x) {
        a = CCPoint(0, 0);
        b = CCPoint(0, 1);
        c = CCPoint(1, 0);
        d = CCPoint(1, 1);
        x = corner11.x;
    } else {
        a = CCPoint(1, 0);
        b = CCPoint(1, 1);
        c = CCPoint(0, 0);
        d = CCPoint(0, 1);
        x = corner00.x;
    }
    // With x = 100 at time 0.5, m is about 0.707 and mz is 1, so diffX is about 29.3 and diffZ is
    // 25. The low edge moves to 29.3 and the high edge to 70.7, with depths 25 up and 25 down.
    const float diffX = x - x * m;
    const float diffZ = fabsf(floorf(x * mz / 4.0f));

    for (const CCPoint& p : {a, b}) {
        ccVertex3F v = grid->originalVertex(p);
        // The low edge is assigned, not shifted, which takes its original x to be 0. The edges
        // pass each other at time 2/3, where m is 0.5, and have swapped places once m reaches 0.
        v.x = diffX;
        v.z += diffZ;
        grid->setVertex(p, v);
    }
    for (const CCPoint& p : {c, d}) {
        ccVertex3F v = grid->originalVertex(p);
        v.x -= diffX;
        v.z -= diffZ;
        grid->setVertex(p, v);
    }
}

CCFlipY3D* CCFlipY3D::create(float duration) {
    return createInitialised<CCFlipY3D>([&](CCFlipY3D* action) { return action->initWithDuration(duration); });
}

// The inherited initWithSize serves here as well, since the vertical flip adds no fields; only the
// created type and update differ.
CCObject* CCFlipY3D::copyWithZone(CCZone* zone) {
    return copyAction<CCFlipY3D, CCFlipX3D>(this, zone,
                                            [this](CCFlipY3D* copy) { copy->initWithSize(m_sGridSize, m_fDuration); });
}

void CCFlipY3D::update(float time) {
    CCGrid3D* grid = grid3D();
    if (!grid) {
        return;
    }
    float angle = kPi * time;
    const float mz = sinf(angle);
    angle = angle / 2.0f;
    const float m = cosf(angle);

    const ccVertex3F corner11 = grid->originalVertex(CCPoint(1, 1));
    const ccVertex3F corner00 = grid->originalVertex(CCPoint(0, 0));
    CCPoint a, b, c, d;
    float y = 0;
    // Here a and c must be the pair with the smaller y and b and d the pair with the larger one,
    // so the second branch swaps rows where the horizontal flip swaps columns.
    if (corner11.y > corner00.y) {
        a = CCPoint(0, 0);
        b = CCPoint(0, 1);
        c = CCPoint(1, 0);
        d = CCPoint(1, 1);
        y = corner11.y;
    } else {
        a = CCPoint(0, 1);
        b = CCPoint(0, 0);
        c = CCPoint(1, 1);
        d = CCPoint(1, 0);
        y = corner00.y;
    }
    // With y = 200 at time 2/3, m is 0.5 and mz about 0.866: diffY is 100 and diffZ is 43, so both
    // edges stand at y 100, one 43 above and the other 43 below their original depth.
    const float diffY = y - y * m;
    const float diffZ = fabsf(floorf(y * mz / 4.0f));

    // Written in the order a, b, c, d.
    const CCPoint order[4] = {a, b, c, d};
    for (int k = 0; k < 4; ++k) {
        ccVertex3F v = grid->originalVertex(order[k]);
        // a and c, at the even places, form the low edge and take the assigned y; b and d form the
        // high edge and are shifted down by the same distance.
        if (k == 0 || k == 2) {
            v.y = diffY;
            v.z += diffZ;
        } else {
            v.y -= diffY;
            v.z -= diffZ;
        }
        grid->setVertex(order[k], v);
    }
}

// --- CCLens3D ----------------------------------------------------------------------

CCLens3D* CCLens3D::create(float duration, const CCSize& gridSize, const CCPoint& position, float radius) {
    return createInitialised<CCLens3D>(
        [&](CCLens3D* action) { return action->initWithDuration(duration, gridSize, position, radius); });
}

bool CCLens3D::initWithDuration(float duration, const CCSize& gridSize, const CCPoint& position, float radius) {
    if (!CCGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    // The placeholder centre makes setPosition see a change for nearly every position. The flag is
    // still set outright below, so that a lens centred on exactly (-1, -1) is also computed on its
    // first update.
    m_position = CCPoint(-1, -1);
    setPosition(position);
    m_fRadius = radius;
    m_fLensEffect = 0.7f;
    m_bConcave = false;
    m_bDirty = true;
    return true;
}

void CCLens3D::setPosition(const CCPoint& position) {
    if (!position.equals(m_position)) {
        m_position = position;
        m_bDirty = true;
    }
}

// The centre and radius carry over, but init puts the lens effect back to 0.7 and the lens back to
// convex, and it marks the copy for computing.
CCObject* CCLens3D::copyWithZone(CCZone* zone) {
    return copyAction<CCLens3D, CCGrid3DAction>(this, zone, [this](CCLens3D* copy) {
        copy->initWithDuration(m_fDuration, m_sGridSize, m_position, m_fRadius);
    });
}

void CCLens3D::update(float time) {
    (void)time;
    // The flag is tested before the grid is asked for, so a lens at rest costs nothing. It is
    // cleared only after the vertices are written: an update that finds no grid leaves the work
    // pending for a later one.
    if (!m_bDirty) {
        return;
    }
    CCGrid3D* grid = grid3D();
    if (!grid) {
        return;
    }
    forEachVertex(grid, [&](const CCPoint& pos, size_t, size_t) {
        ccVertex3F v = grid->originalVertex(pos);
        CCPoint vect = ccpSub(m_position, CCPoint(v.x, v.y));
        const float r = ccpLength(vect);
        // As r is never negative, passing this test means the radius is above 0, so the division
        // below is sound. Vertices on or outside the circle are written back with their original
        // geometry, which clears the bulge left by an earlier centre.
        if (r < m_fRadius) {
            float pre = (m_fRadius - r) / m_fRadius;
            if (pre == 0.0f) {
                pre = 0.001f;
            }
            // The logarithm and exponential together raise pre to the power m_fLensEffect. With
            // radius 100, r = 50 and effect 0.7, pre is 0.5, newR is about 61.6 and z changes by
            // about 43.1. Only z moves; x and y stay.
            const float l = logf(pre) * m_fLensEffect;
            const float newR = expf(l) * m_fRadius;
            // A vertex exactly on the centre gives a zero vector, which has no direction to
            // normalise, so it keeps its original z.
            if (ccpLength(vect) > 0) {
                vect = ccpNormalize(vect);
                const CCPoint newVect = ccpMult(vect, newR);
                v.z += (m_bConcave ? -1.0f : 1.0f) * ccpLength(newVect) * m_fLensEffect;
            }
        }
        grid->setVertex(pos, v);
    });
    m_bDirty = false;
}

// --- CCRipple3D --------------------------------------------------------------------

CCRipple3D* CCRipple3D::create(float duration, const CCSize& gridSize, const CCPoint& position, float radius,
                               unsigned int waves, float amplitude) {
    return createInitialised<CCRipple3D>([&](CCRipple3D* action) {
        return action->initWithDuration(duration, gridSize, position, radius, waves, amplitude);
    });
}

bool CCRipple3D::initWithDuration(float duration, const CCSize& gridSize, const CCPoint& position, float radius,
                                  unsigned int waves, float amplitude) {
    if (!CCGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    setPosition(position);
    m_fRadius = radius;
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCRipple3D::copyWithZone(CCZone* zone) {
    return copyAction<CCRipple3D, CCGrid3DAction>(this, zone, [this](CCRipple3D* copy) {
        copy->initWithDuration(m_fDuration, m_sGridSize, m_position, m_fRadius, m_nWaves, m_fAmplitude);
    });
}

void CCRipple3D::update(float time) {
    CCGrid3D* grid = grid3D();
    if (!grid) {
        return;
    }
    forEachVertex(grid, [&](const CCPoint& pos, size_t, size_t) {
        ccVertex3F v = grid->originalVertex(pos);
        const float r = ccpLength(ccpSub(m_position, CCPoint(v.x, v.y)));
        // A radius of 0 or less lets no vertex through, so the division by the radius is never
        // reached with 0. Vertices outside the circle get their original geometry back, which
        // matters when the centre moves during the run.
        if (r < m_fRadius) {
            const float left = m_fRadius - r;
            // The square makes the ripple fade smoothly to nothing at the rim: with radius 100 the
            // factor is 1 at the centre, 0.25 at distance 50 and 0.01 at distance 90.
            const float rate = powf(left / m_fRadius, 2);
            // The phase grows with the distance left to the rim, so as time advances a crest moves
            // to a smaller left, that is, outwards. Crests lie about 63 units apart.
            v.z += sinf(time * kPi * static_cast<float>(m_nWaves) * 2 + left * 0.1f) * m_fAmplitude * m_fAmplitudeRate *
                   rate;
        }
        grid->setVertex(pos, v);
    });
}

// --- CCShaky3D ---------------------------------------------------------------------

CCShaky3D* CCShaky3D::create(float duration, const CCSize& gridSize, int range, bool shakeZ) {
    return createInitialised<CCShaky3D>(
        [&](CCShaky3D* action) { return action->initWithDuration(duration, gridSize, range, shakeZ); });
}

bool CCShaky3D::initWithDuration(float duration, const CCSize& gridSize, int range, bool shakeZ) {
    if (!CCGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nRandrange = range;
    m_bShakeZ = shakeZ;
    return true;
}

CCObject* CCShaky3D::copyWithZone(CCZone* zone) {
    return copyAction<CCShaky3D, CCGrid3DAction>(this, zone, [this](CCShaky3D* copy) {
        copy->initWithDuration(m_fDuration, m_sGridSize, m_nRandrange, m_bShakeZ);
    });
}

void CCShaky3D::update(float time) {
    (void)time;
    CCGrid3D* grid = grid3D();
    if (!grid) {
        return;
    }
    forEachVertex(grid, [&](const CCPoint& pos, size_t, size_t) {
        ccVertex3F v = grid->originalVertex(pos);
        // Each axis takes its own draw, in the order x, y, z. That order and the column by column
        // visit decide which vertex gets which number, so changing either changes the picture for
        // a given random sequence.
        v.x += detail::shakeOffset(m_nRandrange);
        v.y += detail::shakeOffset(m_nRandrange);
        // Without z shaking no third draw is made, so the flag also alters how far the random
        // sequence advances in a frame.
        if (m_bShakeZ) {
            v.z += detail::shakeOffset(m_nRandrange);
        }
        grid->setVertex(pos, v);
    });
}

// --- CCLiquid ----------------------------------------------------------------------

CCLiquid* CCLiquid::create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude) {
    return createInitialised<CCLiquid>(
        [&](CCLiquid* action) { return action->initWithDuration(duration, gridSize, waves, amplitude); });
}

bool CCLiquid::initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude) {
    if (!CCGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCLiquid::copyWithZone(CCZone* zone) {
    return copyAction<CCLiquid, CCGrid3DAction>(this, zone, [this](CCLiquid* copy) {
        copy->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude);
    });
}

void CCLiquid::update(float time) {
    CCGrid3D* grid = grid3D();
    if (!grid) {
        return;
    }
    const size_t w = grid->columns();
    const size_t h = grid->rows();
    forEachVertex(grid, [&](const CCPoint& pos, size_t i, size_t j) {
        // Border vertices are skipped without a write, so the outline of the picture holds still.
        // A grid one cell wide or high has no inner vertices and does not move at all; in a 2 x 2
        // grid only (1,1) does.
        if (i < 1 || i >= w || j < 1 || j >= h) {
            return;
        }
        ccVertex3F v = grid->originalVertex(pos);
        const float x = v.x;
        const float y = v.y;
        // Each axis is displaced by a wave along itself, which squeezes and stretches the picture.
        // With 1 wave, amplitude 10 and rate 1, x = 100 at time 0.25 has phase pi / 2 + 1 and
        // becomes about 105.4.
        v.x = x + sinf(time * kPi * static_cast<float>(m_nWaves) * 2 + x * 0.01f) * m_fAmplitude * m_fAmplitudeRate;
        v.y = y + sinf(time * kPi * static_cast<float>(m_nWaves) * 2 + y * 0.01f) * m_fAmplitude * m_fAmplitudeRate;
        grid->setVertex(pos, v);
    });
}

// --- CCWaves -----------------------------------------------------------------------

CCWaves* CCWaves::create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude, bool horizontal,
                         bool vertical) {
    return createInitialised<CCWaves>([&](CCWaves* action) {
        return action->initWithDuration(duration, gridSize, waves, amplitude, horizontal, vertical);
    });
}

bool CCWaves::initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude,
                               bool horizontal, bool vertical) {
    if (!CCGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    m_bHorizontal = horizontal;
    m_bVertical = vertical;
    return true;
}

CCObject* CCWaves::copyWithZone(CCZone* zone) {
    return copyAction<CCWaves, CCGrid3DAction>(this, zone, [this](CCWaves* copy) {
        copy->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude, m_bHorizontal, m_bVertical);
    });
}

void CCWaves::update(float time) {
    CCGrid3D* grid = grid3D();
    if (!grid) {
        return;
    }
    forEachVertex(grid, [&](const CCPoint& pos, size_t, size_t) {
        ccVertex3F v = grid->originalVertex(pos);
        // The order of the two steps shows in the result. At time 0 with amplitude 10 and rate 1,
        // the vertex (100, 100) first gets x of about 108.4, and y then uses that x and becomes
        // about 108.8. With neither flag set the original geometry is written.
        if (m_bVertical) {
            v.x = v.x +
                  sinf(time * kPi * static_cast<float>(m_nWaves) * 2 + v.y * 0.01f) * m_fAmplitude * m_fAmplitudeRate;
        }
        if (m_bHorizontal) {
            v.y = v.y +
                  sinf(time * kPi * static_cast<float>(m_nWaves) * 2 + v.x * 0.01f) * m_fAmplitude * m_fAmplitudeRate;
        }
        grid->setVertex(pos, v);
    });
}

// --- CCTwirl -----------------------------------------------------------------------

CCTwirl* CCTwirl::create(float duration, const CCSize& gridSize, CCPoint position, unsigned int twirls,
                         float amplitude) {
    return createInitialised<CCTwirl>(
        [&](CCTwirl* action) { return action->initWithDuration(duration, gridSize, position, twirls, amplitude); });
}

bool CCTwirl::initWithDuration(float duration, const CCSize& gridSize, CCPoint position, unsigned int twirls,
                               float amplitude) {
    if (!CCGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    setPosition(position);
    m_nTwirls = twirls;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCTwirl::copyWithZone(CCZone* zone) {
    return copyAction<CCTwirl, CCGrid3DAction>(this, zone, [this](CCTwirl* copy) {
        copy->initWithDuration(m_fDuration, m_sGridSize, m_position, m_nTwirls, m_fAmplitude);
    });
}

void CCTwirl::update(float time) {
    CCGrid3D* grid = grid3D();
    if (!grid) {
        return;
    }
    const CCPoint c = m_position;
    // Halves of the cell counts give the grid's middle in vertex indices, the unit of pos, not in
    // the units of the vertex coordinates.
    const float halfW = static_cast<float>(grid->columns()) / 2.0f;
    const float halfH = static_cast<float>(grid->rows()) / 2.0f;
    forEachVertex(grid, [&](const CCPoint& pos, size_t, size_t) {
        ccVertex3F v = grid->originalVertex(pos);
        const CCPoint avg(pos.x - halfW, pos.y - halfH);
        const float r = ccpLength(avg);
        const float amp = 0.1f * m_fAmplitude * m_fAmplitudeRate;
        // The angle grows with the distance in cells from the grid's middle, while the turn itself
        // is about m_position. In a 4 x 4 grid, vertex (4,2) has r = 2; with 1 twirl, amplitude 1
        // and rate 1, the cosine at time 0.25 is -1 and the angle is -0.2 radians.
        const float a = r * cosf(kHalfPi + time * kPi * static_cast<float>(m_nTwirls) * 2) * amp;
        // This is a plain rotation about c, clockwise for a positive angle with y upwards, so each
        // vertex keeps its distance from c. Both lines read the unmoved v, which is why v is
        // assigned only afterwards.
        const float dx = sinf(a) * (v.y - c.y) + cosf(a) * (v.x - c.x);
        const float dy = cosf(a) * (v.y - c.y) - sinf(a) * (v.x - c.x);
        v.x = c.x + dx;
        v.y = c.y + dy;
        grid->setVertex(pos, v);
    });
}

// --- CCPageTurn3D ------------------------------------------------------------------

CCPageTurn3D* CCPageTurn3D::create(float duration, const CCSize& gridSize) {
    return createInitialised<CCPageTurn3D>(
        [&](CCPageTurn3D* action) { return action->initWithDuration(duration, gridSize); });
}

CCObject* CCPageTurn3D::copyWithZone(CCZone* zone) {
    // The page turn has no settings of its own, so the inherited init with duration and size is
    // enough.
    return copyAction<CCPageTurn3D, CCGrid3DAction>(
        this, zone, [this](CCPageTurn3D* copy) { copy->initWithDuration(m_fDuration, m_sGridSize); });
}

void CCPageTurn3D::update(float time) {
    CCGrid3D* grid = grid3D();
    if (!grid) {
        return;
    }
    // The page is bent around a cone whose apex lies at x = 0 and y = ay, below the grid. The apex
    // stays at -100 for the first quarter of the run and then sinks ever faster, reaching -381.25
    // at time 1.
    const float tt = time - 0.25f > 0 ? time - 0.25f : 0;
    const float deltaAy = tt * tt * 500;
    const float ay = -100 - deltaAy;
    // The square root makes the cone close quickly at first: theta has already gone from 90 to 45
    // degrees at time 0.25.
    const float deltaTheta = -kHalfPi * sqrtf(time);
    const float theta = kHalfPi + deltaTheta;
    const float sinTheta = sinf(theta);
    const float cosTheta = cosf(theta);
    forEachVertex(grid, [&](const CCPoint& pos, size_t, size_t) {
        ccVertex3F p = grid->originalVertex(pos);
        // R is the vertex's distance from the apex and alpha its angle from the vertical there. At
        // time 0 sinTheta is 1, so r equals R, beta equals alpha, and x and y come out as they
        // were: the page starts flat.
        const float R = sqrtf(p.x * p.x + (p.y - ay) * (p.y - ay));
        const float r = R * sinTheta;
        const float alpha = asinf(p.x / R);
        // Narrowing the cone wraps the same arc further round. At time 0.25 the vertex (100, 0)
        // has R of about 141.4, r of 100 and beta of about 1.11, and lands near x 89.6, y 2.1, z
        // 5.6.
        const float beta = alpha / sinTheta;
        const float cosBeta = cosf(beta);
        // The comparison is made in double precision, against the double pi.
        if (static_cast<double>(beta) <= M_PI) {
            p.x = r * sinf(beta);
        } else {
            // Past half a turn the sine would go negative and carry the vertex beyond the spine,
            // so it is held at x = 0 instead.
            p.x = 0;
        }
        p.y = R + ay - r * (1 - cosBeta) * sinTheta;
        p.z = r * (1 - cosBeta) * cosTheta / 7;
        // The lower bound lifts even the flat part of the page to z 0.5, so no vertex lies below
        // that height.
        if (p.z < 0.5f) {
            p.z = 0.5f;
        }
        grid->setVertex(pos, p);
    });
}

} // namespace engine

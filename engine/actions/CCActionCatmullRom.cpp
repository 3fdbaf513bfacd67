// Cardinal splines in single precision. Segment indexes are unsigned: the
// point before the first segment is the last control point, as paths made
// for this engine expect.
#include "actions/CCActionCatmullRom.h"

#include "actions/ActionCopy.h"
#include "base_nodes/CCNode.h"
#include "ccMacros.h"
#include "support/Checks.h"
#include "support/Create.h"

#include <algorithm>

namespace engine {

// --- CCPointArray -----------------------------------------------------------------

CCPointArray::~CCPointArray() {
    // The array owns both the vector and the points in it. The vector is null until
    // initWithCapacity or setControlPoints has run.
    if (m_pControlPoints) {
        for (CCPoint* p : *m_pControlPoints) {
            delete p;
        }
        delete m_pControlPoints;
    }
}

CCPointArray* CCPointArray::create(unsigned int capacity) {
    return createInitialised<CCPointArray>([&](CCPointArray* array) { return array->initWithCapacity(capacity); });
}

bool CCPointArray::initWithCapacity(unsigned int capacity) {
    (void)capacity;
    // The capacity is only accepted, not used; the vector starts empty and grows as points are
    // added.
    setControlPoints(new std::vector<CCPoint*>());
    return true;
}

// Takes over the vector and its points, which must come from new and must not be used by another
// owner. The old ones are deleted first, so the vector already held must not be passed in again.
void CCPointArray::setControlPoints(std::vector<CCPoint*>* controlPoints) {
    CCAssert(controlPoints != nullptr, "control points should not be NULL");
    if (m_pControlPoints) {
        for (CCPoint* p : *m_pControlPoints) {
            delete p;
        }
        delete m_pControlPoints;
    }
    m_pControlPoints = controlPoints;
}

void CCPointArray::addControlPoint(CCPoint controlPoint) {
    // Stores a copy of its own on the heap. Like the methods below, it needs the vector that
    // initWithCapacity makes.
    m_pControlPoints->push_back(new CCPoint(controlPoint.x, controlPoint.y));
}

void CCPointArray::insertControlPoint(CCPoint& controlPoint, unsigned int index) {
    // An index past the end appends: with 3 points, index 10 inserts at 3.
    const size_t at = index < m_pControlPoints->size() ? index : m_pControlPoints->size();
    m_pControlPoints->insert(m_pControlPoints->begin() + at, new CCPoint(controlPoint.x, controlPoint.y));
}

// Answers the last point for an index past the end, and (0, 0) when the array is empty. The
// spline's update depends on this, since it asks for neighbours beyond both ends of the path.
CCPoint CCPointArray::getControlPointAtIndex(unsigned int index) {
    if (m_pControlPoints->empty()) {
        return CCPoint();
    }
    const unsigned int last = static_cast<unsigned int>(m_pControlPoints->size()) - 1;
    return *(*m_pControlPoints)[index < last ? index : last];
}

void CCPointArray::replaceControlPoint(CCPoint& controlPoint, unsigned int index) {
    if (index < m_pControlPoints->size()) {
        *(*m_pControlPoints)[index] = controlPoint;
    }
}

void CCPointArray::removeControlPointAtIndex(unsigned int index) {
    if (index < m_pControlPoints->size()) {
        // erase drops only the pointer, so the point itself is deleted first.
        delete (*m_pControlPoints)[index];
        m_pControlPoints->erase(m_pControlPoints->begin() + index);
    }
}

unsigned int CCPointArray::count() { return static_cast<unsigned int>(m_pControlPoints->size()); }

// The result holds copies of the points, so either array can be changed or destroyed without
// touching the other. setControlPoints also frees the empty vector that create() made.
CCPointArray* CCPointArray::reverse() {
    auto* points = new std::vector<CCPoint*>();
    for (auto it = m_pControlPoints->rbegin(); it != m_pControlPoints->rend(); ++it) {
        points->push_back(new CCPoint((*it)->x, (*it)->y));
    }
    CCPointArray* result = CCPointArray::create(0);
    result->setControlPoints(points);
    return result;
}

// Swaps the pointers within the same vector; no point is copied.
void CCPointArray::reverseInline() { std::reverse(m_pControlPoints->begin(), m_pControlPoints->end()); }

// Makes a new array whatever the zone holds, with its own points; the caller owns it.
CCObject* CCPointArray::copyWithZone(CCZone* zone) {
    (void)zone;
    auto* points = new std::vector<CCPoint*>();
    for (CCPoint* p : *m_pControlPoints) {
        points->push_back(new CCPoint(p->x, p->y));
    }
    auto* copy = new CCPointArray();
    copy->initWithCapacity(10);
    copy->setControlPoints(points);
    return copy;
}

// Gives a point on the curve between p1 and p2; p0 and p3 only bend it. At t = 0 the weights are
// 0, 1, 0, 0, which is p1, and at t = 1 they are 0, 0, 1, 0, which is p2. A tension of 1 makes s
// zero and the path a straight line. The weights add up to 1, so moving all four points moves the
// curve by the same amount.
CCPoint ccCardinalSplineAt(CCPoint& p0, CCPoint& p1, CCPoint& p2, CCPoint& p3, float tension, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float s = (1 - tension) / 2;
    const float b1 = s * ((-t3 + (2 * t2)) - t);
    const float b2 = s * (-t3 + t2) + (2 * t3 - 3 * t2 + 1);
    const float b3 = s * (t3 - 2 * t2 + t) + (-2 * t3 + 3 * t2);
    const float b4 = s * (t3 - t2);
    const float x = (p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4);
    const float y = (p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4);
    return CCPoint(x, y);
}

// --- CCCardinalSplineTo ------------------------------------------------------------

CCCardinalSplineTo::~CCCardinalSplineTo() { CC_SAFE_RELEASE(m_pPoints); }

CCCardinalSplineTo* CCCardinalSplineTo::create(float duration, CCPointArray* points, float tension) {
    // Checked before allocating, so a refusal inside a script call leaks nothing.
    CCAssert(points && points->count() > 0, "Invalid configuration. It must at least have one control point");
    return createInitialised<CCCardinalSplineTo>(
        [&](CCCardinalSplineTo* action) { return action->initWithDuration(duration, points, tension); });
}

bool CCCardinalSplineTo::initWithDuration(float duration, CCPointArray* points, float tension) {
    CCAssert(points && points->count() > 0, "Invalid configuration. It must at least have one control point");
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    // The array is retained, not copied, so later changes to it show in this action.
    setPoints(points);
    m_fTension = tension;
    return true;
}

void CCCardinalSplineTo::setPoints(CCPointArray* points) {
    // Retained before the release, so setting the array already held keeps it alive.
    CC_SAFE_RETAIN(points);
    CC_SAFE_RELEASE(m_pPoints);
    m_pPoints = points;
}

CCObject* CCCardinalSplineTo::copyWithZone(CCZone* zone) {
    // The copy shares the same point array. The base level is the interval action because
    // initWithDuration sets every part the spline adds.
    return detail::copyAction<CCCardinalSplineTo, CCActionInterval>(
        this, zone, [this](CCCardinalSplineTo* c) { c->initWithDuration(m_fDuration, m_pPoints, m_fTension); });
}

void CCCardinalSplineTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // The share of the progress that one segment takes: 5 points make 4 segments of 0.25. A single
    // point divides by zero and gives infinity, which update avoids by testing the count.
    m_fDeltaT = 1.0f / static_cast<float>(detail::heldPart(m_pPoints)->count() - 1);
    // The baseline for the first update, which compares the node's position with it to notice
    // moves made by others.
    m_previousPosition = target->getPosition();
    m_accumulatedDiff = CCPoint();
}

void CCCardinalSplineTo::update(float time) {
    if (!m_pTarget || !m_pPoints) {
        return;
    }
    unsigned int p = 0;
    float lt = 0;
    // The end is handled apart so that rounding cannot miss it: the segment starts at the last
    // point, the one after it is clamped to the same point, and lt = 1 lands exactly there.
    if (time == 1) {
        p = m_pPoints->count() - 1;
        lt = 1;
    } else if (m_pPoints->count() == 1) {
        // One point: the node stands on it (the segment length would be infinite).
        p = 0;
        lt = 0;
    } else {
        // With 5 points, progress 0.6 gives 0.6 / 0.25 = 2.4, so p is 2 and lt is (0.6 - 0.5) /
        // 0.25 = 0.4: two fifths of the way from point 2 to point 3.
        p = static_cast<unsigned int>(time / m_fDeltaT);
        lt = (time - m_fDeltaT * static_cast<float>(p)) / m_fDeltaT;
    }
    // At p = 0 the unsigned subtraction wraps to the largest value, which getControlPointAtIndex
    // clamps to the last point. At the other end p + 1 and p + 2 repeat the last point.
    CCPoint pp0 = m_pPoints->getControlPointAtIndex(p - 1);
    CCPoint pp1 = m_pPoints->getControlPointAtIndex(p + 0);
    CCPoint pp2 = m_pPoints->getControlPointAtIndex(p + 1);
    CCPoint pp3 = m_pPoints->getControlPointAtIndex(p + 2);
    CCPoint newPos = ccCardinalSplineAt(pp0, pp1, pp2, pp3, m_fTension, lt);

    // Stacking: what others moved the node by since the last frame is kept.
    const CCPoint diff = m_pTarget->getPosition() - m_previousPosition;
    if (diff.x != 0 || diff.y != 0) {
        m_accumulatedDiff = m_accumulatedDiff + diff;
        newPos = newPos + m_accumulatedDiff;
    }
    updatePosition(newPos);
}

void CCCardinalSplineTo::updatePosition(CCPoint& newPos) {
    if (!m_pTarget) {
        return; // never started: nothing to move
    }
    m_pTarget->setPosition(newPos);
    // Remembered so that the next update can tell this move from one made by others.
    m_previousPosition = newPos;
}

CCFiniteTimeAction* CCCardinalSplineTo::reverse() {
    // The points are absolute positions, so running through them in the opposite order is enough.
    return CCCardinalSplineTo::create(m_fDuration, detail::heldPart(m_pPoints)->reverse(), m_fTension);
}

// --- CCCardinalSplineBy ------------------------------------------------------------

CCCardinalSplineBy* CCCardinalSplineBy::create(float duration, CCPointArray* points, float tension) {
    // Checked before allocating, so a refusal inside a script call leaks nothing.
    CCAssert(points && points->count() > 0, "Invalid configuration. It must at least have one control point");
    return createInitialised<CCCardinalSplineBy>(
        [&](CCCardinalSplineBy* action) { return action->initWithDuration(duration, points, tension); });
}

CCObject* CCCardinalSplineBy::copyWithZone(CCZone* zone) {
    return detail::copyAction<CCCardinalSplineBy, CCActionInterval>(
        this, zone, [this](CCCardinalSplineBy* c) { c->initWithDuration(m_fDuration, m_pPoints, m_fTension); });
}

void CCCardinalSplineBy::startWithTarget(CCNode* target) {
    CCCardinalSplineTo::startWithTarget(target);
    // The node's place at the start, which updatePosition adds to the points; they are offsets
    // here.
    m_startPosition = target->getPosition();
}

void CCCardinalSplineBy::updatePosition(CCPoint& newPos) {
    if (!m_pTarget) {
        return;
    }
    // The absolute position is stored as the previous one, not the offset, because update compares
    // it with the node's real position.
    const CCPoint p = newPos + m_startPosition;
    m_pTarget->setPosition(p);
    m_previousPosition = p;
}

// Builds offsets that lead from the end of the path back to its start. The points (0,0), (10,0),
// (10,20) become the steps (0,0), (10,0), (0,20); reversed, negated and added up again they give
// (0,0), (0,-20), (-10,-20).
CCFiniteTimeAction* CCCardinalSplineBy::reverse() {
    // The loop below overwrites points in place, so it works on a copy; that copy is owned here
    // and released once reverse() has made its own points.
    auto* copyConfig = static_cast<CCPointArray*>(m_pPoints->copy());
    // Turn the absolute offsets into steps between neighbours.
    CCPoint current = copyConfig->getControlPointAtIndex(0);
    // current keeps the absolute value of the previous point, which the array no longer holds
    // after the replacement.
    for (unsigned int i = 1; i < copyConfig->count(); ++i) {
        CCPoint p = copyConfig->getControlPointAtIndex(i);
        CCPoint diff = p - current;
        copyConfig->replaceControlPoint(diff, i);
        current = p;
    }
    CCPointArray* reversed = copyConfig->reverse();
    copyConfig->release();

    // Walk the steps backwards from the end.
    CCPoint p = reversed->getControlPointAtIndex(reversed->count() - 1);
    reversed->removeControlPointAtIndex(reversed->count() - 1);
    p = -p;
    reversed->insertControlPoint(p, 0);
    for (unsigned int i = 1; i < reversed->count(); ++i) {
        CCPoint c = -reversed->getControlPointAtIndex(i);
        // Each step is taken backwards from the point before it, which restores absolute offsets.
        // With a single point the loop does not run.
        CCPoint abs = c + p;
        reversed->replaceControlPoint(abs, i);
        p = abs;
    }
    return CCCardinalSplineBy::create(m_fDuration, reversed, m_fTension);
}

// --- Catmull-Rom --------------------------------------------------------------------

CCCatmullRomTo* CCCatmullRomTo::create(float dt, CCPointArray* points) {
    // Checked before allocating, so a refusal inside a script call leaks nothing.
    CCAssert(points && points->count() > 0, "Invalid configuration. It must at least have one control point");
    return createInitialised<CCCatmullRomTo>(
        [&](CCCatmullRomTo* action) { return action->initWithDuration(dt, points); });
}

bool CCCatmullRomTo::initWithDuration(float dt, CCPointArray* points) {
    // A spline with the tension fixed at 0.5, so s in ccCardinalSplineAt is 0.25.
    return CCCardinalSplineTo::initWithDuration(dt, points, 0.5f);
}

CCObject* CCCatmullRomTo::copyWithZone(CCZone* zone) {
    // No tension is handed on, because initWithDuration sets it again.
    return detail::copyAction<CCCatmullRomTo, CCActionInterval>(
        this, zone, [this](CCCatmullRomTo* c) { c->initWithDuration(m_fDuration, m_pPoints); });
}

CCCatmullRomBy* CCCatmullRomBy::create(float dt, CCPointArray* points) {
    // Checked before allocating, so a refusal inside a script call leaks nothing.
    CCAssert(points && points->count() > 0, "Invalid configuration. It must at least have one control point");
    return createInitialised<CCCatmullRomBy>(
        [&](CCCatmullRomBy* action) { return action->initWithDuration(dt, points); });
}

bool CCCatmullRomBy::initWithDuration(float dt, CCPointArray* points) {
    // Nothing is converted here: the points are kept as given, with the same fixed tension as the
    // absolute form.
    return CCCardinalSplineTo::initWithDuration(dt, points, 0.5f);
}

CCObject* CCCatmullRomBy::copyWithZone(CCZone* zone) {
    // Goes straight to the interval level, as the other spline copies do, and lets
    // initWithDuration set the shared points and the tension.
    return detail::copyAction<CCCatmullRomBy, CCActionInterval>(
        this, zone, [this](CCCatmullRomBy* c) { c->initWithDuration(m_fDuration, m_pPoints); });
}

} // namespace engine

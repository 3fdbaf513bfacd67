// Spline actions: a list of control points, the cardinal-spline point of one
// segment, and the actions that move a node through the points (absolute or
// relative to the start; Catmull-Rom is tension 0.5).
#pragma once

#include "actions/CCActionInterval.h"

#include <vector>

namespace engine {

class CCPointArray : public CCObject {
public:
    ~CCPointArray() override;

    static CCPointArray* create(unsigned int capacity);
    // Makes an empty sequence; the capacity is not reserved.
    bool initWithCapacity(unsigned int capacity);

    void addControlPoint(CCPoint controlPoint);
    // Before index; an index past the end appends.
    void insertControlPoint(CCPoint& controlPoint, unsigned int index);
    // A copy of the point at min(index, count - 1); (0, 0) for an empty array.
    CCPoint getControlPointAtIndex(unsigned int index);
    // Out-of-range indexes are ignored.
    void replaceControlPoint(CCPoint& controlPoint, unsigned int index);
    void removeControlPointAtIndex(unsigned int index);
    unsigned int count();
    // A new autoreleased array of copies in reverse order.
    CCPointArray* reverse();
    void reverseInline();
    // A new array (not autoreleased) of copies; the zone is ignored.
    CCObject* copyWithZone(CCZone* zone) override;

    const std::vector<CCPoint*>* getControlPoints() { return m_pControlPoints; }
    // Takes ownership of the sequence and its points.
    void setControlPoints(std::vector<CCPoint*>* controlPoints);

private:
    std::vector<CCPoint*>* m_pControlPoints = nullptr;
};

// The point of the segment p1..p2 at local time t.
CCPoint ccCardinalSplineAt(CCPoint& p0, CCPoint& p1, CCPoint& p2, CCPoint& p3, float tension, float t);

class CCCardinalSplineTo : public CCActionInterval {
public:
    ~CCCardinalSplineTo() override;

    static CCCardinalSplineTo* create(float duration, CCPointArray* points, float tension);
    // Needs at least one point; with one the node stands on it.
    bool initWithDuration(float duration, CCPointArray* points, float tension);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;
    virtual void updatePosition(CCPoint& newPos);

    CCPointArray* getPoints() { return m_pPoints; }
    void setPoints(CCPointArray* points);

protected:
    CCPointArray* m_pPoints = nullptr;
    float m_fDeltaT = 0;
    float m_fTension = 0;
    CCPoint m_previousPosition;
    CCPoint m_accumulatedDiff;
};

class CCCardinalSplineBy : public CCCardinalSplineTo {
public:
    static CCCardinalSplineBy* create(float duration, CCPointArray* points, float tension);
    void startWithTarget(CCNode* target) override;
    CCFiniteTimeAction* reverse() override;
    void updatePosition(CCPoint& newPos) override;
    CCObject* copyWithZone(CCZone* zone) override;

protected:
    CCPoint m_startPosition;
};

class CCCatmullRomTo : public CCCardinalSplineTo {
public:
    static CCCatmullRomTo* create(float dt, CCPointArray* points);
    bool initWithDuration(float dt, CCPointArray* points);
    CCObject* copyWithZone(CCZone* zone) override;
};

class CCCatmullRomBy : public CCCardinalSplineBy {
public:
    static CCCatmullRomBy* create(float dt, CCPointArray* points);
    bool initWithDuration(float dt, CCPointArray* points);
    CCObject* copyWithZone(CCZone* zone) override;
};

} // namespace engine

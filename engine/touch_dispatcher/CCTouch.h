// One finger on the screen, as the GL view reports it, and the event record
// that travels with touches (always null from the GL view).
#pragma once

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

namespace engine {

class CCTouch : public CCObject {
public:
    CCTouch() = default;

    // View coordinates: points, origin top-left.
    CCPoint getLocationInView() const { return m_point; }
    CCPoint getPreviousLocationInView() const { return m_prevPoint; }
    CCPoint getStartLocationInView() const { return m_startPoint; }

    // The same points in GL coordinates (origin bottom-left), through the
    // director's conversion.
    CCPoint getLocation() const;
    CCPoint getPreviousLocation() const;
    CCPoint getStartLocation() const;
    // getLocation() minus getPreviousLocation().
    CCPoint getDelta() const;

    // Moves the current point into the previous one and stores (x, y); the
    // first call also records the start point.
    void setTouchInfo(int id, float x, float y) {
        m_nId = id;
        m_prevPoint = m_point;
        m_point.x = x;
        m_point.y = y;
        if (!m_startPointCaptured) {
            m_startPoint = m_point;
            m_startPointCaptured = true;
        }
    }
    int getID() const { return m_nId; }

private:
    int m_nId = 0;
    bool m_startPointCaptured = false;
    CCPoint m_startPoint;
    CCPoint m_point;
    CCPoint m_prevPoint;
};

class CCEvent : public CCObject {};

} // namespace engine

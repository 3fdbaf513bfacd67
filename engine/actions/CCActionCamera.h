// Camera actions: the base captures the target camera's centre, eye and up;
// the orbit camera moves the eye along a sphere about the centre.
#pragma once

#include "actions/CCActionInterval.h"

namespace engine {

class CCActionCamera : public CCActionInterval {
public:
    void startWithTarget(CCNode* target) override;
    // Played backwards through a reverse-time action.
    CCFiniteTimeAction* reverse() override;

protected:
    float m_fCenterXOrig = 0, m_fCenterYOrig = 0, m_fCenterZOrig = 0;
    float m_fEyeXOrig = 0, m_fEyeYOrig = 0, m_fEyeZOrig = 0;
    float m_fUpXOrig = 0, m_fUpYOrig = 0, m_fUpZOrig = 0;
};

class CCOrbitCamera : public CCActionCamera {
public:
    // Angles in degrees; not-a-number for the radius or a start angle means
    // "continue from where the camera is".
    static CCOrbitCamera* create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX);
    bool initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ, float angleX,
                          float deltaAngleX);
    // The camera's eye relative to its centre: radius in units of the default
    // eye distance, zenith and azimuth in radians.
    void sphericalRadius(float* r, float* zenith, float* azimuth);

    CCObject* copyWithZone(CCZone* zone) override;
    // Captures the camera (so the orbit is about the camera's own centre).
    void startWithTarget(CCNode* target) override;
    void update(float time) override;

protected:
    float m_fRadius = 0, m_fDeltaRadius = 0;
    float m_fAngleZ = 0, m_fDeltaAngleZ = 0;
    float m_fAngleX = 0, m_fDeltaAngleX = 0;
    float m_fRadZ = 0, m_fRadDeltaZ = 0;
    float m_fRadX = 0, m_fRadDeltaX = 0;
};

} // namespace engine

/*
 * Records the view of the target's camera when an action starts and, for the orbit, moves the eye
 * over a sphere about the recorded centre. initWithDuration keeps the angles in degrees and
 * converts the changes to radians; startWithTarget replaces not-a-number values with the camera's
 * current ones and converts the start angles. update then turns progress into an eye position, so
 * it relies on a start having run first.
 */
#include "actions/CCActionCamera.h"

#include "CCCamera.h"
#include "actions/ActionCopy.h"
#include "base_nodes/CCNode.h"
#include "support/Angles.h"
#include "support/Create.h"

#include <cfloat>
#include <cmath>

namespace engine {

namespace {
// 180 divided by pi, the inverse of kDegreesToRadians.
constexpr float kRadToDeg = 57.29578f;
} // namespace

void CCActionCamera::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    CCCamera* camera = target->getCamera();
    camera->getCenterXYZ(&m_fCenterXOrig, &m_fCenterYOrig, &m_fCenterZOrig);
    camera->getEyeXYZ(&m_fEyeXOrig, &m_fEyeYOrig, &m_fEyeZOrig);
    camera->getUpXYZ(&m_fUpXOrig, &m_fUpYOrig, &m_fUpZOrig);
}

CCFiniteTimeAction* CCActionCamera::reverse() { return CCReverseTime::create(this); }

CCOrbitCamera* CCOrbitCamera::create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                     float angleX, float deltaAngleX) {
    return createInitialised<CCOrbitCamera>([&](CCOrbitCamera* orbit) {
        return orbit->initWithDuration(t, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
    });
}

bool CCOrbitCamera::initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                     float angleX, float deltaAngleX) {
    if (!CCActionInterval::initWithDuration(t)) {
        return false;
    }
    m_fRadius = radius;
    m_fDeltaRadius = deltaRadius;
    m_fAngleZ = angleZ;
    m_fDeltaAngleZ = deltaAngleZ;
    m_fAngleX = angleX;
    m_fDeltaAngleX = deltaAngleX;
    // Only the changes are converted here; the start angles may still be not-a-number and wait for
    // startWithTarget.
    m_fRadDeltaZ = deltaAngleZ * kDegreesToRadians;
    m_fRadDeltaX = deltaAngleX * kDegreesToRadians;
    return true;
}

CCObject* CCOrbitCamera::copyWithZone(CCZone* zone) {
    return detail::copyAction<CCOrbitCamera, CCActionInterval>(this, zone, [this](CCOrbitCamera* c) {
        // Before a start this hands on any not-a-number value, so the copy reads the camera
        // itself; after a start it hands on the numbers found then.
        c->initWithDuration(m_fDuration, m_fRadius, m_fDeltaRadius, m_fAngleZ, m_fDeltaAngleZ, m_fAngleX,
                            m_fDeltaAngleX);
    });
}

void CCOrbitCamera::startWithTarget(CCNode* target) {
    // The base start also captures the centre, so the orbit runs about the
    // same centre that sphericalRadius measures from.
    CCActionCamera::startWithTarget(target);
    float r = 0, zenith = 0, azimuth = 0;
    // Reads the camera through m_pTarget, so it has to come after the base start.
    sphericalRadius(&r, &zenith, &azimuth);
    // The value found replaces the not-a-number for good, so starting the same action again reuses
    // it and does not read the camera's new place.
    if (std::isnan(m_fRadius)) {
        m_fRadius = r;
    }
    if (std::isnan(m_fAngleZ)) {
        m_fAngleZ = zenith * kRadToDeg;
    }
    if (std::isnan(m_fAngleX)) {
        m_fAngleX = azimuth * kRadToDeg;
    }
    m_fRadZ = m_fAngleZ * kDegreesToRadians;
    m_fRadX = m_fAngleX * kDegreesToRadians;
}

void CCOrbitCamera::update(float dt) {
    // dt is progress from 0 to 1, not seconds. Radius 1 with a change of 1 stands at 1.5 default
    // eye distances when dt is 0.5.
    const float r = (m_fRadius + m_fDeltaRadius * dt) * CCCamera::getZEye();
    const float za = m_fRadZ + m_fRadDeltaZ * dt;
    const float xa = m_fRadX + m_fRadDeltaX * dt;
    // The zenith is measured from the z axis: at 0 the eye is straight in front of the centre
    // along z, at 90 degrees with azimuth 0 it lies along x.
    const float i = sinf(za) * cosf(xa) * r + m_fCenterXOrig;
    const float j = sinf(za) * sinf(xa) * r + m_fCenterYOrig;
    const float k = cosf(za) * r + m_fCenterZOrig;
    if (!m_pTarget) {
        return; // never started: no camera to move
    }
    m_pTarget->getCamera()->setEyeXYZ(i, j, k);
}

void CCOrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth) {
    float ex = 0, ey = 0, ez = 0, cx = 0, cy = 0, cz = 0;
    CCCamera* camera = m_pTarget->getCamera();
    camera->getEyeXYZ(&ex, &ey, &ez);
    camera->getCenterXYZ(&cx, &cy, &cz);
    const float x = ex - cx;
    const float y = ey - cy;
    const float z = ez - cz;
    float r = sqrtf(powf(x, 2) + powf(y, 2) + powf(z, 2));
    float s = sqrtf(powf(x, 2) + powf(y, 2));
    // With the eye on the z axis y is 0 too, so the tiny divisor gives azimuth 0 where 0 / 0 would
    // give not-a-number.
    if (s == 0.0f) {
        s = FLT_EPSILON;
    }
    if (r == 0.0f) {
        r = FLT_EPSILON;
    }
    *zenith = acosf(z / r);
    // asinf only answers between -90 and 90 degrees, so the left half is mirrored: x = -1, y = 1
    // gives 45 degrees, turned into 135.
    if (x < 0) {
        *azimuth = kPi - asinf(y / s);
    } else {
        *azimuth = asinf(y / s);
    }
    *newRadius = r / CCCamera::getZEye();
}

} // namespace engine

/*
 * Keeps a look-at as three vectors and a cached matrix: the setters only store values and set the
 * dirty flag, and the next locate() rebuilds the matrix once, however many setters ran before it.
 */
#include "CCCamera.h"

#include "kazmath/GL/matrix.h"
#include "kazmath/vec3.h"

#include <cfloat>

namespace engine {

CCCamera::CCCamera() { init(); }

CCCamera::~CCCamera() = default;

void CCCamera::init() { restore(); }

void CCCamera::restore() {
    m_fEyeX = m_fEyeY = 0.0f;
    m_fEyeZ = getZEye();
    m_fCenterX = m_fCenterY = m_fCenterZ = 0.0f;
    m_fUpX = 0.0f;
    m_fUpY = 1.0f;
    m_fUpZ = 0.0f;
    // Clearing the flag makes locate() skip the rebuild, so the old matrix must go here; identity
    // differs from the default look-at only by a FLT_EPSILON shift along z.
    kmMat4Identity(&m_lookupMatrix);
    m_bDirty = false;
}

void CCCamera::locate() {
    if (m_bDirty) {
        kmVec3 eye, center, up;
        kmVec3Fill(&eye, m_fEyeX, m_fEyeY, m_fEyeZ);
        kmVec3Fill(&center, m_fCenterX, m_fCenterY, m_fCenterZ);
        kmVec3Fill(&up, m_fUpX, m_fUpY, m_fUpZ);
        kmMat4LookAt(&m_lookupMatrix, &eye, &center, &up);
        m_bDirty = false;
    }
    kmGLMultMatrix(&m_lookupMatrix);
}

// Not zero, so eye and centre differ: after setUpXYZ() alone the view direction is still (0, 0,
// -1).
float CCCamera::getZEye() { return FLT_EPSILON; }

void CCCamera::setEyeXYZ(float x, float y, float z) {
    m_fEyeX = x;
    m_fEyeY = y;
    m_fEyeZ = z;
    m_bDirty = true;
}

void CCCamera::setCenterXYZ(float x, float y, float z) {
    m_fCenterX = x;
    m_fCenterY = y;
    m_fCenterZ = z;
    m_bDirty = true;
}

void CCCamera::setUpXYZ(float x, float y, float z) {
    m_fUpX = x;
    m_fUpY = y;
    m_fUpZ = z;
    m_bDirty = true;
}

// All three pointers must be non-null.
void CCCamera::getEyeXYZ(float* x, float* y, float* z) const {
    *x = m_fEyeX;
    *y = m_fEyeY;
    *z = m_fEyeZ;
}

void CCCamera::getCenterXYZ(float* x, float* y, float* z) const {
    *x = m_fCenterX;
    *y = m_fCenterY;
    *z = m_fCenterZ;
}

void CCCamera::getUpXYZ(float* x, float* y, float* z) const {
    *x = m_fUpX;
    *y = m_fUpY;
    *z = m_fUpZ;
}

} // namespace engine

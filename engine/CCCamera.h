// An optional per-node look-at (eye, centre, up) multiplied onto the matrix
// stack after the node's own transform.
#pragma once

#include "cocoa/CCObject.h"
#include "kazmath/mat4.h"

namespace engine {

class CCCamera : public CCObject {
public:
    CCCamera();
    ~CCCamera() override;

    void init();
    // Eye (0, 0, getZEye()), centre (0, 0, 0), up (0, 1, 0), not dirty.
    void restore();
    // Multiplies the current matrix by the look-at, recomputed when dirty.
    void locate();

    void setEyeXYZ(float x, float y, float z);
    void setCenterXYZ(float x, float y, float z);
    void setUpXYZ(float x, float y, float z);
    void getEyeXYZ(float* x, float* y, float* z) const;
    void getCenterXYZ(float* x, float* y, float* z) const;
    void getUpXYZ(float* x, float* y, float* z) const;

    bool isDirty() const { return m_bDirty; }
    void setDirty(bool dirty) { m_bDirty = dirty; }

    // The float epsilon: the default eye sits just in front of z = 0.
    static float getZEye();

protected:
    float m_fEyeX, m_fEyeY, m_fEyeZ;
    float m_fCenterX, m_fCenterY, m_fCenterZ;
    float m_fUpX, m_fUpY, m_fUpZ;
    bool m_bDirty;
    kmMat4 m_lookupMatrix;
};

} // namespace engine

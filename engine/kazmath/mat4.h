// 4x4 matrices of the engine's matrix module, stored column-major as GL takes
// them: mat[12], mat[13], mat[14] hold the translation.
#pragma once

#include "kazmath/utility.h"

struct kmVec3;

struct kmMat4 {
    kmScalar mat[16];
};

// Each function writes its result through pOut and returns it; pOut may alias
// an input.
kmMat4* kmMat4Fill(kmMat4* pOut, const kmScalar* pMat);
kmMat4* kmMat4Identity(kmMat4* pOut);
int kmMat4IsIdentity(const kmMat4* pIn);
kmMat4* kmMat4Assign(kmMat4* pOut, const kmMat4* pIn);
int kmMat4AreEqual(const kmMat4* pM1, const kmMat4* pM2);
kmMat4* kmMat4Transpose(kmMat4* pOut, const kmMat4* pIn);
// pOut = pM1 x pM2 (pM2 applies first to a column vector).
kmMat4* kmMat4Multiply(kmMat4* pOut, const kmMat4* pM1, const kmMat4* pM2);
// Returns null and leaves pOut untouched when pM is singular.
kmMat4* kmMat4Inverse(kmMat4* pOut, const kmMat4* pM);
kmMat4* kmMat4Translation(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z);
kmMat4* kmMat4Scaling(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z);
// Rotation about z by radians, counter-clockwise seen from +z.
kmMat4* kmMat4RotationZ(kmMat4* pOut, kmScalar radians);
// The GL orthographic projection (glOrtho's matrix).
kmMat4* kmMat4OrthographicProjection(kmMat4* pOut, kmScalar left, kmScalar right, kmScalar bottom, kmScalar top,
                                     kmScalar nearVal, kmScalar farVal);
// The GL perspective projection (gluPerspective's matrix), field of view in
// degrees. Returns null and leaves pOut untouched when the depth range, the
// aspect or the field of view is degenerate.
kmMat4* kmMat4PerspectiveProjection(kmMat4* pOut, kmScalar fovY, kmScalar aspect, kmScalar zNear, kmScalar zFar);
// The view matrix looking from eye to center with the given up (gluLookAt's).
kmMat4* kmMat4LookAt(kmMat4* pOut, const kmVec3* pEye, const kmVec3* pCenter, const kmVec3* pUp);

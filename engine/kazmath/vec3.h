// Three-component vectors of the engine's matrix module.
#pragma once

#include "kazmath/utility.h"

struct kmMat4;

struct kmVec3 {
    kmScalar x;
    kmScalar y;
    kmScalar z;
};

// Each function writes its result through pOut and returns pOut; pOut may alias
// an input.
kmVec3* kmVec3Fill(kmVec3* pOut, kmScalar x, kmScalar y, kmScalar z);
kmScalar kmVec3Length(const kmVec3* pIn);
kmScalar kmVec3LengthSq(const kmVec3* pIn);
// A zero vector stays zero (no division by zero).
kmVec3* kmVec3Normalize(kmVec3* pOut, const kmVec3* pIn);
kmVec3* kmVec3Cross(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2);
kmScalar kmVec3Dot(const kmVec3* pV1, const kmVec3* pV2);
kmVec3* kmVec3Add(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2);
kmVec3* kmVec3Subtract(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2);
kmVec3* kmVec3Scale(kmVec3* pOut, const kmVec3* pIn, kmScalar s);
// (x, y, z, 1) times pM, divided by the resulting w: a point through a
// projective transform.
kmVec3* kmVec3TransformCoord(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM);
// (x, y, z, 0) times pM: a direction, no translation and no division.
kmVec3* kmVec3TransformNormal(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM);
int kmVec3AreEqual(const kmVec3* p1, const kmVec3* p2);

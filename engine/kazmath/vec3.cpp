// Three-component vectors of the engine's matrix module.
#include "kazmath/vec3.h"

#include <cmath>

#include "kazmath/mat4.h"

// The components arrive by value, so callers may compute them from pOut itself: they are all
// evaluated before the first write.
kmVec3* kmVec3Fill(kmVec3* pOut, kmScalar x, kmScalar y, kmScalar z) {
    pOut->x = x;
    pOut->y = y;
    pOut->z = z;
    return pOut;
}

kmScalar kmVec3LengthSq(const kmVec3* pIn) { return pIn->x * pIn->x + pIn->y * pIn->y + pIn->z * pIn->z; }

kmScalar kmVec3Length(const kmVec3* pIn) { return std::sqrt(kmVec3LengthSq(pIn)); }

// Scales by the reciprocal of the length: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
kmVec3* kmVec3Normalize(kmVec3* pOut, const kmVec3* pIn) {
    kmScalar length = kmVec3Length(pIn);
    // The input is still copied, so a separate pOut is always written. A vector so short that its
    // squares underflow to 0 also takes this branch and keeps its length.
    if (length == 0.0f) {
        return kmVec3Fill(pOut, pIn->x, pIn->y, pIn->z);
    }
    kmScalar l = 1.0f / length;
    return kmVec3Fill(pOut, pIn->x * l, pIn->y * l, pIn->z * l);
}

kmVec3* kmVec3Cross(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2) {
    // Collected in a local because pOut may be an input whose components are still needed. The
    // order is right-handed: (1, 0, 0) cross (0, 1, 0) gives (0, 0, 1).
    kmVec3 v;
    v.x = pV1->y * pV2->z - pV1->z * pV2->y;
    v.y = pV1->z * pV2->x - pV1->x * pV2->z;
    v.z = pV1->x * pV2->y - pV1->y * pV2->x;
    *pOut = v;
    return pOut;
}

kmScalar kmVec3Dot(const kmVec3* pV1, const kmVec3* pV2) { return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z; }

kmVec3* kmVec3Add(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2) {
    return kmVec3Fill(pOut, pV1->x + pV2->x, pV1->y + pV2->y, pV1->z + pV2->z);
}

kmVec3* kmVec3Subtract(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2) {
    return kmVec3Fill(pOut, pV1->x - pV2->x, pV1->y - pV2->y, pV1->z - pV2->z);
}

kmVec3* kmVec3Scale(kmVec3* pOut, const kmVec3* pIn, kmScalar s) {
    return kmVec3Fill(pOut, pIn->x * s, pIn->y * s, pIn->z * s);
}

kmVec3* kmVec3TransformCoord(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM) {
    const kmScalar* m = pM->mat;
    kmScalar x = pV->x * m[0] + pV->y * m[4] + pV->z * m[8] + m[12];
    kmScalar y = pV->x * m[1] + pV->y * m[5] + pV->z * m[9] + m[13];
    kmScalar z = pV->x * m[2] + pV->y * m[6] + pV->z * m[10] + m[14];
    // Stays 1 for translations, scalings and rotations. With the matrix of
    // kmMat4PerspectiveProjection it is -z, so a point at z = -5 is divided by 5. It must not be
    // 0.
    kmScalar w = pV->x * m[3] + pV->y * m[7] + pV->z * m[11] + m[15];
    return kmVec3Fill(pOut, x / w, y / w, z / w);
}

kmVec3* kmVec3TransformNormal(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM) {
    const kmScalar* m = pM->mat;
    kmScalar x = pV->x * m[0] + pV->y * m[4] + pV->z * m[8];
    kmScalar y = pV->x * m[1] + pV->y * m[5] + pV->z * m[9];
    kmScalar z = pV->x * m[2] + pV->y * m[6] + pV->z * m[10];
    return kmVec3Fill(pOut, x, y, z);
}

// Each component may differ by up to kmEpsilon inclusive; a NaN makes the vectors unequal.
int kmVec3AreEqual(const kmVec3* p1, const kmVec3* p2) {
    return std::fabs(p1->x - p2->x) <= kmEpsilon && std::fabs(p1->y - p2->y) <= kmEpsilon &&
           std::fabs(p1->z - p2->z) <= kmEpsilon;
}

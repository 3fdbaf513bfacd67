// 4x4 matrices of the engine's matrix module (column-major).
#include "kazmath/mat4.h"

#include <cmath>
#include <cstring>

#include "kazmath/vec3.h"

// Uses memmove because source and destination may be the same matrix, as when kmMat4Assign is
// given one matrix twice. pMat must point to 16 scalars.
kmMat4* kmMat4Fill(kmMat4* pOut, const kmScalar* pMat) {
    std::memmove(pOut->mat, pMat, sizeof(pOut->mat));
    return pOut;
}

kmMat4* kmMat4Identity(kmMat4* pOut) {
    std::memset(pOut->mat, 0, sizeof(pOut->mat));
    // Column c, row r sits at c * 4 + r, so 0, 5, 10 and 15 are the diagonal.
    pOut->mat[0] = pOut->mat[5] = pOut->mat[10] = pOut->mat[15] = 1.0f;
    return pOut;
}

// Compares bytes, with no tolerance: even a -0.0f where the identity has 0.0f gives 0. For a
// comparison that forgives rounding, use kmMat4AreEqual.
int kmMat4IsIdentity(const kmMat4* pIn) {
    kmMat4 identity;
    kmMat4Identity(&identity);
    return std::memcmp(identity.mat, pIn->mat, sizeof(identity.mat)) == 0;
}

kmMat4* kmMat4Assign(kmMat4* pOut, const kmMat4* pIn) { return kmMat4Fill(pOut, pIn->mat); }

int kmMat4AreEqual(const kmMat4* pM1, const kmMat4* pM2) {
    for (int i = 0; i < 16; ++i) {
        // The negated form makes a NaN in either matrix count as a difference, since comparisons
        // with NaN are false. The bounds are exclusive.
        if (!(pM1->mat[i] + kmEpsilon > pM2->mat[i] && pM1->mat[i] - kmEpsilon < pM2->mat[i])) {
            return 0;
        }
    }
    return 1;
}

kmMat4* kmMat4Transpose(kmMat4* pOut, const kmMat4* pIn) {
    // Goes through a local because pOut may be pIn: t.mat[1] takes pIn->mat[4], and t.mat[4] still
    // needs the old pIn->mat[1].
    kmMat4 t;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            t.mat[c * 4 + r] = pIn->mat[r * 4 + c];
        }
    }
    *pOut = t;
    return pOut;
}

// Each element is a row of pM1 times a column of pM2. For translations by 2 and 3 along x, mat[12]
// = a[0] * b[12] + a[12] * b[15] = 1 * 3 + 2 * 1 = 5. The product is collected in r, since
// kmGLMultMatrix passes one matrix as both pOut and pM1.
kmMat4* kmMat4Multiply(kmMat4* pOut, const kmMat4* pM1, const kmMat4* pM2) {
    const kmScalar* a = pM1->mat;
    const kmScalar* b = pM2->mat;
    kmMat4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            r.mat[c * 4 + row] =
                a[row] * b[c * 4] + a[4 + row] * b[c * 4 + 1] + a[8 + row] * b[c * 4 + 2] + a[12 + row] * b[c * 4 + 3];
        }
    }
    *pOut = r;
    return pOut;
}

kmMat4* kmMat4Inverse(kmMat4* pOut, const kmMat4* pM) {
    // Cofactor expansion; the determinant decides singularity exactly, with
    // no tolerance, so tiny but valid scales still invert.
    const kmScalar* m = pM->mat;
    // Holds the adjugate, that is the cofactors already transposed. Being separate from pOut, it
    // lets every term read the original elements when pOut is pM, and leaves pOut alone if the
    // inversion fails.
    kmScalar inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];

    // Row 0 of the adjugate times column 0 of pM. For a scaling by 2, 4 and 5, inv[0] = 4 * 5 * 1
    // = 20 and det = 2 * 20 = 40, so mat[0] becomes 20 / 40 = 0.5.
    kmScalar det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // A determinant that overflowed or became NaN is refused like a zero one, so callers must be
    // ready for null.
    if (det == 0.0f || !std::isfinite(det)) {
        return nullptr;
    }
    kmScalar invDet = 1.0f / det;
    for (int i = 0; i < 16; ++i) {
        pOut->mat[i] = inv[i] * invDet;
    }
    return pOut;
}

kmMat4* kmMat4Translation(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z) {
    kmMat4Identity(pOut);
    pOut->mat[12] = x;
    pOut->mat[13] = y;
    pOut->mat[14] = z;
    return pOut;
}

kmMat4* kmMat4Scaling(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z) {
    kmMat4Identity(pOut);
    pOut->mat[0] = x;
    pOut->mat[5] = y;
    pOut->mat[10] = z;
    return pOut;
}

// Column 0 is the image of the x axis: at a quarter turn c = 0 and s = 1, so (1, 0, 0) goes to (0,
// 1, 0). Exchanging the signs of mat[1] and mat[4] would turn the other way.
kmMat4* kmMat4RotationZ(kmMat4* pOut, kmScalar radians) {
    kmMat4Identity(pOut);
    kmScalar c = std::cos(radians);
    kmScalar s = std::sin(radians);
    pOut->mat[0] = c;
    pOut->mat[1] = s;
    pOut->mat[4] = -s;
    pOut->mat[5] = c;
    return pOut;
}

// Maps each range onto -1..1. With left = 0 and right = 480, mat[0] = 2 / 480 and tx = -1, so x =
// 0 gives -1 and x = 480 gives 1. The depth scale is negative because the view looks along -z: z =
// -nearVal gives -1. The two ends of each range must differ, since their difference is a divisor.
kmMat4* kmMat4OrthographicProjection(kmMat4* pOut, kmScalar left, kmScalar right, kmScalar bottom, kmScalar top,
                                     kmScalar nearVal, kmScalar farVal) {
    kmScalar tx = -((right + left) / (right - left));
    kmScalar ty = -((top + bottom) / (top - bottom));
    kmScalar tz = -((farVal + nearVal) / (farVal - nearVal));
    kmMat4Identity(pOut);
    pOut->mat[0] = 2.0f / (right - left);
    pOut->mat[5] = 2.0f / (top - bottom);
    pOut->mat[10] = -2.0f / (farVal - nearVal);
    pOut->mat[12] = tx;
    pOut->mat[13] = ty;
    pOut->mat[14] = tz;
    return pOut;
}

// Half the field of view sets the scale: for 90 degrees the cotangent of 45 degrees is 1, so
// mat[5] = 1, and an aspect of 2 makes mat[0] = 0.5.
kmMat4* kmMat4PerspectiveProjection(kmMat4* pOut, kmScalar fovY, kmScalar aspect, kmScalar zNear, kmScalar zFar) {
    kmScalar r = kmDegreesToRadians(fovY / 2.0f);
    kmScalar deltaZ = zFar - zNear;
    kmScalar s = std::sin(r);
    // Each of these three ends up as a divisor. Testing them before the first write is what keeps
    // pOut untouched on failure.
    if (deltaZ == 0.0f || s == 0.0f || aspect == 0.0f) {
        return nullptr;
    }
    kmScalar cotangent = std::cos(r) / s;
    kmMat4Identity(pOut);
    pOut->mat[0] = cotangent / aspect;
    pOut->mat[5] = cotangent;
    pOut->mat[10] = -(zFar + zNear) / deltaZ;
    // Makes the resulting w equal to -z, so that dividing by w shrinks distant points. For this,
    // mat[15] must also lose the 1 that the identity put there.
    pOut->mat[11] = -1.0f;
    pOut->mat[14] = -2.0f * zNear * zFar / deltaZ;
    pOut->mat[15] = 0.0f;
    return pOut;
}

// Derives the camera's forward f, right s and upward u. From eye (0, 0, 5) to the origin with up
// (0, 1, 0), f = (0, 0, -1), s = (1, 0, 0) and u = (0, 1, 0). Eye and center must differ and up
// must not be parallel to f, or s comes out as zero.
kmMat4* kmMat4LookAt(kmMat4* pOut, const kmVec3* pEye, const kmVec3* pCenter, const kmVec3* pUp) {
    kmVec3 f, up, s, u;
    kmVec3Subtract(&f, pCenter, pEye);
    kmVec3Normalize(&f, &f);
    kmVec3Normalize(&up, pUp);
    kmVec3Cross(&s, &f, &up);
    // The cross product of two unit vectors is as long as the sine of their angle, so s needs
    // scaling. u does not, because s and f are perpendicular unit vectors; it also corrects an up
    // that was not perpendicular to f.
    kmVec3Normalize(&s, &s);
    kmVec3Cross(&u, &s, &f);

    kmMat4 view;
    kmMat4Identity(&view);
    // The axes are written as rows, which gives the inverse of the camera's rotation. f is negated
    // because the view looks along -z.
    view.mat[0] = s.x;
    view.mat[4] = s.y;
    view.mat[8] = s.z;
    view.mat[1] = u.x;
    view.mat[5] = u.y;
    view.mat[9] = u.z;
    view.mat[2] = -f.x;
    view.mat[6] = -f.y;
    view.mat[10] = -f.z;

    kmMat4 translate;
    kmMat4Translation(&translate, -pEye->x, -pEye->y, -pEye->z);
    // The translation applies first, bringing the eye to the origin before the rotation about it.
    return kmMat4Multiply(pOut, &view, &translate);
}

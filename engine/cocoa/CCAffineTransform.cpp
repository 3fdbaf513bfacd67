/*
 * Builds, combines and applies 2D affine transforms as plain values: each function returns a new
 * record and leaves its arguments untouched. Translating or rotating puts the new step before the
 * mapping that t already does, so CCAffineTransformTranslate(t, x, y) gives the same mapping as
 * concatenating a pure translation with t, in that order.
 */
#include "cocoa/CCAffineTransform.h"

#include <algorithm>
#include <cmath>

namespace engine {

// constinit forces compile-time initialisation, so static initialisers in other source files can
// already read it.
constinit const CCAffineTransform CCAffineTransformIdentity = {1.f, 0.f, 0.f, 1.f, 0.f, 0.f};

CCAffineTransform __CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return CCAffineTransform{a, b, c, d, tx, ty};
}

CCAffineTransform CCAffineTransformMakeIdentity() { return __CCAffineTransformMake(1.f, 0.f, 0.f, 1.f, 0.f, 0.f); }

CCPoint __CCPointApplyAffineTransform(const CCPoint& point, const CCAffineTransform& t) {
    double x = static_cast<double>(t.a) * point.x + static_cast<double>(t.c) * point.y + t.tx;
    double y = static_cast<double>(t.b) * point.x + static_cast<double>(t.d) * point.y + t.ty;
    return CCPoint(static_cast<float>(x), static_cast<float>(y));
}

CCRect CCRectApplyAffineTransform(const CCRect& rect, const CCAffineTransform& t) {
    float top = rect.getMinY();
    float left = rect.getMinX();
    float right = rect.getMaxX();
    float bottom = rect.getMaxY();

    CCPoint topLeft = __CCPointApplyAffineTransform(CCPoint(left, top), t);
    CCPoint topRight = __CCPointApplyAffineTransform(CCPoint(right, top), t);
    CCPoint bottomLeft = __CCPointApplyAffineTransform(CCPoint(left, bottom), t);
    CCPoint bottomRight = __CCPointApplyAffineTransform(CCPoint(right, bottom), t);

    // Rotation or mirroring can make any corner the extreme one, so all four are compared. A
    // quarter turn (0, 1, -1, 0, 0, 0) takes the box at (0, 0) sized 2 x 1 to the box at (-1, 0)
    // sized 1 x 2.
    float minX = std::min({topLeft.x, topRight.x, bottomLeft.x, bottomRight.x});
    float maxX = std::max({topLeft.x, topRight.x, bottomLeft.x, bottomRight.x});
    float minY = std::min({topLeft.y, topRight.y, bottomLeft.y, bottomRight.y});
    float maxY = std::max({topLeft.y, topRight.y, bottomLeft.y, bottomRight.y});
    return CCRect(minX, minY, maxX - minX, maxY - minY);
}

CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform& t, float tx, float ty) {
    // The offset goes through the axes first: with a scale of 2, translating by (3, 0) adds 6 to
    // tx.
    return __CCAffineTransformMake(t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty);
}

CCAffineTransform CCAffineTransformRotate(const CCAffineTransform& t, float angle) {
    float s = sinf(angle);
    float c = cosf(angle);
    // The angle is in radians. Rotating the identity gives (c, s, -s, c); tx and ty stay, because
    // the turn is about the transform's own origin.
    return __CCAffineTransformMake(t.a * c + t.c * s, t.b * c + t.d * s, t.c * c - t.a * s, t.d * c - t.b * s, t.tx,
                                   t.ty);
}

CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2) {
    // Order matters: scaling by 2 and then moving by 5 gives tx = 5, while moving first and then
    // scaling gives tx = 10.
    return __CCAffineTransformMake(t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d, t1.c * t2.a + t1.d * t2.c,
                                   t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                                   t1.tx * t2.b + t1.ty * t2.d + t2.ty);
}

CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t) {
    // Despite its name this holds the reciprocal of the determinant. For a scale of 2 with tx = 6
    // it is 0.25, giving a = 0.5 and tx = -3, which takes 10 back to 2.
    float determinant = 1 / (t.a * t.d - t.b * t.c);
    return __CCAffineTransformMake(determinant * t.d, -determinant * t.b, -determinant * t.c, determinant * t.a,
                                   determinant * (t.c * t.ty - t.d * t.tx), determinant * (t.b * t.tx - t.a * t.ty));
}

} // namespace engine

// The point helpers: free-function forms of the CCPoint members, clamping and
// the intersection of two infinite lines.
#pragma once

#include "cocoa/CCGeometry.h"

namespace engine {

inline CCPoint ccpAdd(const CCPoint& v1, const CCPoint& v2) { return v1 + v2; }
inline CCPoint ccpSub(const CCPoint& v1, const CCPoint& v2) { return v1 - v2; }
inline CCPoint ccpNeg(const CCPoint& v) { return -v; }
inline CCPoint ccpMult(const CCPoint& v, float s) { return v * s; }
inline CCPoint ccpMidpoint(const CCPoint& v1, const CCPoint& v2) { return (v1 + v2) / 2.f; }
inline float ccpDot(const CCPoint& v1, const CCPoint& v2) { return v1.dot(v2); }
inline CCPoint ccpPerp(const CCPoint& v) { return v.getPerp(); }
inline float ccpLength(const CCPoint& v) { return v.getLength(); }
inline float ccpDistance(const CCPoint& v1, const CCPoint& v2) { return (v1 - v2).getLength(); }
inline float ccpDistanceSQ(const CCPoint& v1, const CCPoint& v2) { return (v1 - v2).getLengthSq(); }
inline CCPoint ccpNormalize(const CCPoint& v) { return v.normalize(); }
inline float ccpToAngle(const CCPoint& v) { return v.getAngle(); }
inline CCPoint ccpFromSize(const CCSize& s) { return CCPoint(s); }
inline CCPoint ccpLerp(const CCPoint& a, const CCPoint& b, float alpha) { return a.lerp(b, alpha); }
inline CCPoint ccpRotateByAngle(const CCPoint& v, const CCPoint& pivot, float angle) {
    return v.rotateByAngle(pivot, angle);
}

// Swaps the bounds first when min > max; then min, value or max.
float clampf(float value, float min_inclusive, float max_inclusive);
CCPoint ccpClamp(const CCPoint& p, const CCPoint& min_inclusive, const CCPoint& max_inclusive);

// Whether the lines AB and CD meet. On a crossing, S and T are the fractions
// along AB and CD (A + S (B - A) = C + T (D - C)); coincident lines count as
// meeting. False, S and T untouched, when A == B or C == D exactly.
bool ccpLineIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D, float* S, float* T);

} // namespace engine

/*
 * Clamps numbers and points and intersects two infinite lines by solving for the fraction along
 * each.
 */
#include "support/CCPointExtension.h"

#include <utility>

namespace engine {

float clampf(float value, float min_inclusive, float max_inclusive) {
    if (min_inclusive > max_inclusive) {
        std::swap(min_inclusive, max_inclusive);
    }
    return value < min_inclusive ? min_inclusive : value < max_inclusive ? value : max_inclusive;
}

CCPoint ccpClamp(const CCPoint& p, const CCPoint& min_inclusive, const CCPoint& max_inclusive) {
    return CCPoint(clampf(p.x, min_inclusive.x, max_inclusive.x), clampf(p.y, min_inclusive.y, max_inclusive.y));
}

bool ccpLineIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D, float* S, float* T) {
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y)) {
        return false;
    }
    const float BAx = B.x - A.x;
    const float BAy = B.y - A.y;
    const float DCx = D.x - C.x;
    const float DCy = D.y - C.y;
    const float ACx = A.x - C.x;
    const float ACy = A.y - C.y;

    // Zero when the directions are parallel; S and T then keep the undivided numerators, not
    // fractions. For A(0,0), B(4,0), C(1,-1), D(1,1) it is 8, with numerators 2 and 4, so S = 0.25
    // and T = 0.5, the point (1,0).
    const float denom = DCy * BAx - DCx * BAy;
    *S = DCx * ACy - DCy * ACx;
    *T = BAx * ACy - BAy * ACx;

    if (denom == 0) {
        // Parallel; the lines coincide when either numerator vanishes too.
        return *S == 0 || *T == 0;
    }
    *S = *S / denom;
    *T = *T / denom;
    // Also true when the crossing lies outside both segments; a segment test needs S and T within
    // 0 to 1.
    return true;
}

} // namespace engine

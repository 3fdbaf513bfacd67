// The vectors, scalars, boxes, areas and moments of the older physics
// interface, in float arithmetic (see ChipmunkShim.h).
#include "ChipmunkShimPrivate.h"

namespace cp61 {

using namespace shim;

// -- vectors and scalars ---------------------------------------------------
Vect cpvadd(Vect a, Vect b) { return {a.x + b.x, a.y + b.y}; }
float cpvdot(Vect a, Vect b) { return a.x * b.x + a.y * b.y; }
// Positive when b lies counter-clockwise of a: (1, 0) and (0, 1) give 1. The polygon functions
// below depend on this sign.
float cpvcross(Vect a, Vect b) { return a.x * b.y - a.y * b.x; }
Vect cpvsub(Vect a, Vect b) { return {a.x - b.x, a.y - b.y}; }
Vect cpvmult(Vect v, float s) { return {v.x * s, v.y * s}; }
float cpvlengthsq(Vect v) { return cpvdot(v, v); }
float cpvlength(Vect v) { return std::sqrt(cpvdot(v, v)); }
// Needs a non-zero vector: (0, 0) would give 0 times infinity, which is NaN. cpvnormalize_safe
// returns the zero vector instead.
Vect cpvnormalize(Vect v) { return cpvmult(v, 1.0f / cpvlength(v)); }
Vect cpvnormalize_safe(Vect v) { return (v.x == 0.0f && v.y == 0.0f) ? Vect{} : cpvnormalize(v); }
// A vector within len comes back unchanged, so the zero vector does not reach cpvnormalize.
Vect cpvclamp(Vect v, float len) { return (cpvdot(v, v) > len * len) ? cpvmult(cpvnormalize(v), len) : v; }
float cpvdist(Vect a, Vect b) { return cpvlength(cpvsub(a, b)); }
float cpvdistsq(Vect a, Vect b) { return cpvlengthsq(cpvsub(a, b)); }
int cpveql(Vect a, Vect b) { return a.x == b.x && a.y == b.y; }
Vect cpvforangle(float a) { return {std::cos(a), std::sin(a)}; }
Vect cpvlerp(Vect a, Vect b, float t) { return cpvadd(cpvmult(a, 1.0f - t), cpvmult(b, t)); }
// Moves from a towards b by at most d, without overshooting: from (0, 0) to (10, 0), d = 3 gives
// (3, 0) and d = 20 gives (10, 0).
Vect cpvlerpconst(Vect a, Vect b, float d) { return cpvadd(a, cpvclamp(cpvsub(b, a), d)); }
// Strict, so points exactly d apart are not near.
int cpvnear(Vect a, Vect b, float d) { return cpvdistsq(a, b) < d * d; }
Vect cpvneg(Vect v) { return {-v.x, -v.y}; }
Vect cpvperp(Vect v) { return {-v.y, v.x}; }
Vect cpvrperp(Vect v) { return {v.y, -v.x}; }
// b need not have length 1, as the division by its square makes up for it: (3, 4) on (2, 0) gives
// 6 / 4 * (2, 0) = (3, 0).
Vect cpvproject(Vect a, Vect b) { return cpvmult(b, cpvdot(a, b) / cpvdot(b, b)); }
// Multiplies the two as complex numbers. A b of length 1, as from cpvforangle, only turns a;
// another length scales it as well. cpvunrotate turns the other way.
Vect cpvrotate(Vect a, Vect b) { return {a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x}; }
Vect cpvunrotate(Vect a, Vect b) { return {a.x * b.x + a.y * b.y, a.y * b.x - a.x * b.y}; }
float cpvtoangle(Vect v) { return std::atan2(v.y, v.x); }
float cpfabs(float f) { return std::fabs(f); }
float cpfmax(float a, float b) { return a > b ? a : b; }
float cpfmin(float a, float b) { return a < b ? a : b; }
// The upper bound is applied last, so it wins if min is above max.
float cpfclamp(float f, float min, float max) { return cpfmin(cpfmax(f, min), max); }
float cpfclamp01(float f) { return cpfmax(0.0f, cpfmin(f, 1.0f)); }
float cpflerp(float a, float b, float t) { return a * (1.0f - t) + b * t; }
float cpflerpconst(float a, float b, float d) { return a + cpfclamp(b - a, -d, d); }

Vect cpvslerp(Vect a, Vect b, float t) {
    float dot = cpvdot(cpvnormalize(a), cpvnormalize(b));
    // Rounding can push the dot product of two unit vectors slightly past 1, and acos would then
    // return NaN.
    float omega = std::acos(cpfclamp(dot, -1.0f, 1.0f));
    // At tiny angles sin(omega) is close to zero and the division below loses its precision; a
    // straight blend is practically the same there.
    if (omega < 1e-3f) {
        return cpvlerp(a, b, t);
    }
    float denom = 1.0f / std::sin(omega);
    // For (1, 0) and (0, 1) at t = 0.5, omega is a quarter turn and both weights are about 0.707,
    // so the result stays on the unit circle.
    return cpvadd(cpvmult(a, std::sin((1.0f - t) * omega) * denom), cpvmult(b, std::sin(t * omega) * denom));
}

Vect cpvslerpconst(Vect a, Vect b, float angle) {
    float dot = cpvdot(cpvnormalize(a), cpvnormalize(b));
    float omega = std::acos(cpfclamp(dot, -1.0f, 1.0f));
    // The step becomes a fraction of the whole angle, at most 1: 30 of 90 degrees gives t = 1/3.
    return cpvslerp(a, b, cpfmin(angle, omega) / omega);
}

// -- boxes, moments, areas -------------------------------------------------
BB cpBBNew(float l, float b, float r, float t) { return {l, b, r, t}; }
BB cpBBNewForCircle(Vect p, float r) { return {p.x - r, p.y - r, p.x + r, p.y + r}; }
float cpBBArea(BB bb) { return (bb.r - bb.l) * (bb.t - bb.b); }
int cpBBContainsBB(BB a, BB b) { return a.l <= b.l && a.r >= b.r && a.b <= b.b && a.t >= b.t; }
int cpBBContainsVect(BB bb, Vect v) { return bb.l <= v.x && bb.r >= v.x && bb.b <= v.y && bb.t >= v.y; }
// Boxes that only touch at an edge count as intersecting.
int cpBBIntersects(BB a, BB b) { return a.l <= b.r && b.l <= a.r && a.b <= b.t && b.b <= a.t; }
BB cpBBMerge(BB a, BB b) { return {cpfmin(a.l, b.l), cpfmin(a.b, b.b), cpfmax(a.r, b.r), cpfmax(a.t, b.t)}; }
BB cpBBExpand(BB bb, Vect v) { return {cpfmin(bb.l, v.x), cpfmin(bb.b, v.y), cpfmax(bb.r, v.x), cpfmax(bb.t, v.y)}; }
float cpBBMergedArea(BB a, BB b) { return cpBBArea(cpBBMerge(a, b)); }
Vect cpBBClampVect(BB bb, Vect v) { return {cpfclamp(v.x, bb.l, bb.r), cpfclamp(v.y, bb.b, bb.t)}; }

// Returns how far along a to b the segment enters the box, as a fraction: 0 if it starts inside,
// kInf if it misses. For a box from (0, 0) to (2, 2) and a segment from (-2, 1) to (2, 1), x is
// inside from 0.5 to 1 and y throughout, so the result is 0.5.
float cpBBSegmentQuery(BB bb, Vect a, Vect b) {
    float idx = 1.0f / (b.x - a.x);
    // For a segment that runs along an edge, idx is infinite and the product would be 0 times
    // infinity, NaN; an infinite bound stands in for it.
    float tx1 = (bb.l == a.x ? -kInf : (bb.l - a.x) * idx);
    float tx2 = (bb.r == a.x ? kInf : (bb.r - a.x) * idx);
    float txmin = cpfmin(tx1, tx2);
    float txmax = cpfmax(tx1, tx2);
    float idy = 1.0f / (b.y - a.y);
    float ty1 = (bb.b == a.y ? -kInf : (bb.b - a.y) * idy);
    float ty2 = (bb.t == a.y ? kInf : (bb.t - a.y) * idy);
    float tymin = cpfmin(ty1, ty2);
    float tymax = cpfmax(ty1, ty2);
    // The segment's line crosses the box only if the x and y intervals overlap; the test after it
    // asks whether that overlap falls between a and b.
    if (tymin <= txmax && txmin <= tymax) {
        float min = cpfmax(txmin, tymin);
        float max = cpfmin(txmax, tymax);
        if (0.0f <= max && min <= 1.0f) {
            return cpfmax(min, 0.0f);
        }
    }
    return kInf;
}
int cpBBIntersectsSegment(BB bb, Vect a, Vect b) { return cpBBSegmentQuery(bb, a, b) != kInf; }

Vect cpBBWrapVect(BB bb, Vect v) {
    float ix = std::fabs(bb.r - bb.l);
    float modx = std::fmod(v.x - bb.l, ix);
    // fmod keeps the sign of its first argument, so results below the edge are moved up by one
    // width: in a box from 0 to 10, -3 becomes 7 and 13 becomes 3. A remainder of exactly 0 goes
    // to the far edge, so 0 becomes 10.
    float x = (modx > 0.0f) ? modx : modx + ix;
    float iy = std::fabs(bb.t - bb.b);
    float mody = std::fmod(v.y - bb.b, iy);
    float y = (mody > 0.0f) ? mody : mody + iy;
    return {x + bb.l, y + bb.b};
}

// The area of a ring; fabs lets the two radii come in either order, and one of them 0 gives a full
// disc.
float cpAreaForCircle(float r1, float r2) { return static_cast<float>(M_PI) * std::fabs(r1 * r1 - r2 * r2); }
// Two half discs of radius r plus a rectangle 2r wide between a and b.
float cpAreaForSegment(Vect a, Vect b, float r) { return r * (static_cast<float>(M_PI) * r + 2.0f * cpvdist(a, b)); }
float cpMomentForBox(float m, float width, float height) { return m * (width * width + height * height) / 12.0f; }
float cpMomentForBox2(float m, BB box) {
    Vect offset = cpvmult(Vect{box.l + box.r, box.b + box.t}, 0.5f);
    // The parallel axis rule adds mass times squared distance of the box's centre from the origin.
    // For mass 3 and a box from (0, 0) to (2, 2) that is 2 + 3 * 2 = 8.
    return cpMomentForBox(m, box.r - box.l, box.t - box.b) + m * cpvlengthsq(offset);
}
float cpMomentForCircle(float m, float r1, float r2, Vect offset) {
    return m * (0.5f * (r1 * r1 + r2 * r2) + cpvlengthsq(offset));
}
float cpMomentForSegment(float m, Vect a, Vect b) {
    Vect offset = cpvmult(cpvadd(a, b), 0.5f);
    // A thin rod, without any radius: length squared over 12 about its middle, then moved to the
    // origin.
    return m * (cpvdistsq(b, a) / 12.0f + cpvlengthsq(offset));
}

// The older sign convention: clockwise outlines have a positive area.
float cpAreaForPoly(const std::vector<Vect>& verts) {
    float area = 0.0f;
    size_t n = verts.size();
    for (size_t i = 0; i < n; i++) {
        // The remainder closes the outline by joining the last vertex to the first. For (0, 0),
        // (0, 1), (1, 1), (1, 0), which is clockwise, the sum is -2 and the result 1.
        area += cpvcross(verts[i], verts[(i + 1) % n]);
    }
    return -area / 2.0f;
}

float cpMomentForPoly(float m, const std::vector<Vect>& verts, Vect offset) {
    float sum1 = 0.0f;
    float sum2 = 0.0f;
    size_t n = verts.size();
    for (size_t i = 0; i < n; i++) {
        Vect v1 = cpvadd(verts[i], offset);
        Vect v2 = cpvadd(verts[(i + 1) % n], offset);
        float a = cpvcross(v2, v1);
        float b = cpvdot(v1, v1) + cpvdot(v1, v2) + cpvdot(v2, v2);
        sum1 += a * b;
        sum2 += a;
    }
    // Winding does not matter, as both sums change sign with it. For mass 6, no offset and the
    // unit square above, this is 6 * 8 / (6 * 2) = 4. The outline must enclose some area, or sum2
    // is 0.
    return (m * sum1) / (6.0f * sum2);
}

Vect cpCentroidForPoly(const std::vector<Vect>& verts) {
    float sum = 0.0f;
    Vect vsum;
    size_t n = verts.size();
    for (size_t i = 0; i < n; i++) {
        Vect v1 = verts[i];
        Vect v2 = verts[(i + 1) % n];
        float cross = cpvcross(v1, v2);
        sum += cross;
        vsum = cpvadd(vsum, cpvmult(cpvadd(v1, v2), cross));
    }
    // The signed sums cancel the winding here as well: the clockwise unit square gives (-3, -3) /
    // (3 * -2) = (0.5, 0.5). An outline without area would divide by zero.
    return cpvmult(vsum, 1.0f / (3.0f * sum));
}

// Nothing to do: Chipmunk 7 needs no start-up call.
void cpInitChipmunk() {}
void cpResetShapeIdCounter() {}

} // namespace cp61

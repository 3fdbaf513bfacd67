/*
 * Widens a polyline into a triangle strip by pushing each point half the stroke to both sides,
 * then swaps vertex pairs that came out crossed, using ccVertexLineIntersect for the test.
 */
#include "support/CCVertex.h"

#include "support/CCPointExtension.h"

#include <cmath>

namespace engine {

void ccVertexLineToPolygon(CCPoint* points, float stroke, ccVertex2F* vertices, unsigned int offset,
                           unsigned int nuPoints) {
    // From here nuPoints is the end index, not a count. When offset is above 0 the first new point
    // also reads points[offset - 1], so earlier points must still be in the array.
    nuPoints += offset;
    if (nuPoints <= 1) {
        return;
    }
    stroke *= 0.5f;

    const unsigned int last = nuPoints - 1;
    for (unsigned int i = offset; i < nuPoints; i++) {
        const unsigned int idx = i * 2;
        const CCPoint p1 = points[i];
        CCPoint perpVector;

        if (i == 0) {
            perpVector = ccpPerp(ccpNormalize(ccpSub(p1, points[i + 1])));
        } else if (i == last) {
            perpVector = ccpPerp(ccpNormalize(ccpSub(points[i - 1], p1)));
        } else {
            const CCPoint p2 = points[i + 1];
            const CCPoint p0 = points[i - 1];
            const CCPoint p2p1 = ccpNormalize(ccpSub(p2, p1));
            const CCPoint p0p1 = ccpNormalize(ccpSub(p0, p1));

            // Angle between the two segments, in radians.
            const float angle = acosf(ccpDot(p2p1, p0p1));
            // Both directions point away from p1, so a straight run gives an angle near pi and a
            // hairpin one near 0. Near pi the two nearly cancel and their midpoint has no usable
            // direction, which is why the last branch uses the line from p0 to p2.
            if (angle < 1.2217305f) { // 70 degrees
                perpVector = ccpPerp(ccpNormalize(ccpMidpoint(p2p1, p0p1)));
            } else if (angle < 2.9670596f) { // 170 degrees
                perpVector = ccpNormalize(ccpMidpoint(p2p1, p0p1));
            } else {
                perpVector = ccpPerp(ccpNormalize(ccpSub(p2, p0)));
            }
        }
        perpVector = ccpMult(perpVector, stroke);

        vertices[idx] = vertex2(p1.x + perpVector.x, p1.y + perpVector.y);
        vertices[idx + 1] = vertex2(p1.x - perpVector.x, p1.y - perpVector.y);
    }

    // Untwist the strip where a pair of vertices came out crossed.
    offset = (offset == 0) ? 0 : offset - 1;
    // Starts one pair early so that the joint between the old strip and the first new pair is
    // tested as well; only the later pair of each step is rewritten.
    for (unsigned int i = offset; i < last; i++) {
        const unsigned int idx = i * 2;
        const unsigned int idx1 = idx + 2;

        const ccVertex2F p1 = vertices[idx];
        const ccVertex2F p2 = vertices[idx + 1];
        const ccVertex2F p3 = vertices[idx1];
        const ccVertex2F p4 = vertices[idx1 + 1];

        float s;
        // Tests the diagonals of the quad, which cross inside it when the pairs are in order. For
        // p1(0,1), p2(0,-1), p3(4,1), p4(4,-1) s is 0.5 and nothing changes; with p3 and p4
        // exchanged the lines are parallel and the pair is swapped.
        const bool fixVertex = !ccVertexLineIntersect(p1.x, p1.y, p4.x, p4.y, p2.x, p2.y, p3.x, p3.y, &s);
        if (fixVertex || s < 0.0f || s > 1.0f) {
            vertices[idx1] = p4;
            vertices[idx1 + 1] = p3;
        }
    }
}

bool ccVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy, float* T) {
    if ((Ax == Bx && Ay == By) || (Cx == Dx && Cy == Dy)) {
        return false;
    }

    // Translate so that A is the origin.
    Bx -= Ax;
    By -= Ay;
    Cx -= Ax;
    Cy -= Ay;
    Dx -= Ax;
    Dy -= Ay;

    const float distAB = sqrtf(Bx * Bx + By * By);
    const float theCos = Bx / distAB;
    const float theSin = By / distAB;

    // Rotate so that AB lies on the positive x axis.
    float newX = Cx * theCos + Cy * theSin;
    // The new x waits in newX because this line still needs the old Cx.
    Cy = Cy * theCos - Cx * theSin;
    Cx = newX;
    newX = Dx * theCos + Dy * theSin;
    Dy = Dy * theCos - Dx * theSin;
    Dx = newX;

    // Coincident lines end here too and give false, unlike in ccpLineIntersect; T is left unset.
    if (Cy == Dy) {
        return false;
    }

    *T = (Dx + (Cx - Dx) * Dy / (Dy - Cy)) / distAB;
    return true;
}

} // namespace engine

// Polyline helpers: a stroke polygon built from a line (the motion streak's
// triangle strip) and the crossing of two lines as a fraction of the first.
#pragma once

#include "ccTypes.h"

namespace engine {

// Writes two strip vertices per point, vertices[2i] and vertices[2i + 1], for
// the points offset .. offset + nuPoints - 1, keeping earlier vertices so a
// strip can be extended. Room for 2 (offset + nuPoints) vertices is needed.
void ccVertexLineToPolygon(CCPoint* points, float stroke, ccVertex2F* vertices, unsigned int offset,
                           unsigned int nuPoints);

// Where the line CD crosses the line AB, as the fraction T of the segment AB.
// False when A == B or C == D exactly, or when the lines are parallel.
bool ccVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy, float* T);

} // namespace engine

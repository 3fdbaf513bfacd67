// Drawing primitives: untextured shapes drawn at once from the caller's
// points, in one colour through the "ShaderPosition_uColor" program, inside
// some node's draw (so the model-view matrix is the node's). The points are
// used in place as client-side arrays. Main thread, GL context current.
#pragma once

#include "ccTypes.h"
#include "cocoa/CCGeometry.h"

namespace engine {

// Fills the axis-aligned rectangle with these opposite corners.
void ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color);
// Fills the polygon as a fan from its first point: convex polygons only.
void ccDrawSolidPoly(const CCPoint* poli, unsigned int numberOfPoints, ccColor4F color);
// The polyline through the points, closed into a loop when asked, in the
// primitives' colour (opaque white).
void ccDrawPoly(const CCPoint* vertices, unsigned int numOfVertices, bool closePolygon);
// Releases the program; the next primitive takes it again.
void ccDrawFree();

} // namespace engine

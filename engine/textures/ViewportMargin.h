// A wider viewport for one large draw, so that vertices a little past the
// edge of the view are not clipped. A rasteriser without a guard band clips
// every triangle that reaches past the viewport, and on the software one a
// single such vertex sends the whole run of vertices around it through the
// slow clipping path: sprites that overhang the edge by a pixel or two cost
// a batch a third of its frame.
//
// The viewport doubles about its centre and the x and y rows of the MVP
// matrix halve. Scaling by two is exact in binary floating point, so every
// vertex lands on the same window coordinates, bit for bit; the scissor box
// keeps the pixels outside the old viewport untouched. A triangle the old
// viewport would have cut is drawn whole instead, so a pixel on the cut edge
// may differ by the clipper's rounding. Only a draw whose vertex stage
// places vertices by CC_MVPMatrix alone may use it (the caller knows its
// program). Main thread only.
#pragma once

namespace engine {

class CCGLProgram;

class ViewportMargin {
public:
    // Widens the viewport and sets the program's (in use, its built-in
    // uniforms set) MVP matrix to match; false, with nothing changed, where
    // the viewport cannot double (an odd or empty size, past the largest
    // viewport) or the margin is off.
    static bool begin(CCGLProgram* program);
    // Puts back the viewport, the scissor state and the MVP matrix.
    static void end();

    // Off: draws keep the plain viewport (the pixels must not change).
    static void setEnabled(bool enabled);
    static bool isEnabled();
    // Draws widened since the process started.
    static unsigned int widenedDraws();
};

} // namespace engine

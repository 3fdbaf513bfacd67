// The off-screen GL context that every render test shares: the engine's own
// view, created headless (SDL's off-screen driver, an EGL pbuffer on Mesa),
// with its context current; small framebuffer targets to draw into; pixel
// read-back; and the image of a failed comparison written for a look.
//
// Render tests derive from RenderTest (DirectorRenderTest when they run the
// director) and name their suite *RenderTest, so they carry the ctest label
// render.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DirectorTest.h"
#include "EngineTest.h"
#include "platform/CCGL.h"

namespace engine {
class CCEGLView;
class CCNode;
} // namespace engine

namespace engine::test {

struct Pixel {
    uint8_t r, g, b, a;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// Each channel within tolerance of the expected one.
::testing::AssertionResult pixelNear(const Pixel& actual, const Pixel& expected, int tolerance);
std::ostream& operator<<(std::ostream& out, const Pixel& p);

// The shared headless view (frame width x height, and 8 stencil bits when
// asked for, on first use), its context current; null when no context can
// be made here.
CCEGLView* requireGLContext(int width = 64, int height = 64, bool stencil = false);

// The shared 64 x 64 view with or without stencil bits. The first view of the
// process is made as asked (each test runs in a process of its own); a view
// of the other kind is made again, with the caches that hold GL objects of
// the old context dropped.
void requireStencilView(bool stencil);

// The bound framebuffer's width x height pixels from the bottom-left, RGBA,
// rows packed tight, bottom row first.
std::vector<uint8_t> readPixels(int width, int height);

// A framebuffer with an RGBA8 colour texture of the given size, and a 16-bit
// depth buffer when asked for; bound while it lives (the previous binding
// and viewport come back afterwards).
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height, bool depth = false);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool complete() const { return m_complete; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // (x, y) from the bottom-left, as GL counts.
    Pixel pixel(int x, int y) const;
    std::vector<uint8_t> pixels() const;
    // Writes the target to <build>/render-failures/<name>.png and returns the path.
    std::string save(const std::string& name) const;

private:
    int m_width;
    int m_height;
    GLuint m_framebuffer;
    GLuint m_texture;
    GLuint m_depth;
    GLint m_previousFramebuffer;
    GLint m_previousViewport[4];
    bool m_complete;
};

// Projection mapping (0, 0)-(width, height) onto the target, identity model-view.
void pixelProjection(int width, int height);

// Readies the target for drawing: cleared to transparent black, a projection
// of one unit per pixel with (0, 0) at the bottom-left, identity model-view.
void beginPixelFrame(OffscreenTarget& target);

// The box of an image's lit pixels: those whose channel is above a threshold.
struct Ink {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    bool any() const { return maxX >= 0; }
    double centreX() const { return (minX + maxX) / 2.0; }
    double centreY() const { return (minY + maxY) / 2.0; }
};

// The lit pixels of RGBA rows fromY to toY (inclusive) of an image width wide.
Ink inkOf(const uint8_t* rgba, int width, int fromY, int toY, int channel, int threshold);

// Draws a node tree into the target: beginPixelFrame, then node->visit().
void renderNodeTree(CCNode* node, OffscreenTarget& target);

// Compares two images of width x height RGBA pixels (bottom row first, as
// read back), each channel within tolerance. On failure writes
// <name>-actual.png, <name>-expected.png and <name>-diff.png (differing pixels
// white on black) under <build>/render-failures/ and names them.
::testing::AssertionResult imagesNear(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected,
                                      int width, int height, int tolerance, const std::string& name);

// Compares the target with the golden PNG at goldenPath (a file's top row is
// the image's top). With VELMO_UPDATE_GOLDEN=1 in the environment the golden
// image is (re)written from the target instead, and the check passes. The
// image decoder premultiplies, so golden pixels should be opaque or clear.
::testing::AssertionResult matchesGolden(const OffscreenTarget& target, const std::string& goldenPath, int tolerance,
                                         const std::string& name);

// Fixture: fresh pools, the shared context, a clean GL state cache and fresh
// matrix stacks. A test fails at once when there is no context.
class RenderTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
    CCEGLView* view = nullptr;
};

// Render tests that also run the director (content scale factor, texture
// defaults, frames): the render base with a fresh director on a fixed-step
// clock, purged at the end.
using DirectorRenderTest = DirectorFixture<RenderTest>;

} // namespace engine::test

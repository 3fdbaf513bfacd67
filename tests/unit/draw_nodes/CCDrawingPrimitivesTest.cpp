// The drawing primitives: the pixels a filled rectangle and polygon cover,
// open and closed polylines in opaque white, one draw each, and the program
// held until ccDrawFree.
#include <gtest/gtest.h>

#include "GLTestContext.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"

#include <string>

using namespace engine;
using namespace engine::test;

namespace engine {
// A running total over the whole process, so the tests compare differences around a single call.
extern unsigned int g_uNumberOfDraws;
}

namespace {

constexpr Pixel kOpaqueGreen{0, 255, 0, 255}, kWhite{255, 255, 255, 255}, kTransparent{0, 0, 0, 0};

// Releases the primitives' shared program after each test, so no test starts with a program
// another one left behind. The release comes before the base TearDown, while what RenderTest set
// up is still there.
class DrawingPrimitivesRenderTest : public RenderTest {
protected:
    void TearDown() override {
        ccDrawFree();
        RenderTest::TearDown();
    }
};

struct PixelProbe {
    int x, y;
    Pixel expected;
};

::testing::AssertionResult covers(const OffscreenTarget& target, std::initializer_list<PixelProbe> probes,
                                  const std::string& name) {
    // Stops at the first pixel that differs and reports its position, both colours and the saved
    // image. The tolerance is 0, so these primitives have to match to the byte.
    for (const PixelProbe& p : probes) {
        Pixel actual = target.pixel(p.x, p.y);
        if (!pixelNear(actual, p.expected, 0)) {
            return ::testing::AssertionFailure() << "(" << p.x << ", " << p.y << ") is " << actual << ", not "
                                                 << p.expected << "; image at " << target.save(name);
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(DrawingPrimitivesRenderTest, SolidShapesFillExactlyTheirPixels) {
    OffscreenTarget target(32, 32);
    ASSERT_TRUE(target.complete());
    // Each drawing gets its own frame, so the probes see that drawing alone.
    beginPixelFrame(target);
    unsigned int before = g_uNumberOfDraws;
    ccDrawSolidRect(CCPoint(2, 4), CCPoint(10, 20), {0, 1, 0, 1});
    EXPECT_EQ(g_uNumberOfDraws - before, 1u);
    // Pixels with their centre inside [2, 10] x [4, 20]: columns 2-9, rows 4-19.
    EXPECT_TRUE(covers(target,
                       {{2, 4, kOpaqueGreen},
                        {9, 19, kOpaqueGreen},
                        {5, 10, kOpaqueGreen},
                        {1, 10, kTransparent},
                        {10, 10, kTransparent},
                        {5, 3, kTransparent},
                        {5, 20, kTransparent}},
                       "primitives-rect"));

    // Corners given the other way round fill the same rectangle.
    beginPixelFrame(target);
    ccDrawSolidRect(CCPoint(10, 20), CCPoint(2, 4), {0, 1, 0, 1});
    EXPECT_TRUE(covers(target, {{2, 4, kOpaqueGreen}, {9, 19, kOpaqueGreen}, {1, 10, kTransparent}},
                       "primitives-rect-reversed"));

    // A triangle fan; the colour is the argument's, half alpha included.
    beginPixelFrame(target);
    const CCPoint triangle[] = {{16, 16}, {30, 16}, {16, 30}};
    // Alpha 0.5 is stored as 128 and red stays 255, so the colour is neither premultiplied nor
    // blended. The slanted side is x + y = 46: pixel (25, 17) has a centre sum of 43 and is
    // filled, (25, 25) has 51 and is not.
    ccDrawSolidPoly(triangle, 3, {1, 0, 0, 0.5f});
    EXPECT_TRUE(covers(target,
                       {{17, 17, {255, 0, 0, 128}},
                        {25, 17, {255, 0, 0, 128}},
                        {17, 25, {255, 0, 0, 128}},
                        {25, 25, kTransparent},
                        {15, 17, kTransparent}},
                       "primitives-poly"));
}

TEST_F(DrawingPrimitivesRenderTest, PolylinesAreOpenOrClosedInOpaqueWhite) {
    OffscreenTarget target(32, 32);
    beginPixelFrame(target);
    // On pixel centres, so the rasterised lines are exact.
    const CCPoint two[] = {{2.5f, 5.5f}, {20.5f, 5.5f}};
    unsigned int before = g_uNumberOfDraws;
    ccDrawPoly(two, 2, false);
    EXPECT_EQ(g_uNumberOfDraws - before, 1u);
    // The outermost probes stay a pixel inside the ends, at 3 and 19 on a line from 2 to 20, since
    // whether an end pixel is lit depends on the rasteriser's line rules.
    EXPECT_TRUE(covers(target,
                       {{3, 5, kWhite}, {12, 5, kWhite}, {19, 5, kWhite}, {12, 6, kTransparent}, {12, 4, kTransparent}},
                       "primitives-line"));

    // The left side is the edge from the last point back to the first, so it appears only when the
    // polyline is closed. The middle, (9, 15), stays clear in both cases, as nothing is filled.
    const CCPoint square[] = {{4.5f, 10.5f}, {14.5f, 10.5f}, {14.5f, 20.5f}, {4.5f, 20.5f}};
    struct Case {
        bool closed;
        Pixel leftSide;
    };
    for (Case c : {Case{false, kTransparent}, Case{true, kWhite}}) {
        SCOPED_TRACE(c.closed ? "closed" : "open");
        beginPixelFrame(target);
        ccDrawPoly(square, 4, c.closed);
        EXPECT_TRUE(covers(
            target, {{9, 10, kWhite}, {14, 15, kWhite}, {9, 20, kWhite}, {9, 15, kTransparent}, {4, 15, c.leftSide}},
            c.closed ? "primitives-loop" : "primitives-strip"));
    }
}

TEST_F(DrawingPrimitivesRenderTest, TheProgramIsHeldUntilFreed) {
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
    ASSERT_NE(program, nullptr);
    // The cache already holds the program, so the counts below are compared with this starting
    // value, not with a fixed number.
    unsigned int held = program->retainCount();
    OffscreenTarget target(8, 8);
    beginPixelFrame(target);
    const CCPoint line[] = {{0.5f, 0.5f}, {6.5f, 0.5f}};
    // The first primitive takes one reference and later ones reuse it, so the second call leaves
    // the count alone. After ccDrawFree the next primitive takes it again, and drawing still
    // works.
    ccDrawPoly(line, 2, false);
    EXPECT_EQ(program->retainCount(), held + 1);
    ccDrawPoly(line, 2, false);
    EXPECT_EQ(program->retainCount(), held + 1) << "taken once";
    ccDrawFree();
    EXPECT_EQ(program->retainCount(), held);
    ccDrawSolidRect(CCPoint(0, 0), CCPoint(8, 8), {0, 1, 0, 1});
    EXPECT_EQ(program->retainCount(), held + 1) << "taken again after the release";
    EXPECT_TRUE(covers(target, {{4, 4, kOpaqueGreen}}, "primitives-after-free"));
}

} // namespace

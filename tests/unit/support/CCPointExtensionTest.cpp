// Point helpers, polyline helpers, the next power of two, the GL matrix of a
// transform and the render value records.
#include "EngineTest.h"

#include "ccTypes.h"
#include "support/CCPointExtension.h"
#include "support/CCVertex.h"
#include "support/TransformUtils.h"
#include "support/ccUtils.h"

#include <cmath>
#include <utility>

using namespace engine;

namespace {

// Pins down the results of the point, line and matrix helpers and the small render value types,
// mostly at their edges: swapped bounds, zero vectors, parallel lines, overflow and NaN. The tests
// share no state and can run in any order. Inputs are mostly chosen so that float results are
// exact and can be compared for equality; tolerances appear where angles or square roots round.
// Several outputs are filled with a marker value first, to show whether a helper wrote them.
TEST(PointExtension, ClampSwapsItsBounds) {
    struct Case {
        float value, min, max, want;
    };
    const Case cases[] = {
        {5, 10, 0, 5}, {-1, 0, 10, 0}, {10, 0, 10, 10}, {11, 0, 10, 10}, {3, 0, 10, 3}, {-3, 10, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clampf(c.value, c.min, c.max), c.want) << c.value << " in " << c.min << ".." << c.max;
    }
    // Each axis is clamped by itself: x rises from -5 to 0 while y drops from 50 to 10.
    CCPoint p = ccpClamp(CCPoint(-5, 50), CCPoint(0, 0), CCPoint(10, 10));
    EXPECT_EQ(p.x, 0.f);
    EXPECT_EQ(p.y, 10.f);
}

TEST(PointExtension, HelpersForwardToThePointMembers) {
    // The points differ by (3, 4), so the distance is exactly 5 and its square 25; the dot product
    // is 1 * 4 + 2 * 6 = 16.
    const CCPoint a(1, 2), b(4, 6);
    EXPECT_TRUE(ccpAdd(a, b).equals(CCPoint(5, 8)));
    EXPECT_TRUE(ccpSub(b, a).equals(CCPoint(3, 4)));
    EXPECT_TRUE(ccpNeg(a).equals(CCPoint(-1, -2)));
    EXPECT_TRUE(ccpMult(a, 3).equals(CCPoint(3, 6)));
    EXPECT_TRUE(ccpMidpoint(a, b).equals(CCPoint(2.5f, 4)));
    EXPECT_EQ(ccpDot(a, b), 16.f);
    // A quarter turn counter-clockwise: (x, y) becomes (-y, x).
    EXPECT_TRUE(ccpPerp(a).equals(CCPoint(-2, 1)));
    EXPECT_EQ(ccpDistance(a, b), 5.f);
    EXPECT_EQ(ccpDistanceSQ(a, b), 25.f);
    EXPECT_EQ(ccpLength(CCPoint(3, 4)), 5.f);
    // A zero vector has no direction; it yields the unit x vector rather than a division by zero.
    EXPECT_TRUE(ccpNormalize(CCPointZero).equals(CCPoint(1, 0)));
    EXPECT_EQ(ccpToAngle(CCPoint(1, 0)), 0.f);
    EXPECT_TRUE(ccpFromSize(CCSize(7, 9)).equals(CCPoint(7, 9)));
    EXPECT_TRUE(ccpLerp(a, b, 1).equals(b));
    // Pi is rounded as a float, so the half turn is compared with a tolerance.
    CCPoint r = ccpRotateByAngle(CCPoint(2, 0), CCPointZero, static_cast<float>(M_PI));
    EXPECT_NEAR(r.x, -2, 1e-6);
    EXPECT_NEAR(r.y, 0, 1e-6);
}

TEST(PointExtension, LineIntersectTable) {
    struct Case {
        const char* what;
        CCPoint A, B, C, D;
        bool result;
        float S, T; // NAN: untouched
    };
    // S is the position of the crossing along AB and T along CD, as fractions of their lengths.
    // The lines are treated as endless: with AB from x 0 to 1 and a crossing at x = 3, S is 3 and
    // the result is still true. A line given by two equal points fails before either output is
    // written.
    const Case cases[] = {
        {"parallel keeps the numerators", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false, -1, -1},
        {"crossing", {0, 0}, {2, 0}, {1, -1}, {1, 1}, true, 0.5f, 0.5f},
        {"coincident", {0, 0}, {1, 0}, {2, 0}, {3, 0}, true, 0, 0},
        {"crossing beyond the segments", {0, 0}, {1, 0}, {3, -1}, {3, 1}, true, 3, 0.5f},
        {"A equals B", {1, 1}, {1, 1}, {0, 0}, {2, 2}, false, NAN, NAN},
        {"C equals D", {0, 0}, {2, 2}, {1, 0}, {1, 0}, false, NAN, NAN},
    };
    for (const Case& c : cases) {
        float s = NAN, t = NAN;
        EXPECT_EQ(ccpLineIntersect(c.A, c.B, c.C, c.D, &s, &t), c.result) << c.what;
        // NaN never equals itself, so untouched outputs need their own check.
        if (std::isnan(c.S)) {
            EXPECT_TRUE(std::isnan(s) && std::isnan(t)) << c.what;
        } else {
            EXPECT_FLOAT_EQ(s, c.S) << c.what;
            EXPECT_FLOAT_EQ(t, c.T) << c.what;
        }
    }
}

TEST(PointExtension, VertexLineHelpers) {
    CCPoint line[] = {{0, 0}, {10, 0}};
    ccVertex2F strip[4];
    // Each point yields two vertices, half the stroke to either side. With a stroke of 2 along the
    // x axis they lie at y -1 and 1, so the output needs room for twice the number of points.
    ccVertexLineToPolygon(line, 2, strip, 0, 2);
    const float want[4][2] = {{0, -1}, {0, 1}, {10, -1}, {10, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(strip[i].x, want[i][0]) << i;
        EXPECT_FLOAT_EQ(strip[i].y, want[i][1]) << i;
    }

    // A right angle: the middle pair sits on the bisector, at half the stroke.
    CCPoint corner[] = {{0, 0}, {10, 0}, {10, 10}};
    ccVertex2F bent[6];
    ccVertexLineToPolygon(corner, 2, bent, 0, 3);
    // Vertices 2 and 3 belong to the corner (10, 0). They must lie opposite each other around it,
    // at distance 1 and on a 45 degree line.
    EXPECT_NEAR(bent[2].x - 10, -(bent[3].x - 10), 1e-5);
    EXPECT_NEAR(std::hypot(bent[2].x - 10, bent[2].y), 1, 1e-5);
    EXPECT_NEAR(bent[2].x - 10, -(bent[2].y), 1e-5);

    // A single point writes nothing.
    ccVertex2F untouched[2] = {{42, 42}, {42, 42}};
    ccVertexLineToPolygon(line, 2, untouched, 0, 1);
    EXPECT_EQ(untouched[0].x, 42.f);

    float t = -1;
    EXPECT_TRUE(ccVertexLineIntersect(0, 0, 4, 0, 1, -1, 1, 1, &t));
    EXPECT_FLOAT_EQ(t, 0.25f);
    EXPECT_FALSE(ccVertexLineIntersect(0, 0, 4, 0, 0, 1, 4, 1, &t));
    EXPECT_FALSE(ccVertexLineIntersect(1, 1, 1, 1, 0, 0, 1, 0, &t));
}

TEST(PointExtension, NextPowerOfTwo) {
    // Powers of two map to themselves and zero stays zero. Above 0x80000000 no larger power fits
    // in 32 bits, and the result is 0.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 0},           {1, 1},    {2, 2},       {3, 4},       {5, 8},
        {64, 64},         {65, 128}, {1024, 1024}, {1025, 2048}, {0x80000000u, 0x80000000u},
        {0x80000001u, 0},
    };
    for (auto [in, out] : cases) {
        EXPECT_EQ(ccNextPOT(in), out) << in;
    }
}

TEST(PointExtension, AffineToGLMatrix) {
    const CCAffineTransform t = __CCAffineTransformMake(1, 2, 3, 4, 5, 6);
    float m[16];
    // Filled with 99 so that an entry the conversion skips, even one meant to be 0, shows up.
    for (float& v : m) {
        v = 99;
    }
    CGAffineToGL(&t, m);
    // Stored by columns: the linear part fills the first two, and the translation (5, 6) sits in
    // the last.
    const float want[16] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m[i], want[i]) << i;
    }
}

TEST(ValueTypes, ColourAndVertexBuilders) {
    // Scaling by 255 truncates instead of rounding: 0.5 gives 127.5 and so 127, 0.999 gives 254.7
    // and so 254.
    ccColor4B c = ccc4BFromccc4F(ccc4f(0.5f, 1, 0, 0.999f));
    EXPECT_EQ(c.r, 127);
    EXPECT_EQ(c.g, 255);
    EXPECT_EQ(c.b, 0);
    EXPECT_EQ(c.a, 254);
    // Values outside 0 to 1 are clamped and NaN becomes 0; casting such floats straight to a byte
    // would be undefined behaviour.
    c = ccc4BFromccc4F(ccc4f(1.5f, -0.5f, NAN, 1e30f));
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 0);
    EXPECT_EQ(c.a, 255);
    ccColor3B g = ccGRAY;
    EXPECT_EQ(g.r + g.g + g.b, 3 * 166);
    EXPECT_EQ(ccRED.r, 255);
    EXPECT_EQ(ccBLUE.b, 255);
    EXPECT_EQ(ccBLACK.g, 0);
    EXPECT_EQ(ccc3(1, 2, 3).b, 3);
    EXPECT_EQ(ccc4(1, 2, 3, 4).a, 4);
    EXPECT_EQ(vertex3(1, 2, 3).z, 3.f);
    EXPECT_EQ(vertex2(1, 2).y, 2.f);
    EXPECT_EQ(tex2(0.25f, 0.5f).v, 0.5f);
}

TEST(ValueTypes, FontDefinitionDefaultsAndCopies) {
    ccFontDefinition def;
    EXPECT_TRUE(def.m_fontName.empty());
    EXPECT_EQ(def.m_alignment, kCCTextAlignmentCenter);
    EXPECT_EQ(static_cast<int>(def.m_alignment), 1);
    EXPECT_EQ(static_cast<int>(def.m_vertAlignment), 0);
    EXPECT_TRUE(def.m_dimensions.equals(CCSizeZero));
    // Three channels of 255 add up to 765, so the default fill is white.
    EXPECT_EQ(def.m_fontFillColor.r + def.m_fontFillColor.g + def.m_fontFillColor.b, 765);
    EXPECT_FALSE(def.m_shadow.m_shadowEnabled);
    EXPECT_TRUE(def.m_shadow.m_shadowOffset.equals(CCSizeZero));
    EXPECT_FALSE(def.m_stroke.m_strokeEnabled);

    def.m_fontName = "Marker Felt";
    def.m_stroke.m_strokeSize = 2;
    ccFontDefinition copy;
    copy = def;
    // Changing the original in place after the assignment shows that the copy holds its own
    // string.
    def.m_fontName[0] = 'W';
    EXPECT_EQ(copy.m_fontName, "Marker Felt");
    EXPECT_EQ(copy.m_stroke.m_strokeSize, 2.f);
}

} // namespace

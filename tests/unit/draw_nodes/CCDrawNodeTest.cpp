// The draw node: vertex counts and storage growth, the vertices of a dot and
// a segment, and the pixels dots, segments and polygons cover once drawn
// (round ends, the border band, the borderless fringe, premultiplied colour).
#include <gtest/gtest.h>

#include "GLTestContext.h"
#include "draw_nodes/CCDrawNode.h"
#include "shaders/ccGLStateCache.h"

#include <cmath>
#include <functional>
#include <string>

using namespace engine;
using namespace engine::test;

namespace engine {
// The engine's running count of draw calls. Tests read it before and after a step and compare the
// difference, since its absolute value depends on what was drawn earlier. The declaration must
// stay in namespace engine to name the same variable.
extern unsigned int g_uNumberOfDraws;
}

namespace {

// The draw node takes colours as floats from 0 to 1, while the target is read back in bytes; the
// pixel constants below are the same colours in byte form.
constexpr ccColor4F kRedF{1, 0, 0, 1}, kBlueF{0, 0, 1, 1}, kGreenF{0, 1, 0, 1};
constexpr Pixel kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kClear{0, 0, 0, 0};

using DrawNodeRenderTest = RenderTest;

TEST_F(DrawNodeRenderTest, AppendsCountWholeTrianglesAndGrowTheStorage) {
    CCDrawNode* node = CCDrawNode::create();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getCapacity(), 512u);
    EXPECT_EQ(node->getVertexCount(), 0u);
    EXPECT_EQ(node->getBlendFunc().src, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(node->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));

    // The polygon rows use this array from its start: the first three points make the triangle,
    // the first two the degenerate polygon.
    const CCPoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Append {
        const char* what;
        std::function<void(CCDrawNode*)> append;
        unsigned int vertices;
    };
    // A dot is two triangles and a segment six. A polygon of n points takes 9n - 6 vertices: 12,
    // 21 and 30 for two, three and four points. The count does not depend on the border width, and
    // below two points, or with null points, nothing is appended. A dot of radius 0 still takes
    // its six vertices.
    const Append appends[] = {
        {"dot",
         [](CCDrawNode* n) {
             n->drawDot({1, 1}, 2, kRedF);
         },
         6},
        {"dot of radius 0",
         [](CCDrawNode* n) {
             n->drawDot({1, 1}, 0, kRedF);
         },
         6},
        {"segment",
         [](CCDrawNode* n) {
             n->drawSegment({0, 0}, {5, 5}, 1, kRedF);
         },
         18},
        {"triangle", [&](CCDrawNode* n) { n->drawPolygon(square, 3, kRedF, 1, kBlueF); }, 21},
        {"square", [&](CCDrawNode* n) { n->drawPolygon(square, 4, kRedF, 0, kBlueF); }, 30},
        {"two points", [&](CCDrawNode* n) { n->drawPolygon(square, 2, kRedF, 1, kBlueF); }, 12},
        {"one point", [&](CCDrawNode* n) { n->drawPolygon(square, 1, kRedF, 1, kBlueF); }, 0},
        {"no points", [&](CCDrawNode* n) { n->drawPolygon(square, 0, kRedF, 1, kBlueF); }, 0},
        {"null points", [&](CCDrawNode* n) { n->drawPolygon(nullptr, 3, kRedF, 1, kBlueF); }, 0},
    };
    for (const Append& a : appends) {
        // The node is not cleared between rows, so each row is judged by how much it adds.
        unsigned int before = node->getVertexCount();
        a.append(node);
        EXPECT_EQ(node->getVertexCount() - before, a.vertices) << a.what;
        EXPECT_EQ(node->getVertexCount() % 3, 0u) << a.what;
    }

    // Growth: the capacity grows by the larger of itself and the request.
    struct Growth {
        unsigned int used, request, capacity;
    };
    // Traced with the starting capacity of 512: a request of 513 gives 512 + 513 = 1025, and 2000
    // gives 2512. With 510 used, 6 more need 516, so 512 is doubled to 1024. The last row places
    // 506 / 6 = 84 whole dots, 504 vertices, and 510 still fits.
    const Growth growths[] = {{0, 512, 512}, {0, 513, 1025}, {510, 6, 1024}, {0, 2000, 2512}, {506, 6, 512}};
    for (const Growth& g : growths) {
        CCDrawNode* fresh = CCDrawNode::create();
        for (unsigned int i = 0; i < g.used / 6; ++i) {
            fresh->drawDot({0, 0}, 1, kRedF);
        }
        fresh->ensureCapacity(g.request);
        EXPECT_EQ(fresh->getCapacity(), g.capacity) << g.used << " used, " << g.request << " asked";
    }

    // clear keeps the storage; appending again reuses it.
    const ccV2F_C4B_T2F* storage = node->getBuffer();
    unsigned int capacity = node->getCapacity();
    node->clear();
    EXPECT_EQ(node->getVertexCount(), 0u);
    EXPECT_TRUE(node->isDirty());
    node->drawDot({0, 0}, 1, kRedF);
    EXPECT_EQ(node->getBuffer(), storage);
    EXPECT_EQ(node->getCapacity(), capacity);
}

TEST_F(DrawNodeRenderTest, DotAndSegmentVerticesFollowTheirLayout) {
    CCDrawNode* node = CCDrawNode::create();
    node->drawDot({10, 20}, 5, {1.0f, 0.5f, 0.0f, 1.0f});
    const ccV2F_C4B_T2F* v = node->getBuffer();
    // Each row is x, y, u, v. The corners are the centre plus or minus the radius, 10 ± 5 and 20 ±
    // 5, and u and v give the same offset in radii, from -1 to 1. The two triangles share the
    // diagonal from lower left to upper right.
    const float dot[6][4] = {{5, 15, -1, -1}, {5, 25, -1, 1}, {15, 25, 1, 1},
                             {5, 15, -1, -1}, {15, 25, 1, 1}, {15, 15, 1, -1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].vertices.x, dot[i][0]) << i;
        EXPECT_EQ(v[i].vertices.y, dot[i][1]) << i;
        EXPECT_EQ(v[i].texCoords.u, dot[i][2]) << i;
        EXPECT_EQ(v[i].texCoords.v, dot[i][3]) << i;
        // 0.5 x 255 truncates to 127.
        EXPECT_EQ(v[i].colors.r, 255);
        EXPECT_EQ(v[i].colors.g, 127);
        EXPECT_EQ(v[i].colors.b, 0);
        EXPECT_EQ(v[i].colors.a, 255);
    }

    // Equal ends: the normal is (1, 0), the direction (0, 1).
    node->clear();
    node->drawSegment({4, 4}, {4, 4}, 2, kRedF);
    v = node->getBuffer();
    // The rows are again x, y, u, v, with offsets of 2 around (4, 4). v is -1 and 1 at the outer
    // edges of the two end caps and 0 at the segment's ends. The middle six vertices lie on y = 4,
    // so the body between the caps has no area but still takes its place in the count.
    const float segment[18][4] = {
        {2, 2, -1, -1}, {6, 2, 1, -1}, {2, 4, -1, 0}, {6, 4, 1, 0},  {6, 2, 1, -1}, {2, 4, -1, 0},
        {6, 4, 1, 0},   {2, 4, -1, 0}, {2, 4, -1, 0}, {6, 4, 1, 0},  {2, 4, -1, 0}, {6, 4, 1, 0},
        {2, 6, -1, 1},  {2, 4, -1, 0}, {6, 4, 1, 0},  {2, 6, -1, 1}, {6, 6, 1, 1},  {6, 4, 1, 0},
    };
    for (int i = 0; i < 18; ++i) {
        EXPECT_FLOAT_EQ(v[i].vertices.x, segment[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].vertices.y, segment[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].texCoords.u, segment[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i].texCoords.v, segment[i][3]) << i;
    }

    // A point where the outline turns back has no miter; the vertices stay finite.
    node->clear();
    // The outline runs right to x = 24 and then straight back, so the normals of the two edges
    // there cancel to zero. A miter scaled by their sum would divide by zero and give infinite or
    // NaN coordinates.
    const CCPoint back[] = {{8, 8}, {24, 8}, {16, 8}};
    node->drawPolygon(back, 3, kRedF, 2, kBlueF);
    ASSERT_EQ(node->getVertexCount(), 21u);
    for (unsigned int i = 0; i < node->getVertexCount(); ++i) {
        EXPECT_TRUE(std::isfinite(node->getBuffer()[i].vertices.x) && std::isfinite(node->getBuffer()[i].vertices.y))
            << i;
    }
}

struct Probe {
    int x, y;
    Pixel expected;
    const char* where;
};

// Each channel may be off by 1, which allows for rounding in blending. The image is saved only
// when a probe fails, because the message is built only then.
void expectPixels(const OffscreenTarget& target, std::initializer_list<Probe> probes, const std::string& name) {
    for (const Probe& p : probes) {
        EXPECT_TRUE(pixelNear(target.pixel(p.x, p.y), p.expected, 1))
            << p.where << " at (" << p.x << ", " << p.y << "); image at " << target.save(name);
    }
}

TEST_F(DrawNodeRenderTest, DotsAndSegmentsCoverDiscsAndRoundEnds) {
    OffscreenTarget target(32, 32);
    ASSERT_TRUE(target.complete());
    CCDrawNode* node = CCDrawNode::create();
    // The probes sit close to the circle. Pixel (16, 23) has its centre about 7.5 from (16, 16),
    // inside the radius of 8, and (16, 24) about 8.5. The corner (9, 9) is about 9.2 away but
    // inside the quad, so it shows that the rest of the quad stays clear.
    node->drawDot({16, 16}, 8, kRedF);
    node->drawDot({28, 28}, 0, kGreenF);
    renderNodeTree(node, target);
    // Pixel (x, y) has its centre at (x + 0.5, y + 0.5).
    expectPixels(target,
                 {{16, 16, kRed, "centre"},
                  {16, 23, kRed, "inside the top"},
                  {9, 15, kRed, "inside the left"},
                  {16, 24, kClear, "above the disc"},
                  {9, 9, kClear, "corner of the square, outside the disc"},
                  {22, 22, kClear, "other corner"},
                  {28, 28, kClear, "radius 0"}},
                 "draw-node-dot");

    // Without the clear the dots would still be in the vertex list and would show up among the
    // segments.
    node->clear();
    // The third argument is the half-width and also the radius of the round ends. With 3, the
    // centre of row 18 is 2.5 from the line and that of row 19 is 3.5. At the start, pixel (5, 16)
    // is about 2.55 from the end point and (5, 13) about 3.54.
    node->drawSegment({8, 16}, {24, 16}, 3, kBlueF);
    node->drawSegment({4, 4}, {4, 4}, 3, kGreenF);
    renderNodeTree(node, target);
    expectPixels(target,
                 {{16, 16, kBlue, "on the line"},
                  {16, 18, kBlue, "within the half-width"},
                  {16, 19, kClear, "past the half-width"},
                  {5, 16, kBlue, "in the round end at the start"},
                  {26, 15, kBlue, "in the round end at the finish"},
                  {5, 13, kClear, "corner of the square end, outside its half disc"},
                  {26, 18, kClear, "the other end's corner"},
                  {4, 4, kGreen, "equal ends: a disc"},
                  {4, 6, kGreen, "equal ends: within the radius"},
                  {6, 6, kClear, "equal ends: outside the radius"}},
                 "draw-node-segment");
}

TEST_F(DrawNodeRenderTest, PolygonsFillWithTheirBorderBandOrFringe) {
    OffscreenTarget target(32, 32);
    // The left edge at x = 7.8, so that the pixel centre 7.5 tells the exact
    // fill (up to 7.8) from the fill with its fringe (up to 7.3).
    const CCPoint square[] = {{7.8f, 8}, {24, 8}, {24, 24}, {7.8f, 24}};
    // Pixel centres at x + 0.5; (6, 7) is beside the lower-left corner.
    struct Case {
        const char* name;
        float width;
        ccColor4F border;
        Pixel at5, at6, at7, at8, at9, at10, corner;
    };
    // The columns are read at pixel centres: at5 is x = 5.5, at10 is x = 10.5. With width 2 the
    // band runs 2 to each side of the edge at 7.8, so 6.5 to 9.5 are green and 10.5 is fill. A
    // border with alpha 0 counts as no border whatever its width, so the last two rows expect the
    // same pixels.
    const Case cases[] = {
        // A band from 5.8 to 9.8 over the exact fill, mitred at the corners.
        {"border", 2, kGreenF, kClear, kGreen, kGreen, kGreen, kGreen, kBlue, kGreen},
        // No border: the fill and its fringe reach half a unit past the edge.
        {"no border width", 0, kGreenF, kClear, kClear, kBlue, kBlue, kBlue, kBlue, kClear},
        {"clear border", 3, {0, 1, 0, 0}, kClear, kClear, kBlue, kBlue, kBlue, kBlue, kClear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCDrawNode* node = CCDrawNode::create();
        node->drawPolygon(square, 4, kBlueF, c.width, c.border);
        renderNodeTree(node, target);
        expectPixels(target,
                     {{16, 16, kBlue, "inside"},
                      {5, 16, c.at5, "two units and more outside"},
                      {6, 16, c.at6, "one to two units outside"},
                      {7, 16, c.at7, "within half a unit outside"},
                      {8, 16, c.at8, "just inside"},
                      {9, 16, c.at9, "one to two units inside"},
                      {10, 16, c.at10, "two units and more inside"},
                      {6, 7, c.corner, "beside the corner"},
                      {16, 27, kClear, "above"}},
                     std::string("draw-node-polygon-") + c.name);
    }
}

TEST_F(DrawNodeRenderTest, OneDrawCallOfPremultipliedColoursInNodeSpace) {
    OffscreenTarget target(32, 32);
    CCDrawNode* node = CCDrawNode::create();
    // Even with no vertices the node issues its draw call, and drawing resets the dirty flag.
    unsigned int before = g_uNumberOfDraws;
    renderNodeTree(node, target);
    EXPECT_EQ(g_uNumberOfDraws - before, 1u) << "an empty node still draws";
    EXPECT_FALSE(node->isDirty());

    for (int i = 0; i < 10; ++i) {
        // Centres at x = 3, 6 and so on up to 30. With the large dot below that makes eleven
        // shapes, all held in one vertex list and sent together.
        node->drawDot({3.0f + 3 * i, 3}, 1, kRedF);
    }
    node->drawDot({16, 16}, 4, {1, 0, 0, 0.5f});
    EXPECT_TRUE(node->isDirty());
    before = g_uNumberOfDraws;
    renderNodeTree(node, target);
    EXPECT_EQ(g_uNumberOfDraws - before, 1u) << "eleven shapes, one call";
    // Alpha byte 127; the program premultiplies, the blend adds onto clear.
    expectPixels(target, {{16, 16, {127, 0, 0, 127}, "half-transparent dot"}, {3, 3, kRed, "first small dot"}},
                 "draw-node-alpha");

    // The geometry is in node space: moving the node moves it.
    node->setPosition(CCPoint(8, 0));
    // The vertices are untouched; only the node's transform moves the dot from x = 16 to 24. The
    // old place reads clear, so each render starts from a cleared target.
    renderNodeTree(node, target);
    expectPixels(target, {{24, 16, {127, 0, 0, 127}, "moved dot"}, {16, 16, kClear, "old place"}}, "draw-node-moved");

    // Without a program nothing is drawn; the failed check is logged.
    node->setShaderProgram(nullptr);
    // The failed check reports on standard output and lets the program go on, so the output is
    // captured around the render and the pixels are read afterwards.
    std::string log = captureStdout([&] { renderNodeTree(node, target); });
    EXPECT_NE(log.find("Assert failed: No shader program set for this node"), std::string::npos) << log;
    EXPECT_TRUE(pixelNear(target.pixel(24, 16), kClear, 0));
}

} // namespace

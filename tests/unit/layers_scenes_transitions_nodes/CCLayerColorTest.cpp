// Colour layers: cascading colour and opacity, the colour quad's corners and
// vertices, the gradient's corner table and the pixels a gradient draws.
#include <gtest/gtest.h>

#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "textures/CCTextureAtlas.h"
#include "unit/textures/TextureTestSupport.h"

#include <cmath>

using namespace engine;
using namespace engine::test;

namespace {

using ColorLayerTest = DirectorRenderTest;

::testing::AssertionResult cornerNear(const ccColor4F& c, float r, float g, float b, float a) {
    // The margin is far below one byte step (1/255 is about 0.0039), so a corner that is off by a
    // single colour level fails while float rounding passes.
    const float eps = 1e-4f;
    if (std::fabs(c.r - r) < eps && std::fabs(c.g - g) < eps && std::fabs(c.b - b) < eps && std::fabs(c.a - a) < eps) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ") != (" << r
                                         << ", " << g << ", " << b << ", " << a << ")";
}

TEST_F(ColorLayerTest, CascadeScalesDisplayedValuesByTheParentsTruncated) {
    CCLayerRGBA* parent = CCLayerRGBA::create();
    CCLayerRGBA* child = CCLayerRGBA::create();
    parent->addChild(child);
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);

    child->setOpacity(200); // its own cascade off: real and displayed
    EXPECT_EQ(child->getDisplayedOpacity(), 200);
    parent->setOpacity(100);
    // The real value stays at 200, so a later change of the parent scales from 200 again and not
    // from the already reduced 78.
    EXPECT_EQ(child->getOpacity(), 200);
    EXPECT_EQ(child->getDisplayedOpacity(), 78) << "200 x 100 / 255 truncated";
    parent->setColor(ccc3(128, 255, 0));
    EXPECT_EQ(child->getDisplayedColor().r, 128);
    EXPECT_EQ(child->getDisplayedColor().b, 0);

    // Under a plain node: 255 is the parent's share, and the value passes on.
    CCNode* plain = CCNode::create();
    CCLayerRGBA* middle = CCLayerRGBA::create();
    CCLayerRGBA* leaf = CCLayerRGBA::create();
    plain->addChild(middle);
    middle->addChild(leaf);
    // The middle layer's own cascade must be on for its 128 to reach the leaf. The leaf, never
    // given an opacity, then shows 255 x 128 / 255 = 128.
    middle->setCascadeOpacityEnabled(true);
    middle->setOpacity(128);
    EXPECT_EQ(middle->getDisplayedOpacity(), 128);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 128);
    EXPECT_FALSE(middle->isOpacityModifyRGB());
}

TEST_F(ColorLayerTest, ColourLayerCornersVerticesAndBlend) {
    CCLayerColor* clear = CCLayerColor::create();
    EXPECT_EQ(clear->getContentSize().width, director->getWinSize().width);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(cornerNear(clear->getSquareColors()[i], 0, 0, 0, 0));
    }

    CCLayerColor* red = CCLayerColor::create(ccc4(255, 0, 0, 128), 480, 320);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(cornerNear(red->getSquareColors()[i], 1, 0, 0, 128 / 255.0f));
    }
    EXPECT_EQ(red->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(red->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    // Width alone changes, so the upper vertices keep y = 320. The expected order is bottom left,
    // bottom right, top left, top right, the order the gradient's corner table below also uses.
    red->changeWidth(100);
    const ccVertex2F* v = red->getSquareVertices();
    const float expected[4][2] = {{0, 0}, {100, 0}, {0, 320}, {100, 320}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_EQ(v[i].y, expected[i][1]) << i;
    }

    // A cascade changes the displayed value, not the corners, until updateColor runs.
    CCLayerRGBA* parent = CCLayerRGBA::create();
    parent->setCascadeOpacityEnabled(true);
    parent->addChild(red);
    red->setCascadeOpacityEnabled(true);
    parent->setOpacity(0);
    EXPECT_EQ(red->getDisplayedOpacity(), 0);
    EXPECT_TRUE(cornerNear(red->getSquareColors()[0], 1, 0, 0, 128 / 255.0f));
    // Setting the colour rebuilds the corners from the displayed values, so the new green arrives
    // together with the opacity of 0 that the cascade had left pending.
    red->setColor(ccc3(0, 255, 0));
    EXPECT_TRUE(cornerNear(red->getSquareColors()[0], 0, 1, 0, 0));
}

// The expected numbers fit t = (s - d) / 2s, where s is the square root of 2 and d is the corner,
// as (-1 or 1, -1 or 1), dotted with the unit vector. For (0, -1) the bottom corners have d = 1,
// so t = 0.4142 / 2.8284 = 0.1464, and the top ones get 0.8536. Compression stretches the range so
// that the outermost corners reach exactly 0 and 1. The length of the vector has no effect: (-3,
// 0) gives plain 0 and 1, and (0, 0) leaves the start colour everywhere.
TEST_F(ColorLayerTest, GradientCornerTable) {
    const ccColor4B white = ccc4(255, 255, 255, 255);
    const ccColor4B black = ccc4(0, 0, 0, 255);
    // Corner value of red (start white = 1, end black = 0) is t itself.
    struct Case {
        CCPoint vector;
        bool compressed;
        float t[4];
    } cases[] = {
        {CCPoint(0, -1), true, {0, 0, 1, 1}},      {CCPoint(0, -1), false, {0.1464f, 0.1464f, 0.8536f, 0.8536f}},
        {CCPoint(1, 1), true, {1, 0.5f, 0.5f, 0}}, {CCPoint(0, 0), true, {1, 1, 1, 1}},
        {CCPoint(-3, 0), true, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        CCLayerGradient* g = CCLayerGradient::create(white, black, c.vector);
        g->setCompressedInterpolation(c.compressed);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(g->getSquareColors()[i].r, c.t[i], 1e-4) << c.vector.x << "," << c.vector.y << " corner " << i;
        }
    }

    CCLayerGradient* g = CCLayerGradient::create(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 255));
    EXPECT_EQ(g->getOpacity(), 255) << "the start colour is stored with opacity 255";
    // With the default downward vector, corner 0 holds the end colour and corner 3 the start
    // colour, so the two checks show that the layer's opacity scales both ends.
    g->setOpacity(128);
    EXPECT_NEAR(g->getSquareColors()[0].a, 128 / 255.0f, 1e-4);
    EXPECT_NEAR(g->getSquareColors()[3].a, 128 / 255.0f, 1e-4);
    CCLayerGradient* plain = CCLayerGradient::create(ccc4(10, 20, 30, 0), ccc4(0, 0, 0, 0), CCPoint(0, 0));
    EXPECT_TRUE(cornerNear(plain->getSquareColors()[2], 10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1))
        << "vector (0, 0): the plain layer colour, start and end opacities unused";
}

TEST_F(ColorLayerTest, GradientDrawsItsCornerColours) {
    OffscreenTarget target(16, 16);
    ASSERT_TRUE(target.complete());
    // Clearing to transparent black makes an undrawn pixel fail every check below, since each of
    // them expects alpha 255.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    pixelProjection(16, 16);
    // Red at the top, blue at the bottom (vector (0, -1) points down).
    CCLayerGradient* g = CCLayerGradient::create(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 255));
    g->setContentSize(CCSize(16, 16));
    // The draw counter is global and keeps counting across draws, so the test compares it with its
    // value just before the visit.
    const unsigned int draws = g_uNumberOfDraws;
    g->visit();
    EXPECT_EQ(g_uNumberOfDraws, draws + 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Pixels are sampled at their centres, half a pixel in from the edge, so the corners never
    // hold the pure colour: 0.5 / 16 x 255 is about 8, giving roughly (247, 0, 8). The centre of
    // pixel (8, 8) lies at 8.5 / 16, about 135 red and 120 blue. The tolerance of 18 covers both
    // offsets.
    EXPECT_TRUE(pixelNear(target.pixel(0, 15), {255, 0, 0, 255}, 18)) << target.pixel(0, 15);
    EXPECT_TRUE(pixelNear(target.pixel(15, 15), {255, 0, 0, 255}, 18)) << target.pixel(15, 15);
    EXPECT_TRUE(pixelNear(target.pixel(0, 0), {0, 0, 255, 255}, 18)) << target.pixel(0, 0);
    EXPECT_TRUE(pixelNear(target.pixel(15, 0), {0, 0, 255, 255}, 18)) << target.pixel(15, 0);
    EXPECT_TRUE(pixelNear(target.pixel(8, 8), {128, 0, 128, 255}, 18)) << target.pixel(8, 8);
}

} // namespace

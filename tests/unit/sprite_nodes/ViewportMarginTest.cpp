// Batches drawn through the doubled viewport: the pixels of the plain
// viewport for sprites inside the view, overhanging its edges (but for the
// clipper's rounding on cut edges), reaching past the doubled viewport, in a
// viewport smaller than the target, under a scissor box reaching past the
// viewport, blended or front to back; the viewport, scissor and MVP matrix
// put back; and no widening where the viewport cannot double.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "SpriteTestSupport.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCArray.h"
#include "kazmath/GL/matrix.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "textures/CCTexture2D.h"
#include "textures/DepthOrder.h"
#include "textures/ViewportMargin.h"

using namespace engine;
using namespace engine::test;

namespace {

// Renders the same scattered batch with ViewportMargin on and off and compares the pixels, then
// calls begin and end directly and inspects the GL state around them. The fixture provides an 8 x
// 8 texture and a seeded batch builder, so two renders of a case hold identical sprites. begin
// tells whether it widened the viewport, and end puts the earlier state back. The switches and GL
// state are shared by the whole process, so each test sets what it needs before drawing. This
// constant is the side of the square target in pixels.
constexpr int kEdge = 64;

// Texels of four colours with a soft diagonal, so that a texture coordinate
// that moved shows.
Pixel marginTexel(int x, int y) {
    // With x and y from 0 to 7, red runs from 40 to 215 and green from 30 to 219, so neither
    // overflows a byte. Blue alternates, which makes direct neighbours differ strongly.
    return Pixel{static_cast<uint8_t>(40 + x * 25), static_cast<uint8_t>(30 + y * 27),
                 static_cast<uint8_t>((x + y) % 2 ? 220 : 60), 255};
}

using Box = std::array<GLint, 4>;

// Counts pixels rather than channels: a pixel that differs in any of its four bytes adds one.
size_t differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t count = 0;
    for (size_t i = 0; i + 4 <= std::min(a.size(), b.size()); i += 4) {
        count += std::memcmp(&a[i], &b[i], 4) != 0;
    }
    // A size mismatch adds 1,048,576, far above the few pixels a caller tolerates, so a matching
    // common part cannot hide it.
    return count + (a.size() == b.size() ? 0 : 1u << 20);
}

// The array holds four integers (x, y, width, height), so only queries that return at most four
// values fit, such as the viewport and the scissor box.
Box boxOf(GLenum which) {
    Box box{};
    glGetIntegerv(which, box.data());
    return box;
}

class ViewportMarginTest : public SpriteBundleRenderTest {
protected:
    void SetUp() override {
        SpriteBundleRenderTest::SetUp();
        writePng("margin.png", 8, 8, marginTexel);
        texture = CCTextureCache::sharedTextureCache()->addImage("margin.png");
        ASSERT_NE(texture, nullptr);
    }
    // A failed ASSERT leaves a test before its own clean-up lines, so the switch and the scissor
    // test are reset here as well, to keep them from leaking into the next test.
    void TearDown() override {
        ViewportMargin::setEnabled(true);
        glDisable(GL_SCISSOR_TEST);
        SpriteBundleRenderTest::TearDown();
    }

    // The same arguments give the same sprites, because the scatter is driven by the seed alone.
    // The sprites use the batch's own texture, and the cast below holds because scatterSprites
    // adds nothing but CCSprite children.
    CCSpriteBatchNode* batch(int count, unsigned int seed, float from, float to, float scale, GLubyte opacity) {
        CCSpriteBatchNode* node = CCSpriteBatchNode::createWithTexture(texture, count);
        scatterSprites(node, texture, count, seed, from, to, scale);
        for (unsigned int i = 0; i < node->getChildrenCount(); ++i) {
            static_cast<CCSprite*>(node->getChildren()->objectAtIndex(i))->setOpacity(opacity);
        }
        return node;
    }

    CCTexture2D* texture = nullptr;
};

TEST_F(ViewportMarginTest, WidenedBatchesGiveThePixelsOfThePlainViewport) {
    // Sprites inside the view: nothing is clipped either way, and every pixel
    // is the same. Sprites reaching past the view: the plain viewport cuts
    // their triangles, the doubled one does not, so a pixel on a cut edge may
    // take the clipper's rounding (a few of the 4,096 at most); the rest are
    // the same.
    struct Case {
        const char* name;
        // Sprite centres fall in [from, to] on both axes; scale multiplies the random factor of
        // 0.5 to 3.
        float from, to, scale;
        GLubyte opacity;
        GLint viewport[4]; // within the 64 x 64 target
        bool scissor;      // a box reaching past the viewport
        bool frontToBack;
        bool clipped; // the plain viewport cuts triangles
    };
    // A sprite from the 8-pixel texture is at most 24 wide at scale 1, so its corners lie within
    // 17 of its centre. Centres from 20 to 44 thus stay between 3 and 61, inside the 64-pixel
    // view. At scale 12 a sprite can be 288 wide, more than the 128 that the doubled viewport
    // spans.
    const Case cases[] = {
        {"inside the view", 20, 44, 1, 255, {0, 0, kEdge, kEdge}, false, false, false},
        {"inside, blended", 20, 44, 1, 140, {0, 0, kEdge, kEdge}, false, false, false},
        {"inside, front to back", 20, 44, 1, 255, {0, 0, kEdge, kEdge}, false, true, false},
        {"inside a smaller viewport", 20, 44, 1, 200, {8, 4, 48, 40}, false, false, false},
        {"inside, under a scissor box past the viewport", 20, 44, 1, 200, {8, 4, 48, 40}, true, false, false},
        {"overhanging the edges", -6, kEdge + 6, 1.5f, 255, {0, 0, kEdge, kEdge}, false, false, true},
        {"overhanging, blended", -6, kEdge + 6, 1.5f, 140, {0, 0, kEdge, kEdge}, false, false, true},
        {"overhanging, front to back", -6, kEdge + 6, 1.5f, 255, {0, 0, kEdge, kEdge}, false, true, true},
        {"past the doubled viewport", -20, kEdge + 20, 12, 255, {0, 0, kEdge, kEdge}, false, false, true},
        {"overhanging a smaller viewport", -6, kEdge + 6, 1.5f, 255, {8, 4, 48, 40}, false, false, true},
        {"overhanging, under a scissor box past the viewport",
         -6,
         kEdge + 6,
         1.5f,
         200,
         {8, 4, 48, 40},
         true,
         false,
         true},
    };
    // The counter keeps running across tests, so only its growth from here is compared.
    const unsigned int before = ViewportMargin::widenedDraws();
    unsigned int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> images[2];
        for (bool widened : {true, false}) {
            CCSpriteBatchNode* node = batch(60, 5, c.from, c.to, c.scale, c.opacity);
            OffscreenTarget target(kEdge, kEdge, true);
            ASSERT_TRUE(target.complete());
            ViewportMargin::setEnabled(widened);
            glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
            // The clear comes before the scissor test goes on, since scissoring limits glClear too
            // and would leave the rest of the target uncleared.
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
            pixelProjection(kEdge, kEdge);
            if (c.scissor) {
                glEnable(GL_SCISSOR_TEST);
                // The box spans x -10 to 40 and y 20 to 120, while the viewport spans x 8 to 56
                // and y 4 to 44. Only their overlap, x 8 to 40 and y 20 to 44, may be drawn. If
                // widening kept the caller's box as it is, pixels left of x 8 or above y 44 would
                // appear.
                glScissor(-10, 20, 50, 100);
            }
            DepthOrder::setEnabled(c.frontToBack);
            DepthOrder::beginFrame();
            node->visit();
            DepthOrder::endFrame();
            // Depth ordering goes back on after each render, so a case that turns it off does not
            // affect later ones.
            DepthOrder::setEnabled(true);
            glDisable(GL_SCISSOR_TEST);
            // The bool serves as the index: images[1] is the widened render and images[0] the
            // plain one. The pixels are copied out before the target goes out of scope.
            images[widened] = target.pixels();
        }
        // Each case adds exactly one: the widened render counts as a single draw for all 60
        // sprites, and the plain render must add none.
        ++expected;
        EXPECT_EQ(ViewportMargin::widenedDraws() - before, expected);
        if (!c.clipped) {
            EXPECT_TRUE(imagesNear(images[1], images[0], kEdge, kEdge, 0, std::string("margin-") + c.name));
        } else {
            EXPECT_LE(differingPixels(images[1], images[0]), 4u);
        }
    }
}

TEST_F(ViewportMarginTest, ViewportScissorAndMatrixComeBack) {
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor);
    ASSERT_NE(program, nullptr);
    OffscreenTarget target(kEdge, kEdge);
    for (bool scissorOn : {false, true}) {
        SCOPED_TRACE(scissorOn);
        glViewport(2, 4, 60, 56);
        glScissor(1, 2, 3, 4);
        if (scissorOn) {
            glEnable(GL_SCISSOR_TEST);
        }
        pixelProjection(kEdge, kEdge);
        program->use();
        program->setUniformsForBuiltins();
        GLfloat mvp[16];
        // Read back from the program after the built-in uniforms are uploaded, so this is the
        // matrix GL holds just before widening.
        glGetUniformfv(program->getProgram(), program->getUniformLocation(kCCUniformMVPMatrix), mvp);

        ASSERT_TRUE(ViewportMargin::begin(program));
        // The viewport grows by half its size on every side: 30 left and right, 28 below and
        // above. The centre stays at (32, 32), with the corner now at (-28, -24).
        EXPECT_EQ(boxOf(GL_VIEWPORT), (Box{2 - 30, 4 - 28, 120, 112}));
        // The scissor test must be on even when the caller had it off, because the larger viewport
        // no longer stops drawing at the old edges.
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        GLfloat halved[16];
        glGetUniformfv(program->getProgram(), program->getUniformLocation(kCCUniformMVPMatrix), halved);
        for (int i = 0; i < 16; ++i) {
            // The matrix is stored by columns, so indices with i % 4 below 2 are the x and y rows.
            // Halving them cancels the doubled viewport: x = 1 becomes 0.5, which lands at -28 +
            // 0.75 * 120 = 62, the old right edge 2 + 60. Halving a float is exact here, hence the
            // plain equality.
            EXPECT_EQ(halved[i], i % 4 < 2 ? mvp[i] * 0.5f : mvp[i]) << i;
        }
        EXPECT_FALSE(ViewportMargin::begin(program)) << "no second widening inside the first";
        ViewportMargin::end();

        EXPECT_EQ(boxOf(GL_VIEWPORT), (Box{2, 4, 60, 56}));
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE, scissorOn);
        // The box is checked with the test off as well, since code that enables scissoring later
        // would rely on the old values.
        EXPECT_EQ(boxOf(GL_SCISSOR_BOX), (Box{1, 2, 3, 4}));
        GLfloat restored[16];
        glGetUniformfv(program->getProgram(), program->getUniformLocation(kCCUniformMVPMatrix), restored);
        for (int i = 0; i < 16; ++i) {
            // Exact equality, so repeated widening cannot make the matrix drift.
            EXPECT_EQ(restored[i], mvp[i]) << i;
        }
        glDisable(GL_SCISSOR_TEST);
    }
}

TEST_F(ViewportMarginTest, NoWideningWhereTheViewportCannotDouble) {
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor);
    ASSERT_NE(program, nullptr);
    GLint largest[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
    struct Case {
        const char* name;
        GLint width, height;
        bool enabled;
        CCGLProgram* program;
    };
    // An odd size has no whole half to add on each side: 63 would need 31.5 pixels. For a largest
    // width of 16384 the third case asks for 8194, which doubles to 16388 and exceeds the limit.
    const Case cases[] = {
        {"odd width", 63, 64, true, program},
        {"odd height", 64, 33, true, program},
        {"twice past the largest viewport", largest[0] / 2 + 2, 64, true, program},
        {"switched off", 64, 64, false, program},
        {"no program", 64, 64, true, nullptr},
    };
    OffscreenTarget target(kEdge, kEdge);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glViewport(0, 0, c.width, c.height);
        ViewportMargin::setEnabled(c.enabled);
        program->use();
        // A refusal must leave the viewport and scissor test as they were, and the end() that
        // follows must not change the viewport either.
        EXPECT_FALSE(ViewportMargin::begin(c.program));
        EXPECT_EQ(boxOf(GL_VIEWPORT), (Box{0, 0, c.width, c.height}));
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        ViewportMargin::end(); // nothing to put back
        EXPECT_EQ(boxOf(GL_VIEWPORT), (Box{0, 0, c.width, c.height}));
    }
}

} // namespace

// Batches drawn through the doubled viewport: the pixels of the plain
// viewport for sprites inside the view, overhanging its edges, reaching past
// the doubled viewport, in a viewport smaller than the target, under a
// scissor box reaching past the viewport, blended or front to back; the
// viewport, scissor and MVP matrix put back; and no widening where the
// viewport cannot double.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "SpriteTestSupport.h"
#include "base_nodes/CCNode.h"
#include "kazmath/GL/matrix.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "textures/CCDepthOrder.h"
#include "textures/CCTexture2D.h"
#include "textures/CCViewportMargin.h"

using namespace engine;
using namespace engine::test;

namespace {

constexpr int kSide = 64;

// Texels of four colours with a soft diagonal, so that a texture coordinate
// that moved shows.
Pixel marginTexel(int x, int y) {
    return Pixel{static_cast<uint8_t>(40 + x * 25), static_cast<uint8_t>(30 + y * 27),
                 static_cast<uint8_t>((x + y) % 2 ? 220 : 60), 255};
}

struct Viewport {
    GLint box[4];
};

Viewport currentViewport() {
    Viewport v{};
    glGetIntegerv(GL_VIEWPORT, v.box);
    return v;
}

class ViewportMarginTest : public SpriteBundleRenderTest {
protected:
    void SetUp() override {
        SpriteBundleRenderTest::SetUp();
        writePng("margin.png", 8, 8, marginTexel);
        texture = CCTextureCache::sharedTextureCache()->addImage("margin.png");
        ASSERT_NE(texture, nullptr);
    }
    void TearDown() override {
        CCViewportMargin::setEnabled(true);
        glDisable(GL_SCISSOR_TEST);
        SpriteBundleRenderTest::TearDown();
    }

    // Sprites off the pixel grid, scaled and turned, placed in [from, to]
    // on both axes.
    CCSpriteBatchNode* batch(int count, unsigned int seed, float from, float to, float scale, GLubyte opacity) {
        CCSpriteBatchNode* node = CCSpriteBatchNode::createWithTexture(texture, count);
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> place(from, to);
        std::uniform_real_distribution<float> size(0.5f, 2.5f);
        std::uniform_real_distribution<float> turn(0.0f, 360.0f);
        for (int i = 0; i < count; ++i) {
            CCSprite* s = CCSprite::createWithTexture(texture);
            s->setPosition(CCPoint(place(random), place(random)));
            s->setScale(size(random) * scale);
            s->setRotation(i % 3 == 0 ? 0.0f : turn(random));
            s->setOpacity(opacity);
            node->addChild(s);
        }
        return node;
    }

    CCTexture2D* texture = nullptr;
};

TEST_F(ViewportMarginTest, WidenedBatchesGiveThePixelsOfThePlainViewport) {
    struct Case {
        const char* name;
        float from, to, scale;
        GLubyte opacity;
        GLint viewport[4]; // within the 64 x 64 target
        bool scissor;      // a box reaching past the viewport
        bool frontToBack;
    };
    const Case cases[] = {
        {"inside the view", 12, 52, 1, 255, {0, 0, kSide, kSide}, false, false},
        {"overhanging the edges", -6, kSide + 6, 1.5f, 255, {0, 0, kSide, kSide}, false, false},
        {"overhanging, blended", -6, kSide + 6, 1.5f, 140, {0, 0, kSide, kSide}, false, false},
        {"overhanging, front to back", -6, kSide + 6, 1.5f, 255, {0, 0, kSide, kSide}, false, true},
        {"past the doubled viewport", -20, kSide + 20, 12, 255, {0, 0, kSide, kSide}, false, false},
        {"a smaller viewport", -6, kSide + 6, 1.5f, 255, {8, 4, 48, 40}, false, false},
        {"a scissor box past the viewport", -6, kSide + 6, 1.5f, 200, {8, 4, 48, 40}, true, false},
    };
    const unsigned int before = CCViewportMargin::widenedDraws();
    unsigned int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> images[2];
        for (bool widened : {true, false}) {
            CCSpriteBatchNode* node = batch(60, 5, c.from, c.to, c.scale, c.opacity);
            OffscreenTarget target(kSide, kSide, true);
            ASSERT_TRUE(target.complete());
            CCViewportMargin::setEnabled(widened);
            glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
            pixelProjection(kSide, kSide);
            if (c.scissor) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(-10, 20, 50, 100);
            }
            CCDepthOrder::setEnabled(c.frontToBack);
            CCDepthOrder::beginFrame();
            node->visit();
            CCDepthOrder::endFrame();
            CCDepthOrder::setEnabled(true);
            glDisable(GL_SCISSOR_TEST);
            images[widened] = target.pixels();
        }
        ++expected;
        EXPECT_EQ(CCViewportMargin::widenedDraws() - before, expected);
        EXPECT_TRUE(imagesNear(images[1], images[0], kSide, kSide, 0, std::string("margin-") + c.name));
    }
}

TEST_F(ViewportMarginTest, ViewportScissorAndMatrixComeBack) {
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor);
    ASSERT_NE(program, nullptr);
    OffscreenTarget target(kSide, kSide);
    for (bool scissorOn : {false, true}) {
        SCOPED_TRACE(scissorOn);
        glViewport(2, 4, 60, 56);
        glScissor(1, 2, 3, 4);
        if (scissorOn) {
            glEnable(GL_SCISSOR_TEST);
        }
        pixelProjection(kSide, kSide);
        program->use();
        program->setUniformsForBuiltins();
        GLfloat mvp[16];
        glGetUniformfv(program->getProgram(), program->getUniformLocation(kCCUniformMVPMatrix), mvp);

        ASSERT_TRUE(CCViewportMargin::begin(program));
        const Viewport wide = currentViewport();
        EXPECT_EQ(wide.box[0], 2 - 30);
        EXPECT_EQ(wide.box[1], 4 - 28);
        EXPECT_EQ(wide.box[2], 120);
        EXPECT_EQ(wide.box[3], 112);
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        GLfloat halved[16];
        glGetUniformfv(program->getProgram(), program->getUniformLocation(kCCUniformMVPMatrix), halved);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(halved[i], i % 4 < 2 ? mvp[i] * 0.5f : mvp[i]) << i;
        }
        EXPECT_FALSE(CCViewportMargin::begin(program)) << "no second widening inside the first";
        CCViewportMargin::end();

        const Viewport back = currentViewport();
        EXPECT_EQ(back.box[0], 2);
        EXPECT_EQ(back.box[1], 4);
        EXPECT_EQ(back.box[2], 60);
        EXPECT_EQ(back.box[3], 56);
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE, scissorOn);
        GLint box[4];
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ(box[0], 1);
        EXPECT_EQ(box[1], 2);
        EXPECT_EQ(box[2], 3);
        EXPECT_EQ(box[3], 4);
        GLfloat restored[16];
        glGetUniformfv(program->getProgram(), program->getUniformLocation(kCCUniformMVPMatrix), restored);
        for (int i = 0; i < 16; ++i) {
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
    const Case cases[] = {
        {"odd width", 63, 64, true, program},
        {"odd height", 64, 33, true, program},
        {"twice past the largest viewport", largest[0] / 2 + 2, 64, true, program},
        {"switched off", 64, 64, false, program},
        {"no program", 64, 64, true, nullptr},
    };
    OffscreenTarget target(kSide, kSide);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glViewport(0, 0, c.width, c.height);
        CCViewportMargin::setEnabled(c.enabled);
        program->use();
        EXPECT_FALSE(CCViewportMargin::begin(c.program));
        const Viewport v = currentViewport();
        EXPECT_EQ(v.box[2], c.width);
        EXPECT_EQ(v.box[3], c.height);
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        CCViewportMargin::end(); // nothing to put back
        EXPECT_EQ(currentViewport().box[2], c.width);
    }
}

} // namespace

// The clipping node on a view with 8 stencil bits: a square stencil over a
// red sprite, inverted, nested, with an alpha threshold; the GL stencil and
// depth state given back; invisible and missing stencils; the ninth level's
// one warning; the stencil's enter and exit. And on the default view without
// stencil bits: one log line and unclipped drawing. On either view, each
// framebuffer a clip may be drawn into (a grid's, render textures with and
// without a stencil buffer) clips by its own stencil bits, and the mask
// never shows.
#include "MiscNodesTestSupport.h"
#include "StencilTargets.h"

#include <algorithm>

#include "misc_nodes/CCClippingNode.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTextureCache.h"

using namespace engine;
using namespace engine::test;

namespace {

class ClippingRenderTest : public SpecialNodeRenderTest {
protected:
    void SetUp() override {
        requireStencilView(true);
        SpecialNodeRenderTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(view->hasStencil());
        CCClippingNode::resetStencilState();
    }
    void TearDown() override {
        SpecialNodeRenderTest::TearDown();
        CCClippingNode::resetStencilState();
    }
};

class NoStencilRenderTest : public SpecialNodeRenderTest {
protected:
    void SetUp() override {
        requireStencilView(false);
        SpecialNodeRenderTest::SetUp();
    }
};

CCSprite* solid(int w, int h, Pixel p, float x, float y) {
    CCSprite* sprite = CCSprite::createWithTexture(textureFromPixels(w, h, [p](int, int) { return p; }));
    sprite->setPosition(CCPoint(x, y));
    return sprite;
}

// A full-window red sprite clipped by a white square of side 50 at (x, y).
CCClippingNode* clippedRed(float x, float y) {
    CCClippingNode* clip = CCClippingNode::create(solid(50, 50, Pixel{255, 255, 255, 255}, x, y));
    clip->addChild(solid(64, 64, Pixel{255, 0, 0, 255}, 32, 32));
    return clip;
}

// Draws the node into the view's own framebuffer (the one with the stencil
// bits) and reads it back.
std::vector<uint8_t> drawInWindow(CCNode* node) { return drawIntoTarget(StencilTarget::Window, node); }

// A red square of 40 (12 .. 52) clipped by a white one of 20 (22 .. 42):
// clipped, 400 red pixels; unclipped, 1600; never a white one.
CCClippingNode* smallClip() {
    CCClippingNode* clip = CCClippingNode::create(solid(20, 20, Pixel{255, 255, 255, 255}, 32, 32));
    clip->addChild(solid(40, 40, Pixel{255, 0, 0, 255}, 32, 32));
    return clip;
}

// Draws smallClip into every target; the surface was read at the first
// init, before these draws, so nothing is logged.
void clipsInEveryTarget(bool stencilView) {
    std::string out = engine::test::expectClippedAsTheirBitsAllow([] { return smallClip(); }, stencilView, 400, 1600);
    EXPECT_EQ(out, "");
}

int redPixels(const std::vector<uint8_t>& px) {
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
        n += px[i] == 255 && px[i + 1] == 0 && px[i + 3] == 255;
    }
    return n;
}

bool redAt(const std::vector<uint8_t>& px, int x, int y) { return px[(static_cast<size_t>(y) * 64 + x) * 4] == 255; }

TEST_F(ClippingRenderTest, TheChildrenShowOnlyInsideTheStencilOrInvertedOutsideIt) {
    CCClippingNode* clip = clippedRed(30, 30); // 5 .. 55
    EXPECT_EQ(CCClippingNode::stencilBits(), 8);
    std::vector<uint8_t> px = drawInWindow(clip);
    EXPECT_EQ(redPixels(px), 2500);
    EXPECT_TRUE(redAt(px, 5, 5));
    EXPECT_TRUE(redAt(px, 54, 54));
    EXPECT_FALSE(redAt(px, 4, 30));
    EXPECT_FALSE(redAt(px, 55, 30));

    clip->setInverted(true);
    px = drawInWindow(clip);
    EXPECT_EQ(redPixels(px), 64 * 64 - 2500);
    EXPECT_FALSE(redAt(px, 30, 30));
    EXPECT_TRUE(redAt(px, 2, 2));
}

TEST_F(ClippingRenderTest, NestedNodesClipToTheIntersection) {
    CCClippingNode* outer = CCClippingNode::create(solid(50, 50, Pixel{255, 255, 255, 255}, 30, 30)); // 5 .. 55
    CCClippingNode* inner = clippedRed(40, 40);                                                       // 15 .. 65
    outer->addChild(inner);
    std::vector<uint8_t> px = drawInWindow(outer);
    EXPECT_EQ(redPixels(px), 40 * 40);
    EXPECT_TRUE(redAt(px, 15, 15));
    EXPECT_FALSE(redAt(px, 14, 30));
    EXPECT_FALSE(redAt(px, 56, 30));
}

TEST_F(ClippingRenderTest, AnAlphaThresholdOfAHalfPutsTheEdgeAtTheMiddleColumn) {
    // Alpha rises from 0 at the left by 4 a column: above 0.5 from column 32.
    CCSprite* gradient = CCSprite::createWithTexture(textureFromPixels(64, 64, [](int x, int) {
        return Pixel{255, 255, 255, static_cast<uint8_t>(x * 4)};
    }));
    gradient->setPosition(CCPoint(32, 32));
    CCClippingNode* clip = CCClippingNode::create(gradient);
    clip->addChild(solid(64, 64, Pixel{255, 0, 0, 255}, 32, 32));
    clip->setAlphaThreshold(0.5f);
    std::vector<uint8_t> px = drawInWindow(clip);
    EXPECT_EQ(redPixels(px), 32 * 64);
    for (int y : {0, 31, 63}) {
        EXPECT_FALSE(redAt(px, 31, y)) << y;
        EXPECT_TRUE(redAt(px, 32, y)) << y;
    }
    // The stencil keeps the alpha-test program.
    EXPECT_EQ(gradient->getShaderProgram(),
              CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest));
}

TEST_F(ClippingRenderTest, AClippedVisitGivesTheStencilAndDepthStateBack) {
    struct State {
        GLboolean test, depthMask, colourMask[4];
        GLint writeMask, func, ref, valueMask, fail, depthFail, pass;
        bool operator==(const State& o) const {
            return test == o.test && depthMask == o.depthMask && std::equal(colourMask, colourMask + 4, o.colourMask) &&
                   writeMask == o.writeMask && func == o.func && ref == o.ref && valueMask == o.valueMask &&
                   fail == o.fail && depthFail == o.depthFail && pass == o.pass;
        }
    };
    auto read = [] {
        State s{};
        s.test = glIsEnabled(GL_STENCIL_TEST);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
        glGetBooleanv(GL_COLOR_WRITEMASK, s.colourMask);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &s.writeMask);
        glGetIntegerv(GL_STENCIL_FUNC, &s.func);
        glGetIntegerv(GL_STENCIL_REF, &s.ref);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &s.valueMask);
        glGetIntegerv(GL_STENCIL_FAIL, &s.fail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &s.depthFail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &s.pass);
        return s;
    };
    CCClippingNode* clip = clippedRed(30, 30);
    for (bool testOn : {false, true}) {
        glStencilFunc(GL_LEQUAL, 3, 0x0F);
        glStencilOp(GL_INCR, GL_DECR, GL_INVERT);
        glStencilMask(0xF0);
        glDepthMask(testOn ? GL_TRUE : GL_FALSE);
        // A game's own colour mask comes back as it was, one channel off.
        glColorMask(GL_TRUE, testOn ? GL_FALSE : GL_TRUE, GL_TRUE, GL_TRUE);
        if (testOn) {
            glEnable(GL_STENCIL_TEST);
        } else {
            glDisable(GL_STENCIL_TEST);
        }
        const State before = read();
        drawInWindow(clip);
        EXPECT_TRUE(read() == before) << (testOn ? "stencil test on" : "stencil test off");
        glDisable(GL_STENCIL_TEST);
        glStencilMask(0xFF);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilFunc(GL_ALWAYS, 0, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }
}

TEST_F(ClippingRenderTest, EachFramebufferClipsByItsOwnStencilBitsAndTheMaskNeverShows) {
    smallClip(); // reads the view's stencil bits
    clipsInEveryTarget(true);
}

TEST_F(ClippingRenderTest, AnInvisibleOrMissingStencilHidesTheChildrenUnlessInverted) {
    CCClippingNode* clip = clippedRed(30, 30);
    clip->getStencil()->setVisible(false);
    EXPECT_EQ(redPixels(drawInWindow(clip)), 0);
    clip->setInverted(true);
    EXPECT_EQ(redPixels(drawInWindow(clip)), 64 * 64);

    CCClippingNode* bare = CCClippingNode::create();
    bare->addChild(solid(64, 64, Pixel{255, 0, 0, 255}, 32, 32));
    EXPECT_EQ(bare->getAlphaThreshold(), 1);
    EXPECT_FALSE(bare->isInverted());
    EXPECT_EQ(redPixels(drawInWindow(bare)), 0);
    bare->setInverted(true);
    EXPECT_EQ(redPixels(drawInWindow(bare)), 64 * 64);
}

TEST_F(ClippingRenderTest, TheNinthLevelWarnsOnceAndDrawsUnclippedInsideTheEight) {
    // Eight levels of stencils all covering 5 .. 55, then a ninth whose own
    // stencil would cover only 30 .. 35.
    CCClippingNode* outer = CCClippingNode::create(solid(50, 50, Pixel{255, 255, 255, 255}, 30, 30));
    CCNode* parent = outer;
    for (int level = 1; level < 8; ++level) {
        CCClippingNode* next = CCClippingNode::create(solid(50, 50, Pixel{255, 255, 255, 255}, 30, 30));
        parent->addChild(next);
        parent = next;
    }
    CCClippingNode* ninth = CCClippingNode::create(solid(5, 5, Pixel{255, 255, 255, 255}, 32.5f, 32.5f));
    ninth->addChild(solid(64, 64, Pixel{255, 0, 0, 255}, 32, 32));
    parent->addChild(ninth);

    std::vector<uint8_t> px;
    std::string out = captureStdout([&] {
        px = drawInWindow(outer);
        drawInWindow(outer);
    });
    EXPECT_NE(out.find("Nesting more than 8 stencils is not supported. Everything will be drawn without stencil "
                       "for this node and its childs."),
              std::string::npos)
        << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    // Clipped by the eight around it only.
    EXPECT_EQ(redPixels(px), 2500);
}

TEST_F(ClippingRenderTest, TheStencilHearsTheNodesEnterAndExit) {
    CCClippingNode* clip = clippedRed(30, 30);
    CCNode* stencil = clip->getStencil();
    EXPECT_EQ(stencil->getParent(), nullptr);
    clip->onEnter();
    EXPECT_TRUE(stencil->isRunning());
    clip->onExit();
    EXPECT_FALSE(stencil->isRunning());
    // A stencil set while running gets no enter notice.
    clip->onEnter();
    CCSprite* late = solid(4, 4, Pixel{255, 255, 255, 255}, 0, 0);
    clip->setStencil(late);
    EXPECT_FALSE(late->isRunning());
    clip->onExit();
}

TEST_F(NoStencilRenderTest, WithoutStencilBitsTheFirstInitLogsAndChildrenDrawUnclipped) {
    ASSERT_FALSE(view->hasStencil());
    CCClippingNode::resetStencilState();
    CCClippingNode* first = nullptr;
    std::string out = captureStdout([&] {
        first = clippedRed(30, 30);
        clippedRed(10, 10);
    });
    EXPECT_NE(out.find("Stencil buffer is not enabled."), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(CCClippingNode::stencilBits(), 0);
    OffscreenTarget target(64, 64);
    ASSERT_TRUE(target.complete());
    renderNodeTree(first, target);
    EXPECT_EQ(target.pixel(2, 2), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(target.pixel(60, 60), (Pixel{255, 0, 0, 255}));
    CCClippingNode::resetStencilState();
}

TEST_F(NoStencilRenderTest, ARenderTextureWithAStencilBufferClipsOnAViewWithout) {
    CCClippingNode::resetStencilState();
    std::string out = captureStdout([] { smallClip(); });
    EXPECT_NE(out.find("Stencil buffer is not enabled."), std::string::npos) << out;
    clipsInEveryTarget(false);
    CCClippingNode::resetStencilState();
}

} // namespace

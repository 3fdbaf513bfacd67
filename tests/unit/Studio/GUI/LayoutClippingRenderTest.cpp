// Layout clipping drawn into the view's own framebuffer: two nested
// stencil-clipped layouts on a view with 8 stencil bits draw only where
// both rectangles are; on a view without stencil bits they draw unclipped,
// and the first draw says once that stencil clipping needs the setting;
// on either view each framebuffer a layout may be drawn into (a grid's,
// render textures with and without a stencil buffer) clips by its own
// stencil bits, the mask never shows and the colour mask comes back; two
// nested scissor-clipped layouts get the intersection of their boxes, and
// the inner one leaves the scissor test to the outer one.
#include "StencilTargets.h"
#include "WidgetTestSupport.h"

#include <algorithm>
#include <string>

#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTextureCache.h"

namespace engine::test {
namespace {

using namespace engine::ui;

// Reads the view's framebuffer after drawing the node into it.
std::vector<uint8_t> drawLayoutInWindow(CCNode* node) { return drawIntoTarget(StencilTarget::Window, node); }

// The line a stencil-clipped layout on a view without stencil bits logs.
const char* const kNeedsStencil = "stencil clipping needs `view.stencil = 1`";

bool redInWindow(const std::vector<uint8_t>& px, int x, int y) {
    size_t i = (static_cast<size_t>(y) * 64 + x) * 4;
    return px[i] == 255 && px[i + 1] == 0 && px[i + 3] == 255;
}

// Outer clip 4..44, inner clip 20..60, and under the inner one a red panel
// over the whole window.
Layout* nestedClips(LayoutClippingType type, float outerX) {
    Layout* outer = Layout::create();
    outer->setSize(CCSize(40, 40));
    outer->setPosition(CCPoint(outerX, outerX));
    outer->setClippingType(type);
    outer->setClippingEnabled(true);
    Layout* inner = Layout::create();
    inner->setSize(CCSize(40, 40));
    inner->setPosition(CCPoint(20 - outerX, 20 - outerX));
    inner->setClippingType(type);
    inner->setClippingEnabled(true);
    Layout* paint = Layout::create();
    paint->setSize(CCSize(64, 64));
    paint->setPosition(CCPoint(-20, -20));
    paint->setBackGroundColor(ccColor3B{255, 0, 0});
    paint->setBackGroundColorType(LAYOUT_COLOR_SOLID);
    inner->addChild(paint);
    outer->addChild(inner);
    return outer;
}

// A stencil-clipped layout of 20 (22 .. 42) over a red panel of 40
// (12 .. 52): clipped, 441 red pixels (the stencil is a draw node's
// polygon, which takes in the pixels its edges pass through: 21 x 21);
// unclipped, 1600; never a white one.
Layout* smallClip() {
    Layout* clip = Layout::create();
    clip->setSize(CCSize(20, 20));
    clip->setPosition(CCPoint(22, 22));
    clip->setClippingEnabled(true);
    Layout* paint = Layout::create();
    paint->setSize(CCSize(40, 40));
    paint->setPosition(CCPoint(-10, -10));
    paint->setBackGroundColor(ccColor3B{255, 0, 0});
    paint->setBackGroundColorType(LAYOUT_COLOR_SOLID);
    clip->addChild(paint);
    return clip;
}

// Draws smallClip into every target; returns what was logged.
std::string clipsInEveryTarget(bool stencilView) {
    return engine::test::expectClippedAsTheirBitsAllow([] { return smallClip(); }, stencilView, 21 * 21, 1600);
}

class StencilLayoutRenderTest : public WidgetTouchTest {
protected:
    void SetUp() override {
        requireStencilView(true);
        WidgetTouchTest::SetUp();
        Layout::resetStencilState();
    }
    void TearDown() override {
        Layout::resetStencilState();
        WidgetTouchTest::TearDown();
    }
};

class UnstencilledLayoutRenderTest : public WidgetTouchTest {
protected:
    void SetUp() override {
        requireStencilView(false);
        WidgetTouchTest::SetUp();
        Layout::resetStencilState();
    }
};

TEST_F(StencilLayoutRenderTest, NestedStencilLayoutsDrawOnlyWhereBothRectanglesAre) {
    ASSERT_TRUE(view->hasStencil());
    Layout* outer = nestedClips(LAYOUT_CLIPPING_STENCIL, 4);
    EXPECT_EQ(Layout::stencilBits(), 8);
    std::vector<uint8_t> px;
    std::string out = captureStdout([&] { px = drawLayoutInWindow(outer); });
    EXPECT_EQ(out.find(kNeedsStencil), std::string::npos) << out;
    EXPECT_TRUE(redInWindow(px, 30, 30));  // inside both
    EXPECT_FALSE(redInWindow(px, 10, 10)); // the outer only
    EXPECT_FALSE(redInWindow(px, 50, 50)); // the inner only
    EXPECT_FALSE(redInWindow(px, 2, 60));  // neither
    // The stencil state comes back as it was: the test is off again.
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(UnstencilledLayoutRenderTest, WithoutStencilBitsLayoutsDrawUnclipped) {
    ASSERT_FALSE(view->hasStencil());
    Layout* outer = nestedClips(LAYOUT_CLIPPING_STENCIL, 4);
    EXPECT_EQ(Layout::stencilBits(), 0);
    // Told once, naming the setting, however many layouts draw how often.
    std::vector<uint8_t> px;
    std::string out = captureStdout([&] {
        drawLayoutInWindow(outer);
        px = drawLayoutInWindow(outer);
    });
    EXPECT_NE(out.find(kNeedsStencil), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_TRUE(redInWindow(px, 30, 30));
    EXPECT_TRUE(redInWindow(px, 10, 10));
    EXPECT_TRUE(redInWindow(px, 50, 50));
}

TEST_F(StencilLayoutRenderTest, EachFramebufferClipsByItsOwnStencilBitsAndTheMaskNeverShows) {
    // The view has the bits: nothing to tell, wherever the layout is drawn.
    std::string out = clipsInEveryTarget(true);
    EXPECT_EQ(out, "");
}

TEST_F(UnstencilledLayoutRenderTest, ARenderTextureWithAStencilBufferClipsOnAViewWithout) {
    std::string out = clipsInEveryTarget(false);
    EXPECT_NE(out.find(kNeedsStencil), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

TEST_F(StencilLayoutRenderTest, AClippedVisitGivesTheColourMaskBack) {
    // A game's own colour mask, green off: drawing the mask turns every
    // channel off, then gives this mask back.
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
    drawLayoutInWindow(smallClip());
    GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    EXPECT_TRUE(mask[0] && !mask[1] && mask[2] && mask[3]);
}

TEST_F(StencilLayoutRenderTest, NestedScissorLayoutsClipToTheIntersection) {
    Layout* outer = nestedClips(LAYOUT_CLIPPING_SCISSOR, 0);
    auto* inner = static_cast<Layout*>(outer->getChildren()->objectAtIndex(0));
    const CCRect& rect = inner->getClippingRect();
    EXPECT_EQ(rect.origin.x, 20);
    EXPECT_EQ(rect.origin.y, 20);
    EXPECT_EQ(rect.size.width, 20);
    EXPECT_EQ(rect.size.height, 20);
    std::vector<uint8_t> px = drawLayoutInWindow(outer);
    EXPECT_TRUE(redInWindow(px, 30, 30));
    EXPECT_FALSE(redInWindow(px, 50, 50));
    EXPECT_FALSE(redInWindow(px, 10, 10));
    // The outer one handles the test and turns it off when done.
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

} // namespace
} // namespace engine::test

// Design resolution policies, visible area, and viewport and scissor in
// design points.
#include <gtest/gtest.h>

#include "GLTestContext.h"
#include "platform/CCEGLViewProtocol.h"
#include "platform/linux/CCEGLView.h"
#include "support/Checks.h"

using namespace engine;
using namespace engine::test;

namespace {

// The protocol alone, with the platform operations stubbed.
class TestView : public CCEGLViewProtocol {
public:
    // These empty overrides fill in the platform operations so the protocol can be built without a
    // window. The tests then see just its arithmetic and the GL calls it makes.
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

// The table follows one 1136x640 frame through the policies. For kResolutionFillFrame the larger
// ratio wins: 1136 / 960 = 1.1833 against 640 / 640 = 1. The viewport is then 640 x 1.1833 =
// 757.33 high and starts at (640 - 757.33) / 2 = -58.67. Back in design points, 640 / 1.1833 =
// 540.85 are visible, starting at (640 - 540.85) / 2 = 49.58.
TEST(EGLViewProtocolTest, PoliciesGiveScalesViewportAndVisibleArea) {
    // The design field is the size after the call, which can differ from designW and designH:
    // kResolutionKeepHeight turns 480 into 1136 / 2 = 568, and kResolutionKeepWidth turns 320 into
    // 720 / 2 = 360.
    struct Case {
        float frameW, frameH, designW, designH;
        ResolutionPolicy policy;
        float scaleX, scaleY;
        CCRect viewport;
        CCSize design, visible;
        CCPoint origin;
    } cases[] = {
        {1136, 640, 960, 640, kResolutionFitFrame, 1, 1, {88, 0, 960, 640}, {960, 640}, {960, 640}, {0, 0}},
        {1136,
         640,
         960,
         640,
         kResolutionFillFrame,
         1136.0f / 960,
         1136.0f / 960,
         {0, -58.6667f, 1136, 757.3333f},
         {960, 640},
         {960, 540.8451f},
         {0, 49.5775f}},
        {1136,
         640,
         960,
         640,
         kResolutionStretchAxes,
         1136.0f / 960,
         1,
         {0, 0, 1136, 640},
         {960, 640},
         {960, 640},
         {0, 0}},
        {1136, 640, 480, 320, kResolutionKeepHeight, 2, 2, {0, 0, 1136, 640}, {568, 320}, {568, 320}, {0, 0}},
        {960, 720, 480, 320, kResolutionKeepWidth, 2, 2, {0, 0, 960, 720}, {480, 360}, {480, 360}, {0, 0}},
        // ceil: 1000 / 2 is exact, 1001 / 2 rounds the design width up.
        {1001, 640, 480, 320, kResolutionKeepHeight, 2, 2, {-0.5f, 0, 1002, 640}, {501, 320}, {501, 320}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "policy " << c.policy << " frame " << c.frameW << "x" << c.frameH);
        TestView view;
        // The frame size has to come first, because the scales are ratios of frame to design size.
        view.setFrameSize(c.frameW, c.frameH);
        view.setDesignResolutionSize(c.designW, c.designH, c.policy);
        EXPECT_NEAR(view.getScaleX(), c.scaleX, 1e-4f);
        EXPECT_NEAR(view.getScaleY(), c.scaleY, 1e-4f);
        const CCRect& vp = view.getViewPortRect();
        // The table holds these values rounded to four decimals, so they are compared within a
        // thousandth. In the 1001 case the rounded-up width gives 501 x 2 = 1002 pixels, one more
        // than the frame, hence an origin of -0.5.
        EXPECT_NEAR(vp.origin.x, c.viewport.origin.x, 1e-3f);
        EXPECT_NEAR(vp.origin.y, c.viewport.origin.y, 1e-3f);
        EXPECT_NEAR(vp.size.width, c.viewport.size.width, 1e-3f);
        EXPECT_NEAR(vp.size.height, c.viewport.size.height, 1e-3f);
        EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, c.design.width);
        EXPECT_FLOAT_EQ(view.getDesignResolutionSize().height, c.design.height);
        EXPECT_NEAR(view.getVisibleSize().width, c.visible.width, 1e-3f);
        EXPECT_NEAR(view.getVisibleSize().height, c.visible.height, 1e-3f);
        EXPECT_NEAR(view.getVisibleOrigin().x, c.origin.x, 1e-3f);
        EXPECT_NEAR(view.getVisibleOrigin().y, c.origin.y, 1e-3f);
        EXPECT_EQ(view.getResolutionPolicy(), c.policy);
    }
}

TEST(EGLViewProtocolTest, ZeroSizesChangeNothingAndFrameSizeKeepsScales) {
    TestView view;
    view.setFrameSize(1136, 640);
    // With a frame size and no policy yet, the frame also serves as design size and visible size.
    EXPECT_EQ(view.getResolutionPolicy(), kResolutionUnKnown);
    EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, 1136);
    EXPECT_FLOAT_EQ(view.getVisibleSize().height, 640);
    view.setDesignResolutionSize(960, 640, kResolutionFitFrame);
    // A zero in either dimension refuses the whole call. The policy passed with it is dropped too,
    // so the values of the earlier kResolutionFitFrame call stand, with the viewport at (1136 -
    // 960) / 2 = 88.
    for (auto [w, h] : {std::pair<float, float>{0, 640}, {960, 0}}) {
        view.setDesignResolutionSize(w, h, kResolutionFillFrame);
        EXPECT_EQ(view.getResolutionPolicy(), kResolutionFitFrame);
        EXPECT_FLOAT_EQ(view.getScaleX(), 1);
        EXPECT_FLOAT_EQ(view.getViewPortRect().origin.x, 88);
        EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, 960);
    }
    // A new frame size overwrites the design size but keeps scales, viewport and policy.
    view.setFrameSize(800, 600);
    EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, 800);
    // 88 still belongs to the 1136 wide frame. After a change of frame size, scales and viewport
    // stay stale until the design resolution is set again.
    EXPECT_FLOAT_EQ(view.getViewPortRect().origin.x, 88);
    EXPECT_EQ(view.getResolutionPolicy(), kResolutionFitFrame);
}

TEST(EGLViewProtocolTest, UnknownPolicyIsRefused) {
    ScriptCallScope scope;
    TestView view;
    view.setFrameSize(100, 100);
    // The refusal is a thrown ScriptError, and the design width afterwards is still the 100 taken
    // from the frame, not the 50 passed in.
    EXPECT_THROW(view.setDesignResolutionSize(50, 50, kResolutionUnKnown), ScriptError);
    EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, 100);
}

// Empty and null names leave "first" in place. Of 80 characters 49 are kept, which with the
// terminator makes 50 bytes.
TEST(EGLViewProtocolTest, ViewNameIsBoundedAndIgnoresEmptyNames) {
    TestView view;
    view.setViewName("first");
    view.setViewName("");
    view.setViewName(nullptr);
    EXPECT_STREQ(view.getViewName(), "first");
    std::string longName(80, 'x');
    view.setViewName(longName.c_str());
    // Cut to the buffer and always terminated, so it can be read as text.
    EXPECT_EQ(std::string(view.getViewName()), std::string(49, 'x'));
}

// These tests read state back from GL, so they need the context the base fixture sets up.
class ViewportRenderTest : public RenderTest {};

TEST_F(ViewportRenderTest, ViewportAndScissorConvertDesignPointsToPixels) {
    TestView protocol;
    protocol.setFrameSize(1136, 640);
    protocol.setDesignResolutionSize(960, 640, kResolutionFillFrame);
    // Points are multiplied by the scale and moved by the viewport origin: 960 x 1.1833 = 1136 and
    // 640 x 1.1833 = 757.33, cut to 757.
    protocol.setViewPortInPoints(0, 0, 960, 640);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Truncation toward zero: -58.67 becomes -58.
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], -58);
    EXPECT_EQ(viewport[2], 1136);
    EXPECT_EQ(viewport[3], 757);

    protocol.setScissorInPoints(10, 30, 100, 50);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 11);  // 10 x 1.1833
    EXPECT_EQ(box[1], -23); // 30 x 1.1833 - 58.67 = -23.17
    EXPECT_EQ(box[2], 118);
    EXPECT_EQ(box[3], 59);
    // Setting the box does not switch the scissor test on; that stays with the caller, and
    // isScissorEnabled() follows the GL state.
    EXPECT_FALSE(protocol.isScissorEnabled());
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(protocol.isScissorEnabled());
    glDisable(GL_SCISSOR_TEST);
    // The rectangle is computed back from the whole pixels GL holds, so the truncation shows: x
    // returns as 11 / 1.1833 = 9.30 rather than 10, and y as (-23 + 58.67) / 1.1833 = 30.14 rather
    // than 30.
    CCRect back = protocol.getScissorRect();
    EXPECT_NEAR(back.origin.x, 11 / protocol.getScaleX(), 1e-3f);
    EXPECT_NEAR(back.origin.y, (-23 - protocol.getViewPortRect().origin.y) / protocol.getScaleY(), 1e-3f);
    EXPECT_NEAR(back.size.width, 118 / protocol.getScaleX(), 1e-3f);
    EXPECT_NEAR(back.size.height, 59 / protocol.getScaleY(), 1e-3f);
}

} // namespace

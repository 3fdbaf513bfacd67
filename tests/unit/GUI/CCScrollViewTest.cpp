// The extension scroll view by real touches at a pinned density of 160 dots
// per inch (7 points of drag before a scroll): the threshold and its zero
// first step, the fling's per-frame offsets against a model of the 5 %
// deceleration followed by the 0.15 s snap back, relocation of content
// smaller than the view, clamping without bounce, a pinch at fixed scale, and
// the scissor of a scroll view nested in another, in pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ControlTestSupport.h"
#include "GUI/CCScrollView/CCScrollView.h"
#include "platform/linux/CCDevice.h"
#include "support/Settings.h"

using namespace engine;
using namespace engine::extension;
using namespace engine::test;

namespace {

class ScrollRecorder : public CCScrollViewDelegate {
public:
    void scrollViewDidScroll(CCScrollView* view) override {
        ++scrolls;
        offsets.push_back(view->getContentOffset());
    }
    void scrollViewDidZoom(CCScrollView*) override { ++zooms; }
    int scrolls = 0;
    int zooms = 0;
    std::vector<CCPoint> offsets;
};

class ScrollViewTouchTest : public ControlTouchTest {
protected:
    void SetUp() override {
        Settings::shared().set("device.dpi", "160");
        CCDevice::forgetDPI();
        ControlTouchTest::SetUp();
        ASSERT_EQ(CCDevice::getDPI(), 160);
        ASSERT_FLOAT_EQ(view->getScaleX(), 1.0f);
    }
    void TearDown() override {
        ControlTouchTest::TearDown();
        Settings::shared().reset();
        CCDevice::forgetDPI();
    }
    // A 100 x 100 view at the origin over a container of the given size.
    CCScrollView* makeView(float width, float height, CCScrollViewDirection direction) {
        CCLayer* content = CCLayer::create();
        CCScrollView* scroll = CCScrollView::create(CCSize(100, 100), content);
        scroll->setContentSize(CCSize(width, height));
        scroll->setDirection(direction);
        scroll->setDelegate(&recorder);
        run(scroll);
        return scroll;
    }
    ScrollRecorder recorder;
};

TEST_F(ScrollViewTouchTest, DragPassesTheThresholdWithAZeroFirstStep) {
    CCScrollView* scroll = makeView(100, 1000, kCCScrollViewDirectionVertical);
    scroll->setContentOffset(CCPoint(0, -400));
    touch(0, 50, 50);
    EXPECT_TRUE(scroll->isDragging());
    touch(1, 50, 56.5f); // 6.5 points: below 7
    EXPECT_FALSE(scroll->isTouchMoved());
    EXPECT_FLOAT_EQ(scroll->getContentOffset().y, -400);
    touch(1, 50, 57.5f); // past it: moved, but by nothing
    EXPECT_TRUE(scroll->isTouchMoved());
    EXPECT_FLOAT_EQ(scroll->getContentOffset().y, -400);
    touch(1, 53, 67.5f); // then step by step; the x part is dropped
    EXPECT_FLOAT_EQ(scroll->getContentOffset().x, 0);
    EXPECT_FLOAT_EQ(scroll->getContentOffset().y, -390);
    touch(3, 53, 67.5f);
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_FALSE(scroll->isTouchMoved());
    // A touch outside the view is not claimed.
    touch(0, 150, 50);
    EXPECT_FALSE(scroll->isDragging());
    touch(2, 150, 50);
}

TEST_F(ScrollViewTouchTest, FlingSlowsByFivePercentAFrameThenSnapsBack) {
    CCScrollView* scroll = makeView(100, 1000, kCCScrollViewDirectionVertical);
    scroll->setContentOffset(CCPoint(0, -200));
    touch(0, 50, 20);
    touch(1, 50, 28);
    touch(1, 50, 48); // 20 points a step
    ASSERT_FLOAT_EQ(scroll->getContentOffset().y, -180);
    touch(2, 50, 48);
    frame(); // a new schedule starts counting at its first pass
    ASSERT_FLOAT_EQ(scroll->getContentOffset().y, -180);
    // The model: each frame the step adds, then shrinks by 5 %; it stops at
    // a step of 1 point or at the bounce inset (20 % of 100 above 0).
    float position = -180;
    float step = 20;
    int frames = 0;
    bool stopped = false;
    while (!stopped) {
        frame();
        ++frames;
        position += step;
        step *= 0.95f;
        stopped = std::fabs(step) <= 1 || position >= 20 || position <= -920;
        ASSERT_FLOAT_EQ(scroll->getContentOffset().y, position) << "frame " << frames;
        ASSERT_LT(frames, 200);
    }
    EXPECT_GE(position, 20); // this fling ends on the inset
    // Back into range over 0.15 s (from the move's first pass): not there
    // after 0.1 s, there after 0.16 s.
    frame();
    frame(100000);
    EXPECT_GT(scroll->getContentOffset().y, 0);
    EXPECT_LT(scroll->getContentOffset().y, position);
    frame(60000);
    EXPECT_FLOAT_EQ(scroll->getContentOffset().y, 0);
    const int scrollsAtRest = recorder.scrolls;
    frame();
    EXPECT_EQ(recorder.scrolls, scrollsAtRest); // nothing runs at rest
}

TEST_F(ScrollViewTouchTest, OffsetsInsetsAndRelocation) {
    CCScrollView* scroll = makeView(300, 400, kCCScrollViewDirectionBoth);
    EXPECT_TRUE(scroll->minContainerOffset().equals(CCPoint(-200, -300)));
    EXPECT_TRUE(scroll->maxContainerOffset().equals(CCPoint(0, 0)));
    // Without bounce a set offset is clamped into [min, max].
    scroll->setBounceable(false);
    struct Case {
        CCPoint asked, got;
    } const cases[] = {
        {{50, 50}, {0, 0}}, {{-500, -500}, {-200, -300}}, {{-20, -30}, {-20, -30}}, {{10, -400}, {0, -300}}};
    for (const Case& c : cases) {
        scroll->setContentOffset(c.asked);
        EXPECT_TRUE(scroll->getContentOffset().equals(c.got)) << c.asked.x << ", " << c.asked.y;
    }
    // A drag without bounce never leaves the range.
    scroll->setContentOffset(CCPoint(-10, -10));
    touch(0, 50, 50);
    touch(1, 58, 50);
    touch(1, 98, 50);
    EXPECT_FLOAT_EQ(scroll->getContentOffset().x, 0);
    touch(2, 98, 50);

    // Content smaller than the view settles flush with the top-left corner.
    scroll->setVisible(false);
    CCScrollView* small = makeView(40, 30, kCCScrollViewDirectionBoth);
    small->setContentOffset(CCPoint(25, -5));
    touch(0, 50, 50, 2);
    touch(1, 60, 50, 2);
    touch(2, 60, 50, 2);
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    EXPECT_TRUE(small->getContentOffset().equals(CCPoint(0, 70)))
        << small->getContentOffset().x << ", " << small->getContentOffset().y;
}

TEST_F(ScrollViewTouchTest, PinchAtFixedScaleStillTellsTheDelegate) {
    CCScrollView* scroll = makeView(300, 300, kCCScrollViewDirectionBoth);
    scroll->setContentOffset(CCPoint(-50, -50));
    touch(0, 30, 30, 1);
    touch(0, 70, 70, 2);
    EXPECT_FALSE(scroll->isDragging());
    const int scrolls = recorder.scrolls;
    touch(1, 90, 90, 2);
    EXPECT_FLOAT_EQ(scroll->getZoomScale(), 1);
    EXPECT_TRUE(scroll->getContentOffset().equals(CCPoint(-50, -50)));
    EXPECT_EQ(recorder.zooms, 1);
    EXPECT_EQ(recorder.scrolls, scrolls + 1);
    touch(2, 90, 90, 2);
    touch(2, 30, 30, 1);
    // With room to zoom, the view's centre stays put.
    scroll->setMaxScale(2);
    scroll->setZoomScale(2);
    EXPECT_FLOAT_EQ(scroll->getZoomScale(), 2);
    EXPECT_TRUE(scroll->getContentOffset().equals(CCPoint(-150, -150)));
    EXPECT_TRUE(scroll->minContainerOffset().equals(CCPoint(-500, -500)));
}

TEST_F(ScrollViewTouchTest, ConstructedViewWithoutContainerIgnoresCalls) {
    auto* bare = new CCScrollView();
    EXPECT_EQ(bare->getContainer(), nullptr);
    EXPECT_TRUE(bare->getContentSize().equals(CCSizeZero));
    bare->setContentOffset(CCPoint(5, 5));
    bare->setZoomScale(2);
    bare->setContentSize(CCSize(10, 10));
    EXPECT_TRUE(bare->getContentOffset().equals(CCPoint(0, 0)));
    EXPECT_FALSE(bare->isNodeVisible(CCNode::create()));
    bare->release();
}

class ScrollViewScissorRenderTest : public ScrollViewTouchTest {};

TEST_F(ScrollViewScissorRenderTest, NestedScissorIsIntersectedAndRestored) {
    // Outer view 40 x 40 at the origin over red; inside it at (20, 20) an
    // inner view 40 x 40 over blue; after the inner view, a green strip at
    // y 30..34 across the outer container.
    CCScrollView* outer = CCScrollView::create(CCSize(40, 40), CCLayerColor::create(ccc4(255, 0, 0, 255), 100, 100));
    CCScrollView* inner = CCScrollView::create(CCSize(40, 40), CCLayerColor::create(ccc4(0, 0, 255, 255), 100, 100));
    inner->setPosition(CCPoint(20, 20));
    outer->addChild(inner, 1);
    CCLayerColor* strip = CCLayerColor::create(ccc4(0, 255, 0, 255), 100, 5);
    strip->setPosition(CCPoint(0, 30));
    outer->addChild(strip, 2);

    OffscreenTarget target(64, 64);
    ASSERT_TRUE(target.complete());
    renderNodeTree(outer, target);
    EXPECT_FALSE(view->isScissorEnabled());
    const Pixel red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255}, none{0, 0, 0, 0};
    struct Case {
        int x, y;
        Pixel expected;
    } const cases[] = {
        {10, 10, red},  {25, 25, blue}, {38, 38, blue},  {45, 25, none}, {25, 45, none},
        {50, 50, none}, {5, 32, green}, {30, 32, green}, {45, 32, none}, {39, 32, green},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(pixelNear(target.pixel(c.x, c.y), c.expected, 2)) << c.x << ", " << c.y;
    }
    // Without clipping the inner view spills past the outer one only where
    // the outer one does not clip.
    outer->setClippingToBounds(false);
    renderNodeTree(outer, target);
    EXPECT_TRUE(pixelNear(target.pixel(50, 50), blue, 2));
    EXPECT_TRUE(pixelNear(target.pixel(62, 62), red, 2)); // the inner view's own clip
    EXPECT_TRUE(pixelNear(target.pixel(62, 32), green, 2));
}

} // namespace

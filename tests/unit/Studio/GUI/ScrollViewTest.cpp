// The scroll view frame by frame on a fixed clock (1/60 s a pass): the
// first position of tall content, the edge events of a drag with and
// without bounce, the bounce back, an exact percent scroll, silent jumps,
// the takeover of a child's drag past 5 points, and inertia's floor.
#include "WidgetTestSupport.h"

#include "Studio/GUI/ScrollView.h"

namespace engine::test {
namespace {

using namespace engine::ui;

class ScrollEventLog : public CCObject {
public:
    void onScroll(CCObject*, ScrollviewEventType type) { events.push_back(static_cast<int>(type)); }
    bool saw(int e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
    std::vector<int> events;
};

class ScrollViewTest : public WidgetTouchTest {
protected:
    void SetUp() override {
        WidgetTouchTest::SetUp();
        events = new ScrollEventLog();
        view = ScrollView::create();
        view->setSize(CCSize(100, 100));
        view->setInnerContainerSize(CCSize(100, 300));
        view->addEventListenerScrollView(events, scrollvieweventselector(ScrollEventLog::onScroll));
        group->addWidget(view);
        run(group);
    }
    void TearDown() override {
        events->release();
        WidgetTouchTest::TearDown();
    }
    float innerY() { return view->getInnerContainer()->getPosition().y; }
    // n scheduler steps of 1/60 s (the view's update is scheduled).
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            director->getScheduler()->update(1.0f / 60);
        }
    }
    ScrollView* view = nullptr;
    ScrollEventLog* events = nullptr;
};

TEST_F(ScrollViewTest, TallContentShowsItsTopAndASmallContainerGrowsToTheView) {
    EXPECT_FLOAT_EQ(innerY(), -200);
    view->setInnerContainerSize(CCSize(50, 50));
    EXPECT_EQ(view->getInnerContainerSize().width, 100);
    EXPECT_EQ(view->getInnerContainerSize().height, 100);
    // Every scroll, those of a resize too, sends scrolling first.
    ASSERT_FALSE(events->events.empty());
    EXPECT_EQ(events->events.front(), SCROLLVIEW_EVENT_SCROLLING);
}

TEST_F(ScrollViewTest, ADragPastTheTopStopsThereOrBouncesBackWithItsEvent) {
    // Without bounce: pulling down sends scrolled-to-top and nothing moves.
    touch(0, 50, 50);
    touch(1, 50, 30);
    EXPECT_FLOAT_EQ(innerY(), -200);
    EXPECT_TRUE(events->saw(SCROLLVIEW_EVENT_SCROLL_TO_TOP));
    touch(2, 50, 30);
    // With bounce: the content's top comes down to two thirds of the view.
    view->setBounceEnabled(true);
    events->events.clear();
    touch(0, 50, 80);
    touch(1, 50, 10);
    const float top = innerY() + 300;
    EXPECT_NEAR(top, 66.67f, 0.01f);
    touch(2, 50, 10);
    ASSERT_TRUE(view->isBouncing());
    // Back in 0.2 s: twelve steps of 1/60 s, then the bounced-at-top event.
    steps(11);
    EXPECT_FALSE(events->saw(SCROLLVIEW_EVENT_BOUNCE_TOP));
    EXPECT_GT(innerY(), -233.34f);
    EXPECT_LT(innerY(), -200.0f);
    steps(2);
    EXPECT_TRUE(events->saw(SCROLLVIEW_EVENT_BOUNCE_TOP));
    EXPECT_FALSE(view->isBouncing());
    EXPECT_FLOAT_EQ(innerY(), -200);
}

TEST_F(ScrollViewTest, APercentScrollRunsAtAConstantSpeedAndEndsExactlyOnItsMark) {
    view->scrollToPercentVertical(50, 1, false);
    steps(30);
    EXPECT_NEAR(innerY(), -150, 0.01f);
    steps(29);
    EXPECT_LT(innerY(), -100);
    steps(2);
    EXPECT_EQ(innerY(), -100.0f);
    EXPECT_FALSE(view->isAutoScrolling());
    // A time of 0 lands at once.
    view->scrollToPercentVertical(100, 0, true);
    EXPECT_EQ(innerY(), 0.0f);
}

TEST_F(ScrollViewTest, JumpsMoveAtOnceWithoutEventsAndCornersNeedBothDirections) {
    events->events.clear();
    view->jumpToBottom();
    EXPECT_EQ(innerY(), 0);
    EXPECT_TRUE(events->events.empty());
    view->jumpToPercentVertical(25);
    EXPECT_FLOAT_EQ(innerY(), -150);
    view->jumpToTopLeft(); // vertical only: nothing
    EXPECT_FLOAT_EQ(innerY(), -150);
    view->setDirection(SCROLLVIEW_DIR_BOTH);
    view->jumpToTopLeft();
    EXPECT_FLOAT_EQ(innerY(), -200);
    EXPECT_FALSE(view->isAutoScrolling());
}

TEST_F(ScrollViewTest, AChildKeepsItsTouchForSmallMovesAndLosesItPastFivePoints) {
    Widget* button = widgetAt("b", 50, 250, 40, 40); // shown at y 50
    log->listenTo(button);
    view->addChild(button);
    struct Case {
        float up;
        float innerAfter;
        const char* events;
    } cases[] = {
        {4, -200, "b:0 b:1 b:2"},
        {6, -194, "b:0 b:1 b:3"},
    };
    for (const Case& c : cases) {
        view->jumpToTop();
        log->events.clear();
        touch(0, 50, 50);
        touch(1, 50, 50 + c.up);
        EXPECT_FLOAT_EQ(innerY(), c.innerAfter) << c.up;
        EXPECT_EQ(button->getBrightStyle(), c.up > 5 ? BRIGHT_NORMAL : BRIGHT_HIGHLIGHT) << c.up;
        touch(2, 50, 50 + c.up);
        EXPECT_EQ(log->text(), c.events) << c.up;
        steps(60); // let any inertia run out
    }
}

TEST_F(ScrollViewTest, AQuickReleaseStartsNoInertiaAndAFlickIsCappedAndSlows) {
    view->jumpToBottom();
    view->setInnerContainerSize(CCSize(100, 3000));
    view->jumpToTop();
    const float start = innerY();
    // Press, move 20 up and release within one step of 1/60 s: 0.0167 s is
    // past 0.016, so inertia starts; released at once, it does not.
    touch(0, 50, 50);
    touch(1, 50, 70);
    touch(2, 50, 70);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_FLOAT_EQ(innerY(), start + 20);
    touch(0, 50, 50);
    steps(1);
    touch(1, 50, 90);
    touch(2, 50, 90);
    ASSERT_TRUE(view->isAutoScrolling());
    const float released = innerY();
    steps(1);
    // Capped at 1000 points a second, less the deceleration of one step.
    float first = innerY() - released;
    EXPECT_NEAR(first, (1000 - 1000.0f / 120) / 60, 0.05f);
    steps(70); // one second stops it
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_NEAR(innerY() - released, 500, 5);
}

} // namespace
} // namespace engine::test

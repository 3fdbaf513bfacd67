// Real touches through the director's dispatcher into a touch group: which
// widget takes a touch, the events of a drag out and back, widgets that
// leave the touch to others, and a widget removed during its own event.
#include "WidgetTestSupport.h"

namespace engine::test {
namespace {

using namespace engine::ui;

class TouchGroupTest : public WidgetTouchTest {
protected:
    void SetUp() override {
        WidgetTouchTest::SetUp();
        lower = new LowerDelegate();
        dispatcher->addTargetedDelegate(lower, 10, true);
    }
    void TearDown() override {
        dispatcher->removeDelegate(lower);
        lower->release();
        WidgetTouchTest::TearDown();
    }
    LowerDelegate* lower = nullptr;
};

TEST_F(TouchGroupTest, ADragOutAndBackEndsAsEndedAndOneLeftOutsideAsCancelled) {
    Widget* button = widgetAt("b", 50, 50, 20, 20);
    log->listenTo(button);
    group->addWidget(button);
    run(group);
    struct Case {
        float backX; // where the finger is released
        const char* events;
        bool focusedOutside;
    } cases[] = {
        {52, "b:0 b:1 b:1 b:2", false}, // out to 90, back to 52
        {90, "b:0 b:1 b:1 b:3", false}, // out to 90, left there
    };
    for (const Case& c : cases) {
        log->events.clear();
        touch(0, 50, 50);
        EXPECT_TRUE(button->isFocused());
        EXPECT_EQ(button->getBrightStyle(), BRIGHT_HIGHLIGHT);
        touch(1, 90, 50);
        EXPECT_FALSE(button->isFocused());
        EXPECT_EQ(button->getBrightStyle(), BRIGHT_NORMAL);
        touch(1, c.backX, 50);
        touch(2, c.backX, 50);
        EXPECT_EQ(log->text(), c.events) << c.backX;
        EXPECT_FALSE(button->isFocused());
        EXPECT_EQ(lower->began, 0);
    }
    // A cancelled touch cancels.
    log->events.clear();
    touch(0, 50, 50);
    touch(3, 50, 50);
    EXPECT_EQ(log->text(), "b:0 b:3");
}

TEST_F(TouchGroupTest, WidgetsThatCannotTakeATouchLeaveItToLowerDelegates) {
    // Each case: how the widget under the finger is made unable to take it.
    struct Case {
        const char* what;
        std::function<void(Widget*, Layout*)> setup;
    } cases[] = {
        {"disabled", [](Widget* w, Layout*) { w->setEnabled(false); }},
        {"not touch-enabled", [](Widget* w, Layout*) { w->setTouchEnabled(false); }},
        // The clipping panel spans 0..40; the widget sticks out to 60.
        {"clipped out",
         [](Widget* w, Layout* panel) {
             panel->setClippingEnabled(true);
             w->setPosition(CCPoint(50, 20));
         }},
    };
    int expected = 0;
    for (const Case& c : cases) {
        Layout* panel = layoutAt("panel", 0, 0, 40, 40);
        Widget* w = widgetAt("w", 50, 20, 20, 20);
        log->listenTo(w);
        panel->addChild(w);
        c.setup(w, panel);
        group->clear();
        group->addWidget(panel);
        if (!group->isRunning()) {
            run(group);
        }
        log->events.clear();
        touch(0, 55, 20);
        touch(2, 55, 20);
        ++expected;
        EXPECT_EQ(lower->began, expected) << c.what;
        EXPECT_EQ(log->text(), "") << c.what;
    }
    // And an enabled, touch-enabled, unclipped one takes it.
    group->clear();
    Widget* w = widgetAt("w", 55, 20, 20, 20);
    log->listenTo(w);
    group->addWidget(w);
    touch(0, 55, 20);
    touch(2, 55, 20);
    EXPECT_EQ(lower->began, expected);
    EXPECT_EQ(log->text(), "w:0 w:2");
}

TEST_F(TouchGroupTest, TheDeepestLaterWidgetWinsAndItsPanelOnlyHearsThroughItsChild) {
    Layout* panel = layoutAt("panel", 0, 0, 100, 100);
    panel->setTouchEnabled(true);
    Widget* under = widgetAt("under", 50, 50, 40, 40);
    Widget* over = widgetAt("over", 55, 55, 40, 40);
    log->listenTo(panel);
    log->listenTo(under);
    log->listenTo(over);
    panel->addChild(under);
    panel->addChild(over);
    group->addWidget(panel);
    run(group);
    touch(0, 52, 52);
    touch(2, 52, 52);
    EXPECT_EQ(log->text(), "over:0 over:2");
    // Outside both children the panel takes it.
    log->events.clear();
    touch(0, 5, 5);
    touch(2, 5, 5);
    EXPECT_EQ(log->text(), "panel:0 panel:2");
    // An invisible widget still takes touches (visibility is not tested).
    log->events.clear();
    over->setVisible(false);
    touch(0, 52, 52);
    touch(2, 52, 52);
    EXPECT_EQ(log->text(), "over:0 over:2");
}

TEST_F(TouchGroupTest, RemovingTheTouchedWidgetInItsMovedEventKeepsItAliveToItsEnd) {
    Widget* w = widgetAt("w", 50, 50, 20, 20);
    log->listenTo(w);
    group->addWidget(w);
    run(group);
    log->onEvent = [this](Widget* sender, TouchEventType type) {
        if (type == TOUCH_EVENT_MOVED) {
            group->removeWidget(sender);
        }
    };
    touch(0, 50, 50);
    touch(1, 51, 50);
    frame(); // the frame's pool empties: the group's selection still holds it
    touch(2, 51, 50);
    EXPECT_EQ(log->text(), "w:0 w:1 w:2");
    EXPECT_EQ(group->getWidgetByName("w"), nullptr);
}

TEST_F(TouchGroupTest, LookupsSearchFromTheRootAndClearLeavesOnlyIt) {
    Widget* w = widgetAt("w", 0, 0, 1, 1);
    w->setTag(5);
    group->addWidget(w);
    EXPECT_EQ(group->getWidgetByTag(5), w);
    EXPECT_EQ(group->getWidgetByName("default"), group->getRootWidget());
    group->clear();
    EXPECT_EQ(group->getWidgetByTag(5), nullptr);
    EXPECT_EQ(group->getWidgetByTag(group->getRootWidget()->getTag()), group->getRootWidget());
    // A group never initialised answers with nothing.
    auto* bare = new TouchGroup();
    bare->addWidget(w);
    EXPECT_EQ(bare->getWidgetByName("w"), nullptr);
    bare->clear();
    bare->release();
}

} // namespace
} // namespace engine::test

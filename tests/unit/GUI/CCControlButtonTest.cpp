// The control base and the button: event masks sent lowest bit first, add
// and remove by target and action; the button's events by real touches
// (drag out and back, release outside, cancel, a hidden parent), the pressed
// zoom after 0.05 s, the per-state fallback to the normal state, sizing from
// the label or the preferred size; and tables a script can hand over (string
// keys, none at all) that log and stop nothing through a touch and a layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "GUI/CCControlExtension/CCControlButton.h"
#include "GUI/CCControlExtension/CCScale9Sprite.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "label_nodes/CCLabelTTF.h"
#include "sprite_nodes/CCSpriteFrame.h"

using namespace engine;
using namespace engine::extension;
using namespace engine::test;

namespace {

using Events = std::vector<CCControlEvent>;

class ControlButtonTest : public ControlTouchTest {
protected:
    CCScale9Sprite* background(Pixel colour = {200, 200, 200, 255}) {
        CCTexture2D* texture = textureFromPixels(30, 30, [colour](int, int) { return colour; });
        return CCScale9Sprite::createWithSpriteFrame(CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 30, 30)),
                                                     CCRect(10, 10, 10, 10));
    }
    // A running 40 x 20 button centred at (100, 100): its box is x 80..120, y 90..110.
    CCControlButton* runningButton() {
        CCControlButton* button = CCControlButton::create(CCLabelTTF::create("", "Helvetica", 12), background());
        button->setPreferredSize(CCSize(40, 20));
        button->setPosition(CCPoint(100, 100));
        run(button);
        recorder.listenTo(button, kAllControlEvents);
        return button;
    }
    EventRecorder recorder;
};

TEST_F(ControlButtonTest, MasksAreSentLowestBitFirstAndRemovalMatchesTargetAndAction) {
    CCControl* control = CCControl::create();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->isEnabled());
    EXPECT_EQ(control->getState(), CCControlStateNormal);
    EventRecorder a, b;
    a.listenTo(control, kControlEventValueChanged | kControlEventTouchDown);
    b.listenTo(control, kControlEventTouchDown);
    a.listenTo(control, kControlEventTouchDown); // twice: called twice
    control->sendActionsForControlEvents(kControlEventValueChanged | kControlEventTouchDown | (1u << 12));
    EXPECT_EQ(a.events, (Events{1, 1, 256}));
    EXPECT_EQ(b.events, (Events{1}));
    EXPECT_EQ(a.senders[0], control);

    control->removeTargetWithActionForControlEvents(&a, nullptr, kControlEventTouchDown);
    a.events.clear();
    b.events.clear();
    control->sendActionsForControlEvents(kAllControlEvents);
    EXPECT_EQ(a.events, (Events{256}));
    EXPECT_EQ(b.events, (Events{1}));
    // Neither target nor action: the bit's whole list goes.
    control->removeTargetWithActionForControlEvents(nullptr, nullptr, kControlEventTouchDown);
    b.events.clear();
    control->sendActionsForControlEvents(kControlEventTouchDown);
    EXPECT_TRUE(b.events.empty());
    // A control that never ran init can still be asked to send.
    CCControl* bare = new CCControl();
    bare->sendActionsForControlEvents(kAllControlEvents);
    EXPECT_FALSE(bare->isEnabled());
    bare->release();
}

TEST_F(ControlButtonTest, TouchesSendTheEventTable) {
    struct Step {
        int phase;
        float x, y;
        Events expected;
    };
    const Step steps[] = {
        {0, 100, 100, {kControlEventTouchDown}},
        {1, 105, 100, {kControlEventTouchDragInside}},
        {1, 150, 100, {kControlEventTouchDragExit}},
        {1, 160, 100, {kControlEventTouchDragOutside}},
        {1, 110, 95, {kControlEventTouchDragEnter}},
        {2, 110, 95, {kControlEventTouchUpInside}},
        {0, 85, 105, {kControlEventTouchDown}},
        {2, 10, 10, {kControlEventTouchUpOutside}},
        {0, 100, 100, {kControlEventTouchDown}},
        {3, 100, 100, {kControlEventTouchCancel}},
        {0, 10, 10, {}}, // outside: not claimed
    };
    CCControlButton* button = runningButton();
    ASSERT_TRUE(button->getContentSize().equals(CCSize(40, 20)));
    int i = 0;
    for (const Step& step : steps) {
        recorder.events.clear();
        touch(step.phase, step.x, step.y);
        EXPECT_EQ(recorder.events, step.expected) << "step " << i;
        ++i;
    }
    EXPECT_FALSE(button->isPushed());
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ControlButtonTest, HiddenParentOrDisabledButtonClaimsNothing) {
    CCControlButton* button = runningButton();
    root->setVisible(false);
    touch(0, 100, 100);
    touch(2, 100, 100);
    EXPECT_TRUE(recorder.events.empty());
    root->setVisible(true);
    button->setEnabled(false);
    EXPECT_EQ(button->getState(), CCControlStateDisabled);
    touch(0, 100, 100);
    touch(2, 100, 100);
    EXPECT_TRUE(recorder.events.empty());
}

// An interval action's first tick is its start (no time passes in it), so
// each zoom is looked at one frame after it starts plus its 0.05 s.
TEST_F(ControlButtonTest, PressZoomsTo11In005SecondsAndBackWhenDraggedOut) {
    CCControlButton* button = runningButton();
    auto settle = [&](long long micros) {
        frame();
        frame(micros);
    };
    touch(0, 100, 100);
    settle(25000);
    EXPECT_GT(button->getScale(), 1.0f);
    EXPECT_LT(button->getScale(), 1.1f);
    frame(25000);
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);
    touch(1, 200, 100); // exit
    settle(50000);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    touch(1, 100, 100); // enter
    settle(50000);
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);
    touch(2, 100, 100);
    settle(50000);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    // Selected or disabled: highlighted without zoom.
    button->setSelected(true);
    button->setHighlighted(true);
    settle(50000);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    button->setSelected(false);
    button->setEnabled(false);
    button->setHighlighted(true);
    settle(50000);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
}

TEST_F(ControlButtonTest, StatesFallBackToTheNormalOne) {
    CCControlButton* button = CCControlButton::create("normal", "Helvetica", 12);
    ASSERT_NE(button, nullptr);
    button->setTitleForState(CCString::create("pressed"), CCControlStateHighlighted);
    button->setTitleColorForState(ccc3(1, 2, 3), CCControlStateNormal);
    CCScale9Sprite* normalBackground = button->getBackgroundSpriteForState(CCControlStateNormal);
    ASSERT_NE(normalBackground, nullptr);
    EXPECT_STREQ(button->getCurrentTitle()->getCString(), "normal");
    button->setHighlighted(true);
    EXPECT_STREQ(button->getCurrentTitle()->getCString(), "pressed");
    button->setHighlighted(false);
    EXPECT_STREQ(button->getCurrentTitle()->getCString(), "normal");
    button->setEnabled(false); // state 4: all from state 1
    EXPECT_STREQ(button->getCurrentTitle()->getCString(), "normal");
    EXPECT_EQ(button->getCurrentTitleColor().b, 3);
    EXPECT_EQ(button->getTitleLabel(), button->getTitleLabelForState(CCControlStateNormal));
    EXPECT_EQ(button->getBackgroundSprite(), normalBackground);
    EXPECT_EQ(button->getTitleColorForState(CCControlStateSelected).g, 2);
    // Only the current state's label and background show.
    CCScale9Sprite* pressed = background();
    button->setBackgroundSpriteForState(pressed, CCControlStateHighlighted);
    EXPECT_FALSE(pressed->isVisible());
    EXPECT_TRUE(normalBackground->isVisible());
    EXPECT_EQ(pressed->getParent(), button);
}

TEST_F(ControlButtonTest, BackgroundFollowsTheLabelPlusMarginsOrThePreferredSize) {
    CCControlButton* button = CCControlButton::create("Wide title", "Helvetica", 12);
    CCSize label = button->getTitleLabel()->boundingBox().size;
    ASSERT_GT(label.width, 0);
    CCSize bg = button->getBackgroundSprite()->getContentSize();
    EXPECT_FLOAT_EQ(bg.width, label.width + 16);
    EXPECT_FLOAT_EQ(bg.height, label.height + 4);
    button->setMargins(3, 1);
    EXPECT_EQ(button->getHorizontalOrigin(), 3);
    EXPECT_FLOAT_EQ(button->getBackgroundSprite()->getContentSize().width, label.width + 6);
    button->setPreferredSize(CCSize(200, 0)); // a height of 0 takes the label's
    EXPECT_FALSE(button->doesAdjustBackgroundImage());
    EXPECT_FLOAT_EQ(button->getBackgroundSprite()->getContentSize().width, 200);
    EXPECT_FLOAT_EQ(button->getBackgroundSprite()->getContentSize().height, label.height);
    EXPECT_FLOAT_EQ(button->getContentSize().width, 200);
    button->setPreferredSize(CCSizeZero);
    EXPECT_TRUE(button->doesAdjustBackgroundImage());
    EXPECT_FLOAT_EQ(button->getBackgroundSprite()->getContentSize().width, label.width + 6);
}

TEST_F(ControlButtonTest, NoTitleGivesNull) {
    auto* bare = new CCControlButton();
    bare->autorelease();
    EXPECT_EQ(bare->getCurrentTitle(), nullptr);
    bare->setTitleDispatchTable(CCDictionary::create());
    EXPECT_EQ(bare->getTitleForState(CCControlStateHighlighted), nullptr);
    bare->needsLayout(); // not initialised: nothing
}

// A table a script set has string keys, or none: the button's lookups by
// state log and find nothing, its insertions store nothing, and touches and
// layouts carry on.
TEST_F(ControlButtonTest, StringKeyedAndClearedTablesLogAndStopNothing) {
    CCControlButton* button = runningButton();
    auto* titles = CCDictionary::create();
    titles->setObject(CCString::create("by name"), "1");
    button->setTitleDispatchTable(titles);
    button->setTitleColorDispatchTable(nullptr);

    std::string out = captureStdout([&] {
        button->setTitleForState(CCString::create("x"), CCControlStateNormal);
        button->setTitleColorForState(ccc3(9, 9, 9), CCControlStateNormal);
        touch(0, 100, 100);
        touch(2, 100, 100);
        button->needsLayout();
    });
    EXPECT_NE(out.find("Assert failed: this dictionary does not use integer as key."), std::string::npos) << out;
    EXPECT_NE(out.find("Assert failed: this dictionary doesn't use integer as key."), std::string::npos) << out;
    EXPECT_NE(out.find("Assert failed: the button's table for this state was cleared"), std::string::npos) << out;
    EXPECT_EQ(recorder.events, (Events{kControlEventTouchDown, kControlEventTouchUpInside}));
    EXPECT_EQ(titles->count(), 1u);
    EXPECT_EQ(button->getCurrentTitle(), nullptr);
    EXPECT_EQ(button->getCurrentTitleColor().r, 255); // white without a colour table
    EXPECT_EQ(button->getTitleColorDispatchTable(), nullptr);
}

TEST_F(ControlButtonTest, ColourAndOpacityReachEveryBackground) {
    CCControlButton* button = CCControlButton::create(CCLabelTTF::create("t", "Helvetica", 12), background());
    CCScale9Sprite* pressed = background();
    button->setBackgroundSpriteForState(pressed, CCControlStateHighlighted);
    button->setOpacity(90);
    button->setColor(ccc3(10, 20, 30));
    EXPECT_EQ(pressed->getOpacity(), 90);
    EXPECT_EQ(button->getBackgroundSpriteForState(CCControlStateNormal)->getOpacity(), 90);
    EXPECT_EQ(pressed->getColor().g, 20);
    EXPECT_EQ(button->getOpacity(), 90);
}

} // namespace

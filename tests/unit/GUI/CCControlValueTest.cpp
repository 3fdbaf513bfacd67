// The value controls by real touches: the slider's widened hit box and drag;
// the switch's tap and drag table and its masked pixels; the stepper's
// auto-repeat steps (ticks 0, 3, 6, 9, then every tick from 12) ended by a
// cancel without a step, the wrap and the limits; the potentiometer's drag
// across 12 and 6 o'clock without a jump, and a cancel that unselects.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ControlTestSupport.h"
#include "GUI/CCControlExtension/CCControlPotentiometer.h"
#include "GUI/CCControlExtension/CCControlSlider.h"
#include "GUI/CCControlExtension/CCControlStepper.h"
#include "GUI/CCControlExtension/CCControlSwitch.h"
#include "label_nodes/CCLabelTTF.h"
#include "misc_nodes/CCProgressTimer.h"

using namespace engine;
using namespace engine::extension;
using namespace engine::test;

namespace {

const Pixel kRed{255, 0, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kGrey{128, 128, 128, 255};

class ValueControlTest : public ControlTouchTest {
protected:
    EventRecorder recorder;
};

TEST_F(ValueControlTest, SliderHitBoxIsWidenedByTheThumb) {
    // Background 100 x 10, thumb 20 x 20, both centred on the origin: content
    // 100 x 20 from the union; placed with its centre at (100, 100).
    CCControlSlider* slider =
        CCControlSlider::create(block(100, 10, kGrey), block(100, 10, kBlue), block(20, 20, kRed));
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->getContentSize().equals(CCSize(100, 20)));
    slider->setPosition(CCPoint(100, 100));
    run(slider);
    CCRect box = slider->boundingBox(); // x 45..155, y 90..110
    struct Case {
        float x, y;
        bool claimed;
    } const cases[] = {
        {box.getMinX() - 9, 100, true},   {box.getMinX() - 11, 100, false}, {box.getMaxX() + 9, 100, true},
        {box.getMaxX() + 11, 100, false}, {100, box.getMaxY() + 1, false},  {100, box.getMinY() + 1, true},
    };
    for (const Case& c : cases) {
        slider->setValue(0.5f);
        recorder.events.clear();
        recorder.listenTo(slider, kControlEventValueChanged);
        touch(0, c.x, c.y);
        EXPECT_EQ(slider->isSelected(), c.claimed) << c.x << ", " << c.y;
        touch(2, c.x, c.y);
        slider->removeTargetWithActionForControlEvents(&recorder, nullptr, kAllControlEvents);
    }
}

TEST_F(ValueControlTest, SliderDragsOverItsRangeAndACancelStepsNothing) {
    CCControlSlider* slider =
        CCControlSlider::create(block(100, 10, kGrey), block(100, 10, kBlue), block(20, 20, kRed));
    slider->setAnchorPoint(CCPoint(0, 0));
    slider->setPosition(CCPoint(0, 100)); // slider x = window x
    run(slider);
    recorder.listenTo(slider, kControlEventValueChanged);
    touch(0, 25, 105);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.25f);
    EXPECT_EQ(slider->getThumbSprite()->getColor().r, ccGRAY.r);
    touch(1, 150, 105); // past the end: clamped onto the background
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(slider->getThumbSprite()->getPositionX(), 100);
    size_t sent = recorder.events.size();
    touch(2, 150, 105); // the release sends one more with the thumb's value
    EXPECT_EQ(recorder.events.size(), sent + 1);
    EXPECT_FALSE(slider->isSelected());

    touch(0, 60, 105);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.6f);
    sent = recorder.events.size();
    touch(3, 90, 105);
    EXPECT_EQ(recorder.events.size(), sent);
    EXPECT_FALSE(slider->isSelected());
    EXPECT_EQ(slider->getThumbSprite()->getColor().r, 255);

    slider->setMinimumValue(10);
    EXPECT_FLOAT_EQ(slider->getMaximumValue(), 11);
    EXPECT_FLOAT_EQ(slider->getValue(), 10);
}

// A switch of a 40 x 20 mask whose top-left 4 x 4 corner is clear; red on,
// blue off, a green 20 x 20 thumb.
class SwitchTest : public ValueControlTest {
protected:
    CCControlSwitch* makeSwitch() {
        CCSprite* mask = CCSprite::createWithTexture(textureFromPixels(40, 20, [](int x, int y) {
            return x < 4 && (y < 4 || y >= 16) ? Pixel{0, 0, 0, 0} : Pixel{255, 255, 255, 255};
        }));
        CCControlSwitch* sw =
            CCControlSwitch::create(mask, block(40, 20, kRed), block(40, 20, kBlue), block(20, 20, kGreen));
        return sw;
    }
};

TEST_F(SwitchTest, TapAndDragTable) {
    CCControlSwitch* sw = makeSwitch();
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(sw->isOn());
    sw->setPosition(CCPoint(100, 100)); // centred: x 80..120
    run(sw);
    recorder.listenTo(sw, kControlEventValueChanged);
    struct Step {
        std::vector<std::pair<int, float>> touches; // (phase, x)
        bool on;
        bool moved;
    } const table[] = {
        {{{0, 100}, {2, 100}}, false, false},        // tap: toggles off
        {{{0, 100}, {2, 100}}, true, false},         // tap: back on
        {{{0, 115}, {1, 90}, {2, 90}}, false, true}, // dragged, released in the left half
        {{{0, 85}, {1, 110}, {2, 110}}, true, true}, // dragged, released in the right half
        {{{0, 110}, {1, 85}, {3, 85}}, false, true}, // a cancelled drag ends the same way
        {{{0, 30}, {2, 30}}, false, true},           // outside: nothing changes
    };
    int row = 0;
    for (const Step& step : table) {
        recorder.events.clear();
        for (auto [phase, x] : step.touches) {
            touch(phase, x, 100);
        }
        EXPECT_EQ(sw->isOn(), step.on) << "row " << row;
        EXPECT_EQ(sw->hasMoved(), step.moved) << "row " << row;
        EXPECT_EQ(recorder.events.size(), row == 5 ? 0u : 1u) << "row " << row;
        ++row;
    }
    EXPECT_EQ(sw->getSwitchSprite()->getThumbSprite()->getColor().r, 255); // white again after grey
}

TEST_F(SwitchTest, DrawsTheSideOfItsStateThroughTheMask) {
    CCControlSwitch* sw = makeSwitch();
    ASSERT_NE(sw, nullptr);
    sw->setAnchorPoint(CCPoint(0, 0));
    sw->setPosition(CCPoint(0, 0));
    sw->getSwitchSprite()->getThumbSprite()->setVisible(false);
    OffscreenTarget target(40, 20);
    renderNodeTree(sw, target);
    EXPECT_TRUE(pixelNear(target.pixel(20, 10), kRed, 2));
    EXPECT_TRUE(pixelNear(target.pixel(1, 18), Pixel{0, 0, 0, 0}, 2)); // the mask's clear corners
    EXPECT_TRUE(pixelNear(target.pixel(2, 1), Pixel{0, 0, 0, 0}, 2));
    EXPECT_TRUE(pixelNear(target.pixel(5, 18), kRed, 2));
    EXPECT_TRUE(pixelNear(target.pixel(38, 1), kRed, 2));

    sw->setOn(false); // slider at the off position: -40 + 10
    OffscreenTarget off(40, 20);
    renderNodeTree(sw, off);
    EXPECT_TRUE(pixelNear(off.pixel(5, 10), kRed, 2));   // the on side's last 10 points
    EXPECT_TRUE(pixelNear(off.pixel(20, 10), kBlue, 2)); // the off side from x 10
    EXPECT_TRUE(pixelNear(off.pixel(2, 17), Pixel{0, 0, 0, 0}, 2));
}

class StepperTest : public ValueControlTest {
protected:
    // Minus and plus 40 x 40 side by side from (0, 0): minus x 0..40, plus 40..80.
    CCControlStepper* makeStepper() {
        CCControlStepper* stepper = CCControlStepper::create(block(40, 40, kGrey), block(40, 40, kGrey));
        stepper->setAnchorPoint(CCPoint(0, 0));
        stepper->setPosition(CCPoint(0, 0));
        return stepper;
    }
};

TEST_F(StepperTest, HeldPlusStepsOnTicks0369AndEveryTickFrom12UntilCancelled) {
    CCControlStepper* stepper = makeStepper();
    ASSERT_NE(stepper, nullptr);
    run(stepper);
    std::vector<double> stepTimes;
    double now = 0;
    struct Watch : CCObject {
        std::vector<double>* times;
        double* now;
        void onEvent(CCObject*, CCControlEvent) { times->push_back(*now); }
    } watch;
    watch.times = &stepTimes;
    watch.now = &now;
    stepper->addTargetWithActionForControlEvents(&watch, cccontrol_selector(Watch::onEvent), kControlEventValueChanged);
    frame(); // the scheduler's first pass
    touch(0, 60, 20);
    EXPECT_EQ(stepper->getTouchedPart(), kCCControlStepperPartPlus);
    // Frames a microsecond over 50 ms: three make a tick of 0.15 s and nine the
    // first delay, with no rounding of the clock's sum falling short.
    const long long step = 50001;
    while (now < 2.6) {
        frame(step);
        now += step / 1e6;
    }
    touch(3, 60, 20); // cancelled: no release step, no more repeats
    for (int i = 0; i < 20; ++i) {
        frame(step);
    }
    // Ticks at 0.45 + 0.15 n: steps on n = 0, 3, 6, 9 and every n from 12.
    const double expected[] = {0.45, 0.90, 1.35, 1.80, 2.25, 2.40, 2.55};
    ASSERT_EQ(stepTimes.size(), std::size(expected));
    for (size_t i = 0; i < stepTimes.size(); ++i) {
        EXPECT_NEAR(stepTimes[i], expected[i], 0.001) << "step " << i;
    }
    EXPECT_DOUBLE_EQ(stepper->getValue(), 7);
    EXPECT_EQ(stepper->getTouchedPart(), kCCControlStepperPartNone);
}

TEST_F(StepperTest, ATapStepsOnceOnReleaseAndTheLimitsHoldOrWrap) {
    CCControlStepper* stepper = makeStepper();
    run(stepper);
    touch(0, 60, 20);
    touch(2, 60, 20);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 1);
    touch(0, 10, 20);
    touch(2, 10, 20);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 0);

    stepper->setValue(100);
    EXPECT_EQ(stepper->getPlusLabel()->getColor().r, 147); // disabled colour at the maximum
    stepper->setValue(101);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 100);
    stepper->setWraps(true);
    stepper->setValue(101);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 0);
    stepper->setValue(-1);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 100);
    // At the limit the plus side is not armed, even wrapping; the release wraps.
    touch(0, 60, 20);
    EXPECT_EQ(stepper->getTouchedPart(), kCCControlStepperPartNone);
    touch(2, 60, 20);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 0);
}

// A 100 x 100 track; the timer (and thumb) at its centre (50, 50).
class PotentiometerTest : public ValueControlTest {
protected:
    CCControlPotentiometer* makeKnob() {
        CCProgressTimer* timer = CCProgressTimer::create(block(100, 100, kBlue));
        timer->setPosition(CCPoint(50, 50));
        auto* knob = new CCControlPotentiometer();
        EXPECT_TRUE(
            knob->initWithTrackSprite_ProgressTimer_ThumbSprite(block(100, 100, kGrey), timer, block(10, 10, kRed)));
        knob->autorelease();
        knob->setPosition(CCPoint(0, 0));
        return knob;
    }
};

TEST_F(PotentiometerTest, DragAcrossTwelveAndSixOClockTurnsByTheSweptAngle) {
    CCControlPotentiometer* knob = makeKnob();
    run(knob);
    knob->setValue(0.5f);
    // 12 o'clock: from 10 points left of the top to 10 points right of it.
    touch(0, 40, 90);
    EXPECT_TRUE(knob->isSelected());
    touch(1, 60, 90);
    float sweep = static_cast<float>(2 * std::atan2(10.0, 40.0) * 180 / M_PI) / 360;
    EXPECT_NEAR(knob->getValue(), 0.5f + sweep, 1e-5);
    touch(2, 60, 90);
    // 6 o'clock, where the angles wrap: right of the bottom to left of it.
    knob->setValue(0.5f);
    touch(0, 60, 10);
    touch(1, 40, 10);
    EXPECT_NEAR(knob->getValue(), 0.5f + sweep, 1e-5);
    EXPECT_NEAR(knob->getProgressTimer()->getPercentage(), (0.5f + sweep) * 100, 1e-3);
    EXPECT_NEAR(knob->getThumbSprite()->getRotation(), (0.5f + sweep) * 360, 1e-2);
    // A cancel ends the drag: unselected, the thumb white again.
    touch(3, 40, 10);
    EXPECT_FALSE(knob->isSelected());
    EXPECT_EQ(knob->getThumbSprite()->getColor().g, 255);
    // Outside the circle of half the smaller side: not claimed.
    touch(0, 5, 5);
    EXPECT_FALSE(knob->isSelected());
    touch(2, 5, 5);
}

TEST_F(PotentiometerTest, RangeSettersMoveTheValueToTheOtherEnd) {
    CCControlPotentiometer* knob = makeKnob();
    knob->setValue(0.3f);
    knob->setMinimumValue(0.2f);
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    knob->setMaximumValue(0.1f); // below the minimum: the minimum drops to -0.9
    EXPECT_FLOAT_EQ(knob->getMinimumValue(), 0.1f - 1);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.1f - 1);
    EXPECT_FLOAT_EQ(knob->getProgressTimer()->getPercentage(), 0);
    // One that never ran init keeps its value alone.
    auto* bare = new CCControlPotentiometer();
    bare->setValue(3);
    bare->setMinimumValue(1);
    EXPECT_EQ(bare->getProgressTimer(), nullptr);
    bare->release();
}

} // namespace

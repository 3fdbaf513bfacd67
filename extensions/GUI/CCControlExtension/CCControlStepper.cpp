// CCControlStepper: the value rule, the label colours at the limits, arming
// by touch location and the auto-repeat schedule.
#include "GUI/CCControlExtension/CCControlStepper.h"

#include "CCScheduler.h"
#include "GUI/CCControlExtension/CCControlUtils.h"
#include "label_nodes/CCLabelTTF.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Create.h"
#include "support/Retained.h"
#include "touch_dispatcher/CCTouch.h"

namespace engine::extension {

namespace {
// Steps a double value by touches on two sprites standing side by side. A press picks the touched
// part from the x position and starts the repeat; the scheduled update then steps by that part
// until the touch leaves, ends or is cancelled. A release inside adds one step, chosen by its own
// location. These steps and the range setters end in setValueWithSendingEvent, which wraps or
// clamps the value and recolours the labels.
constexpr const char* kLabelFont = "CourierNewPSMT";
constexpr float kLabelFontSize = 40;
constexpr ccColor3B kEnabledLabelColour = {55, 55, 55};
constexpr ccColor3B kDisabledLabelColour = {147, 147, 147};
constexpr float kAutorepeatDelay = 0.45f;
constexpr float kAutorepeatInterval = 0.15f;
constexpr int kAutorepeatIncreaseThreshold = 12;

} // namespace

CCControlStepper::CCControlStepper() = default;

CCControlStepper::~CCControlStepper() {
    unscheduleAllSelectors();
    assignRetained<CCSprite>(m_minusSprite, nullptr);
    assignRetained<CCSprite>(m_plusSprite, nullptr);
    assignRetained<CCLabelTTF>(m_minusLabel, nullptr);
    assignRetained<CCLabelTTF>(m_plusLabel, nullptr);
}

CCControlStepper* CCControlStepper::create(CCSprite* minusSprite, CCSprite* plusSprite) {
    return createInitialised<CCControlStepper>(
        [&](CCControlStepper* s) { return s->initWithMinusSpriteAndPlusSprite(minusSprite, plusSprite); });
}

bool CCControlStepper::initWithMinusSpriteAndPlusSprite(CCSprite* minusSprite, CCSprite* plusSprite) {
    if (!CCControl::init()) {
        return false;
    }
    if (minusSprite == nullptr || plusSprite == nullptr) {
        return false; // a stepper needs both sprites
    }
    setTouchEnabled(true);
    m_autorepeat = true;
    m_continuous = true;
    m_minimumValue = 0;
    m_maximumValue = 100;
    m_value = 0;
    m_stepValue = 1;
    m_wraps = false;
    m_touchInsideFlag = false;
    m_touchedPart = kCCControlStepperPartNone;
    m_autorepeatCount = 0;
    ignoreAnchorPointForPosition(false);

    // The setter takes the stepper's own reference, apart from the one that addChild gives the
    // child list.
    setMinusSprite(minusSprite);
    CCSize minusSize = minusSprite->getContentSize();
    minusSprite->setPosition(CCPoint(minusSize.width / 2, minusSize.height / 2));
    addChild(minusSprite);
    setMinusLabel(CCLabelTTF::create("-", kLabelFont, kLabelFontSize));
    // The value starts at the minimum, so the minus label starts in the disabled colour and the
    // plus label in the enabled one. These are the colours setValueWithSendingEvent would choose,
    // but no event is sent here.
    m_minusLabel->setColor(kDisabledLabelColour);
    m_minusLabel->setPosition(CCPoint(minusSize.width / 2, minusSize.height / 2));
    // The label is a child of its sprite, so its position is in the sprite's space and it moves
    // along with it.
    minusSprite->addChild(m_minusLabel);

    setPlusSprite(plusSprite);
    CCSize plusSize = plusSprite->getContentSize();
    // The plus sprite starts where the minus sprite ends, which is the boundary the touch code
    // compares against. Widths of 60 and 50 put its centre at 85 and make the stepper 110 wide.
    plusSprite->setPosition(CCPoint(minusSize.width + plusSize.width / 2, minusSize.height / 2));
    addChild(plusSprite);
    setPlusLabel(CCLabelTTF::create("+", kLabelFont, kLabelFontSize));
    m_plusLabel->setColor(kEnabledLabelColour);
    m_plusLabel->setPosition(CCPoint(plusSize.width / 2, plusSize.height / 2));
    plusSprite->addChild(m_plusLabel);

    CCRect maxRect = CCControlUtils::CCRectUnion(minusSprite->boundingBox(), plusSprite->boundingBox());
    setContentSize(CCSize(minusSize.width + plusSize.width, maxRect.size.height));
    return true;
}

// This setter and the three below change the held reference alone; a replaced sprite or label
// stays a child of its parent.
void CCControlStepper::setMinusSprite(CCSprite* sprite) { assignRetained(m_minusSprite, sprite); }
void CCControlStepper::setPlusSprite(CCSprite* sprite) { assignRetained(m_plusSprite, sprite); }
void CCControlStepper::setMinusLabel(CCLabelTTF* label) { assignRetained(m_minusLabel, label); }
void CCControlStepper::setPlusLabel(CCLabelTTF* label) { assignRetained(m_plusLabel, label); }

void CCControlStepper::setWraps(bool wraps) {
    m_wraps = wraps;
    // While wrapping, setValueWithSendingEvent leaves the label colours alone, so a label greyed
    // at a limit has to be restored here. Turning wrapping off needs no such step, since the
    // setValue below recolours both.
    if (m_wraps) {
        if (m_minusLabel != nullptr) {
            m_minusLabel->setColor(kEnabledLabelColour);
        }
        if (m_plusLabel != nullptr) {
            m_plusLabel->setColor(kEnabledLabelColour);
        }
    }
    setValue(m_value);
}

void CCControlStepper::setMinimumValue(double minimumValue) {
    m_minimumValue = minimumValue;
    // Applies the current value again so that it fits the new range, which sends an event even if
    // the value stays the same.
    setValue(m_value);
}

void CCControlStepper::setMaximumValue(double maximumValue) {
    m_maximumValue = maximumValue;
    setValue(m_value);
}

void CCControlStepper::setValue(double value) { setValueWithSendingEvent(value, true); }

// Wrapping lands on the opposite limit and drops the excess: in 0 to 100, a step of 30 from 90
// gives 120, which becomes 0 and not 20. Without wrapping it becomes 100.
void CCControlStepper::setValueWithSendingEvent(double value, bool send) {
    if (value < m_minimumValue) {
        value = m_wraps ? m_maximumValue : m_minimumValue;
    } else if (value > m_maximumValue) {
        value = m_wraps ? m_minimumValue : m_maximumValue;
    }
    m_value = value;
    if (!m_wraps) {
        if (m_minusLabel != nullptr) {
            // The exact comparison works after clamping because the value was then assigned from
            // the limit itself.
            m_minusLabel->setColor(value == m_minimumValue ? kDisabledLabelColour : kEnabledLabelColour);
        }
        if (m_plusLabel != nullptr) {
            m_plusLabel->setColor(value == m_maximumValue ? kDisabledLabelColour : kEnabledLabelColour);
        }
    }
    if (send) {
        sendActionsForControlEvents(kControlEventValueChanged);
    }
}

void CCControlStepper::startAutorepeat() {
    // update increments before it tests, so the first tick sees 0, which is divisible by 3 and
    // steps at once.
    m_autorepeatCount = -1;
    schedule(schedule_selector(CCControlStepper::update), kAutorepeatInterval, kCCRepeatForever, kAutorepeatDelay);
}

void CCControlStepper::stopAutorepeat() { unschedule(schedule_selector(CCControlStepper::update)); }

void CCControlStepper::update(float) {
    m_autorepeatCount++;
    // Counts 0, 3, 6 and 9 step and the ones between them are skipped; from 12 on no tick is
    // skipped. With the delay of 0.45 s the first steps come at about 0.45, 0.90 and 1.35 s.
    if (m_autorepeatCount < kAutorepeatIncreaseThreshold && m_autorepeatCount % 3 != 0) {
        return;
    }
    if (m_touchedPart == kCCControlStepperPartMinus) {
        // m_continuous decides whether repeated steps send events; the step at the release goes
        // through setValue and sends one regardless.
        setValueWithSendingEvent(m_value - m_stepValue, m_continuous);
    } else if (m_touchedPart == kCCControlStepperPartPlus) {
        setValueWithSendingEvent(m_value + m_stepValue, m_continuous);
    }
}

// Arms a side only while the value can still move that way. At 100 in a range of 0 to 100, a touch
// on the plus side gives the none part, so the ticks step nothing.
void CCControlStepper::updateLayoutUsingTouchLocation(CCPoint location) {
    if (m_minusSprite == nullptr || m_plusSprite == nullptr) {
        return; // an uninitialised stepper has nothing to lay out
    }
    float minusWidth = m_minusSprite->getContentSize().width;
    if (location.x < minusWidth && m_value > m_minimumValue) {
        m_touchedPart = kCCControlStepperPartMinus;
        m_minusSprite->setColor(ccGRAY);
        m_plusSprite->setColor(ccWHITE);
    } else if (location.x >= minusWidth && m_value < m_maximumValue) {
        m_touchedPart = kCCControlStepperPartPlus;
        m_minusSprite->setColor(ccWHITE);
        m_plusSprite->setColor(ccGRAY);
    } else {
        m_touchedPart = kCCControlStepperPartNone;
        m_minusSprite->setColor(ccWHITE);
        m_plusSprite->setColor(ccWHITE);
    }
}

bool CCControlStepper::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || m_minusSprite == nullptr) {
        return false;
    }
    // A press arms a side without changing the value; the change comes from a tick or from the
    // release.
    updateLayoutUsingTouchLocation(getTouchLocation(touch));
    m_touchInsideFlag = true;
    if (m_autorepeat) {
        startAutorepeat();
    }
    return true;
}

void CCControlStepper::ccTouchMoved(CCTouch* touch, CCEvent*) {
    if (isTouchInside(touch)) {
        updateLayoutUsingTouchLocation(getTouchLocation(touch));
        // Restarts the repeat only when the touch comes back inside. Without the flag, each move
        // inside would reset the tick count and the repeat would not speed up.
        if (!m_touchInsideFlag) {
            m_touchInsideFlag = true;
            if (m_autorepeat) {
                startAutorepeat();
            }
        }
    } else {
        m_touchInsideFlag = false;
        m_touchedPart = kCCControlStepperPartNone;
        m_minusSprite->setColor(ccWHITE);
        m_plusSprite->setColor(ccWHITE);
        if (m_autorepeat) {
            stopAutorepeat();
        }
    }
}

void CCControlStepper::ccTouchEnded(CCTouch* touch, CCEvent*) {
    m_minusSprite->setColor(ccWHITE);
    m_plusSprite->setColor(ccWHITE);
    // The repeat stops before the last step, so no tick can follow the release. A quick tap steps
    // once; holding plus for one second steps at 0.45 and 0.90 s and again at the release, taking
    // 0 to 3.
    if (m_autorepeat) {
        stopAutorepeat();
    }
    if (isTouchInside(touch)) {
        CCPoint location = getTouchLocation(touch);
        setValue(m_value + (location.x < m_minusSprite->getContentSize().width ? -m_stepValue : m_stepValue));
    }
}

void CCControlStepper::ccTouchCancelled(CCTouch*, CCEvent*) {
    // Stops the repeat and disarms; nothing steps.
    m_minusSprite->setColor(ccWHITE);
    m_plusSprite->setColor(ccWHITE);
    m_touchInsideFlag = false;
    m_touchedPart = kCCControlStepperPartNone;
    stopAutorepeat();
}

} // namespace engine::extension

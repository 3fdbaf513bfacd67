// CCControlPotentiometer: the value, its timer and thumb, and the angle
// arithmetic of a drag.
#include "GUI/CCControlExtension/CCControlPotentiometer.h"

#include <algorithm>
#include <cmath>

#include "misc_nodes/CCProgressTimer.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Create.h"
#include "support/Retained.h"
#include "touch_dispatcher/CCTouch.h"

namespace engine::extension {

// Turns a drag round a centre into a value between two limits. A touch within the knob's circle
// stores its place in m_previousLocation; each move measures the angle swept since that place,
// adds the matching share of the range and stores the new place. Changes to the value go through
// setValue, which clamps it, updates the timer and thumb and sends the event. The limit setters
// end there too, so they also move the knob and notify. Points are compared in this node's own
// space, with the timer's position as the centre.
CCControlPotentiometer::CCControlPotentiometer() = default;

CCControlPotentiometer::~CCControlPotentiometer() {
    assignRetained<CCSprite>(m_thumbSprite, nullptr);
    assignRetained<CCProgressTimer>(m_progressTimer, nullptr);
}

CCControlPotentiometer* CCControlPotentiometer::create(const char* backgroundFile, const char* progressFile,
                                                       const char* thumbFile) {
    CCSprite* track = CCSprite::create(backgroundFile);
    CCSprite* progress = CCSprite::create(progressFile);
    CCSprite* thumb = CCSprite::create(thumbFile);
    if (track == nullptr || progress == nullptr || thumb == nullptr) {
        return nullptr; // an image did not load: no potentiometer to lay out
    }
    CCProgressTimer* timer = CCProgressTimer::create(progress);
    return createInitialised<CCControlPotentiometer>([&](CCControlPotentiometer* p) {
        return p->initWithTrackSprite_ProgressTimer_ThumbSprite(track, timer, thumb);
    });
}

bool CCControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite(CCSprite* trackSprite,
                                                                           CCProgressTimer* progressTimer,
                                                                           CCSprite* thumbSprite) {
    if (!CCControl::init()) {
        return false;
    }
    if (trackSprite == nullptr || progressTimer == nullptr || thumbSprite == nullptr) {
        return false; // a potentiometer needs all three parts
    }
    setTouchEnabled(true);
    setProgressTimer(progressTimer);
    setThumbSprite(thumbSprite);
    // The thumb shares the timer's position, which is also the centre for the touch test and the
    // drag angles. The z-orders put the track at the bottom, the timer over it and the thumb on
    // top.
    thumbSprite->setPosition(progressTimer->getPosition());
    addChild(thumbSprite, 2);
    addChild(progressTimer, 1);
    addChild(trackSprite);
    setContentSize(trackSprite->getContentSize());
    // The limits are written directly because each setter would call setValue and send an event.
    // The one setValue below comes after the parts are stored, so it draws them at the start
    // position.
    m_minimumValue = 0.0f;
    m_maximumValue = 1.0f;
    setValue(m_minimumValue);
    return true;
}

void CCControlPotentiometer::setThumbSprite(CCSprite* sprite) { assignRetained(m_thumbSprite, sprite); }

void CCControlPotentiometer::setProgressTimer(CCProgressTimer* timer) { assignRetained(m_progressTimer, timer); }

void CCControlPotentiometer::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    if (m_thumbSprite != nullptr) {
        m_thumbSprite->setOpacity(enabled ? 255 : 128);
    }
}

void CCControlPotentiometer::setValue(float value) {
    // The lower limit is applied first and the upper one last.
    value = std::min(std::max(value, m_minimumValue), m_maximumValue);
    m_value = value;
    float range = m_maximumValue - m_minimumValue;
    // With limits 0 and 200, a value of 50 gives 0.25: the timer shows 25 percent and the thumb
    // turns to 90 degrees. Equal limits, as before initialisation, give 0 instead of a division by
    // zero.
    float percent = range != 0 ? (value - m_minimumValue) / range : 0;
    if (m_progressTimer != nullptr) {
        m_progressTimer->setPercentage(percent * 100.0f);
    }
    if (m_thumbSprite != nullptr) {
        m_thumbSprite->setRotation(percent * 360.0f);
    }
    // Sent on each call, even when the clamped value equals the old one.
    sendActionsForControlEvents(kControlEventValueChanged);
}

// Keeps the minimum below the maximum by pushing the maximum up: with limits 0 and 1, a minimum of
// 5 gives 5 to 6. The value moves to the maximum, here 6.
void CCControlPotentiometer::setMinimumValue(float minimumValue) {
    m_minimumValue = minimumValue;
    if (m_minimumValue >= m_maximumValue) {
        m_maximumValue = m_minimumValue + 1.0f;
    }
    setValue(m_maximumValue);
}

// The mirror case: with limits 0 and 1, a maximum of -3 gives -4 to -3. The value moves to the
// minimum, so the order in which a caller sets both limits decides where the knob ends up.
void CCControlPotentiometer::setMaximumValue(float maximumValue) {
    m_maximumValue = maximumValue;
    if (m_maximumValue <= m_minimumValue) {
        m_minimumValue = m_maximumValue - 1.0f;
    }
    setValue(m_minimumValue);
}

bool CCControlPotentiometer::isTouchInside(CCTouch* touch) {
    if (m_progressTimer == nullptr) {
        return false; // an uninitialised potentiometer has no area to touch
    }
    CCPoint location = convertToNodeSpace(touch->getLocation());
    float distance = distanceBetweenPointAndPoint(m_progressTimer->getPosition(), location);
    // The area is a circle with half the shorter side as its radius. A size of 100 by 80 gives 40,
    // and a touch exactly 40 away is outside.
    return distance < std::min(getContentSize().width / 2, getContentSize().height / 2);
}

bool CCControlPotentiometer::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) {
        return false;
    }
    // Has to be stored before the first move, which measures its angle from here.
    m_previousLocation = convertToNodeSpace(touch->getLocation());
    potentiometerBegan(m_previousLocation);
    return true;
}

void CCControlPotentiometer::ccTouchMoved(CCTouch* touch, CCEvent*) {
    potentiometerMoved(convertToNodeSpace(touch->getLocation()));
}

void CCControlPotentiometer::ccTouchEnded(CCTouch* touch, CCEvent*) {
    potentiometerEnded(convertToNodeSpace(touch->getLocation()));
}

void CCControlPotentiometer::ccTouchCancelled(CCTouch* touch, CCEvent*) {
    // As an ended touch: nothing steps at the end of a drag.
    potentiometerEnded(convertToNodeSpace(touch->getLocation()));
}

float CCControlPotentiometer::distanceBetweenPointAndPoint(CCPoint point1, CCPoint point2) {
    float dx = point1.x - point2.x;
    float dy = point1.y - point2.y;
    return std::sqrt(dx * dx + dy * dy);
}

float CCControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(CCPoint beginLineA,
                                                                                                 CCPoint endLineA,
                                                                                                 CCPoint beginLineB,
                                                                                                 CCPoint endLineB) {
    double a = endLineA.x - beginLineA.x;
    double b = endLineA.y - beginLineA.y;
    double c = endLineB.x - beginLineB.x;
    double d = endLineB.y - beginLineB.y;
    // x comes before y, so the angle starts at straight up and grows clockwise. Line A pointing
    // right and line B pointing up give 90 - 0 = 90. The difference can come near a full turn
    // either way, so the caller has to wrap it.
    double atanA = std::atan2(a, b);
    double atanB = std::atan2(c, d);
    return static_cast<float>((atanA - atanB) * 180 / M_PI);
}

void CCControlPotentiometer::potentiometerBegan(CCPoint) {
    setSelected(true);
    if (m_thumbSprite != nullptr) {
        m_thumbSprite->setColor(ccGRAY);
    }
}

void CCControlPotentiometer::potentiometerMoved(CCPoint location) {
    if (m_progressTimer == nullptr) {
        return; // an uninitialised potentiometer has nothing to turn
    }
    float angle = angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
        m_progressTimer->getPosition(), location, m_progressTimer->getPosition(), m_previousLocation);
    // The angles jump from 180 to -180 straight below the centre. Moving clockwise from 170 to 190
    // degrees reads as -170 - 170 = -340, and adding 360 gives the true 20. One move can therefore
    // count for no more than half a turn.
    if (angle > 180) {
        angle -= 360;
    } else if (angle < -180) {
        angle += 360;
    }
    setValue(m_value + angle / 360.0f * (m_maximumValue - m_minimumValue));
    // Stored even when setValue clamped the value, so turning back from a limit takes effect at
    // once.
    m_previousLocation = location;
}

// The location is not used: the value stays as the last move left it, and only the look and the
// selected state from potentiometerBegan are undone.
void CCControlPotentiometer::potentiometerEnded(CCPoint) {
    if (m_thumbSprite != nullptr) {
        m_thumbSprite->setColor(ccWHITE);
    }
    setSelected(false);
}

} // namespace engine::extension

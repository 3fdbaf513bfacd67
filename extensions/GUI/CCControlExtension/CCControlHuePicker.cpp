// CCControlHuePicker: hue to slider position on the ring, and touches on the
// ring to hue.
#include "GUI/CCControlExtension/CCControlHuePicker.h"

#include <cmath>

#include "GUI/CCControlExtension/CCControlUtils.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Create.h"
#include "support/Retained.h"
#include "touch_dispatcher/CCTouch.h"

namespace engine::extension {

// Maps a hue in degrees to a point on a circle and a touched point back to a hue. A touch passes
// checkSliderPosition, which tests the ring, then updateSliderPosition, which turns the direction
// from the centre into degrees, calls setHue and sends the event. setHue and setHuePercentage
// place the slider without an event, so an owner can set the hue from its own handler. Both
// directions work from m_startPos, the lower left corner of the ring, and the background's
// bounding box.
CCControlHuePicker::CCControlHuePicker() = default;

CCControlHuePicker::~CCControlHuePicker() {
    // The ring and slider are children of the target, not of this node, so this call does not
    // reach them; only the references are given up below.
    removeAllChildrenWithCleanup(true);
    assignRetained<CCSprite>(m_background, nullptr);
    assignRetained<CCSprite>(m_slider, nullptr);
}

CCControlHuePicker* CCControlHuePicker::create(CCNode* target, CCPoint pos) {
    return createInitialised<CCControlHuePicker>(
        [&](CCControlHuePicker* picker) { picker->initWithTargetAndPos(target, pos); });
}

bool CCControlHuePicker::initWithTargetAndPos(CCNode* target, CCPoint pos) {
    if (!CCControl::init()) {
        return false;
    }
    setTouchEnabled(true);
    if (target != nullptr) {
        setBackground(
            CCControlUtils::addSpriteToTargetWithPosAndAnchor("huePickerBackground.png", target, pos, CCPoint(0, 0)));
        setSlider(
            CCControlUtils::addSpriteToTargetWithPosAndAnchor("colourPicker.png", target, pos, CCPoint(0.5f, 0.5f)));
    }
    if (m_slider != nullptr && m_background != nullptr) {
        // Hue 0 lies at the left of the ring, so the slider starts at half height on the left
        // edge. The first setHue draws it 15 units inwards onto its path.
        m_slider->setPosition(CCPoint(pos.x, pos.y + m_background->boundingBox().size.height * 0.5f));
    }
    m_startPos = pos;
    m_hue = 0.0f;
    m_huePercentage = 0.0f;
    return true;
}

void CCControlHuePicker::setBackground(CCSprite* sprite) { assignRetained(m_background, sprite); }
void CCControlHuePicker::setSlider(CCSprite* sprite) { assignRetained(m_slider, sprite); }

void CCControlHuePicker::setHue(float hueValue) {
    m_hue = hueValue;
    setHuePercentage(m_hue * (1.0f / 360.0f));
}

// The value is a fraction of a turn, not a number up to 100, and is neither clamped nor wrapped.
// Hue 90 arrives as 0.25, gives the angle -90 and puts the slider at the bottom of the ring.
void CCControlHuePicker::setHuePercentage(float hueValueInPercent) {
    m_huePercentage = hueValueInPercent;
    m_hue = m_huePercentage * 360.0f;
    if (m_background == nullptr || m_slider == nullptr) {
        return; // an uninitialised picker has no slider to move
    }
    CCRect backgroundBox = m_background->boundingBox();
    CCPoint centre(m_startPos.x + backgroundBox.size.width * 0.5f, m_startPos.y + backgroundBox.size.height * 0.5f);
    float limit = backgroundBox.size.width * 0.5f - 15.0f;
    float angleDeg = m_huePercentage * 360.0f - 180.0f;
    float angle = angleDeg * static_cast<float>(M_PI) / 180.0f;
    m_slider->setPosition(CCPoint(centre.x + limit * std::cos(angle), centre.y + limit * std::sin(angle)));
}

void CCControlHuePicker::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    if (m_slider != nullptr) {
        m_slider->setOpacity(enabled ? 255 : 128);
    }
}

// Needs a background, which checkSliderPosition has tested. Only the direction of the touch
// counts, as setHue puts the slider back on its circle.
void CCControlHuePicker::updateSliderPosition(CCPoint location) {
    CCRect backgroundBox = m_background->boundingBox();
    CCPoint centre(m_startPos.x + backgroundBox.size.width * 0.5f, m_startPos.y + backgroundBox.size.height * 0.5f);
    float dx = location.x - centre.x;
    float dy = location.y - centre.y;
    float angle = std::atan2(dy, dx);
    // atan2 gives -180 to 180 degrees, and adding 180 undoes the shift in setHuePercentage. A
    // touch straight above the centre gives 90 + 180 = 270.
    float angleDeg = angle * 57.29578f + 180.0f;
    setHue(angleDeg);
    sendActionsForControlEvents(kControlEventValueChanged);
}

bool CCControlHuePicker::checkSliderPosition(CCPoint location) {
    if (m_background == nullptr || m_slider == nullptr) {
        return false; // an uninitialised picker has no slider to move
    }
    // The test circle is fixed round (-10, 0) and follows neither m_startPos nor the sprite's
    // size. A touch at (60, 0) is 70 away and counts; one at (40, 0) is 50 away and does not.
    double distance = std::sqrt(std::pow(location.x + 10, 2) + std::pow(location.y, 2));
    if (80 > distance && distance > 59) {
        updateSliderPosition(location);
        return true;
    }
    return false;
}

bool CCControlHuePicker::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!isEnabled() || !isVisible()) {
        return false;
    }
    return checkSliderPosition(getTouchLocation(touch));
}

// A drag that leaves the ring changes nothing, and the hue follows the finger again once it is
// back on it.
void CCControlHuePicker::ccTouchMoved(CCTouch* touch, CCEvent*) { checkSliderPosition(getTouchLocation(touch)); }

} // namespace engine::extension

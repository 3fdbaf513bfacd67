// CCControlSaturationBrightnessPicker: the disc test, the selection box and
// the slider placement.
#include "GUI/CCControlExtension/CCControlSaturationBrightnessPicker.h"

#include <algorithm>
#include <cmath>

#include "sprite_nodes/CCSprite.h"
#include "support/Create.h"
#include "touch_dispatcher/CCTouch.h"

namespace engine::extension {

// Chooses saturation and brightness from a point on a disc. Touches and updateDraggerWithHSV both
// end in updateSliderPosition, which keeps the slider on the disc and reads the two values from a
// square box inside it; only the touch path sends the event. updateWithHSV is separate and just
// tints the disc with the hue, which is not stored here. m_startPos is the lower left corner of
// the disc, and boxPos and boxSize place the box relative to it.
CCControlSaturationBrightnessPicker::CCControlSaturationBrightnessPicker() = default;

CCControlSaturationBrightnessPicker::~CCControlSaturationBrightnessPicker() {
    removeAllChildrenWithCleanup(true);
    // These pointers hold no reference: the target owns the sprites and has to keep them for as
    // long as the picker is used.
    m_background = m_overlay = m_shadow = m_slider = nullptr;
}

CCControlSaturationBrightnessPicker* CCControlSaturationBrightnessPicker::create(CCNode* target, CCPoint pos) {
    return createInitialised<CCControlSaturationBrightnessPicker>(
        [&](CCControlSaturationBrightnessPicker* picker) { picker->initWithTargetAndPos(target, pos); });
}

bool CCControlSaturationBrightnessPicker::initWithTargetAndPos(CCNode* target, CCPoint pos) {
    if (!CCControl::init()) {
        return false;
    }
    setTouchEnabled(true);
    if (target != nullptr) {
        m_background =
            CCControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerBackground.png", target, pos, CCPoint(0, 0));
        m_overlay =
            CCControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerOverlay.png", target, pos, CCPoint(0, 0));
        m_shadow =
            CCControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerShadow.png", target, pos, CCPoint(0, 0));
        m_slider =
            CCControlUtils::addSpriteToTargetWithPosAndAnchor("colourPicker.png", target, pos, CCPoint(0.5f, 0.5f));
    }
    m_startPos = pos;
    boxPos = 35;
    // Half the width of the disc, cut to a whole number: a disc 140 wide has a box of 70, running
    // from 35 to 105. Without a background the size is 0, which makes updateSliderPosition return
    // before it divides by it.
    boxSize = m_background != nullptr ? static_cast<int>(m_background->getContentSize().width / 2) : 0;
    return true;
}

void CCControlSaturationBrightnessPicker::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    if (m_slider != nullptr) {
        m_slider->setOpacity(enabled ? 255 : 128);
    }
}

void CCControlSaturationBrightnessPicker::updateWithHSV(HSV hsv) {
    if (m_background == nullptr) {
        return; // an uninitialised picker has no slider to move
    }
    // Saturation and brightness are set to full so that the tint shows the hue alone; hue 0 gives
    // (255, 0, 0).
    HSV pure{hsv.h, 1.0, 1.0};
    RGBA rgb = CCControlUtils::RGBfromHSV(pure);
    m_background->setColor(ccc3(static_cast<GLubyte>(rgb.r * 255.0f), static_cast<GLubyte>(rgb.g * 255.0f),
                                static_cast<GLubyte>(rgb.b * 255.0f)));
}

void CCControlSaturationBrightnessPicker::updateDraggerWithHSV(HSV hsv) {
    // Saturation grows to the left and brightness upwards. In a box of 70, saturation 0.25 and
    // brightness 0.5 lie 52.5 from its left edge and 35 above its bottom.
    CCPoint pos(static_cast<float>(m_startPos.x + boxPos + boxSize * (1 - hsv.s)),
                static_cast<float>(m_startPos.y + boxPos + boxSize * hsv.v));
    updateSliderPosition(pos);
}

void CCControlSaturationBrightnessPicker::updateSliderPosition(CCPoint sliderPosition) {
    if (m_background == nullptr || m_slider == nullptr || boxSize <= 0) {
        return; // an uninitialised picker has no slider to move
    }
    CCPoint centre(m_startPos.x + m_background->boundingBox().size.width * 0.5f,
                   m_startPos.y + m_background->boundingBox().size.height * 0.5f);
    float dx = sliderPosition.x - centre.x;
    float dy = sliderPosition.y - centre.y;
    float dist = std::sqrt(dx * dx + dy * dy);
    float angle = atan2f(dy, dx);
    float limit = m_background->boundingBox().size.width * 0.5f;
    // A point beyond the rim is drawn back to it along the same direction: with a limit of 70, a
    // point 100 to the right of the centre lands at 70.
    if (dist > limit) {
        sliderPosition.x = centre.x + limit * cosf(angle);
        sliderPosition.y = centre.y + limit * sinf(angle);
    }
    // The slider is placed before the clamp to the box, so it can travel over the whole disc while
    // the values stop at the edges of the box.
    m_slider->setPosition(sliderPosition);

    float minX = m_startPos.x + boxPos, minY = m_startPos.y + boxPos;
    // The guard above ensures a boxSize of at least 1, so the upper bound is not below the lower
    // one, as std::clamp requires. The right edge stops one unit short, so in a box of 70 the
    // saturation goes no lower than 1/70.
    sliderPosition.x = std::clamp(sliderPosition.x, minX, minX + boxSize - 1);
    sliderPosition.y = std::clamp(sliderPosition.y, minY, minY + boxSize);
    // A point 14 from the left edge and 35 above the bottom of a box of 70 gives saturation 1 -
    // 14/70 = 0.8 and brightness 35/70 = 0.5.
    m_saturation = 1.0f - std::fabs((m_startPos.x + boxPos - sliderPosition.x) / static_cast<float>(boxSize));
    m_brightness = std::fabs((m_startPos.y + boxPos - sliderPosition.y) / static_cast<float>(boxSize));
}

bool CCControlSaturationBrightnessPicker::checkSliderPosition(CCPoint location) {
    if (m_background == nullptr) {
        return false; // an uninitialised picker has no area to touch
    }
    CCPoint centre(m_startPos.x + m_background->boundingBox().size.width * 0.5f,
                   m_startPos.y + m_background->boundingBox().size.height * 0.5f);
    float dx = location.x - centre.x;
    float dy = location.y - centre.y;
    float dist = std::sqrt(dx * dx + dy * dy);
    // The rim itself counts as inside. The values are updated before the event, so a listener
    // reads the new ones.
    if (dist <= m_background->boundingBox().size.width * 0.5f) {
        updateSliderPosition(location);
        sendActionsForControlEvents(kControlEventValueChanged);
        return true;
    }
    return false;
}

bool CCControlSaturationBrightnessPicker::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!isEnabled() || !isVisible()) {
        return false;
    }
    return checkSliderPosition(getTouchLocation(touch));
}

void CCControlSaturationBrightnessPicker::ccTouchMoved(CCTouch* touch, CCEvent*) {
    // The result is dropped: a move off the disc leaves the slider and values where they were
    // until the finger returns.
    checkSliderPosition(getTouchLocation(touch));
}

} // namespace engine::extension

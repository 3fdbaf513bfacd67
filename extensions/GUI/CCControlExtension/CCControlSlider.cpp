// CCControlSlider: value clamping, the thumb and progress layout, and the
// touch table.
#include "GUI/CCControlExtension/CCControlSlider.h"

#include <algorithm>

#include "GUI/CCControlExtension/CCControlUtils.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Create.h"
#include "support/Retained.h"
#include "touch_dispatcher/CCTouch.h"

namespace engine::extension {

// Turns touches on three sprites into a float value and shows that value as a thumb position. A
// touch is tested against a widened box, clamped onto the background, converted to a value within
// the allowed limits and handed to setValue. That clamps it to the full range, lays out the
// sprites and sends the event. The thumb's x is derived from the value, and the release reads it
// back from there. initWithSprites has to supply the sprites before layout or touches have any
// effect.
CCControlSlider::CCControlSlider() = default;

CCControlSlider::~CCControlSlider() {
    assignRetained<CCSprite>(m_thumbSprite, nullptr);
    assignRetained<CCSprite>(m_progressSprite, nullptr);
    assignRetained<CCSprite>(m_backgroundSprite, nullptr);
}

CCControlSlider* CCControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile) {
    CCSprite* background = CCSprite::create(bgFile);
    CCSprite* progress = CCSprite::create(progressFile);
    CCSprite* thumb = CCSprite::create(thumbFile);
    if (background == nullptr || progress == nullptr || thumb == nullptr) {
        return nullptr; // an image did not load: no slider to lay out
    }
    return create(background, progress, thumb);
}

CCControlSlider* CCControlSlider::create(CCSprite* backgroundSprite, CCSprite* progressSprite, CCSprite* thumbSprite) {
    return createInitialised<CCControlSlider>(
        [&](CCControlSlider* slider) { slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite); });
}

bool CCControlSlider::initWithSprites(CCSprite* backgroundSprite, CCSprite* progressSprite, CCSprite* thumbSprite) {
    if (!CCControl::init()) {
        return false;
    }
    if (backgroundSprite == nullptr || progressSprite == nullptr || thumbSprite == nullptr) {
        return false; // a slider needs all three sprites
    }
    ignoreAnchorPointForPosition(false);
    setTouchEnabled(true);
    setBackgroundSprite(backgroundSprite);
    setProgressSprite(progressSprite);
    setThumbSprite(thumbSprite);

    // The union is taken while the sprites still stand where the caller left them. A 200 by 20
    // background and a 40 by 40 thumb centred on the same point give 200 by 40, so the taller
    // thumb fits into the height.
    CCRect maxRect = CCControlUtils::CCRectUnion(backgroundSprite->boundingBox(), thumbSprite->boundingBox());
    setContentSize(CCSize(maxRect.size.width, maxRect.size.height));
    CCSize size = getContentSize();
    m_backgroundSprite->setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_backgroundSprite->setPosition(CCPoint(size.width / 2, size.height / 2));
    addChild(m_backgroundSprite);
    // Anchored at its left edge, so that the narrower texture rectangle set in needsLayout
    // shortens the bar from the right.
    m_progressSprite->setAnchorPoint(CCPoint(0.0f, 0.5f));
    m_progressSprite->setPosition(CCPoint(0.0f, size.height / 2));
    addChild(m_progressSprite);
    m_thumbSprite->setPosition(CCPoint(0.0f, size.height / 2));
    addChild(m_thumbSprite);

    // The range has to be in place before setValue, which clamps against it and places the thumb
    // at x 0.
    m_minimumValue = 0.0f;
    m_maximumValue = 1.0f;
    m_minimumAllowedValue = m_minimumValue;
    m_maximumAllowedValue = m_maximumValue;
    setValue(m_minimumValue);
    return true;
}

// The three setters swap the held sprite but neither add it as a child nor lay it out;
// initWithSprites does that afterwards.
void CCControlSlider::setThumbSprite(CCSprite* sprite) { assignRetained(m_thumbSprite, sprite); }
void CCControlSlider::setProgressSprite(CCSprite* sprite) { assignRetained(m_progressSprite, sprite); }
void CCControlSlider::setBackgroundSprite(CCSprite* sprite) { assignRetained(m_backgroundSprite, sprite); }

void CCControlSlider::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    if (m_thumbSprite != nullptr) {
        m_thumbSprite->setOpacity(enabled ? 255 : 128);
    }
}

void CCControlSlider::setValue(float value) {
    value = std::min(std::max(value, m_minimumValue), m_maximumValue);
    m_value = value;
    // Layout comes before the event, so a handler finds the thumb already at the new value.
    needsLayout();
    sendActionsForControlEvents(kControlEventValueChanged);
}

// Keeps the range from being empty by pushing the maximum up: with a maximum of 1, a minimum of 5
// makes it 6, and a value of 0.3 becomes 5. The allowed minimum is reset as well, so a narrower
// one has to be set after this call.
void CCControlSlider::setMinimumValue(float minimumValue) {
    m_minimumValue = minimumValue;
    m_minimumAllowedValue = minimumValue;
    if (m_minimumValue >= m_maximumValue) {
        m_maximumValue = m_minimumValue + 1.0f;
    }
    setValue(m_value);
}

void CCControlSlider::setMaximumValue(float maximumValue) {
    m_maximumValue = maximumValue;
    m_maximumAllowedValue = maximumValue;
    // The minimum gives way here: a maximum of -2 against a minimum of 0 moves the minimum to -3.
    if (m_maximumValue <= m_minimumValue) {
        m_minimumValue = m_maximumValue - 1.0f;
    }
    setValue(m_value);
}

bool CCControlSlider::isTouchInside(CCTouch* touch) {
    CCPoint location = touch->getLocation();
    // The bounding box is in the parent's space, so the touch is converted there and not into the
    // slider's own space.
    if (getParent() != nullptr) {
        location = getParent()->convertToNodeSpace(location);
    }
    CCRect box = boundingBox();
    if (m_thumbSprite != nullptr) {
        float thumbWidth = m_thumbSprite->getContentSize().width;
        // The thumb's centre reaches both ends, where half of it hangs over. A box from 100 to 300
        // with a thumb 40 wide accepts x from 80 to 320.
        box.size.width += thumbWidth;
        box.origin.x -= thumbWidth / 2;
    }
    return box.containsPoint(location);
}

CCPoint CCControlSlider::locationFromTouch(CCTouch* touch) {
    CCPoint location = convertToNodeSpace(touch->getLocation());
    float width = m_backgroundSprite != nullptr ? m_backgroundSprite->getContentSize().width : 0;
    location.x = std::min(std::max(location.x, 0.0f), width);
    return location;
}

float CCControlSlider::valueForLocation(CCPoint location) {
    float width = m_backgroundSprite != nullptr ? m_backgroundSprite->getContentSize().width : 0;
    // With a width of 200, x at 50 and a range of 10 to 20, the value is 10 + 0.25 * 10 = 12.5,
    // and an allowed maximum of 12 cuts it to 12. A zero width counts as the left end.
    float percent = width > 0 ? location.x / width : 0;
    float value = m_minimumValue + percent * (m_maximumValue - m_minimumValue);
    return std::max(m_minimumAllowedValue, std::min(m_maximumAllowedValue, value));
}

void CCControlSlider::sliderBegan(CCPoint location) {
    setSelected(true);
    if (m_thumbSprite != nullptr) {
        m_thumbSprite->setColor(ccGRAY);
    }
    setValue(valueForLocation(location));
}

void CCControlSlider::sliderMoved(CCPoint location) { setValue(valueForLocation(location)); }

// The argument is ignored: the value is worked out again from the thumb's position, which sends
// one more event at the release. The selected flag is tested first and so is cleared last.
void CCControlSlider::sliderEnded(CCPoint) {
    if (isSelected() && m_thumbSprite != nullptr) {
        setValue(valueForLocation(m_thumbSprite->getPosition()));
    }
    if (m_thumbSprite != nullptr) {
        m_thumbSprite->setColor(ccWHITE);
    }
    setSelected(false);
}

bool CCControlSlider::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || m_backgroundSprite == nullptr) {
        return false;
    }
    sliderBegan(locationFromTouch(touch));
    return true;
}

void CCControlSlider::ccTouchMoved(CCTouch* touch, CCEvent*) { sliderMoved(locationFromTouch(touch)); }

void CCControlSlider::ccTouchEnded(CCTouch*, CCEvent*) { sliderEnded(CCPointZero); }

void CCControlSlider::ccTouchCancelled(CCTouch*, CCEvent*) {
    // Ends the drag where the last move left it, with no step of its own.
    if (m_thumbSprite != nullptr) {
        m_thumbSprite->setColor(ccWHITE);
    }
    setSelected(false);
}

void CCControlSlider::needsLayout() {
    if (m_thumbSprite == nullptr || m_backgroundSprite == nullptr || m_progressSprite == nullptr) {
        return; // an uninitialised slider has nothing to lay out
    }
    float range = m_maximumValue - m_minimumValue;
    float percent = range != 0 ? (m_value - m_minimumValue) / range : 0;
    CCPoint position = m_thumbSprite->getPosition();
    // Value 0.25 in a range of 0 to 1 on a background 200 wide puts the thumb at 50, and the
    // progress sprite then shows its leftmost 50 units.
    position.x = percent * m_backgroundSprite->getContentSize().width;
    m_thumbSprite->setPosition(position);
    CCRect textureRect = m_progressSprite->getTextureRect();
    textureRect = CCRect(textureRect.origin.x, textureRect.origin.y, position.x, textureRect.size.height);
    m_progressSprite->setTextureRect(textureRect, m_progressSprite->isTextureRectRotated(), textureRect.size);
}

} // namespace engine::extension

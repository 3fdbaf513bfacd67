// CCControlSlider: a horizontal slider with a float value between a minimum
// and a maximum; touches set values within the allowed range. The thumb moves
// along the background and the progress sprite shows the part up to it. A
// cancelled touch ends the drag without a value step.
#pragma once

#include "GUI/CCControlExtension/CCControl.h"

namespace engine {
class CCSprite;
}

namespace engine::extension {

class CCControlSlider : public CCControl {
public:
    CCControlSlider();
    ~CCControlSlider() override;

    // The slider whatever its initialisation gave (null only when an image
    // cannot be loaded).
    static CCControlSlider* create(const char* bgFile, const char* progressFile, const char* thumbFile);
    static CCControlSlider* create(CCSprite* backgroundSprite, CCSprite* progressSprite, CCSprite* thumbSprite);

    virtual float getValue() { return m_value; }
    // Clamped into [minimum, maximum]; sends the value-changed event always.
    virtual void setValue(float value);
    virtual float getMinimumValue() { return m_minimumValue; }
    virtual void setMinimumValue(float minimumValue);
    virtual float getMaximumValue() { return m_maximumValue; }
    virtual void setMaximumValue(float maximumValue);
    virtual float getMinimumAllowedValue() { return m_minimumAllowedValue; }
    virtual void setMinimumAllowedValue(float value) { m_minimumAllowedValue = value; }
    virtual float getMaximumAllowedValue() { return m_maximumAllowedValue; }
    virtual void setMaximumAllowedValue(float value) { m_maximumAllowedValue = value; }
    virtual CCSprite* getThumbSprite() { return m_thumbSprite; }
    virtual void setThumbSprite(CCSprite* sprite);
    virtual CCSprite* getProgressSprite() { return m_progressSprite; }
    virtual void setProgressSprite(CCSprite* sprite);
    virtual CCSprite* getBackgroundSprite() { return m_backgroundSprite; }
    virtual void setBackgroundSprite(CCSprite* sprite);
    virtual bool initWithSprites(CCSprite* backgroundSprite, CCSprite* progressSprite, CCSprite* thumbSprite);

    // The touch in the slider's space, x clamped onto the background.
    CCPoint locationFromTouch(CCTouch* touch);

    void setEnabled(bool enabled) override;
    void needsLayout() override;
    // The bounding box widened by the thumb's width.
    bool isTouchInside(CCTouch* touch) override;
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

protected:
    void sliderBegan(CCPoint location);
    void sliderMoved(CCPoint location);
    void sliderEnded(CCPoint location);
    float valueForLocation(CCPoint location);

    float m_value = 0;
    float m_minimumValue = 0;
    float m_maximumValue = 0;
    float m_minimumAllowedValue = 0;
    float m_maximumAllowedValue = 0;
    CCSprite* m_thumbSprite = nullptr;
    CCSprite* m_progressSprite = nullptr;
    CCSprite* m_backgroundSprite = nullptr;
};

} // namespace engine::extension

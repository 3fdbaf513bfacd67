// CCControlSaturationBrightnessPicker: a disc whose slider chooses the
// saturation (across) and brightness (up), tinted with the pure colour of
// the hue. Its sprites live in the target node given at init and are not
// its own. A touch counts only on the disc.
#pragma once

#include "GUI/CCControlExtension/CCControl.h"
#include "GUI/CCControlExtension/CCControlUtils.h"

namespace engine {
class CCSprite;
}

namespace engine::extension {

class CCControlSaturationBrightnessPicker : public CCControl {
public:
    CCControlSaturationBrightnessPicker();
    ~CCControlSaturationBrightnessPicker() override;
    static CCControlSaturationBrightnessPicker* create(CCNode* target, CCPoint pos);

    virtual float getSaturation() { return m_saturation; }
    virtual float getBrightness() { return m_brightness; }
    virtual CCSprite* getBackground() { return m_background; }
    virtual CCSprite* getOverlay() { return m_overlay; }
    virtual CCSprite* getShadow() { return m_shadow; }
    virtual CCSprite* getSlider() { return m_slider; }
    virtual CCPoint getStartPos() { return m_startPos; }
    virtual bool initWithTargetAndPos(CCNode* target, CCPoint pos);
    // Tints the disc with the pure colour of the hue.
    virtual void updateWithHSV(HSV hsv);
    // Places the slider for the saturation and value.
    virtual void updateDraggerWithHSV(HSV hsv);

    void setEnabled(bool enabled) override;
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;

protected:
    void updateSliderPosition(CCPoint location);
    bool checkSliderPosition(CCPoint location);

    float m_saturation = 0;
    float m_brightness = 0;
    CCSprite* m_background = nullptr;
    CCSprite* m_overlay = nullptr;
    CCSprite* m_shadow = nullptr;
    CCSprite* m_slider = nullptr;
    CCPoint m_startPos;
    int boxPos = 0;
    int boxSize = 0;
};

} // namespace engine::extension

// CCControlHuePicker: a ring whose slider chooses a hue. Its sprites live in
// the target node given at init (the colour picker's batch node), at
// positions of that node's space. A touch counts only on the ring.
#pragma once

#include "GUI/CCControlExtension/CCControl.h"

namespace engine {
class CCSprite;
}

namespace engine::extension {

class CCControlHuePicker : public CCControl {
public:
    CCControlHuePicker();
    ~CCControlHuePicker() override;
    static CCControlHuePicker* create(CCNode* target, CCPoint pos);

    virtual float getHue() { return m_hue; }
    virtual void setHue(float hueValue);
    virtual float getHuePercentage() { return m_huePercentage; }
    // Places the slider on the ring; sends nothing.
    virtual void setHuePercentage(float hueValueInPercent);
    virtual CCSprite* getBackground() { return m_background; }
    virtual void setBackground(CCSprite* sprite);
    virtual CCSprite* getSlider() { return m_slider; }
    virtual void setSlider(CCSprite* sprite);
    virtual CCPoint getStartPos() { return m_startPos; }
    virtual bool initWithTargetAndPos(CCNode* target, CCPoint pos);

    void setEnabled(bool enabled) override;
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;

protected:
    void updateSliderPosition(CCPoint location);
    bool checkSliderPosition(CCPoint location);

    float m_hue = 0;
    float m_huePercentage = 0;
    CCSprite* m_background = nullptr;
    CCSprite* m_slider = nullptr;
    CCPoint m_startPos;
};

} // namespace engine::extension

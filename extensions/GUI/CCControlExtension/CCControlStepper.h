// CCControlStepper: minus and plus buttons that step a double value within a
// range (or wrap around it). A held button repeats: first after 0.45 s, then
// on every third tick of 0.15 s, and from the twelfth tick on at every tick.
// A release inside steps once more; a cancelled touch stops the repeat and
// steps nothing.
#pragma once

#include "GUI/CCControlExtension/CCControl.h"

namespace engine {
class CCLabelTTF;
class CCSprite;
} // namespace engine

namespace engine::extension {

enum CCControlStepperPart { kCCControlStepperPartMinus = 0, kCCControlStepperPartPlus, kCCControlStepperPartNone };

class CCControlStepper : public CCControl {
public:
    CCControlStepper();
    ~CCControlStepper() override;

    // Null when the initialisation fails.
    static CCControlStepper* create(CCSprite* minusSprite, CCSprite* plusSprite);
    virtual bool initWithMinusSpriteAndPlusSprite(CCSprite* minusSprite, CCSprite* plusSprite);

    virtual void setWraps(bool wraps);
    virtual void setMinimumValue(double minimumValue);
    virtual void setMaximumValue(double maximumValue);
    virtual void setValue(double value);
    virtual double getValue() { return m_value; }
    virtual void setStepValue(double stepValue) { m_stepValue = stepValue; }
    // Wraps or clamps, recolours the labels at the limits, and sends the
    // value-changed event when asked.
    virtual void setValueWithSendingEvent(double value, bool send);
    virtual bool isContinuous() { return m_continuous; }
    virtual CCSprite* getMinusSprite() { return m_minusSprite; }
    virtual void setMinusSprite(CCSprite* sprite);
    virtual CCSprite* getPlusSprite() { return m_plusSprite; }
    virtual void setPlusSprite(CCSprite* sprite);
    virtual CCLabelTTF* getMinusLabel() { return m_minusLabel; }
    virtual void setMinusLabel(CCLabelTTF* label);
    virtual CCLabelTTF* getPlusLabel() { return m_plusLabel; }
    virtual void setPlusLabel(CCLabelTTF* label);

    void updateLayoutUsingTouchLocation(CCPoint location);
    void startAutorepeat();
    void stopAutorepeat();
    CCControlStepperPart getTouchedPart() const { return m_touchedPart; }

    // One auto-repeat tick.
    void update(float dt) override;
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

protected:
    CCSprite* m_minusSprite = nullptr;
    CCSprite* m_plusSprite = nullptr;
    CCLabelTTF* m_minusLabel = nullptr;
    CCLabelTTF* m_plusLabel = nullptr;
    double m_value = 0;
    bool m_continuous = false;
    bool m_autorepeat = false;
    bool m_wraps = false;
    double m_minimumValue = 0;
    double m_maximumValue = 0;
    double m_stepValue = 0;
    bool m_touchInsideFlag = false;
    CCControlStepperPart m_touchedPart = kCCControlStepperPartNone;
    int m_autorepeatCount = 0;
};

} // namespace engine::extension

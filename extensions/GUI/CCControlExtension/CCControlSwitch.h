// CCControlSwitch and its sprite: an on/off switch. The sprite slides the on
// and off images (with optional labels) under a mask: each layout renders
// them into a fresh render texture at the slider position, and draw shows
// that texture through the mask's alpha. A tap toggles; a drag sets the
// state by the side the touch is released on (a cancelled touch too).
#pragma once

#include "GUI/CCControlExtension/CCControl.h"
#include "actions/CCActionTween.h"
#include "sprite_nodes/CCSprite.h"

namespace engine {
class CCLabelTTF;
class CCTexture2D;
} // namespace engine

namespace engine::extension {

class CCControlSwitchSprite : public CCSprite, public CCActionTweenDelegate {
public:
    CCControlSwitchSprite();
    ~CCControlSwitchSprite() override;

    bool initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite, CCSprite* thumbSprite,
                            CCLabelTTF* onLabel, CCLabelTTF* offLabel);
    // Moves the slider, whatever the key.
    void updateTweenAction(float value, const char* key) override;
    void draw() override;
    void needsLayout();

    // Clamped between the off and on positions; lays out again.
    void setSliderXPosition(float sliderXPosition);
    float getSliderXPosition() { return m_sliderXPosition; }
    float onSideWidth();
    float offSideWidth();

    virtual float getOnPosition() { return m_onPosition; }
    virtual void setOnPosition(float value) { m_onPosition = value; }
    virtual float getOffPosition() { return m_offPosition; }
    virtual void setOffPosition(float value) { m_offPosition = value; }
    virtual CCTexture2D* getMaskTexture() { return m_maskTexture; }
    virtual void setMaskTexture(CCTexture2D* texture);
    virtual unsigned int getTextureLocation() { return m_textureLocation; }
    virtual void setTextureLocation(unsigned int value) { m_textureLocation = value; }
    virtual unsigned int getMaskLocation() { return m_maskLocation; }
    virtual void setMaskLocation(unsigned int value) { m_maskLocation = value; }
    virtual CCSprite* getOnSprite() { return m_onSprite; }
    virtual void setOnSprite(CCSprite* sprite);
    virtual CCSprite* getOffSprite() { return m_offSprite; }
    virtual void setOffSprite(CCSprite* sprite);
    virtual CCSprite* getThumbSprite() { return m_thumbSprite; }
    virtual void setThumbSprite(CCSprite* sprite);
    virtual CCLabelTTF* getOnLabel() { return m_onLabel; }
    virtual void setOnLabel(CCLabelTTF* label);
    virtual CCLabelTTF* getOffLabel() { return m_offLabel; }
    virtual void setOffLabel(CCLabelTTF* label);

protected:
    float m_sliderXPosition = 0;
    float m_onPosition = 0;
    float m_offPosition = 0;
    CCTexture2D* m_maskTexture = nullptr;
    unsigned int m_textureLocation = 0;
    unsigned int m_maskLocation = 0;
    CCSprite* m_onSprite = nullptr;
    CCSprite* m_offSprite = nullptr;
    CCSprite* m_thumbSprite = nullptr;
    CCLabelTTF* m_onLabel = nullptr;
    CCLabelTTF* m_offLabel = nullptr;
};

class CCControlSwitch : public CCControl {
public:
    CCControlSwitch();
    ~CCControlSwitch() override;

    // Null when the initialisation fails.
    static CCControlSwitch* create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                   CCSprite* thumbSprite);
    static CCControlSwitch* create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite, CCSprite* thumbSprite,
                                   CCLabelTTF* onLabel, CCLabelTTF* offLabel);
    bool initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite, CCSprite* thumbSprite);
    bool initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite, CCSprite* thumbSprite,
                            CCLabelTTF* onLabel, CCLabelTTF* offLabel);

    // Sets the state and sends the value-changed event; without a switch
    // sprite (a switch that never ran init) only the state changes.
    void setOn(bool isOn);
    void setOn(bool isOn, bool animated);
    bool isOn() { return m_on; }
    bool hasMoved() { return m_moved; }
    // The touch in the switch's node space.
    CCPoint locationFromTouch(CCTouch* touch);
    CCControlSwitchSprite* getSwitchSprite() { return m_switchSprite; }

    void setEnabled(bool enabled) override;
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

protected:
    void touchFinished(CCTouch* touch);

    CCControlSwitchSprite* m_switchSprite = nullptr;
    float m_initialTouchXPosition = 0;
    bool m_moved = false;
    bool m_on = false;
};

} // namespace engine::extension

// CCControlColourPicker: a hue ring and a saturation-brightness disc on one
// sprite sheet ("extensions/CCControlColourPickerSpriteSheet.plist"). It
// keeps the chosen colour as HSV, shows it as its node colour and sends the
// value-changed event whenever either part moves. Touches go to the parts;
// the picker itself claims none. A grey keeps the hue slider at hue 0.
#pragma once

#include "GUI/CCControlExtension/CCControl.h"
#include "GUI/CCControlExtension/CCControlUtils.h"

namespace engine {
class CCSprite;
}

namespace engine::extension {

class CCControlHuePicker;
class CCControlSaturationBrightnessPicker;

class CCControlColourPicker : public CCControl {
public:
    CCControlColourPicker();
    ~CCControlColourPicker() override;
    // Null when the sheet or one of its frames is missing.
    static CCControlColourPicker* create();

    virtual CCControlSaturationBrightnessPicker* getcolourPicker() { return m_colourPicker; }
    virtual void setcolourPicker(CCControlSaturationBrightnessPicker* picker);
    virtual CCControlHuePicker* getHuePicker() { return m_huePicker; }
    virtual void setHuePicker(CCControlHuePicker* picker);
    virtual CCSprite* getBackground() { return m_background; }
    virtual void setBackground(CCSprite* sprite);

    // The handlers the parts call: they read their sender as a hue picker
    // and a saturation-brightness picker.
    void hueSliderValueChanged(CCObject* sender, CCControlEvent controlEvent);
    void colourSliderValueChanged(CCObject* sender, CCControlEvent controlEvent);
    HSV getHSV() const { return m_hsv; }

    bool init() override;
    void setEnabled(bool enabled) override;
    // Moves both parts to the colour; sends nothing.
    void setColor(const ccColor3B& colorValue) override;
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;

protected:
    void updateControlPicker();
    void updateHueAndControlPicker();

    HSV m_hsv{};
    CCControlSaturationBrightnessPicker* m_colourPicker = nullptr;
    CCControlHuePicker* m_huePicker = nullptr;
    CCSprite* m_background = nullptr;
};

} // namespace engine::extension

// Button: a push button drawn from a normal, a pressed and a disabled image
// (plain or nine-slice sprites) with a title label; the images fit the
// widget's size or give it theirs, and while pressed the button can zoom.
// Its renderers are made by the constructor, so a button that was never
// initialised still answers and dies cleanly. Registered with the object
// factory as "Button".
#pragma once

#include "Studio/GUI/Widget.h"
#include "Studio/Trigger/ObjectFactory.h"

namespace engine {
// Declares a button that keeps separate data for its normal, pressed and disabled looks: a
// renderer, file name, texture type, cap insets, texture size and loaded flag for each. Images and
// cap insets can be given for the three looks together or for one look at a time. The protected
// overrides are reached through Widget's virtual calls, which is how a change of press state,
// colour, opacity, flip or size gets to the renderers. The normal and pressed looks also keep the
// scale pair of their fit; the disabled look has no field for one.
class CCLabelTTF;
}

namespace engine::ui {

using engine::extension::ObjectFactory;

class Button : public Widget {
public:
    Button();
    ~Button() override;

    static Button* create();
    // Returns the base type so that it can serve as the creator in a factory entry, the role
    // CheckBox::createInstance plays in its own Type.
    static CCObject* createInstance();

    bool init() override;
    void setAnchorPoint(const CCPoint& point) override;
    // The result is a reference, so an implementation must name a size that outlives the call, not
    // a local one.
    const CCSize& getContentSize() const override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    CCNode* getVirtualRenderer() override;
    const char* getDescription() const override { return "Button"; }

    // One texture type covers the three names, so images of different types need the single loads
    // below.
    void loadTextures(const char* normal, const char* selected, const char* disabled,
                      TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadTextureNormal(const char* normal, TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadTexturePressed(const char* selected, TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadTextureDisabled(const char* disabled, TextureResType texType = UI_TEX_TYPE_LOCAL);

    void setCapInsets(const CCRect& capInsets);
    void setCapInsetsNormalRenderer(const CCRect& capInsets);
    // Refers to the field itself and so shows later changes; copy the rectangle to keep an old
    // value.
    const CCRect& getCapInsetNormalRenderer() const { return m_capInsetsNormal; }
    void setCapInsetsPressedRenderer(const CCRect& capInsets);
    const CCRect& getCapInsetPressedRenderer() const { return m_capInsetsPressed; }
    void setCapInsetsDisabledRenderer(const CCRect& capInsets);
    const CCRect& getCapInsetDisabledRenderer() const { return m_capInsetsDisabled; }

    virtual void setScale9Enabled(bool able);
    bool isScale9Enabled() const { return m_bScale9Enabled; }
    // Stores the flag and does nothing else, so the look and scale at the time of the call stay as
    // they are.
    void setPressedActionEnabled(bool enabled) { m_bPressedActionEnabled = enabled; }

    void setTitleText(const std::string& text);
    const char* getTitleText() const;
    void setTitleColor(const ccColor3B& color);
    const ccColor3B& getTitleColor() const { return m_titleColor; }
    void setTitleFontSize(float size);
    float getTitleFontSize() const;
    void setTitleFontName(const char* fontName);
    const char* getTitleFontName() const;

    // The renderers and what the fits stored, for tests and readers.
    CCNode* getNormalRenderer() const { return m_pButtonNormalRenderer; }
    CCNode* getPressedRenderer() const { return m_pButtonClickedRenderer; }
    CCNode* getDisabledRenderer() const { return m_pButtonDisableRenderer; }
    CCLabelTTF* getTitleRenderer() const { return m_pTitleRenderer; }
    // Packs the two factors into a point, x for the width and y for the height. The point is a
    // copy, and reads (1, 1) until other factors are stored.
    CCPoint getNormalScales() const { return CCPoint(m_fNormalTextureScaleXInSize, m_fNormalTextureScaleYInSize); }
    CCPoint getPressedScales() const { return CCPoint(m_fPressedTextureScaleXInSize, m_fPressedTextureScaleYInSize); }
    bool isNormalTextureLoaded() const { return m_bNormalTextureLoaded; }
    bool isPressedTextureLoaded() const { return m_bPressedTextureLoaded; }
    const std::string& getNormalFileName() const { return m_strNormalFileName; }
    TextureResType getNormalTextureType() const { return m_eNormalTexType; }

    static ObjectFactory::TInfo Type;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    void updateFlippedX() override;
    void updateFlippedY() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void normalTextureScaleChangedWithSize();
    void pressedTextureScaleChangedWithSize();
    void disabledTextureScaleChangedWithSize();

    // Typed as CCNode because a look may be a plain or a nine-slice sprite; calls that belong to
    // one kind need a cast or a helper that tells them apart.
    CCNode* m_pButtonNormalRenderer = nullptr;
    CCNode* m_pButtonClickedRenderer = nullptr;
    CCNode* m_pButtonDisableRenderer = nullptr;
    CCLabelTTF* m_pTitleRenderer = nullptr;
    std::string m_strNormalFileName;
    std::string m_strClickedFileName;
    std::string m_strDisabledFileName;
    bool m_bPrevIgnoreSize = true;
    // A new button starts in plain image mode, with m_bPrevIgnoreSize above already true.
    bool m_bScale9Enabled = false;
    CCRect m_capInsetsNormal;
    CCRect m_capInsetsPressed;
    CCRect m_capInsetsDisabled;
    TextureResType m_eNormalTexType = UI_TEX_TYPE_LOCAL;
    TextureResType m_ePressedTexType = UI_TEX_TYPE_LOCAL;
    TextureResType m_eDisabledTexType = UI_TEX_TYPE_LOCAL;
    CCSize m_normalTextureSize;
    CCSize m_pressedTextureSize;
    CCSize m_disabledTextureSize;
    bool m_bPressedActionEnabled = false;
    // White is the neutral tint: it leaves the drawn text's own colour unchanged.
    ccColor3B m_titleColor = {255, 255, 255};
    // A factor of 1 means unscaled, so the scale getters give a usable answer before any fit has
    // run.
    float m_fNormalTextureScaleXInSize = 1.0f;
    float m_fNormalTextureScaleYInSize = 1.0f;
    float m_fPressedTextureScaleXInSize = 1.0f;
    float m_fPressedTextureScaleYInSize = 1.0f;
    // The three flags start false, matching the empty file names. The normal and pressed flags
    // have public getters; the disabled one is for this class and its subclasses.
    bool m_bNormalTextureLoaded = false;
    bool m_bPressedTextureLoaded = false;
    bool m_bDisabledTextureLoaded = false;
};

} // namespace engine::ui

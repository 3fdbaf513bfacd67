// Slider: a bar image, a progress image drawn over it up to the current
// percent and a ball (normal, pressed and disabled images) at the percent's
// place; touching or dragging sets the percent and tells the listener. The
// bars are plain or nine-slice sprites. Its renderers are made by the
// constructor, so a slider that was never initialised still answers and
// dies cleanly. Registered with the object factory as "Slider".
#pragma once

#include "Studio/GUI/Widget.h"
#include "Studio/Trigger/ObjectFactory.h"

namespace engine {
class CCSprite;
}

namespace engine::ui {

using engine::extension::ObjectFactory;

enum SliderEventType { SLIDER_PERCENTCHANGED = 0 };

using SEL_SlidPercentChangedEvent = void (CCObject::*)(CCObject*, SliderEventType);
#define sliderpercentchangedselector(_SELECTOR) static_cast<::engine::ui::SEL_SlidPercentChangedEvent>(&_SELECTOR)

class Slider : public Widget {
public:
    Slider();
    ~Slider() override;

    static Slider* create();
    static CCObject* createInstance();

    bool init() override;
    const CCSize& getContentSize() const override;
    bool onTouchBegan(CCTouch* touch, CCEvent* event) override;
    void onTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    CCNode* getVirtualRenderer() override { return m_pBarRenderer; }
    const char* getDescription() const override { return "Slider"; }

    void loadBarTexture(const char* fileName, TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadProgressBarTexture(const char* fileName, TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadSlidBallTextures(const char* normal, const char* pressed, const char* disabled,
                              TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadSlidBallTextureNormal(const char* normal, TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadSlidBallTexturePressed(const char* pressed, TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadSlidBallTextureDisabled(const char* disabled, TextureResType texType = UI_TEX_TYPE_LOCAL);

    void setScale9Enabled(bool able);
    bool isScale9Enabled() const { return m_bScale9Enabled; }
    void setCapInsets(const CCRect& capInsets);
    void setCapInsetsBarRenderer(const CCRect& capInsets);
    const CCRect& getCapInsetBarRenderer() const { return m_capInsetsBarRenderer; }
    // The names end in "Rebderer": scripts and readers call them so.
    void setCapInsetProgressBarRebderer(const CCRect& capInsets);
    const CCRect& getCapInsetProgressBarRebderer() const { return m_capInsetsProgressBarRenderer; }

    // Clamped to 0..100.
    void setPercent(int percent);
    int getPercent() const { return m_nPercent; }
    // The target is not retained; a later pair replaces this one.
    void addEventListenerSlider(CCObject* target, SEL_SlidPercentChangedEvent selector);

    CCNode* getProgressBarRenderer() const { return m_pProgressBarRenderer; }
    CCNode* getSlidBallRenderer() const { return m_pSlidBallRenderer; }
    CCSprite* getSlidBallNormalRenderer() const { return m_pSlidBallNormalRenderer; }
    CCSprite* getSlidBallPressedRenderer() const { return m_pSlidBallPressedRenderer; }
    CCSprite* getSlidBallDisabledRenderer() const { return m_pSlidBallDisabledRenderer; }
    float getBarLength() const { return m_fBarLength; }
    // The percent a position x in the node's space stands for (0 while the
    // bar has no length).
    int getPercentWithBallPos(float x) const;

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
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void barRendererScaleChangedWithSize();
    void progressBarRendererScaleChangedWithSize();
    void percentChangedEvent();
    void showBall(bool normal, bool pressed, bool disabled);

    CCNode* m_pBarRenderer = nullptr;
    CCNode* m_pProgressBarRenderer = nullptr;
    CCSize m_ProgressBarTextureSize;
    CCSprite* m_pSlidBallNormalRenderer = nullptr;
    CCSprite* m_pSlidBallPressedRenderer = nullptr;
    CCSprite* m_pSlidBallDisabledRenderer = nullptr;
    CCNode* m_pSlidBallRenderer = nullptr;
    float m_fBarLength = 0;
    int m_nPercent = 0;
    bool m_bScale9Enabled = false;
    bool m_bPrevIgnoreSize = true;
    std::string m_strTextureFile;
    std::string m_strProgressBarTextureFile;
    std::string m_strSlidBallNormalTextureFile;
    std::string m_strSlidBallPressedTextureFile;
    std::string m_strSlidBallDisabledTextureFile;
    CCRect m_capInsetsBarRenderer;
    CCRect m_capInsetsProgressBarRenderer;
    CCObject* m_pSliderEventListener = nullptr;
    SEL_SlidPercentChangedEvent m_pfnSliderEventSelector = nullptr;
    TextureResType m_eBarTexType = UI_TEX_TYPE_LOCAL;
    TextureResType m_eProgressBarTexType = UI_TEX_TYPE_LOCAL;
    TextureResType m_eBallNTexType = UI_TEX_TYPE_LOCAL;
    TextureResType m_eBallPTexType = UI_TEX_TYPE_LOCAL;
    TextureResType m_eBallDTexType = UI_TEX_TYPE_LOCAL;
};

} // namespace engine::ui

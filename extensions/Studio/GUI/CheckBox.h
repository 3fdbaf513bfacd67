// CheckBox: a toggle drawn from five plain-sprite images (background,
// selected background, front cross and their disabled looks); a touch that
// ends on it flips its selected state and tells its listener. Its renderers
// are made by the constructor, so a check box that was never initialised
// still answers and dies cleanly. Registered with the object factory as
// "CheckBox".
#pragma once

#include "Studio/GUI/Widget.h"
#include "Studio/Trigger/ObjectFactory.h"

namespace engine {
class CCSprite;
}

namespace engine::ui {

using engine::extension::ObjectFactory;

enum CheckBoxEventType { CHECKBOX_STATE_EVENT_SELECTED = 0, CHECKBOX_STATE_EVENT_UNSELECTED = 1 };

using SEL_SelectedStateEvent = void (CCObject::*)(CCObject*, CheckBoxEventType);
#define checkboxselector(_SELECTOR) static_cast<::engine::ui::SEL_SelectedStateEvent>(&_SELECTOR)

class CheckBox : public Widget {
public:
    CheckBox();
    ~CheckBox() override;

    static CheckBox* create();
    static CCObject* createInstance();

    bool init() override;
    void setAnchorPoint(const CCPoint& point) override;
    const CCSize& getContentSize() const override;
    void onTouchEnded(CCTouch* touch, CCEvent* event) override;
    CCNode* getVirtualRenderer() override;
    const char* getDescription() const override { return "CheckBox"; }

    void loadTextures(const char* backGround, const char* backGroundSelected, const char* cross,
                      const char* backGroundDisabled, const char* frontCrossDisabled,
                      TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadTextureBackGround(const char* backGround, TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadTextureBackGroundSelected(const char* backGroundSelected, TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadTextureFrontCross(const char* cross, TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadTextureBackGroundDisabled(const char* backGroundDisabled, TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadTextureFrontCrossDisabled(const char* frontCrossDisabled, TextureResType texType = UI_TEX_TYPE_LOCAL);

    // An equal value changes nothing; the listener hears only touches.
    void setSelectedState(bool selected);
    bool getSelectedState() const { return m_bIsSelected; }
    // The target is not retained; a later pair replaces this one.
    void addEventListenerCheckBox(CCObject* target, SEL_SelectedStateEvent selector);

    // The five renderers in field order, for tests and readers.
    CCSprite* getBackGroundRenderer() const { return m_pBackGroundBoxRenderer; }
    CCSprite* getBackGroundSelectedRenderer() const { return m_pBackGroundSelectedBoxRenderer; }
    CCSprite* getFrontCrossRenderer() const { return m_pFrontCrossRenderer; }
    CCSprite* getBackGroundDisabledRenderer() const { return m_pBackGroundBoxDisabledRenderer; }
    CCSprite* getFrontCrossDisabledRenderer() const { return m_pFrontCrossDisabledRenderer; }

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
    void selectedEvent();
    void unSelectedEvent();
    // The load of one image; the background's fit also sizes the widget.
    void loadInto(CCSprite* renderer, std::string& storedName, TextureResType& storedKind, const char* name,
                  TextureResType kind, bool background);
    void fit(CCSprite* renderer, bool background);

    CCSprite* m_pBackGroundBoxRenderer = nullptr;
    CCSprite* m_pBackGroundSelectedBoxRenderer = nullptr;
    CCSprite* m_pFrontCrossRenderer = nullptr;
    CCSprite* m_pBackGroundBoxDisabledRenderer = nullptr;
    CCSprite* m_pFrontCrossDisabledRenderer = nullptr;
    bool m_bIsSelected = true;
    CCObject* m_pSelectedStateEventListener = nullptr;
    SEL_SelectedStateEvent m_pfnSelectedStateEventSelector = nullptr;
    TextureResType m_eBackGroundTexType = UI_TEX_TYPE_LOCAL;
    TextureResType m_eBackGroundSelectedTexType = UI_TEX_TYPE_LOCAL;
    TextureResType m_eFrontCrossTexType = UI_TEX_TYPE_LOCAL;
    TextureResType m_eBackGroundDisabledTexType = UI_TEX_TYPE_LOCAL;
    TextureResType m_eFrontCrossDisabledTexType = UI_TEX_TYPE_LOCAL;
    std::string m_strBackGroundFileName;
    std::string m_strBackGroundSelectedFileName;
    std::string m_strFrontCrossFileName;
    std::string m_strBackGroundDisabledFileName;
    std::string m_strFrontCrossDisabledFileName;
};

} // namespace engine::ui

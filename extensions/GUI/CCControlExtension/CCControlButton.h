// CCControlButton: the push button. A title label and a nine-slice
// background that may differ per control state (four tables keyed by the
// state: title, title colour, title label, background; every state falls
// back to the normal one), sized from the label plus margins or to a
// preferred size, zooming to 1.1 over 0.05 s while pressed. Every label and
// background of the tables is a child; only the current state's are shown.
//
// A table set whole (from script) may carry string keys: its per-state
// lookups then find nothing, with one log line, and nothing stops.
#pragma once

#include <string>

#include "GUI/CCControlExtension/CCControl.h"
#include "ccTypes.h"

namespace engine {
class CCDictionary;
class CCNode;
class CCSpriteFrame;
class CCString;
} // namespace engine

namespace engine::extension {

class CCScale9Sprite;

// The tag of the pressed zoom.
inline constexpr int kButtonZoomActionTag = static_cast<int>(0xCCCB0001);

// The value type of the title colour table.
class CCColor3bObject : public CCObject {
public:
    explicit CCColor3bObject(ccColor3B s_value) : value(s_value) {}
    ccColor3B value;
};

class CCControlButton : public CCControl {
public:
    CCControlButton();
    ~CCControlButton() override;

    // Null when the initialisation fails.
    static CCControlButton* create();
    static CCControlButton* create(CCNode* label, CCScale9Sprite* backgroundSprite);
    static CCControlButton* create(std::string title, const char* fontName, float fontSize);
    static CCControlButton* create(CCScale9Sprite* sprite);

    // The current title; null when there is none.
    virtual CCString* getCurrentTitle() { return m_currentTitle; }
    virtual const ccColor3B& getCurrentTitleColor() { return m_currentTitleColor; }
    virtual CCNode* getTitleLabel() { return m_titleLabel; }
    virtual void setTitleLabel(CCNode* label);
    virtual CCScale9Sprite* getBackgroundSprite() { return m_backgroundSprite; }
    virtual void setBackgroundSprite(CCScale9Sprite* sprite);
    virtual CCSize getPreferredSize() { return m_preferredSize; }
    // A non-zero size stops sizing the background from the label.
    virtual void setPreferredSize(CCSize size);
    virtual bool getZoomOnTouchDown() { return m_zoomOnTouchDown; }
    virtual void setZoomOnTouchDown(bool value) { m_zoomOnTouchDown = value; }
    virtual CCPoint getLabelAnchorPoint() { return m_labelAnchorPoint; }
    virtual void setLabelAnchorPoint(CCPoint point);
    virtual CCDictionary* getTitleDispatchTable() { return m_titleDispatchTable; }
    virtual void setTitleDispatchTable(CCDictionary* table);
    virtual CCDictionary* getTitleColorDispatchTable() { return m_titleColorDispatchTable; }
    virtual void setTitleColorDispatchTable(CCDictionary* table);
    virtual CCDictionary* getTitleLabelDispatchTable() { return m_titleLabelDispatchTable; }
    virtual void setTitleLabelDispatchTable(CCDictionary* table);
    virtual CCDictionary* getBackgroundSpriteDispatchTable() { return m_backgroundSpriteDispatchTable; }
    virtual void setBackgroundSpriteDispatchTable(CCDictionary* table);
    virtual int getVerticalMargin() { return m_marginV; }
    virtual int getHorizontalOrigin() { return m_marginH; }
    virtual void setMargins(int marginH, int marginV);

    virtual bool initWithLabelAndBackgroundSprite(CCNode* label, CCScale9Sprite* backgroundSprite);
    virtual bool initWithTitleAndFontNameAndFontSize(std::string title, const char* fontName, float fontSize);
    virtual bool initWithBackgroundSprite(CCScale9Sprite* sprite);

    // The state's title, else the normal state's; null when neither has one.
    virtual CCString* getTitleForState(CCControlState state);
    virtual void setTitleForState(CCString* title, CCControlState state);
    virtual const ccColor3B getTitleColorForState(CCControlState state);
    virtual void setTitleColorForState(ccColor3B color, CCControlState state);
    virtual CCNode* getTitleLabelForState(CCControlState state);
    virtual void setTitleLabelForState(CCNode* label, CCControlState state);
    virtual void setTitleTTFForState(const char* fntFile, CCControlState state);
    virtual const char* getTitleTTFForState(CCControlState state);
    virtual void setTitleTTFSizeForState(float size, CCControlState state);
    virtual float getTitleTTFSizeForState(CCControlState state);
    virtual void setTitleBMFontForState(const char* fntFile, CCControlState state);
    virtual const char* getTitleBMFontForState(CCControlState state);
    virtual CCScale9Sprite* getBackgroundSpriteForState(CCControlState state);
    virtual void setBackgroundSpriteForState(CCScale9Sprite* sprite, CCControlState state);
    virtual void setBackgroundSpriteFrameForState(CCSpriteFrame* spriteFrame, CCControlState state);

    void setAdjustBackgroundImage(bool adjust);
    bool doesAdjustBackgroundImage() { return m_doesAdjustBackgroundImage; }
    bool isPushed() { return m_isPushed; }

    bool init() override;
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;
    unsigned char getOpacity() override;
    void setOpacity(unsigned char opacity) override;
    const ccColor3B& getColor() override;
    void setColor(const ccColor3B& color) override;
    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void needsLayout() override;

protected:
    CCString* m_currentTitle = nullptr;
    ccColor3B m_currentTitleColor = ccWHITE;
    bool m_doesAdjustBackgroundImage = false;
    CCNode* m_titleLabel = nullptr;
    CCScale9Sprite* m_backgroundSprite = nullptr;
    CCSize m_preferredSize;
    bool m_zoomOnTouchDown = false;
    CCPoint m_labelAnchorPoint;
    bool m_isPushed = false;
    bool m_parentInited = false;
    CCDictionary* m_titleDispatchTable = nullptr;
    CCDictionary* m_titleColorDispatchTable = nullptr;
    CCDictionary* m_titleLabelDispatchTable = nullptr;
    CCDictionary* m_backgroundSpriteDispatchTable = nullptr;
    int m_marginV = 2;
    int m_marginH = 8;
};

} // namespace engine::extension

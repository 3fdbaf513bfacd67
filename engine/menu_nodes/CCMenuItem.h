// CCMenuItem: the base of a menu's buttons. It keeps the enabled and selected
// flags and, on activation, calls its target's selector and then the script
// engine's menu-item event, so a button made by a script reaches its callback.
// The label, character-map, font, image-node and toggle items build on it.
#pragma once

#include "base_nodes/CCNodeRGBA.h"
#include "cocoa/CCObject.h"

#include <climits>
#include <string>

namespace engine {

class CCArray;

class CCMenuItem : public CCNodeRGBA {
public:
    CCMenuItem() = default;
    ~CCMenuItem() override;

    static CCMenuItem* create();
    static CCMenuItem* create(CCObject* target, SEL_MenuHandler selector);
    bool initWithTarget(CCObject* target, SEL_MenuHandler selector);

    // The item's rectangle in its parent's space, without scale or rotation.
    CCRect rect();

    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual void registerScriptTapHandler(int handler);
    virtual void unregisterScriptTapHandler();
    virtual bool isEnabled();
    virtual void setEnabled(bool value);
    virtual bool isSelected();

    int getScriptTapHandler() const { return m_nScriptTapHandler; }
    // The target is not retained.
    void setTarget(CCObject* target, SEL_MenuHandler selector);

protected:
    bool m_bSelected = false;
    bool m_bEnabled = false;
    CCObject* m_pListener = nullptr;
    SEL_MenuHandler m_pfnSelector = nullptr;
    int m_nScriptTapHandler = 0;
};

// Shows any label node; grows to 1.2 times its resting scale while selected
// and takes the disabled colour while disabled.
class CCMenuItemLabel : public CCMenuItem {
public:
    CCMenuItemLabel() = default;
    ~CCMenuItemLabel() override;

    static CCMenuItemLabel* create(CCNode* label, CCObject* target, SEL_MenuHandler selector);
    static CCMenuItemLabel* create(CCNode* label);
    bool initWithLabel(CCNode* label, CCObject* target, SEL_MenuHandler selector);

    // Sets the label's text (it must implement CCLabelProtocol) and resizes.
    void setString(const char* label);

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    virtual const ccColor3B& getDisabledColor() { return m_tDisabledColor; }
    // Does not recolour a label that is already disabled.
    virtual void setDisabledColor(const ccColor3B& color) { m_tDisabledColor = color; }
    virtual CCNode* getLabel() { return m_pLabel; }
    virtual void setLabel(CCNode* label);

protected:
    ccColor3B m_tDisabledColor = {0, 0, 0};
    CCNode* m_pLabel = nullptr;
    ccColor3B m_tColorBackup = {255, 255, 255};
    float m_fOriginalScale = 0;
};

// A label item showing a character-map label.
class CCMenuItemAtlasFont : public CCMenuItemLabel {
public:
    static CCMenuItemAtlasFont* create(const char* value, const char* charMapFile, int itemWidth, int itemHeight,
                                       char startCharMap);
    static CCMenuItemAtlasFont* create(const char* value, const char* charMapFile, int itemWidth, int itemHeight,
                                       char startCharMap, CCObject* target, SEL_MenuHandler selector);
    bool initWithString(const char* value, const char* charMapFile, int itemWidth, int itemHeight, char startCharMap,
                        CCObject* target, SEL_MenuHandler selector);
};

// A label item showing a TrueType label. Its font name and size come from
// two process-wide defaults when the item is initialised; changing the
// defaults affects only items initialised afterwards.
class CCMenuItemFont : public CCMenuItemLabel {
public:
    CCMenuItemFont() = default;

    static void setFontSize(unsigned int s);
    static unsigned int fontSize();
    static void setFontName(const char* name);
    static const char* fontName();

    static CCMenuItemFont* create(const char* value);
    bool initWithString(const char* value, CCObject* target, SEL_MenuHandler selector);

    // Each rebuilds the label with the item's text; the new label has the
    // default label colour, also while the item is disabled.
    void setFontSizeObj(unsigned int s);
    unsigned int fontSizeObj();
    void setFontNameObj(const char* name);
    const char* fontNameObj();

protected:
    void recreateLabel();

    unsigned int m_uFontSize = 0;
    std::string m_strFontName;
};

enum {
    kCCNormalTag = 0x1,
    kCCSelectedTag = 0x2,
    kCCDisableTag = 0x3,
};

// Shows one of three image nodes: normal, selected or disabled.
class CCMenuItemSprite : public CCMenuItem {
public:
    CCMenuItemSprite() = default;

    static CCMenuItemSprite* create(CCNode* normal, CCNode* selected, CCNode* disabled = nullptr);
    static CCMenuItemSprite* create(CCNode* normal, CCNode* selected, CCObject* target, SEL_MenuHandler selector);
    static CCMenuItemSprite* create(CCNode* normal, CCNode* selected, CCNode* disabled, CCObject* target,
                                    SEL_MenuHandler selector);
    bool initWithNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled, CCObject* target,
                              SEL_MenuHandler selector);

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    virtual CCNode* getNormalImage() { return m_pNormalImage; }
    virtual void setNormalImage(CCNode* image);
    virtual CCNode* getSelectedImage() { return m_pSelectedImage; }
    virtual void setSelectedImage(CCNode* image);
    virtual CCNode* getDisabledImage() { return m_pDisabledImage; }
    virtual void setDisabledImage(CCNode* image);

protected:
    virtual void updateImagesVisibility();
    bool replaceImage(CCNode*& slot, CCNode* image, int tag);

    CCNode* m_pNormalImage = nullptr;
    CCNode* m_pSelectedImage = nullptr;
    CCNode* m_pDisabledImage = nullptr;
};

class CCSpriteFrame;

// An image-node item whose images are sprites loaded from files or frames; a
// file that cannot be loaded leaves its role without an image.
class CCMenuItemImage : public CCMenuItemSprite {
public:
    CCMenuItemImage() = default;

    static CCMenuItemImage* create();
    static CCMenuItemImage* create(const char* normalImage, const char* selectedImage);
    static CCMenuItemImage* create(const char* normalImage, const char* selectedImage, CCObject* target,
                                   SEL_MenuHandler selector);
    static CCMenuItemImage* create(const char* normalImage, const char* selectedImage, const char* disabledImage);
    static CCMenuItemImage* create(const char* normalImage, const char* selectedImage, const char* disabledImage,
                                   CCObject* target, SEL_MenuHandler selector);

    bool init() override;
    bool initWithNormalImage(const char* normalImage, const char* selectedImage, const char* disabledImage,
                             CCObject* target, SEL_MenuHandler selector);

    void setNormalSpriteFrame(CCSpriteFrame* frame);
    void setSelectedSpriteFrame(CCSpriteFrame* frame);
    void setDisabledSpriteFrame(CCSpriteFrame* frame);
};

// Cycles through several sub-items, showing the current one.
class CCMenuItemToggle : public CCMenuItem {
public:
    CCMenuItemToggle() = default;
    ~CCMenuItemToggle() override;

    static CCMenuItemToggle* create();
    bool initWithItem(CCMenuItem* item);

    // Appends; the selection does not change.
    void addSubItem(CCMenuItem* item);
    CCMenuItem* selectedItem();

    // Advances before the base activation, so the callback sees the new
    // index; a toggle without sub-items only runs the base activation.

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    virtual unsigned int getSelectedIndex() { return m_uSelectedIndex; }
    virtual void setSelectedIndex(unsigned int index);
    virtual CCArray* getSubItems() { return m_pSubItems; }
    virtual void setSubItems(CCArray* items);

protected:
    unsigned int m_uSelectedIndex = 0;
    CCArray* m_pSubItems = nullptr;
};

} // namespace engine

// CCMenu: a layer of menu items that follows one touch at a time: the finger
// selects the enabled, visible item under it, sliding moves the selection and
// lifting activates the item selected then. It also lays its items out in a
// column, a row, or rows or columns of given lengths.
#pragma once

#include "layers_scenes_transitions_nodes/CCLayer.h"

#include <cstdarg>

namespace engine {

class CCArray;
class CCMenuItem;

typedef enum {
    kCCMenuStateWaiting,
    kCCMenuStateTrackingTouch,
} tCCMenuState;

enum {
    kCCMenuHandlerPriority = -128,
};

class CCMenu : public CCLayerRGBA {
public:
    CCMenu() = default;
    ~CCMenu() override;

    static CCMenu* create();
    static CCMenu* create(CCMenuItem* item, ...) __attribute__((sentinel));
    static CCMenu* createWithArray(CCArray* arrayOfItems);
    static CCMenu* createWithItem(CCMenuItem* item);
    static CCMenu* createWithItems(CCMenuItem* firstItem, va_list args);

    bool init() override;
    bool initWithArray(CCArray* arrayOfItems);

    // Children must be menu items.
    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    void addChild(CCNode* child, int zOrder, int tag) override;
    void removeChild(CCNode* child, bool cleanup) override;
    using CCLayerRGBA::removeChild;

    void onExit() override;

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

    // Always targeted, swallowing, at the stored touch priority.
    void registerWithTouchDispatcher() override;
    // Changes the dispatcher entry only; the menu must be registered.
    void setHandlerPriority(int newPriority);

    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() override { return false; }

    virtual bool isEnabled() { return m_bEnabled; }
    virtual void setEnabled(bool value) { m_bEnabled = value; }

    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    // rows / columns: CCInteger counts, top row / left column first.
    void alignItemsInColumnsWithArray(CCArray* rows);
    void alignItemsInRowsWithArray(CCArray* columns);

    int getState() const { return m_eState; }
    CCMenuItem* getSelectedItem() const { return m_pSelectedItem; }

protected:
    CCMenuItem* itemForTouch(CCTouch* touch);

    bool m_bEnabled = false;
    tCCMenuState m_eState = kCCMenuStateWaiting;
    CCMenuItem* m_pSelectedItem = nullptr;
};

} // namespace engine

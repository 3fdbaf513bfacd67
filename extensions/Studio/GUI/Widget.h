// Widget: the base of every studio UI widget. A node with a size given
// absolutely or as a fraction of its parent, a position likewise, enabled,
// bright and focused states with display hooks, the touch protocol the
// touch group drives (hit test, clipping ancestors, events that climb to
// the containers through checkChildInfo), one touch listener, layout
// parameters for its container, a name and an action tag, plain nodes kept
// beside its widget children, and deep cloning. Its containers (children,
// nodes, parameters) are made by the constructor, so a widget that was
// never initialised still answers and dies cleanly.
#pragma once

#include "Studio/GUI/LayoutParameter.h"
#include "base_nodes/CCNode.h"
#include "ccTypes.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"

#include <string>

namespace engine {
class CCTouch;
class CCEvent;
} // namespace engine

namespace engine::ui {

enum BrightStyle { BRIGHT_NONE = -1, BRIGHT_NORMAL = 0, BRIGHT_HIGHLIGHT = 1 };
enum WidgetType { WidgetTypeWidget = 0, WidgetTypeContainer = 1 };
// Fixed to int: scripts and files may pass any number, which is stored and
// loads nothing.
enum TextureResType : int { UI_TEX_TYPE_LOCAL = 0, UI_TEX_TYPE_PLIST = 1 };
enum TouchEventType { TOUCH_EVENT_BEGAN = 0, TOUCH_EVENT_MOVED = 1, TOUCH_EVENT_ENDED = 2, TOUCH_EVENT_CANCELED = 3 };
enum SizeType { SIZE_ABSOLUTE = 0, SIZE_PERCENT = 1 };
enum PositionType { POSITION_ABSOLUTE = 0, POSITION_PERCENT = 1 };

using SEL_TouchEvent = void (CCObject::*)(CCObject*, TouchEventType);
#define toucheventselector(_SELECTOR) static_cast<::engine::ui::SEL_TouchEvent>(&_SELECTOR)

class Widget : public CCNode {
public:
    Widget();
    ~Widget() override;

    static Widget* create();

    bool init() override;

    // --- the node's operations, on the widget-children list.
    void setPosition(const CCPoint& pos) override;
    using CCNode::setPosition;
    const CCSize& getContentSize() const override;
    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    void addChild(CCNode* child, int zOrder, int tag) override;
    CCNode* getChildByTag(int tag) override;
    CCArray* getChildren() const override;
    unsigned int getChildrenCount() const override;
    void removeFromParent() override;
    void removeFromParentAndCleanup(bool cleanup) override;
    void removeChild(CCNode* child) override;
    void removeChild(CCNode* child, bool cleanup) override;
    void removeChildByTag(int tag, bool cleanup) override;
    using CCNode::removeChildByTag;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;
    void onEnter() override;
    void onExit() override;
    void visit() override;

    // --- the widget's own.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return m_bEnabled; }
    virtual void setTouchEnabled(bool enabled) { m_bTouchEnabled = enabled; }
    bool isTouchEnabled() const { return m_bTouchEnabled; }
    void setBright(bool bright);
    bool isBright() const { return m_bBright; }
    void setBrightStyle(BrightStyle style);
    BrightStyle getBrightStyle() const { return m_eBrightStyle; }
    void setFocused(bool focused);
    bool isFocused() const { return m_bFocus; }

    // The first direct widget child with that name (string comparison).
    virtual Widget* getChildByName(const char* name);
    virtual void addNode(CCNode* node);
    virtual void addNode(CCNode* node, int zOrder);
    virtual void addNode(CCNode* node, int zOrder, int tag);
    virtual CCNode* getNodeByTag(int tag);
    virtual CCArray* getNodes();
    virtual void removeNode(CCNode* node);
    virtual void removeNodeByTag(int tag);
    virtual void removeAllNodes();

    virtual void setFlipX(bool flipX);
    virtual bool isFlipX() { return m_bFlippedX; }
    virtual void setFlipY(bool flipY);
    virtual bool isFlipY() { return m_bFlippedY; }
    virtual void setColor(const ccColor3B& color);
    const ccColor3B& getColor() const { return m_cColor; }
    virtual void setOpacity(GLubyte opacity);
    GLubyte getOpacity() const { return m_nOpacity; }

    // Forwards to the widget parent; containers that scroll stop it.
    virtual void checkChildInfo(int handleState, Widget* sender, const CCPoint& touchPoint);

    virtual void setSize(const CCSize& size);
    virtual void setSizePercent(const CCPoint& percent);
    const CCSize& getSize() const { return m_size; }
    const CCSize& getCustomSize() const { return m_customSize; }
    const CCPoint& getSizePercent() const { return m_sizePercent; }
    void setSizeType(SizeType type) { m_eSizeType = type; }
    SizeType getSizeType() const { return m_eSizeType; }
    // The size children measure their percentages against.
    virtual const CCSize& getLayoutSize() { return m_size; }
    void updateSizeAndPosition();
    void updateSizeAndPosition(const CCSize& parentSize);

    void setPositionPercent(const CCPoint& percent);
    const CCPoint& getPositionPercent() const { return m_positionPercent; }
    void setPositionType(PositionType type) { m_ePositionType = type; }
    PositionType getPositionType() const { return m_ePositionType; }

    float getLeftInParent();
    float getBottomInParent();
    float getRightInParent();
    float getTopInParent();
    CCPoint getWorldPosition();
    void updateAnchorPoint();

    virtual bool hitTest(const CCPoint& pt);
    bool clippingParentAreaContainPoint(const CCPoint& pt);
    virtual bool onTouchBegan(CCTouch* touch, CCEvent* event);
    virtual void onTouchMoved(CCTouch* touch, CCEvent* event);
    virtual void onTouchEnded(CCTouch* touch, CCEvent* event);
    virtual void onTouchCancelled(CCTouch* touch, CCEvent* event);
    const CCPoint& getTouchStartPos() const { return m_touchStartPos; }
    const CCPoint& getTouchMovePos() const { return m_touchMovePos; }
    const CCPoint& getTouchEndPos() const { return m_touchEndPos; }
    bool isHit() const { return m_bHitted; }

    // The target is not retained; a later pair replaces this one.
    void addTouchEventListener(CCObject* target, SEL_TouchEvent selector);

    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return m_bIgnoreSize; }
    virtual CCNode* getVirtualRenderer() { return this; }
    virtual const char* getDescription() const { return "Widget"; }

    void setName(const char* name) { m_strName = name ? name : ""; }
    const char* getName() const { return m_strName.c_str(); }
    int getWidgetType() const { return m_WidgetType; }
    void setActionTag(int tag) { m_nActionTag = tag; }
    int getActionTag() const { return m_nActionTag; }
    Widget* getWidgetParent();

    // Null is ignored; one parameter per type.
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter(LayoutParameterType type);

    void didNotSelectSelf() {}

    Widget* clone();

protected:
    // A nine-slice renderer always fits the widget's size: switching to one
    // stops ignoring the size, keeping in prevIgnoreSize what was asked
    // before, which switching back restores.
    void followScale9Switch(bool enabled, bool& prevIgnoreSize);
    virtual void onSizeChanged();
    virtual void initRenderer() {}
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    virtual void updateTextureColor() {}
    virtual void updateTextureOpacity() {}
    virtual void updateTextureRGBA() {}
    virtual void updateFlippedX() {}
    virtual void updateFlippedY() {}
    void updateColorToRenderer(CCNode* renderer);
    void updateOpacityToRenderer(CCNode* renderer);
    void updateRGBAToRenderer(CCNode* renderer);
    virtual Widget* createCloneInstance();
    virtual void copySpecialProperties(Widget* model) {}
    virtual void copyClonedWidgetChildren(Widget* model);
    void copyProperties(Widget* model);
    void moveEvent();
    void releaseUpEvent();
    void cancelUpEvent();
    void pushDownEvent();
    // The parent's size for the size and position rules.
    CCSize parentSize();
    // True for a container that clips its children to its rectangle: the
    // touches outside it reach none of them.
    virtual bool clipsChildren() { return false; }

    bool m_bEnabled = true;
    bool m_bBright = true;
    bool m_bTouchEnabled = false;
    bool m_bFocus = false;
    BrightStyle m_eBrightStyle = BRIGHT_NONE;
    CCPoint m_touchStartPos;
    CCPoint m_touchMovePos;
    CCPoint m_touchEndPos;
    CCObject* m_pTouchEventListener = nullptr;
    SEL_TouchEvent m_pfnTouchEventSelector = nullptr;
    std::string m_strName = "default";
    WidgetType m_WidgetType = WidgetTypeWidget;
    int m_nActionTag = 0;
    CCSize m_size;
    CCSize m_customSize;
    bool m_bIgnoreSize = false;
    SizeType m_eSizeType = SIZE_ABSOLUTE;
    CCPoint m_sizePercent;
    PositionType m_ePositionType = POSITION_ABSOLUTE;
    CCPoint m_positionPercent;
    bool m_bReorderWidgetChildDirty = true;
    bool m_bHitted = false;
    CCArray* m_widgetChildren;
    CCDictionary* m_pLayoutParameterDictionary;
    CCArray* m_nodes;
    ccColor3B m_cColor = {255, 255, 255};
    GLubyte m_nOpacity = 255;
    bool m_bFlippedX = false;
    bool m_bFlippedY = false;
};

} // namespace engine::ui

// The script bindings name the enumerations as engine's.
namespace engine {
using ui::BrightStyle;
using ui::PositionType;
using ui::SizeType;
using ui::TextureResType;
} // namespace engine

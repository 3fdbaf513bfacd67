// ScrollView: a layout that shows a larger inner container through its own
// rectangle and lets it be dragged vertically, horizontally or both, with
// inertia after a release, an optional overscroll of a third of the view
// that bounces back in 0.2 s, animated scrolls to the edges or to
// percentages, silent jumps, and scroll events to one listener. Drags that
// begin on its children become its own once they move more than 5 points.
// Children, nodes and the layout type act on the inner container.
// Registered with the object factory as "ScrollView".
#pragma once

#include "Studio/GUI/Layout.h"
#include "Studio/GUI/ScrollInterface.h"

namespace engine::ui {

// Gathers the whole state of a scrolling layout in one object: the inner container, the touch
// points, one group of fields for a running automatic scroll and another for a bounce. Content
// reaches it through the overridden child and node methods. Touches arrive either through its own
// touch methods or, for widgets inside it, through checkChildInfo and interceptTouchEvent, which
// carry the state, the sender and the point. The scrolling steps are protected, and the virtual
// ones leave room for a subclass to change how a step or the end of a drag is handled.
enum SCROLLVIEW_DIR {
    SCROLLVIEW_DIR_NONE = 0,
    SCROLLVIEW_DIR_VERTICAL = 1,
    SCROLLVIEW_DIR_HORIZONTAL = 2,
    SCROLLVIEW_DIR_BOTH = 3
};

// The value goes to the listener as the second argument of its selector, so one method receives
// all nine kinds and has to tell them apart itself.
enum ScrollviewEventType {
    SCROLLVIEW_EVENT_SCROLL_TO_TOP = 0,
    SCROLLVIEW_EVENT_SCROLL_TO_BOTTOM = 1,
    SCROLLVIEW_EVENT_SCROLL_TO_LEFT = 2,
    SCROLLVIEW_EVENT_SCROLL_TO_RIGHT = 3,
    SCROLLVIEW_EVENT_SCROLLING = 4,
    SCROLLVIEW_EVENT_BOUNCE_TOP = 5,
    SCROLLVIEW_EVENT_BOUNCE_BOTTOM = 6,
    SCROLLVIEW_EVENT_BOUNCE_LEFT = 7,
    SCROLLVIEW_EVENT_BOUNCE_RIGHT = 8
};

using SEL_ScrollViewEvent = void (CCObject::*)(CCObject*, ScrollviewEventType);
// Takes a qualified name such as MyScene::onScroll. The cast turns a pointer to a member of a
// derived class into one of CCObject, which does not happen implicitly, and it also picks the
// overload with the matching signature.
#define scrollvieweventselector(_SELECTOR) static_cast<::engine::ui::SEL_ScrollViewEvent>(&_SELECTOR)

// The inner container: children measure their percentages against the
// visible size of the scroll view, not against the scrolled content.
class ScrollInnerContainer : public Layout {
public:
    static ScrollInnerContainer* create();
    // Returns a reference, so the size has to live in an object that outlasts the call and cannot
    // be a local.
    const CCSize& getLayoutSize() override;
};

class ScrollView : public Layout, public UIScrollInterface {
public:
    // Creates nothing: after plain construction the inner container is still null. A virtual call
    // made from a base constructor would not reach this class's initRenderer either, so the
    // container has to come from a later step.
    ScrollView() = default;
    ~ScrollView() override;

    static ScrollView* create();
    // Returns the base type, the form in which the object factory takes a creation function for
    // any class.
    static CCObject* createInstance();

    bool init() override;
    void update(float dt) override;

    // The three overloads are overridden together, because overriding only one would hide the
    // others from callers that hold a ScrollView.
    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    void addChild(CCNode* child, int zOrder, int tag) override;
    CCNode* getChildByTag(int tag) override;
    CCArray* getChildren() const override;
    unsigned int getChildrenCount() const override;
    void removeChild(CCNode* child) override;
    void removeChild(CCNode* child, bool cleanup) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onEnter() override;
    Widget* getChildByName(const char* name) override;
    void addNode(CCNode* node) override;
    void addNode(CCNode* node, int zOrder) override;
    void addNode(CCNode* node, int zOrder, int tag) override;
    CCNode* getNodeByTag(int tag) override;
    CCArray* getNodes() override;
    void removeNode(CCNode* node) override;
    void removeNodeByTag(int tag) override;
    void removeAllNodes() override;
    void checkChildInfo(int handleState, Widget* sender, const CCPoint& touchPoint) override;
    bool onTouchBegan(CCTouch* touch, CCEvent* event) override;
    void onTouchMoved(CCTouch* touch, CCEvent* event) override;
    void onTouchEnded(CCTouch* touch, CCEvent* event) override;
    void onTouchCancelled(CCTouch* touch, CCEvent* event) override;
    const char* getDescription() const override { return "ScrollView"; }
    void setLayoutType(LayoutType type) override;
    LayoutType getLayoutType() const override;
    void doLayout() override;

    // Lends the pointer without passing ownership; it is null for as long as no container has been
    // made.
    Layout* getInnerContainer() { return m_pInnerContainer; }
    void setInnerContainerSize(const CCSize& size);
    const CCSize& getInnerContainerSize() const;

    // Only stores the value: content already scrolled stays where it is. It is virtual, so a
    // subclass can react to the change.
    virtual void setDirection(SCROLLVIEW_DIR direction) { m_eDirection = direction; }
    SCROLLVIEW_DIR getDirection() const { return m_eDirection; }
    // Only sets the flag and does not touch a bounce that is already running.
    void setBounceEnabled(bool enabled) { m_bBounceEnabled = enabled; }
    bool isBounceEnabled() const { return m_bBounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { m_bInertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return m_bInertiaScrollEnabled; }

    void scrollToTop(float time, bool attenuated);
    void scrollToBottom(float time, bool attenuated);
    void scrollToLeft(float time, bool attenuated);
    void scrollToRight(float time, bool attenuated);
    void scrollToTopLeft(float time, bool attenuated);
    void scrollToTopRight(float time, bool attenuated);
    void scrollToBottomLeft(float time, bool attenuated);
    void scrollToBottomRight(float time, bool attenuated);
    void scrollToPercentVertical(float percent, float time, bool attenuated);
    void scrollToPercentHorizontal(float percent, float time, bool attenuated);
    void scrollToPercentBothDirection(const CCPoint& percent, float time, bool attenuated);
    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    void jumpToRight();
    void jumpToTopLeft();
    void jumpToTopRight();
    void jumpToBottomLeft();
    void jumpToBottomRight();
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    void jumpToPercentBothDirection(const CCPoint& percent);

    // The target is not retained; a later pair replaces this one.
    void addEventListenerScrollView(CCObject* target, SEL_ScrollViewEvent selector);

    // Reads a flag, so it can be asked at any time; isBouncing answers from a separate flag.
    bool isAutoScrolling() const { return m_bAutoScroll; }
    bool isBouncing() const { return m_bBouncing; }

    static ObjectFactory::TInfo Type;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    // True when no edge was reached.
    virtual bool scrollChildren(float dx, float dy);
    // Virtual like scrollChildren, so a subclass can add its own work when the record of a drag
    // closes.
    virtual void endRecordSlidAction();
    void handlePressLogic(const CCPoint& touchPoint) override;
    void handleMoveLogic(const CCPoint& touchPoint) override;
    void handleReleaseLogic(const CCPoint& touchPoint) override;
    void interceptTouchEvent(int handleState, Widget* sender, const CCPoint& touchPoint) override;

    void moveChildren(float dx, float dy);
    void autoScrollChildren(float dt);
    void bounceChildren(float dt);
    bool checkNeedBounce();
    void checkBounceBoundary();
    bool bounceScrollChildren(float dx, float dy);
    // Both pointers are in and out parameters of the step, so they must point to valid floats.
    bool checkCustomScrollDestination(float* dx, float* dy);
    void startAutoScrollChildrenWithOriginalSpeed(const CCPoint& dir, float v, bool attenuated, float acceleration);
    void startAutoScrollChildrenWithDestination(const CCPoint& des, float time, bool attenuated);
    void jumpToDestination(const CCPoint& des);
    void stopAutoScrollChildren();
    void stopBounceChildren();
    void startBounceChildren(float v);
    void scrollEvent(ScrollviewEventType type);

    Layout* m_pInnerContainer = nullptr;
    // A new view scrolls vertically until setDirection says otherwise.
    SCROLLVIEW_DIR m_eDirection = SCROLLVIEW_DIR_VERTICAL;
    CCPoint m_touchBeganPoint;
    CCPoint m_touchMovedPoint;
    CCPoint m_touchEndedPoint;
    CCPoint m_touchMovingPoint;
    CCPoint m_autoScrollDir;
    // These four edges and the four bounce edges below are kept apart, so the normal limit and the
    // overscroll limit of a side can differ.
    float m_fTopBoundary = 0;
    float m_fBottomBoundary = 0;
    float m_fLeftBoundary = 0;
    float m_fRightBoundary = 0;
    float m_fBounceTopBoundary = 0;
    float m_fBounceBottomBoundary = 0;
    float m_fBounceLeftBoundary = 0;
    float m_fBounceRightBoundary = 0;
    bool m_bAutoScroll = false;
    float m_fAutoScrollAddUpTime = 0;
    float m_fAutoScrollOriginalSpeed = 0;
    // Negative, so it works against a positive speed. It is only the starting value:
    // startAutoScrollChildrenWithOriginalSpeed is handed an acceleration of its own.
    float m_fAutoScrollAcceleration = -1000;
    bool m_bIsAutoScrollSpeedAttenuated = false;
    bool m_bNeedCheckAutoScrollDestination = false;
    CCPoint m_autoScrollDestination;
    bool m_bBePressed = false;
    float m_fSlidTime = 0;
    float m_fChildFocusCancelOffset = 5;
    // One flag for each side, so that an overshoot past a vertical and a horizontal edge can be
    // recorded at the same time, as in a corner.
    bool m_bLeftBounceNeeded = false;
    bool m_bTopBounceNeeded = false;
    bool m_bRightBounceNeeded = false;
    bool m_bBottomBounceNeeded = false;
    // Off by default: overscroll has to be asked for with setBounceEnabled, whereas inertia is on
    // from the start.
    bool m_bBounceEnabled = false;
    bool m_bBouncing = false;
    CCPoint m_bounceDir;
    float m_fBounceOriginalSpeed = 0;
    bool m_bInertiaScrollEnabled = true;
    // Held without a reference, so a target that dies before the view must first be replaced, for
    // instance by a null pair.
    CCObject* m_pScrollViewEventListener = nullptr;
    SEL_ScrollViewEvent m_pfnScrollViewEventSelector = nullptr;
};

} // namespace engine::ui

// The script bindings name the enumerations as engine's.
namespace engine {
using ui::SCROLLVIEW_DIR;
} // namespace engine

// PageView: a layout that holds pages (layouts of its own size) side by
// side, lets them be dragged horizontally and, on release, turns to the
// nearest page in 0.2 s, reporting each finished turn (also a snap back to
// the same page). A page that is no layout is refused. Registered with the
// object factory as "PageView".
#pragma once

#include "Studio/GUI/Layout.h"
#include "Studio/GUI/ScrollInterface.h"

namespace engine::ui {

enum PageViewEventType { PAGEVIEW_EVENT_TURNING = 0 };

using SEL_PageViewEvent = void (CCObject::*)(CCObject*, PageViewEventType);
// The cast turns a method of a class derived from CCObject into a pointer to a method of CCObject
// itself, so the target registered with it has to be an object of the class that has the method. A
// method with other parameter types does not compile here.
#define pagevieweventselector(_SELECTOR) static_cast<::engine::ui::SEL_PageViewEvent>(&_SELECTOR)

class PageView : public Layout, public UIScrollInterface {
public:
    PageView();
    ~PageView() override;

    static PageView* create();
    static CCObject* createInstance();
    bool init() override;
    void update(float dt) override;

    void addWidgetToPage(Widget* widget, int pageIndex, bool forceCreate);
    void addPage(Layout* page);
    void insertPage(Layout* page, int index);
    void removePage(Layout* page);
    void removePageAtIndex(int index);
    void removeAllPages() { removeAllChildren(); }
    void scrollToPage(int index);
    int getCurPageIndex() const { return m_nCurPageIdx; }
    // Hands out the view's own array and not a copy, so adding or removing entries through it
    // bypasses addPage, insertPage and the removal methods.
    CCArray* getPages() { return m_pages; }
    Layout* getPage(int index);
    void addEventListenerPageView(CCObject* target, SEL_PageViewEvent selector);

    void removeChild(CCNode* child) override;
    void removeChild(CCNode* child, bool cleanup) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onEnter() override;
    void checkChildInfo(int handleState, Widget* sender, const CCPoint& touchPoint) override;
    bool onTouchBegan(CCTouch* touch, CCEvent* event) override;
    void onTouchMoved(CCTouch* touch, CCEvent* event) override;
    void onTouchEnded(CCTouch* touch, CCEvent* event) override;
    void onTouchCancelled(CCTouch* touch, CCEvent* event) override;
    const char* getDescription() const override { return "PageView"; }
    // No layout type can be chosen: the setter drops its argument, getLayoutType answers
    // LAYOUT_ABSOLUTE whatever was asked for, and doLayout arranges nothing but still clears the
    // dirty flag.
    void setLayoutType(LayoutType) override {}
    LayoutType getLayoutType() const override { return LAYOUT_ABSOLUTE; }
    void doLayout() override { m_bDoLayoutDirty = false; }

    bool isAutoScrolling() const { return m_isAutoScrolling; }

    static ObjectFactory::TInfo Type;

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;
    // The next four implement the pure virtual methods of UIScrollInterface. Without any one of
    // them the class would be abstract and could not be instantiated, and a signature that drifts
    // from the interface is rejected by override.
    void handlePressLogic(const CCPoint& touchPoint) override;
    void handleMoveLogic(const CCPoint& touchPoint) override;
    void handleReleaseLogic(const CCPoint& touchPoint) override;
    void interceptTouchEvent(int handleState, Widget* sender, const CCPoint& touchPoint) override;
    virtual bool scrollPages(float offset);
    void movePages(float offset);
    void updateBoundaryPages();
    void updateChildrenSize();
    void updateChildrenPosition();
    float getPositionXByIndex(int index) const;
    void pageTurningEvent();

    // Starts at 0 before a page has been added, so the index alone does not prove that there is a
    // page to fetch.
    int m_nCurPageIdx = 0;
    // Unlike the other data members it gets no initial value here, so the constructor has to set
    // it before anything reads it.
    CCArray* m_pages;
    int m_touchMoveDir = 0; // 0 left, 1 right
    float m_fTouchStartLocation = 0;
    Layout* m_pLeftChild = nullptr;
    Layout* m_pRightChild = nullptr;
    float m_fLeftBoundary = 0;
    float m_fRightBoundary = 0;
    bool m_isAutoScrolling = false;
    float m_fAutoScrollDistance = 0;
    float m_fAutoScrollSpeed = 0;
    int m_nAutoScrollDir = 0; // 0 pages move left, 1 right
    float m_fChildFocusCancelOffset = 5;
    CCObject* m_pPageViewEventListener = nullptr;
    SEL_PageViewEvent m_pfnPageViewEventSelector = nullptr;
};

} // namespace engine::ui

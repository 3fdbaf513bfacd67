// The page view: page placement, the clamped drag, the animated turn and
// its event.
#include "Studio/GUI/PageView.h"

#include "support/Create.h"
#include "touch_dispatcher/CCTouch.h"

#include <cmath>

namespace engine::ui {

// Lays pages side by side, one view width apart, and places them relative to the current page
// index. A drag shifts all pages together, with scrollPages holding the outer pages at the view's
// boundaries. On release, the current page's offset decides whether scrollToPage turns to a
// neighbour or returns to the same page. scrollToPage only sets up the animation; update moves the
// pages frame by frame and sends the turning event at the end. Touches on child widgets reach the
// same press, move and release steps through checkChildInfo.
ObjectFactory::TInfo PageView::Type("PageView", &PageView::createInstance);

PageView::PageView() : m_pages(new CCArray()) { m_pages->init(); }

PageView::~PageView() {
    m_pages->removeAllObjects();
    m_pages->release();
    m_pPageViewEventListener = nullptr;
    m_pfnPageViewEventSelector = nullptr;
}

PageView* PageView::create() {
    return createInitialised<PageView>([](PageView* view) { return view->init(); });
}

CCObject* PageView::createInstance() { return create(); }

bool PageView::init() {
    if (!Layout::init()) {
        return false;
    }
    setClippingEnabled(true);
    setTouchEnabled(true);
    return true;
}

void PageView::onEnter() {
    Layout::onEnter();
    // The page animation runs in update, so without this a scroll started by scrollToPage would
    // not move.
    scheduleUpdate();
}

// Gives the resting x of a page. With a width of 300 and current page 1, page 0 rests at -300,
// page 1 at 0 and page 2 at 300.
float PageView::getPositionXByIndex(int index) const {
    return m_size.width * static_cast<float>(index - m_nCurPageIdx);
}

// Adds the widget to an existing page, or with forceCreate to a new page at the end. The new page
// takes the next free index, whatever was asked for: with two pages, index 7 creates page 2.
// Without forceCreate, an index past the end adds nothing.
void PageView::addWidgetToPage(Widget* widget, int pageIndex, bool forceCreate) {
    if (!widget || pageIndex < 0) {
        return; // ignored: a null widget, or a negative page index, adds nothing
    }
    if (static_cast<unsigned>(pageIndex) < m_pages->count()) {
        static_cast<Layout*>(m_pages->objectAtIndex(static_cast<unsigned>(pageIndex)))->addChild(widget);
    } else if (forceCreate) {
        Layout* page = Layout::create();
        page->setSize(m_size);
        page->addChild(widget);
        addPage(page);
    }
}

void PageView::addPage(Layout* page) {
    if (!page || page->getWidgetType() != WidgetTypeContainer || m_pages->containsObject(page)) {
        return; // ignored: only a container not yet among the pages becomes a page
    }
    if (!page->getSize().equals(m_size)) {
        page->setSize(m_size);
    }
    // Placed before the page joins the array, so the count is still the index the page is about to
    // get.
    page->setPosition(CCPoint(getPositionXByIndex(static_cast<int>(m_pages->count())), 0));
    m_pages->addObject(page);
    addChild(page);
    updateBoundaryPages();
}

void PageView::insertPage(Layout* page, int index) {
    if (index < 0 || !page || page->getWidgetType() != WidgetTypeContainer || m_pages->containsObject(page)) {
        return; // ignored: only a container not yet among the pages becomes a page
    }
    // An index at or past the end appends, which also covers the first page of an empty view.
    if (static_cast<unsigned>(index) >= m_pages->count()) {
        addPage(page);
        return;
    }
    m_pages->insertObject(page, static_cast<unsigned>(index));
    page->setPosition(CCPoint(getPositionXByIndex(index), 0));
    addChild(page);
    if (!page->getSize().equals(m_size)) {
        page->setSize(m_size);
    }
    // Later pages move one width to the right from where they stand, making room for the new page.
    // Their offsets stay in step with the index, which is not changed here.
    for (unsigned int i = static_cast<unsigned>(index) + 1; i < m_pages->count(); ++i) {
        auto* later = static_cast<Layout*>(m_pages->objectAtIndex(i));
        const CCPoint& p = later->getPosition();
        later->setPosition(CCPoint(p.x + m_size.width, p.y));
    }
    updateBoundaryPages();
}

void PageView::removePage(Layout* page) {
    if (!page) {
        return; // ignored: a null page removes nothing
    }
    // The removeChild override takes the page out of m_pages as well, so the two updates after it
    // already see the shorter list.
    removeChild(page);
    updateChildrenPosition();
    updateBoundaryPages();
}

void PageView::removePageAtIndex(int index) {
    if (Layout* page = getPage(index)) {
        removePage(page);
    }
}

Layout* PageView::getPage(int index) {
    if (index < 0 || static_cast<unsigned>(index) >= m_pages->count()) {
        return nullptr; // no page at an index outside the list
    }
    return static_cast<Layout*>(m_pages->objectAtIndex(static_cast<unsigned>(index)));
}

// Caches the first and last page, whose edges scrollPages checks. The pointers hold no reference,
// so they have to be renewed when pages come or go.
void PageView::updateBoundaryPages() {
    if (m_pages->count() == 0) {
        m_pLeftChild = nullptr;
        m_pRightChild = nullptr;
        return;
    }
    m_pLeftChild = static_cast<Layout*>(m_pages->objectAtIndex(0));
    m_pRightChild = static_cast<Layout*>(m_pages->lastObject());
}

void PageView::updateChildrenSize() {
    CCObject* page = nullptr;
    CCARRAY_FOREACH(m_pages, page) { static_cast<Layout*>(page)->setSize(m_size); }
}

// Puts the pages back at their resting places, discarding any drag offset. The current index is
// first pulled into range: with three pages and index 2, removing one page leaves index 1.
void PageView::updateChildrenPosition() {
    int count = static_cast<int>(m_pages->count());
    if (count <= 0) {
        m_nCurPageIdx = 0;
        return;
    }
    if (m_nCurPageIdx >= count) {
        m_nCurPageIdx = count - 1;
    }
    for (int i = 0; i < count; ++i) {
        static_cast<Layout*>(m_pages->objectAtIndex(static_cast<unsigned>(i)))
            ->setPosition(CCPoint(getPositionXByIndex(i), 0));
    }
}

void PageView::removeChild(CCNode* child) { removeChild(child, true); }

void PageView::removeChild(CCNode* child, bool cleanup) {
    if (!child) {
        return; // ignored: a null child removes nothing
    }
    // The array and the parent may hold the last references, so the child is kept alive until the
    // base class has finished with it.
    child->retain();
    if (m_pages->containsObject(child)) {
        m_pages->removeObject(child);
    }
    Layout::removeChild(child, cleanup);
    child->release();
}

void PageView::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void PageView::removeAllChildrenWithCleanup(bool cleanup) {
    m_pages->removeAllObjects();
    // Run right after the array is emptied, so the boundary pointers are null before the base
    // class lets the pages go.
    updateBoundaryPages();
    Layout::removeAllChildrenWithCleanup(cleanup);
}

void PageView::onSizeChanged() {
    Layout::onSizeChanged();
    // The boundary and page sizes follow the new width first; the pages are then spaced by that
    // same width.
    m_fRightBoundary = m_size.width;
    updateChildrenSize();
    updateChildrenPosition();
}

// Starts an animated turn. The index changes at once, while the event waits for the animation to
// end. A page at x 300 gives direction 0, a distance of -300 and a speed of 1500 per second, so
// the turn takes 0.2 seconds whatever the distance. A page already at 0 still finishes on the next
// update and sends the event.
void PageView::scrollToPage(int index) {
    if (index < 0 || static_cast<unsigned>(index) >= m_pages->count()) {
        return; // ignored: an index outside the pages names no page
    }
    m_nCurPageIdx = index;
    float x = static_cast<Layout*>(m_pages->objectAtIndex(static_cast<unsigned>(index)))->getPosition().x;
    m_nAutoScrollDir = x < 0 ? 1 : 0;
    m_fAutoScrollDistance = -x;
    m_fAutoScrollSpeed = std::fabs(x) / 0.2f;
    m_isAutoScrolling = true;
}

// Moves the pages by one frame's share of the remaining distance, which is positive for direction
// 1 and negative otherwise. With -300 left, a speed of 1500 and a frame of 0.016 seconds, the step
// is 24 and -276 remains.
void PageView::update(float dt) {
    if (!m_isAutoScrolling) {
        return;
    }
    float step = m_fAutoScrollSpeed * dt;
    bool ended = false;
    if (m_nAutoScrollDir == 1) {
        if (m_fAutoScrollDistance - step > 0) {
            m_fAutoScrollDistance -= step;
            scrollPages(step);
        } else {
            // The last step uses exactly what is left, so a long frame does not carry the pages
            // past their target.
            scrollPages(m_fAutoScrollDistance);
            m_fAutoScrollDistance = 0;
            ended = true;
        }
    } else {
        if (m_fAutoScrollDistance + step < 0) {
            m_fAutoScrollDistance += step;
            scrollPages(-step);
        } else {
            scrollPages(m_fAutoScrollDistance);
            m_fAutoScrollDistance = 0;
            ended = true;
        }
    }
    if (ended) {
        // Cleared before the event, so a listener that calls scrollToPage starts a new turn that
        // is not cancelled here.
        m_isAutoScrolling = false;
        pageTurningEvent();
    }
}

void PageView::movePages(float offset) {
    CCObject* page = nullptr;
    CCARRAY_FOREACH(m_pages, page) {
        auto* layout = static_cast<Layout*>(page);
        const CCPoint& p = layout->getPosition();
        layout->setPosition(CCPoint(p.x + offset, p.y));
    }
}

// Moves all pages by the offset, but stops at the first or last page and returns false there. The
// boundary checked depends on m_touchMoveDir, the last drag direction. With the left boundary at
// 0, the first page's left edge at -20 and a rightward offset of 30, the pages move only 20.
bool PageView::scrollPages(float offset) {
    if (m_pages->count() == 0 || !m_pLeftChild || !m_pRightChild) {
        return false;
    }
    if (m_touchMoveDir == 1 && m_pLeftChild->getLeftInParent() + offset >= m_fLeftBoundary) {
        // Only the gap up to the boundary is moved, so the outer page ends flush with the view's
        // edge.
        movePages(m_fLeftBoundary - m_pLeftChild->getLeftInParent());
        return false;
    }
    if (m_touchMoveDir == 0 && m_pRightChild->getRightInParent() + offset <= m_fRightBoundary) {
        movePages(m_fRightBoundary - m_pRightChild->getRightInParent());
        return false;
    }
    movePages(offset);
    return true;
}

void PageView::handlePressLogic(const CCPoint& touchPoint) { m_fTouchStartLocation = convertToNodeSpace(touchPoint).x; }

void PageView::handleMoveLogic(const CCPoint& touchPoint) {
    float x = convertToNodeSpace(touchPoint).x;
    float offset = x - m_fTouchStartLocation;
    // The stored location moves along with the touch, so each offset covers only the distance
    // since the last move.
    m_fTouchStartLocation = x;
    // An offset of 0 keeps the earlier direction, which scrollPages still uses for its boundary
    // checks.
    if (offset < 0) {
        m_touchMoveDir = 0;
    } else if (offset > 0) {
        m_touchMoveDir = 1;
    }
    scrollPages(offset);
}

// Decides by how far the current page has been dragged. With a width of 300, x at -160 turns to
// the next page, 160 to the previous one, and anything between -150 and 150 scrolls back to the
// same page.
void PageView::handleReleaseLogic(const CCPoint&) {
    if (m_pages->count() == 0) {
        return;
    }
    Layout* current = getPage(m_nCurPageIdx);
    if (!current) {
        return;
    }
    float x = current->getPosition().x;
    int count = static_cast<int>(m_pages->count());
    float half = m_size.width / 2.0f;
    if (x <= -half) {
        if (m_nCurPageIdx >= count - 1) {
            // There is no next page, so the pages are moved straight back without an animation or
            // a turning event.
            scrollPages(-x);
        } else {
            scrollToPage(m_nCurPageIdx + 1);
        }
    } else if (x >= half) {
        if (m_nCurPageIdx <= 0) {
            scrollPages(-x);
        } else {
            scrollToPage(m_nCurPageIdx - 1);
        }
    } else {
        scrollToPage(m_nCurPageIdx);
    }
}

bool PageView::onTouchBegan(CCTouch* touch, CCEvent* event) {
    bool pass = Layout::onTouchBegan(touch, event);
    // Read after the base handler has run; a touch that did not hit the view leaves the drag start
    // unchanged.
    if (m_bHitted) {
        handlePressLogic(touch->getLocation());
    }
    return pass;
}

void PageView::onTouchMoved(CCTouch* touch, CCEvent*) {
    m_touchMovePos = touch->getLocation();
    handleMoveLogic(m_touchMovePos);
    if (Widget* parent = getWidgetParent()) {
        // The move is also reported to the parent widget as state 1, so an enclosing container can
        // react to the same drag.
        parent->checkChildInfo(1, this, m_touchMovePos);
    }
    moveEvent();
}

void PageView::onTouchEnded(CCTouch* touch, CCEvent* event) {
    Layout::onTouchEnded(touch, event);
    handleReleaseLogic(m_touchEndPos);
}

void PageView::onTouchCancelled(CCTouch* touch, CCEvent* event) {
    Layout::onTouchCancelled(touch, event);
    handleReleaseLogic(touch->getLocation());
}

void PageView::checkChildInfo(int handleState, Widget* sender, const CCPoint& touchPoint) {
    interceptTouchEvent(handleState, sender, touchPoint);
}

// Handles touches that began on a child: state 0 is a press, 1 a move and 2 a release, and other
// states are ignored.
void PageView::interceptTouchEvent(int handleState, Widget* sender, const CCPoint& touchPoint) {
    switch (handleState) {
    case 0: handlePressLogic(touchPoint); break;
    case 1:
        // Small horizontal movement stays with the child. Once it exceeds the offset, the child
        // loses its focus and the pages follow; that first step covers the whole distance since
        // the press, because the stored location was not updated meanwhile.
        if (std::fabs(sender->getTouchStartPos().x - touchPoint.x) > m_fChildFocusCancelOffset) {
            sender->setFocused(false);
            handleMoveLogic(touchPoint);
        }
        break;
    case 2: handleReleaseLogic(touchPoint); break;
    default: break;
    }
}

// The target is kept as a plain pointer and is not retained here, so it must outlive its
// registration or be replaced with null.
void PageView::addEventListenerPageView(CCObject* target, SEL_PageViewEvent selector) {
    m_pPageViewEventListener = target;
    m_pfnPageViewEventSelector = selector;
}

void PageView::pageTurningEvent() {
    if (m_pPageViewEventListener && m_pfnPageViewEventSelector) {
        (m_pPageViewEventListener->*m_pfnPageViewEventSelector)(this, PAGEVIEW_EVENT_TURNING);
    }
}

Widget* PageView::createCloneInstance() { return PageView::create(); }

void PageView::copyClonedWidgetChildren(Widget* model) {
    auto* view = dynamic_cast<PageView*>(model);
    if (!view) {
        return; // ignored: only a page view hands on its pages
    }
    CCObject* page = nullptr;
    CCARRAY_FOREACH(view->getPages(), page) {
        if (auto* copy = dynamic_cast<Layout*>(static_cast<Layout*>(page)->clone())) {
            // Going through addPage gives each copy this view's size, position and place in the
            // page array.
            addPage(copy);
        }
    }
}

void PageView::copySpecialProperties(Widget* model) {
    if (dynamic_cast<PageView*>(model)) {
        Layout::copySpecialProperties(model);
    }
}

} // namespace engine::ui

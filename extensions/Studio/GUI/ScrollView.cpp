// The scroll view: the inner container, dragging with its edge tests,
// inertia, destination scrolls and jumps, the bounce, and the takeover of
// drags that begin on its children.
#include "Studio/GUI/ScrollView.h"

#include "support/Create.h"
#include "touch_dispatcher/CCTouch.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

// Pairs the name with the function that makes the object, so the string has to stay the same as
// the one used to ask the factory for this class.
ObjectFactory::TInfo ScrollView::Type("ScrollView", &ScrollView::createInstance);

namespace {

// Limits the speed taken from a drag on release, in units per second. Scrolls to a destination are
// not held to it, since their speed follows from distance and time.
constexpr float kAutoScrollMaxSpeed = 1000.0f;
// Seconds a bounce takes whatever its length, because checkNeedBounce divides the distance by it
// to get the speed.
constexpr float kBounceTime = 0.2f;

// Scales a vector to length 1. A zero vector has no direction and would divide by zero, so it
// yields (1, 0), which does no harm as long as the speed used with it is 0.
CCPoint unitOr(const CCPoint& v) {
    float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0 ? CCPoint(v.x / length, v.y / length) : CCPoint(1, 0);
}

float lengthOf(const CCPoint& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

} // namespace

ScrollInnerContainer* ScrollInnerContainer::create() {
    return createInitialised<ScrollInnerContainer>([](ScrollInnerContainer* c) { return c->init(); });
}

// Answers with the size of the visible view instead of the container's own, usually larger, size.
// Without a widget parent there is no view to ask and its own size is used.
const CCSize& ScrollInnerContainer::getLayoutSize() {
    if (Widget* parent = getWidgetParent()) {
        return parent->getSize();
    }
    return m_size;
}

// The listener is only forgotten, not released, so this class holds no reference to it that would
// keep it alive.
ScrollView::~ScrollView() {
    m_pScrollViewEventListener = nullptr;
    m_pfnScrollViewEventSelector = nullptr;
}

ScrollView* ScrollView::create() {
    return createInitialised<ScrollView>([](ScrollView* view) { return view->init(); });
}

CCObject* ScrollView::createInstance() { return create(); }

bool ScrollView::init() {
    if (!Layout::init()) {
        return false;
    }
    setTouchEnabled(true);
    // The content is usually larger than the view and is moved behind it; clipping hides what lies
    // outside the view's rectangle.
    setClippingEnabled(true);
    if (m_pInnerContainer) {
        // The container lies over the view, so it must not take touches itself; drags are handled
        // by the view's own touch methods.
        m_pInnerContainer->setTouchEnabled(false);
    }
    return true;
}

void ScrollView::initRenderer() {
    Layout::initRenderer();
    // A second init keeps the container made first.
    if (!m_pInnerContainer) {
        m_pInnerContainer = ScrollInnerContainer::create();
        // The call names Layout on purpose. m_pInnerContainer is already set, so the view's own
        // addChild would forward to it and try to add the container to itself.
        Layout::addChild(m_pInnerContainer, 1, 1);
    }
}

void ScrollView::onEnter() {
    Layout::onEnter();
    // Everything timed depends on update: inertia, destination scrolls, the bounce and the count
    // of m_fSlidTime. Without this call a drag would still move the content, but nothing would go
    // on after the release.
    scheduleUpdate();
}

// Recomputes the limits that scrollChildren tests against, then makes the container at least as
// large as the view and puts it back to the top left, so a change of size discards the current
// scroll position.
void ScrollView::onSizeChanged() {
    Layout::onSizeChanged();
    const float W = m_size.width;
    const float H = m_size.height;
    m_fTopBoundary = H;
    m_fRightBoundary = W;
    // With bounce on, the content may be pulled a third of the view past each edge. In a view 300
    // high its top may come down to 200 and its bottom may rise to 100.
    m_fBounceTopBoundary = H * 0.6666666f;
    m_fBounceBottomBoundary = H * 0.33333334f;
    m_fBounceLeftBoundary = W * 0.33333334f;
    m_fBounceRightBoundary = W * 0.6666666f;
    if (!m_pInnerContainer) {
        return; // an uninitialised view has no inner container
    }
    const CCSize& inner = m_pInnerContainer->getSize();
    // The container is never left smaller than the view. The edge tests and the bounce rely on
    // this, since a smaller one would show a gap at two opposite sides at once.
    float iw = std::max(inner.width, W);
    float ih = std::max(inner.height, H);
    m_pInnerContainer->setSize(CCSize(iw, ih));
    // With the origin at the bottom left, y = H - ih makes the top edges meet: a view 300 high
    // with content 500 high gets y = -200.
    m_pInnerContainer->setPosition(CCPoint(0, H - ih));
}

// Resizes the content, raising each side to at least the view's, then shifts it so that the part
// in sight stays as steady as the new size allows. The shift goes through scrollChildren, so the
// listener can receive scroll events from a mere resize.
void ScrollView::setInnerContainerSize(const CCSize& size) {
    if (!m_pInnerContainer) {
        return; // an uninitialised view has no inner container
    }
    const float W = m_size.width;
    const float H = m_size.height;
    // Taken as a copy because the shift below needs the size from before setSize.
    const CCSize old = m_pInnerContainer->getSize();
    m_pInnerContainer->setSize(CCSize(size.width < W ? W : size.width, size.height < H ? H : size.height));
    const CCSize now = m_pInnerContainer->getSize();
    switch (m_eDirection) {
    // Moving by the loss in height keeps the top edge in place. When content grows from 500 to 700
    // at y = -200, the shift is -200, y becomes -400 and the top stays at 300.
    case SCROLLVIEW_DIR_VERTICAL: scrollChildren(0, old.height - now.height); break;
    case SCROLLVIEW_DIR_HORIZONTAL:
        // The left edge stays put unless shrinking has pulled the right edge to or inside the
        // view's. With W = 200 and x = -250, going from 500 to 300 wide puts the right edge at 50;
        // the shift of 200 gives x = -50 and returns that edge to 250.
        if (m_pInnerContainer->getRightInParent() <= W) {
            scrollChildren(old.width - now.width, 0);
        }
        break;
    case SCROLLVIEW_DIR_BOTH: {
        float dx = m_pInnerContainer->getRightInParent() <= W ? old.width - now.width : 0;
        scrollChildren(dx, old.height - now.height);
        break;
    }
    default: break;
    }
    Layout* inner = m_pInnerContainer;
    // scrollChildren may stop at a bounce boundary, a third of the way into the view, so the four
    // checks from here on close any gap still left at an edge. They cannot work against each
    // other, as the content is at least as large as the view.
    if (inner->getLeftInParent() > 0) {
        inner->setPosition(CCPoint(0, inner->getPosition().y));
    }
    if (inner->getRightInParent() < W) {
        inner->setPosition(CCPoint(W - now.width, inner->getPosition().y));
    }
    if (inner->getPosition().y > 0) {
        inner->setPosition(CCPoint(inner->getPosition().x, 0));
    }
    if (inner->getTopInParent() < H) {
        inner->setPosition(CCPoint(inner->getPosition().x, H - now.height));
    }
}

// Without a container the view's own size is returned, so differences between the two sizes, as
// used by the scroll targets, come out as 0.
const CCSize& ScrollView::getInnerContainerSize() const {
    return m_pInnerContainer ? m_pInnerContainer->getSize() : m_size;
}

// --- children and nodes: on the inner container

void ScrollView::addChild(CCNode* child) { addChild(child, child->getZOrder(), child->getTag()); }

void ScrollView::addChild(CCNode* child, int zOrder) { addChild(child, zOrder, child->getTag()); }

// The shorter overloads end here after reading the z order and tag from the child, so a null child
// fails in them before this point. Children land on the container and therefore move with it when
// the view scrolls.
void ScrollView::addChild(CCNode* child, int zOrder, int tag) {
    if (m_pInnerContainer) {
        m_pInnerContainer->addChild(child, zOrder, tag);
    } else {
        Layout::addChild(child, zOrder, tag);
    }
}

void ScrollView::removeChild(CCNode* child) { removeChild(child, true); }

void ScrollView::removeChild(CCNode* child, bool cleanup) {
    if (m_pInnerContainer) {
        m_pInnerContainer->removeChild(child, cleanup);
    } else {
        Layout::removeChild(child, cleanup);
    }
}

void ScrollView::removeAllChildren() { removeAllChildrenWithCleanup(true); }

// Empties the container but keeps the container itself, so the view can be filled again and
// m_pInnerContainer stays valid.
void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    if (m_pInnerContainer) {
        m_pInnerContainer->removeAllChildrenWithCleanup(cleanup);
    } else {
        Layout::removeAllChildrenWithCleanup(cleanup);
    }
}

// Returns what the user of the view added; the container itself does not show up in the list while
// it exists, nor in the count or the lookups that follow.
CCArray* ScrollView::getChildren() const {
    return m_pInnerContainer ? m_pInnerContainer->getChildren() : Layout::getChildren();
}

unsigned int ScrollView::getChildrenCount() const {
    return m_pInnerContainer ? m_pInnerContainer->getChildrenCount() : Layout::getChildrenCount();
}

CCNode* ScrollView::getChildByTag(int tag) {
    return m_pInnerContainer ? m_pInnerContainer->getChildByTag(tag) : Layout::getChildByTag(tag);
}

Widget* ScrollView::getChildByName(const char* name) {
    return m_pInnerContainer ? m_pInnerContainer->getChildByName(name) : Layout::getChildByName(name);
}

void ScrollView::addNode(CCNode* node) { addNode(node, node->getZOrder(), node->getTag()); }

void ScrollView::addNode(CCNode* node, int zOrder) { addNode(node, zOrder, node->getTag()); }

// Nodes take the same route as children, so that they scroll along with the content.
void ScrollView::addNode(CCNode* node, int zOrder, int tag) {
    if (m_pInnerContainer) {
        m_pInnerContainer->addNode(node, zOrder, tag);
    } else {
        Layout::addNode(node, zOrder, tag);
    }
}

CCNode* ScrollView::getNodeByTag(int tag) {
    return m_pInnerContainer ? m_pInnerContainer->getNodeByTag(tag) : Layout::getNodeByTag(tag);
}

CCArray* ScrollView::getNodes() { return m_pInnerContainer ? m_pInnerContainer->getNodes() : Layout::getNodes(); }

void ScrollView::removeNode(CCNode* node) {
    if (m_pInnerContainer) {
        m_pInnerContainer->removeNode(node);
    } else {
        Layout::removeNode(node);
    }
}

void ScrollView::removeNodeByTag(int tag) {
    if (m_pInnerContainer) {
        m_pInnerContainer->removeNodeByTag(tag);
    } else {
        Layout::removeNodeByTag(tag);
    }
}

void ScrollView::removeAllNodes() {
    if (m_pInnerContainer) {
        m_pInnerContainer->removeAllNodes();
    } else {
        Layout::removeAllNodes();
    }
}

// The type applies to the container, where the children are. The view itself has only that
// container to place and moves it by hand.
void ScrollView::setLayoutType(LayoutType type) {
    if (m_pInnerContainer) {
        m_pInnerContainer->setLayoutType(type);
    }
}

LayoutType ScrollView::getLayoutType() const {
    return m_pInnerContainer ? m_pInnerContainer->getLayoutType() : LAYOUT_ABSOLUTE;
}

// Arranging here would overwrite the position that scrolling gave to the container, so only the
// flag is cleared.
void ScrollView::doLayout() { m_bDoLayoutDirty = false; }

// --- moving

void ScrollView::scrollEvent(ScrollviewEventType type) {
    // Both halves are needed for the call through the member pointer. Listeners run at once,
    // inside the scrolling code, so what they change is seen by the steps that follow.
    if (m_pScrollViewEventListener && m_pfnScrollViewEventSelector) {
        (m_pScrollViewEventListener->*m_pfnScrollViewEventSelector)(this, type);
    }
}

// There is one listener at a time: a second call replaces the first, and a null target switches
// the events off.
void ScrollView::addEventListenerScrollView(CCObject* target, SEL_ScrollViewEvent selector) {
    m_pScrollViewEventListener = target;
    m_pfnScrollViewEventSelector = selector;
}

// Moves without any limit or event and expects the container to exist; callers have to cut the
// distance first.
void ScrollView::moveChildren(float dx, float dy) {
    const CCPoint& p = m_pInnerContainer->getPosition();
    m_pInnerContainer->setPosition(CCPoint(p.x + dx, p.y + dy));
}

// Moves the content by at most the given distance, cut so that no tested edge passes its boundary.
// Returns false as soon as a boundary was met, which autoScrollChildren takes as the sign to stop.
bool ScrollView::scrollChildren(float dx, float dy) {
    if (!m_pInnerContainer) {
        return false; // an uninitialised view has no inner container
    }
    // Sent before the move, as are the edge events below, so a listener that reads the position
    // here still gets the old one.
    scrollEvent(SCROLLVIEW_EVENT_SCROLLING);
    // Without bounce the limits are the view's edges; with it they lie a third further in, which
    // leaves room to overshoot and spring back.
    const float Tb = m_bBounceEnabled ? m_fBounceTopBoundary : m_fTopBoundary;
    const float Bb = m_bBounceEnabled ? m_fBounceBottomBoundary : m_fBottomBoundary;
    const float Lb = m_bBounceEnabled ? m_fBounceLeftBoundary : m_fLeftBoundary;
    const float Rb = m_bBounceEnabled ? m_fBounceRightBoundary : m_fRightBoundary;
    Layout* inner = m_pInnerContainer;
    bool free = true;
    // The four tests capture by reference and shorten dx or dy in place, so they must run before
    // moveChildren. For example, with Tb = 200, a top at 210 and dy = -25, the sum 185 is too low
    // and dy becomes -10.
    auto topTest = [&] {
        if (inner->getTopInParent() + dy <= Tb) {
            dy = Tb - inner->getTopInParent();
            scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_TOP);
            free = false;
        }
    };
    auto bottomTest = [&] {
        if (inner->getBottomInParent() + dy >= Bb) {
            dy = Bb - inner->getBottomInParent();
            scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_BOTTOM);
            free = false;
        }
    };
    auto leftTest = [&] {
        if (inner->getLeftInParent() + dx >= Lb) {
            dx = Lb - inner->getLeftInParent();
            scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_LEFT);
            free = false;
        }
    };
    auto rightTest = [&] {
        if (inner->getRightInParent() + dx <= Rb) {
            dx = Rb - inner->getRightInParent();
            scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_RIGHT);
            free = false;
        }
    };
    switch (m_eDirection) {
    case SCROLLVIEW_DIR_VERTICAL:
        // Both tests run whichever way the content moves, and the second sees dy as cut by the
        // first. An edge that already lies on its boundary is therefore reported even for a
        // distance of 0.
        bottomTest();
        topTest();
        moveChildren(0, dy);
        break;
    case SCROLLVIEW_DIR_HORIZONTAL:
        rightTest();
        leftTest();
        moveChildren(dx, 0);
        break;
    case SCROLLVIEW_DIR_BOTH:
        // Here the signs pick the tests, so only edges the content moves towards are checked. A
        // distance of 0 on both axes matches no branch and is reported as free.
        if (dx > 0 && dy > 0) {
            leftTest();
            bottomTest();
        } else if (dx < 0 && dy > 0) {
            rightTest();
            bottomTest();
        } else if (dx < 0 && dy < 0) {
            rightTest();
            topTest();
        } else if (dx > 0 && dy < 0) {
            leftTest();
            topTest();
        } else if (dx == 0 && dy > 0) {
            bottomTest();
        } else if (dx < 0 && dy == 0) {
            rightTest();
        } else if (dx == 0 && dy < 0) {
            topTest();
        } else if (dx > 0 && dy == 0) {
            leftTest();
        }
        moveChildren(dx, dy);
        break;
    default: break;
    }
    return free;
}

// Moves the content back towards the view and returns false once an edge has met the view's own
// edge, which ends the bounce. The limits here are the real edges, not the bounce boundaries.
bool ScrollView::bounceScrollChildren(float dx, float dy) {
    if (dx == 0 && dy == 0) {
        return true;
    }
    Layout* inner = m_pInnerContainer;
    const float W = m_size.width;
    const float H = m_size.height;
    bool free = true;
    // The sign tells which gap is being closed: moving right closes the one at the right edge. A
    // content edge at left = 12 with dx = -15 would overshoot to -3, so dx is cut to -12.
    if (dx > 0 && inner->getRightInParent() + dx >= W) {
        dx = W - inner->getRightInParent();
        scrollEvent(SCROLLVIEW_EVENT_BOUNCE_RIGHT);
        free = false;
    } else if (dx < 0 && inner->getLeftInParent() + dx <= 0) {
        dx = -inner->getLeftInParent();
        scrollEvent(SCROLLVIEW_EVENT_BOUNCE_LEFT);
        free = false;
    }
    if (dy > 0 && inner->getTopInParent() + dy >= H) {
        dy = H - inner->getTopInParent();
        scrollEvent(SCROLLVIEW_EVENT_BOUNCE_TOP);
        free = false;
    } else if (dy < 0 && inner->getBottomInParent() + dy <= 0) {
        dy = -inner->getBottomInParent();
        scrollEvent(SCROLLVIEW_EVENT_BOUNCE_BOTTOM);
        free = false;
    }
    moveChildren(dx, dy);
    return free;
}

// --- bounce

void ScrollView::checkBounceBoundary() {
    Layout* inner = m_pInnerContainer;
    // A gap between content and view marks a side for bouncing. The comparisons are strict, so
    // content lying exactly on the edge needs no bounce and sends no event.
    m_bBottomBounceNeeded = inner->getBottomInParent() > 0;
    if (m_bBottomBounceNeeded) {
        scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_BOTTOM);
    }
    m_bTopBounceNeeded = inner->getTopInParent() < m_size.height;
    if (m_bTopBounceNeeded) {
        scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_TOP);
    }
    m_bRightBounceNeeded = inner->getRightInParent() < m_size.width;
    if (m_bRightBounceNeeded) {
        scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_RIGHT);
    }
    m_bLeftBounceNeeded = inner->getLeftInParent() > 0;
    if (m_bLeftBounceNeeded) {
        scrollEvent(SCROLLVIEW_EVENT_SCROLL_TO_LEFT);
    }
}

// Starts a bounce if the content has left a gap, and tells whether it did. This is more than a
// query: it updates the four flags, sends edge events and sets the bounce going.
bool ScrollView::checkNeedBounce() {
    if (!m_bBounceEnabled || !m_pInnerContainer) {
        return false;
    }
    checkBounceBoundary();
    if (!m_bTopBounceNeeded && !m_bBottomBounceNeeded && !m_bLeftBounceNeeded && !m_bRightBounceNeeded) {
        return false;
    }
    Layout* inner = m_pInnerContainer;
    const float W = m_size.width;
    const float H = m_size.height;
    const float left = inner->getLeftInParent();
    const float right = inner->getRightInParent();
    const float top = inner->getTopInParent();
    const float bottom = inner->getBottomInParent();
    CCPoint v;
    // Corners come before single sides, so that a gap on two axes is closed along one diagonal.
    // Tested the other way round, the first matching side would win and the other gap would
    // remain.
    if (m_bTopBounceNeeded && m_bLeftBounceNeeded) {
        v = CCPoint(0 - left, H - top);
    } else if (m_bTopBounceNeeded && m_bRightBounceNeeded) {
        v = CCPoint(W - right, H - top);
    } else if (m_bBottomBounceNeeded && m_bLeftBounceNeeded) {
        v = CCPoint(0 - left, 0 - bottom);
    } else if (m_bBottomBounceNeeded && m_bRightBounceNeeded) {
        v = CCPoint(W - right, 0 - bottom);
    } else if (m_bTopBounceNeeded) {
        v = CCPoint(0, H - top);
    } else if (m_bBottomBounceNeeded) {
        v = CCPoint(0, -bottom);
    } else if (m_bLeftBounceNeeded) {
        v = CCPoint(-left, 0);
    } else {
        v = CCPoint(W - right, 0);
    }
    m_bounceDir = unitOr(v);
    // Speed is distance over time: a gap of 30 at the left gives v = (-30, 0), direction (-1, 0)
    // and a speed of 150, which covers the 30 in 0.2 s.
    startBounceChildren(lengthOf(v) / kBounceTime);
    return true;
}

void ScrollView::startBounceChildren(float v) {
    m_fBounceOriginalSpeed = v;
    m_bBouncing = true;
}

void ScrollView::stopBounceChildren() {
    m_bBouncing = false;
    m_fBounceOriginalSpeed = 0;
    m_bLeftBounceNeeded = m_bRightBounceNeeded = m_bTopBounceNeeded = m_bBottomBounceNeeded = false;
}

void ScrollView::bounceChildren(float dt) {
    // After this stop the speed is 0, so the call below gets a zero distance and returns without
    // moving anything.
    if (m_fBounceOriginalSpeed <= 0) {
        stopBounceChildren();
    }
    // Direction times speed times frame time gives this frame's share of the way; the last share
    // is cut at the edge and ends the bounce.
    if (!bounceScrollChildren(m_bounceDir.x * dt * m_fBounceOriginalSpeed,
                              m_bounceDir.y * dt * m_fBounceOriginalSpeed)) {
        stopBounceChildren();
    }
}

// --- auto scroll

void ScrollView::stopAutoScrollChildren() {
    m_bAutoScroll = false;
    m_fAutoScrollAddUpTime = 0;
    m_fAutoScrollOriginalSpeed = 0;
}

void ScrollView::startAutoScrollChildrenWithOriginalSpeed(const CCPoint& dir, float v, bool attenuated,
                                                          float acceleration) {
    // Has to come first: it zeroes the speed and the elapsed time, so after the assignments below
    // it would wipe out the new scroll.
    stopAutoScrollChildren();
    m_autoScrollDir = dir;
    m_bIsAutoScrollSpeedAttenuated = attenuated;
    m_fAutoScrollOriginalSpeed = v;
    m_bAutoScroll = true;
    m_fAutoScrollAcceleration = acceleration;
}

// Turns a target position of the container and a duration into a direction and a speed. A slowing
// scroll gets a matching deceleration; a steady one is watched until it reaches the target.
void ScrollView::startAutoScrollChildrenWithDestination(const CCPoint& des, float time, bool attenuated) {
    if (!m_pInnerContainer) {
        return; // an uninitialised view has no inner container
    }
    // No time to animate in: the content lands there at once.
    if (!(time > 0)) {
        // jumpToDestination does not touch the auto scroll, so one still running would carry the
        // content away from the target.
        stopAutoScrollChildren();
        jumpToDestination(des);
        return;
    }
    m_bNeedCheckAutoScrollDestination = false;
    m_autoScrollDestination = des;
    const CCPoint& p = m_pInnerContainer->getPosition();
    CCPoint dis(des.x - p.x, des.y - p.y);
    CCPoint dir = unitOr(dis);
    float distance = lengthOf(dis);
    float acceleration = -1000;
    float speed = 0;
    if (attenuated) {
        // Chosen so that the speed falls to 0 just when the distance is covered. For 100 in 0.5 s
        // the speed is 400 and the acceleration -800: 400 * 0.5 - 800 * 0.25 / 2 = 100, and 400 -
        // 800 * 0.5 = 0.
        acceleration = -(2 * distance) / (time * time);
        speed = 2 * distance / time;
    } else {
        // A steady scroll has no deceleration to end it, so the target itself has to be tested in
        // each frame. The acceleration of -1000 is not read in this case.
        m_bNeedCheckAutoScrollDestination = true;
        speed = distance / time;
    }
    startAutoScrollChildrenWithOriginalSpeed(dir, speed, attenuated, acceleration);
}

// Cuts the coming step if it would reach or pass the target and returns false then, true while
// there is way left. With the target at -100, the bottom at -90 and a step of -16, the step
// becomes -10.
bool ScrollView::checkCustomScrollDestination(float* dx, float* dy) {
    Layout* inner = m_pInnerContainer;
    bool reached = false;
    const float bottom = inner->getBottomInParent();
    const float left = inner->getLeftInParent();
    switch (m_eDirection) {
    case SCROLLVIEW_DIR_VERTICAL:
        reached = m_autoScrollDir.y > 0 ? bottom + *dy >= m_autoScrollDestination.y
                                        : bottom + *dy <= m_autoScrollDestination.y;
        if (reached) {
            *dy = m_autoScrollDestination.y - bottom;
        }
        break;
    case SCROLLVIEW_DIR_HORIZONTAL:
        reached =
            m_autoScrollDir.x > 0 ? left + *dx >= m_autoScrollDestination.x : left + *dx <= m_autoScrollDestination.x;
        if (reached) {
            *dx = m_autoScrollDestination.x - left;
        }
        break;
    case SCROLLVIEW_DIR_BOTH:
        // Each axis is judged by the sign of its own step, and an axis that does not move is left
        // out. One axis arriving is enough to end the scroll, as both travel one straight line and
        // arrive together but for rounding.
        if (*dx != 0) {
            bool xReached = *dx > 0 ? left + *dx >= m_autoScrollDestination.x : left + *dx <= m_autoScrollDestination.x;
            if (xReached) {
                *dx = m_autoScrollDestination.x - left;
                reached = true;
            }
        }
        if (*dy != 0) {
            bool yReached =
                *dy > 0 ? bottom + *dy >= m_autoScrollDestination.y : bottom + *dy <= m_autoScrollDestination.y;
            if (yReached) {
                *dy = m_autoScrollDestination.y - bottom;
                reached = true;
            }
        }
        break;
    default: break;
    }
    return !reached;
}

// Advances the running scroll by one frame. It ends when the speed is used up, the target is
// reached or scrollChildren meets a boundary, and each ending also checks for a gap that has to
// bounce back.
void ScrollView::autoScrollChildren(float dt) {
    auto stop = [this] {
        stopAutoScrollChildren();
        checkNeedBounce();
    };
    // The time before this frame is kept because the step below is computed from the start and the
    // end of the frame.
    float t0 = m_fAutoScrollAddUpTime;
    m_fAutoScrollAddUpTime += dt;
    if (m_bIsAutoScrollSpeedAttenuated) {
        // Past this moment the formula would give a negative speed and drive the content
        // backwards, so the scroll ends without moving in this frame.
        if (m_fAutoScrollOriginalSpeed + m_fAutoScrollAcceleration * (t0 + dt) <= 0) {
            stop();
            return;
        }
        // The speed halfway through the frame times dt is the exact way under constant
        // deceleration, whatever the frame rate. With speed 300, acceleration -1000, t0 = 0.1 and
        // dt = 0.1 it is (300 - 150) * 0.1 = 15.
        float step = (m_fAutoScrollOriginalSpeed + m_fAutoScrollAcceleration * (2 * t0 + dt) / 2) * dt;
        if (!scrollChildren(m_autoScrollDir.x * step, m_autoScrollDir.y * step)) {
            stop();
        }
        return;
    }
    float dx = m_autoScrollDir.x * m_fAutoScrollOriginalSpeed * dt;
    float dy = m_autoScrollDir.y * m_fAutoScrollOriginalSpeed * dt;
    if (m_bNeedCheckAutoScrollDestination) {
        bool notDone = checkCustomScrollDestination(&dx, &dy);
        bool scrolled = scrollChildren(dx, dy);
        // Only an arrival that met no boundary is placed on the target; after a boundary cut the
        // step, the content has to stay where that put it.
        if (!notDone && scrolled) {
            // Land exactly on the mark: a position plus the rest of the way
            // can miss it by a rounding.
            CCPoint p = m_pInnerContainer->getPosition();
            // An axis is set only if the view scrolls along it and it moved in this frame, so the
            // other coordinate keeps its value.
            if (m_eDirection != SCROLLVIEW_DIR_HORIZONTAL && dy != 0) {
                p.y = m_autoScrollDestination.y;
            }
            if (m_eDirection != SCROLLVIEW_DIR_VERTICAL && dx != 0) {
                p.x = m_autoScrollDestination.x;
            }
            m_pInnerContainer->setPosition(p);
        }
        if (!notDone || !scrolled) {
            stop();
        }
        return;
    }
    if (!scrollChildren(dx, dy)) {
        stop();
    }
}

void ScrollView::update(float dt) {
    // The scroll runs before the bounce because its end can start one through checkNeedBounce,
    // which then makes its first step in the same frame.
    if (m_bAutoScroll) {
        autoScrollChildren(dt);
    }
    if (m_bBouncing) {
        bounceChildren(dt);
    }
    if (m_bBePressed) {
        // Counts how long the finger has been down; endRecordSlidAction divides the drag distance
        // by it.
        m_fSlidTime += dt;
    }
}

// --- scroll and jump operations

void ScrollView::scrollToTop(float time, bool attenuated) {
    // Keeps x and sets y to the view height minus the content height, which makes the top edges
    // meet. The content moves down in value for the top and reaches the bottom at y = 0.
    startAutoScrollChildrenWithDestination(CCPoint(m_pInnerContainer ? m_pInnerContainer->getPosition().x : 0,
                                                   m_size.height - getInnerContainerSize().height),
                                           time, attenuated);
}

void ScrollView::scrollToBottom(float time, bool attenuated) {
    startAutoScrollChildrenWithDestination(CCPoint(m_pInnerContainer ? m_pInnerContainer->getPosition().x : 0, 0), time,
                                           attenuated);
}

void ScrollView::scrollToLeft(float time, bool attenuated) {
    startAutoScrollChildrenWithDestination(CCPoint(0, m_pInnerContainer ? m_pInnerContainer->getPosition().y : 0), time,
                                           attenuated);
}

void ScrollView::scrollToRight(float time, bool attenuated) {
    startAutoScrollChildrenWithDestination(CCPoint(m_size.width - getInnerContainerSize().width,
                                                   m_pInnerContainer ? m_pInnerContainer->getPosition().y : 0),
                                           time, attenuated);
}

void ScrollView::scrollToTopLeft(float time, bool attenuated) {
    // Corners need movement on both axes, so in a view that scrolls one way the call does nothing,
    // as with the other corner methods.
    if (m_eDirection == SCROLLVIEW_DIR_BOTH) {
        startAutoScrollChildrenWithDestination(CCPoint(0, m_size.height - getInnerContainerSize().height), time,
                                               attenuated);
    }
}

void ScrollView::scrollToTopRight(float time, bool attenuated) {
    if (m_eDirection == SCROLLVIEW_DIR_BOTH) {
        startAutoScrollChildrenWithDestination(
            CCPoint(m_size.width - getInnerContainerSize().width, m_size.height - getInnerContainerSize().height), time,
            attenuated);
    }
}

void ScrollView::scrollToBottomLeft(float time, bool attenuated) {
    if (m_eDirection == SCROLLVIEW_DIR_BOTH) {
        startAutoScrollChildrenWithDestination(CCPoint(0, 0), time, attenuated);
    }
}

void ScrollView::scrollToBottomRight(float time, bool attenuated) {
    if (m_eDirection == SCROLLVIEW_DIR_BOTH) {
        startAutoScrollChildrenWithDestination(CCPoint(m_size.width - getInnerContainerSize().width, 0), time,
                                               attenuated);
    }
}

void ScrollView::scrollToPercentVertical(float percent, float time, bool attenuated) {
    // m is the position for the top, and the percentage removes that share of it. With a view 300
    // high and content 500 high m is -200: 0 gives -200 (top), 25 gives -150 and 100 gives 0
    // (bottom).
    float m = m_size.height - getInnerContainerSize().height;
    startAutoScrollChildrenWithDestination(
        CCPoint(m_pInnerContainer ? m_pInnerContainer->getPosition().x : 0, m - percent * m / 100.0f), time,
        attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float time, bool attenuated) {
    // w is how much wider the content is than the view. Moving right through the content means a
    // negative x: 600 wide in a view of 200 gives w = 400, so 25 percent is x = -100.
    float w = getInnerContainerSize().width - m_size.width;
    startAutoScrollChildrenWithDestination(
        CCPoint(-(percent * w / 100.0f), m_pInnerContainer ? m_pInnerContainer->getPosition().y : 0), time, attenuated);
}

void ScrollView::scrollToPercentBothDirection(const CCPoint& percent, float time, bool attenuated) {
    if (m_eDirection != SCROLLVIEW_DIR_BOTH) {
        return; // ignored: only a view scrolling both ways scrolls to a point
    }
    float m = m_size.height - getInnerContainerSize().height;
    float w = getInnerContainerSize().width - m_size.width;
    startAutoScrollChildrenWithDestination(CCPoint(-(percent.x * w / 100.0f), m - percent.y * m / 100.0f), time,
                                           attenuated);
}

// Sets the position at once, with no events and no bounce check. Coordinates at or below 0 are
// kept from going past the far edge on the axes the view scrolls along.
void ScrollView::jumpToDestination(const CCPoint& des) {
    if (!m_pInnerContainer) {
        return; // an uninitialised view has no inner container
    }
    float x = des.x;
    float y = des.y;
    const float lowestY = m_size.height - getInnerContainerSize().height;
    const float lowestX = m_size.width - getInnerContainerSize().width;
    switch (m_eDirection) {
    case SCROLLVIEW_DIR_VERTICAL:
        if (y <= 0) {
            // With a view 200 high and content 500 high lowestY is -300, so a wanted y of -400
            // becomes -300.
            y = std::max(y, lowestY);
        }
        break;
    case SCROLLVIEW_DIR_HORIZONTAL:
        if (x <= 0) {
            x = std::max(x, lowestX);
        }
        break;
    case SCROLLVIEW_DIR_BOTH:
        if (y <= 0) {
            y = std::max(y, lowestY);
        }
        if (x <= 0) {
            x = std::max(x, lowestX);
        }
        break;
    default: break;
    }
    m_pInnerContainer->setPosition(CCPoint(x, y));
}

void ScrollView::jumpToTop() {
    if (m_pInnerContainer) {
        jumpToDestination(CCPoint(m_pInnerContainer->getPosition().x, m_size.height - getInnerContainerSize().height));
    }
}

void ScrollView::jumpToBottom() {
    if (m_pInnerContainer) {
        jumpToDestination(CCPoint(m_pInnerContainer->getPosition().x, 0));
    }
}

void ScrollView::jumpToLeft() {
    if (m_pInnerContainer) {
        jumpToDestination(CCPoint(0, m_pInnerContainer->getPosition().y));
    }
}

void ScrollView::jumpToRight() {
    if (m_pInnerContainer) {
        jumpToDestination(CCPoint(m_size.width - getInnerContainerSize().width, m_pInnerContainer->getPosition().y));
    }
}

void ScrollView::jumpToTopLeft() {
    if (m_eDirection == SCROLLVIEW_DIR_BOTH) {
        jumpToDestination(CCPoint(0, m_size.height - getInnerContainerSize().height));
    }
}

void ScrollView::jumpToTopRight() {
    if (m_eDirection == SCROLLVIEW_DIR_BOTH) {
        jumpToDestination(
            CCPoint(m_size.width - getInnerContainerSize().width, m_size.height - getInnerContainerSize().height));
    }
}

void ScrollView::jumpToBottomLeft() {
    if (m_eDirection == SCROLLVIEW_DIR_BOTH) {
        jumpToDestination(CCPoint(0, 0));
    }
}

void ScrollView::jumpToBottomRight() {
    if (m_eDirection == SCROLLVIEW_DIR_BOTH) {
        jumpToDestination(CCPoint(m_size.width - getInnerContainerSize().width, 0));
    }
}

// Uses the same scale as scrollToPercentVertical: 0 is the top and 100 the bottom.
void ScrollView::jumpToPercentVertical(float percent) {
    if (m_pInnerContainer) {
        float m = m_size.height - getInnerContainerSize().height;
        jumpToDestination(CCPoint(m_pInnerContainer->getPosition().x, m - percent * m / 100.0f));
    }
}

void ScrollView::jumpToPercentHorizontal(float percent) {
    if (m_pInnerContainer) {
        float w = getInnerContainerSize().width - m_size.width;
        jumpToDestination(CCPoint(-(percent * w / 100.0f), m_pInnerContainer->getPosition().y));
    }
}

void ScrollView::jumpToPercentBothDirection(const CCPoint& percent) {
    if (m_eDirection == SCROLLVIEW_DIR_BOTH) {
        float m = m_size.height - getInnerContainerSize().height;
        float w = getInnerContainerSize().width - m_size.width;
        jumpToDestination(CCPoint(-(percent.x * w / 100.0f), m - percent.y * m / 100.0f));
    }
}

// --- touches

void ScrollView::handlePressLogic(const CCPoint& touchPoint) {
    m_touchBeganPoint = convertToNodeSpace(touchPoint);
    // The first move is measured from here, so both points must start out equal.
    m_touchMovingPoint = m_touchBeganPoint;
    stopAutoScrollChildren();
    if (m_bBouncing) {
        stopBounceChildren();
    }
    // The time belongs to one drag only; what an earlier one left over would make this one look
    // slower.
    m_fSlidTime = 0;
    m_bBePressed = true;
}

void ScrollView::handleMoveLogic(const CCPoint& touchPoint) {
    // Converted to the space of the view, which stands still during the drag. In the container's
    // space the origin would move along with the content and falsify the difference.
    m_touchMovedPoint = convertToNodeSpace(touchPoint);
    CCPoint delta(m_touchMovedPoint.x - m_touchMovingPoint.x, m_touchMovedPoint.y - m_touchMovingPoint.y);
    // Each move covers only the way since the previous one, so the last point has to be carried
    // forward.
    m_touchMovingPoint = m_touchMovedPoint;
    switch (m_eDirection) {
    case SCROLLVIEW_DIR_VERTICAL: scrollChildren(0, delta.y); break;
    case SCROLLVIEW_DIR_HORIZONTAL: scrollChildren(delta.x, 0); break;
    case SCROLLVIEW_DIR_BOTH: scrollChildren(delta.x, delta.y); break;
    default: break;
    }
}

void ScrollView::handleReleaseLogic(const CCPoint& touchPoint) {
    m_touchEndedPoint = convertToNodeSpace(touchPoint);
    // Starts a bounce or the inertia, using the time counted while pressed.
    endRecordSlidAction();
    m_bBePressed = false;
}

void ScrollView::endRecordSlidAction() {
    // The order matters: checkNeedBounce starts the bounce as a side effect, so it has to run
    // before the inertia flag is looked at. Content then springs back even with inertia off, and
    // inertia is not added to a bounce.
    if (!m_pInnerContainer || checkNeedBounce() || !m_bInertiaScrollEnabled) {
        return;
    }
    // A drag this short gives no usable speed, and a time of 0 would be a division by zero. It can
    // be 0 when no update ran between press and release.
    if (m_fSlidTime <= 0.016f) {
        return;
    }
    float distance = 0;
    CCPoint dir;
    switch (m_eDirection) {
    case SCROLLVIEW_DIR_VERTICAL:
        // Measured from press to release, not over the last moves, so a drag that returns to where
        // it began yields no inertia.
        distance = m_touchEndedPoint.y - m_touchBeganPoint.y;
        dir = distance >= 0 ? CCPoint(0, 1) : CCPoint(0, -1);
        break;
    case SCROLLVIEW_DIR_HORIZONTAL:
        distance = m_touchEndedPoint.x - m_touchBeganPoint.x;
        dir = distance >= 0 ? CCPoint(1, 0) : CCPoint(-1, 0);
        break;
    case SCROLLVIEW_DIR_BOTH: {
        CCPoint v(m_touchEndedPoint.x - m_touchBeganPoint.x, m_touchEndedPoint.y - m_touchBeganPoint.y);
        distance = lengthOf(v);
        dir = unitOr(v);
        break;
    }
    default: break;
    }
    // A drag of 200 in 0.1 s would give 2000 and is cut to 1000. Slowing by 1000 per second, the
    // content then glides for 1 s and covers about 500 unless an edge stops it.
    float speed = std::min(std::fabs(distance) / m_fSlidTime, kAutoScrollMaxSpeed);
    startAutoScrollChildrenWithOriginalSpeed(dir, speed, true, -1000);
    m_fSlidTime = 0;
}

bool ScrollView::onTouchBegan(CCTouch* touch, CCEvent* event) {
    // Layout goes first, because m_bHitted and m_touchStartPos are read after it. A touch that
    // missed the view does not begin a drag.
    bool pass = Layout::onTouchBegan(touch, event);
    if (m_bHitted) {
        handlePressLogic(m_touchStartPos);
    }
    return pass;
}

void ScrollView::onTouchMoved(CCTouch* touch, CCEvent* event) {
    Layout::onTouchMoved(touch, event);
    handleMoveLogic(m_touchMovePos);
}

void ScrollView::onTouchEnded(CCTouch* touch, CCEvent* event) {
    Layout::onTouchEnded(touch, event);
    handleReleaseLogic(m_touchEndPos);
}

void ScrollView::onTouchCancelled(CCTouch* touch, CCEvent* event) {
    Layout::onTouchCancelled(touch, event);
    // A cancelled touch is finished like a normal release. Otherwise m_bBePressed would stay set
    // and content pulled past an edge would not spring back.
    handleReleaseLogic(touch->getLocation());
}

void ScrollView::checkChildInfo(int handleState, Widget* sender, const CCPoint& touchPoint) {
    interceptTouchEvent(handleState, sender, touchPoint);
}

// Lets a drag that begins on a child scroll the view: state 0 is handled as a press, 1 as a move,
// 2 and 3 as a release. The sender is used for moves only and must not be null there.
void ScrollView::interceptTouchEvent(int handleState, Widget* sender, const CCPoint& touchPoint) {
    switch (handleState) {
    case 0: handlePressLogic(touchPoint); break;
    case 1: {
        const CCPoint& start = sender->getTouchStartPos();
        float offset = lengthOf(CCPoint(start.x - touchPoint.x, start.y - touchPoint.y));
        // Small moves are left to the child, so a slightly shaky tap still counts as its own. They
        // are not lost: with a limit of 5, a move to 3 is skipped and the next one, to 7, scrolls
        // by the full 7.
        if (offset > m_fChildFocusCancelOffset) {
            // Takes the focus from the child once the touch has become a drag of the view.
            sender->setFocused(false);
            handleMoveLogic(touchPoint);
        }
        break;
    }
    case 2:
    case 3: handleReleaseLogic(touchPoint); break;
    default: break;
    }
}

// --- cloning

Widget* ScrollView::createCloneInstance() { return ScrollView::create(); }

void ScrollView::copyClonedWidgetChildren(Widget* model) { Layout::copyClonedWidgetChildren(model); }

void ScrollView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<ScrollView*>(widget);
    if (!model) {
        return; // ignored: only a widget of the same kind hands on its properties
    }
    Layout::copySpecialProperties(widget);
    // The size is raised to at least this view's own, so it relies on Layout having copied its
    // properties first. The scroll position and the listener are not handed on in this method.
    setInnerContainerSize(model->getInnerContainerSize());
    setDirection(model->getDirection());
    setBounceEnabled(model->isBounceEnabled());
    setInertiaScrollEnabled(model->isInertiaScrollEnabled());
}

} // namespace engine::ui

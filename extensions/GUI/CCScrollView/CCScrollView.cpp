// CCScrollView: offsets, insets, the drag with its threshold, deceleration and
// relocation, pinch zoom, and the scissor clip of visit.
#include "GUI/CCScrollView/CCScrollView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CCDirector.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "cocoa/CCArray.h"
#include "effects/CCGrid.h"
#include "kazmath/GL/matrix.h"
#include "platform/linux/CCDevice.h"
#include "platform/linux/CCEGLView.h"
#include "support/CCPointExtension.h"
#include "support/Create.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

namespace engine::extension {

namespace {

// Multiplies the scroll step on each call of deaccelerateScrolling. A release step of 20 points
// first drops to kScrollDeaccelDist or less after 59 calls (20 * 0.95^59 is about 0.97), which
// ends the coasting unless a limit ends it sooner.
constexpr float kScrollDeaccelRate = 0.95f;
constexpr float kScrollDeaccelDist = 1.0f;
constexpr float kBounceDuration = 0.15f;
constexpr float kInsetRatio = 0.2f;

// A distance in view points as inches of screen.
float pointsToInches(float points) {
    // The mean of the two view scales stands for both axes, so a diagonal drag needs no split. At
    // scale 1 and 160 DPI, 7 points give 7/160 inch, exactly kMoveInch; at scale 2 it takes 3.5
    // points. The sign is kept, and the caller takes the absolute value.
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    const float factor = (view->getScaleX() + view->getScaleY()) / 2;
    return points * factor / static_cast<float>(CCDevice::getDPI());
}

} // namespace

// The array is made here and not in init because setTouchEnabled, which init calls, may already
// empty it. The view owns this reference until the destructor releases it.
CCScrollView::CCScrollView() : m_pTouches(new CCArray()) { m_pTouches->init(); }

CCScrollView::~CCScrollView() { m_pTouches->release(); }

CCScrollView* CCScrollView::create(CCSize size, CCNode* container) {
    return createInitialised<CCScrollView>([&](CCScrollView* view) { return view->initWithViewSize(size, container); });
}

CCScrollView* CCScrollView::create() {
    return createInitialised<CCScrollView>([](CCScrollView* view) { return view->init(); });
}

bool CCScrollView::init() { return initWithViewSize(CCSize(200, 200), nullptr); }

bool CCScrollView::initWithViewSize(CCSize size, CCNode* container) {
    if (!CCLayer::init()) {
        return false;
    }
    if (m_pContainer != nullptr && m_pContainer->getParent() == this) {
        removeChild(m_pContainer, true); // a second init replaces the first container
    }
    // Set before the addChild below, which compares its argument with m_pContainer to decide where
    // the node goes. The view takes no reference of its own here.
    m_pContainer = container;
    if (m_pContainer == nullptr) {
        m_pContainer = CCLayer::create();
        m_pContainer->ignoreAnchorPointForPosition(false);
        m_pContainer->setAnchorPoint(CCPoint(0, 0));
    }
    setViewSize(size);
    setTouchEnabled(true);
    m_pDelegate = nullptr;
    m_bBounceable = true;
    m_bClippingToBounds = true;
    m_eDirection = kCCScrollViewDirectionBoth;
    m_pContainer->setPosition(CCPoint(0, 0));
    m_fTouchLength = 0;
    addChild(m_pContainer);
    // Both limits at 1 lock the zoom: setZoomScale(2) is clamped back to 1 until setMinScale or
    // setMaxScale widens the range.
    m_fMinScale = m_fMaxScale = 1;
    return true;
}

void CCScrollView::setViewSize(CCSize size) {
    m_tViewSize = size;
    // The call is qualified because this class's own setContentSize resizes the container. The
    // layer itself must carry the view size instead.
    CCNode::setContentSize(size);
}

void CCScrollView::setContainer(CCNode* container) {
    if (container == nullptr) {
        return; // ignored: a null container leaves the current one in place
    }
    container->retain(); // it may be a child that the clean-up below removes
    removeAllChildrenWithCleanup(true);
    // The pointer must change before addChild runs. Otherwise addChild would take the new node for
    // ordinary content and put it inside the old container.
    m_pContainer = container;
    m_pContainer->ignoreAnchorPointForPosition(false);
    m_pContainer->setAnchorPoint(CCPoint(0, 0));
    addChild(m_pContainer);
    container->release();
    setViewSize(m_tViewSize);
}

// Brings the view's window into the container's coordinates and tests the node's bounding box
// against it, so the answer holds for direct children of the container. With offset (-100, 0),
// scale 2 and a 200 x 200 view, the window is (50, 0) with size 100 x 100.
bool CCScrollView::isNodeVisible(CCNode* node) {
    if (node == nullptr || m_pContainer == nullptr) {
        return false; // a null node, or a view without a container, shows nothing
    }
    const CCPoint offset = getContentOffset();
    const float scale = getZoomScale();
    const CCRect viewRect(-offset.x / scale, -offset.y / scale, m_tViewSize.width / scale, m_tViewSize.height / scale);
    return viewRect.intersectsRect(node->boundingBox());
}

void CCScrollView::pause(CCObject*) {
    if (m_pContainer == nullptr) {
        return; // an uninitialised view has nothing to pause
    }
    // Only the container and its direct children are walked. The view's own schedules, such as
    // deaccelerateScrolling and performedAnimatedScroll, belong to the view and are not paused by
    // this.
    m_pContainer->pauseSchedulerAndActions();
    if (CCArray* children = m_pContainer->getChildren()) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            static_cast<CCNode*>(children->objectAtIndex(i))->pauseSchedulerAndActions();
        }
    }
}

void CCScrollView::resume(CCObject*) {
    if (m_pContainer == nullptr) {
        return; // an uninitialised view has nothing to resume
    }
    if (CCArray* children = m_pContainer->getChildren()) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            static_cast<CCNode*>(children->objectAtIndex(i))->resumeSchedulerAndActions();
        }
    }
    m_pContainer->resumeSchedulerAndActions();
}

void CCScrollView::setTouchEnabled(bool enabled) {
    CCLayer::setTouchEnabled(enabled);
    if (!enabled) {
        m_bDragging = false;
        m_bTouchMoved = false;
        // A touch still held at this moment would otherwise count in ccTouchBegan once touches are
        // enabled again, and a fresh single finger would be taken for a pinch.
        m_pTouches->removeAllObjects();
    }
}

void CCScrollView::registerWithTouchDispatcher() {
    if (CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher()) {
        dispatcher->addTargetedDelegate(this, getTouchPriority(), false);
    }
}

// --- offsets -------------------------------------------------------------------

CCPoint CCScrollView::getContentOffset() { return m_pContainer ? m_pContainer->getPosition() : CCPoint(0, 0); }

void CCScrollView::setContentOffset(CCPoint offset, bool animated) {
    if (m_pContainer == nullptr) {
        return; // an uninitialised view has no content to move
    }
    // The animated path returns before the clamp below, so its target is used as given even when
    // the view does not bounce. Its delegate calls come from the scheduled
    // performedAnimatedScroll.
    if (animated) {
        setContentOffsetInDuration(offset, kBounceDuration);
        return;
    }
    if (!m_bBounceable) {
        const CCPoint minOffset = minContainerOffset();
        const CCPoint maxOffset = maxContainerOffset();
        // With a 200-point view over 500 points of content the range is -300 to 0, so -350 becomes
        // -300 and 40 becomes 0. The lower bound is applied last and wins when content smaller
        // than the view makes it the greater of the two.
        offset.x = std::max(minOffset.x, std::min(maxOffset.x, offset.x));
        offset.y = std::max(minOffset.y, std::min(maxOffset.y, offset.y));
    }
    m_pContainer->setPosition(offset);
    if (m_pDelegate != nullptr) {
        m_pDelegate->scrollViewDidScroll(this);
    }
}

// The move runs as an action on the container, while a schedule on the view tells the delegate
// about it step by step. The callback at the end of the sequence takes that schedule down again,
// so the two must stay paired.
void CCScrollView::setContentOffsetInDuration(CCPoint offset, float duration) {
    if (m_pContainer == nullptr) {
        return; // an uninitialised view has no content to move
    }
    CCFiniteTimeAction* scroll = CCMoveTo::create(duration, offset);
    CCFiniteTimeAction* expire = CCCallFuncN::create(this, callfuncN_selector(CCScrollView::stoppedAnimatedScroll));
    m_pContainer->runAction(CCSequence::create(scroll, expire, nullptr));
    schedule(schedule_selector(CCScrollView::performedAnimatedScroll));
}

void CCScrollView::performedAnimatedScroll(float) {
    // During a drag ccTouchMoved already reports through setContentOffset, so this reporter
    // removes itself.
    if (m_bDragging) {
        unschedule(schedule_selector(CCScrollView::performedAnimatedScroll));
        return;
    }
    if (m_pDelegate != nullptr) {
        m_pDelegate->scrollViewDidScroll(this);
    }
}

void CCScrollView::stoppedAnimatedScroll(CCNode*) {
    unschedule(schedule_selector(CCScrollView::performedAnimatedScroll));
    // One last report, so that the delegate also hears of the final position.
    if (m_pDelegate != nullptr) {
        m_pDelegate->scrollViewDidScroll(this);
    }
}

// The offset at which the content's far edge meets the view's far edge, using the scaled size. A
// 200-point view over 500 points gives -300 at scale 1 and -800 at scale 2. Content of 100 points
// gives +100, above the maximum of 0, and callers that clamp must allow for that reversed range.
CCPoint CCScrollView::minContainerOffset() {
    if (m_pContainer == nullptr) {
        return CCPoint(0, 0);
    }
    const CCSize& size = m_pContainer->getContentSize();
    return CCPoint(m_tViewSize.width - size.width * m_pContainer->getScaleX(),
                   m_tViewSize.height - size.height * m_pContainer->getScaleY());
}

CCPoint CCScrollView::maxContainerOffset() { return CCPoint(0, 0); }

// Stores how far coasting may overshoot when the view bounces. A 200-point view over 500 points of
// content has an inset of 40, so the limits are 40 and -340. The values are kept, not computed on
// demand: setContentSize refreshes them, and after other changes of size or scale they stay as
// they were until this is called.
void CCScrollView::updateInset() {
    if (m_pContainer == nullptr) {
        return; // an uninitialised view has no content to bound
    }
    const CCPoint inset(kInsetRatio * m_tViewSize.width, kInsetRatio * m_tViewSize.height);
    m_fMaxInset = maxContainerOffset() + inset;
    m_fMinInset = minContainerOffset() - inset;
}

const CCSize& CCScrollView::getContentSize() const {
    // Static because the function returns a reference, which must outlive the call.
    static const CCSize none;
    return m_pContainer ? m_pContainer->getContentSize() : none;
}

void CCScrollView::setContentSize(const CCSize& size) {
    // A size set before there is a container is dropped, not remembered for later.
    if (m_pContainer != nullptr) {
        m_pContainer->setContentSize(size);
        updateInset();
    }
}

void CCScrollView::relocateContainer(bool animated) {
    const CCPoint oldPoint = m_pContainer->getPosition();
    const CCPoint minOffset = minContainerOffset();
    const CCPoint maxOffset = maxContainerOffset();
    float newX = oldPoint.x;
    float newY = oldPoint.y;
    // x first: content narrower than the view settles flush left, and
    // content lower than the view flush with the view's top.
    if (m_eDirection == kCCScrollViewDirectionBoth || m_eDirection == kCCScrollViewDirectionHorizontal) {
        // The upper bound is applied last here, and the lower bound last for y below. For content
        // of 100 in a view of 200 the bounds are 100 and 0, so x ends at 0 and y at 100. Swapping
        // the nesting would change where small content rests.
        newX = std::min(maxOffset.x, std::max(minOffset.x, newX));
    }
    if (m_eDirection == kCCScrollViewDirectionBoth || m_eDirection == kCCScrollViewDirectionVertical) {
        newY = std::max(minOffset.y, std::min(maxOffset.y, newY));
    }
    // Content already in range is left alone, which avoids an idle animation and needless delegate
    // calls.
    if (newX != oldPoint.x || newY != oldPoint.y) {
        setContentOffset(CCPoint(newX, newY), animated);
    }
}

// One step of coasting after a drag: it repeats the last drag step, shrinks it, and hands over to
// relocateContainer when the motion is slow or a limit is reached. A new finger sets m_bDragging,
// which ends the coasting on the next call.
void CCScrollView::deaccelerateScrolling(float) {
    if (m_bDragging) {
        unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        return;
    }
    m_pContainer->setPosition(m_pContainer->getPosition() + m_tScrollDistance);
    // Taken before setContentOffset, which may clamp the position of a view that does not bounce.
    // The limit test below thus sees how far the step really went.
    const CCPoint reached = m_pContainer->getPosition();
    CCPoint maxInset = m_fMaxInset;
    CCPoint minInset = m_fMinInset;
    if (!m_bBounceable) {
        maxInset = maxContainerOffset();
        minInset = minContainerOffset();
    }
    m_tScrollDistance = m_tScrollDistance * kScrollDeaccelRate;
    // The container is already there; this call applies the clamp and tells the delegate.
    setContentOffset(m_pContainer->getPosition(), false);
    const bool slow =
        std::fabs(m_tScrollDistance.x) <= kScrollDeaccelDist && std::fabs(m_tScrollDistance.y) <= kScrollDeaccelDist;
    // With stored insets of 40 and -340, coasting stops at or beyond either value, and
    // relocateContainer then slides the content back to 0 or -300.
    const bool atLimit =
        reached.x >= maxInset.x || reached.x <= minInset.x || reached.y >= maxInset.y || reached.y <= minInset.y;
    if (slow || atLimit) {
        unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        relocateContainer(true);
    }
}

// --- zoom ------------------------------------------------------------------------

float CCScrollView::getZoomScale() { return m_pContainer ? m_pContainer->getScale() : 1.0f; }

// Scales the container about a centre by noting which container point lies there, scaling, and
// moving the container by the drift. With the view and container at the world origin and centre
// (100, 100), going from 1 to 2 carries that point to (200, 200), so the container shifts by
// (-100, -100).
void CCScrollView::setZoomScale(float scale) {
    if (m_pContainer == nullptr || m_pContainer->getScale() == scale) {
        return;
    }
    CCPoint center;
    if (m_fTouchLength == 0) {
        center = convertToWorldSpace(CCPoint(m_tViewSize.width * 0.5f, m_tViewSize.height * 0.5f));
    } else {
        center = m_tTouchPoint;
    }
    const CCPoint oldCenter = m_pContainer->convertToNodeSpace(center);
    m_pContainer->setScale(std::max(m_fMinScale, std::min(m_fMaxScale, scale)));
    const CCPoint newCenter = m_pContainer->convertToWorldSpace(oldCenter);
    const CCPoint shift = center - newCenter;
    // The delegate hears of the zoom before the shift is applied; the scroll report from
    // setContentOffset follows with the corrected position.
    if (m_pDelegate != nullptr) {
        m_pDelegate->scrollViewDidZoom(this);
    }
    setContentOffset(m_pContainer->getPosition() + shift, false);
}

void CCScrollView::setZoomScale(float scale, bool animated) {
    if (animated) {
        setZoomScaleInDuration(scale, kBounceDuration);
    } else {
        setZoomScale(scale);
    }
}

void CCScrollView::setZoomScaleInDuration(float scale, float duration) {
    if (duration > 0) {
        if (m_pContainer != nullptr && m_pContainer->getScale() != scale) {
            // The tween runs on the view because its steps come back through updateTweenAction to
            // setZoomScale. Each step is therefore clamped and recentred like a direct call.
            runAction(CCActionTween::create(duration, "zoomScale", m_pContainer->getScale(), scale));
        }
    } else {
        setZoomScale(scale);
    }
}

void CCScrollView::updateTweenAction(float value, const char* key) {
    if (key != nullptr && std::strcmp(key, "zoomScale") == 0) {
        setZoomScale(value);
    }
}

// --- children and drawing --------------------------------------------------------

void CCScrollView::addChild(CCNode* child, int zOrder, int tag) {
    if (child == nullptr) {
        return; // ignored: a null child is not added
    }
    // Container and content alike are placed by their bottom-left corner, whatever anchor the
    // caller had set; the offset arithmetic relies on this for the container.
    child->ignoreAnchorPointForPosition(false);
    child->setAnchorPoint(CCPoint(0, 0));
    // Any node but the container goes into the container, so that it scrolls and zooms with it.
    // The container itself goes to the layer through the qualified base call. With no container
    // set, the child is not added.
    if (m_pContainer != child) {
        if (m_pContainer != nullptr) {
            m_pContainer->addChild(child, zOrder, tag);
        }
    } else {
        CCLayer::addChild(child, zOrder, tag);
    }
}

void CCScrollView::addChild(CCNode* child, int zOrder) {
    if (child != nullptr) {
        addChild(child, zOrder, child->getTag());
    }
}

void CCScrollView::addChild(CCNode* child) {
    if (child != nullptr) {
        addChild(child, child->getZOrder(), child->getTag());
    }
}

CCRect CCScrollView::getViewRect() {
    CCPoint screenPos = convertToWorldSpace(CCPoint(0, 0));
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    // Only scales are multiplied up the chain, so the size of the rectangle takes no account of
    // rotation.
    for (CCNode* p = m_pParent; p != nullptr; p = p->getParent()) {
        scaleX *= p->getScaleX();
        scaleY *= p->getScaleY();
    }
    // Scissor and hit tests need a positive size. With a scale of -1, a width of 200 and the
    // origin at x = 300, the view covers 100 to 300, so the origin moves to 100 and the scale
    // becomes 1.
    if (scaleX < 0) {
        screenPos.x += m_tViewSize.width * scaleX;
        scaleX = -scaleX;
    }
    if (scaleY < 0) {
        screenPos.y += m_tViewSize.height * scaleY;
        scaleY = -scaleY;
    }
    return CCRect(screenPos.x, screenPos.y, m_tViewSize.width * scaleX, m_tViewSize.height * scaleY);
}

void CCScrollView::beforeDraw() {
    if (!m_bClippingToBounds) {
        return;
    }
    // Records for afterDraw whether a scissor was already active: if so, its rectangle is put
    // back, otherwise the test is switched off. Each view keeps its own saved rectangle, which
    // lets scroll views nest.
    m_bScissorRestored = false;
    const CCRect frame = getViewRect();
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    if (view->isScissorEnabled()) {
        m_bScissorRestored = true;
        m_tParentScissorRect = view->getScissorRect();
        if (frame.intersectsRect(m_tParentScissorRect)) {
            // The overlap of both rectangles, so a nested view cannot draw outside its parent's
            // clip. A frame from (50, 50) to (150, 150) in a parent clip from (0, 0) to (100, 100)
            // leaves (50, 50) with size 50 x 50.
            const float x = std::max(frame.getMinX(), m_tParentScissorRect.getMinX());
            const float y = std::max(frame.getMinY(), m_tParentScissorRect.getMinY());
            const float xx = std::min(frame.getMaxX(), m_tParentScissorRect.getMaxX());
            const float yy = std::min(frame.getMaxY(), m_tParentScissorRect.getMaxY());
            view->setScissorInPoints(x, y, xx - x, yy - y);
        }
    } else {
        glEnable(GL_SCISSOR_TEST);
        view->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }
}

void CCScrollView::afterDraw() {
    // The flag must have the same value as in beforeDraw; changing it while the children are being
    // visited would leave the scissor state unbalanced.
    if (!m_bClippingToBounds) {
        return;
    }
    if (m_bScissorRestored) {
        CCEGLView::sharedOpenGLView()->setScissorInPoints(m_tParentScissorRect.origin.x, m_tParentScissorRect.origin.y,
                                                          m_tParentScissorRect.size.width,
                                                          m_tParentScissorRect.size.height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void CCScrollView::visit() {
    if (!m_bVisible) {
        return;
    }
    kmGLPushMatrix();
    CCGridBase* grid = drawingGrid();
    if (grid != nullptr) {
        // Held until afterDraw below, so the grid outlives a child that drops it from the node
        // during its visit.
        grid->retain();
        grid->beforeDraw();
        transformAncestors();
    }
    transform();
    beforeDraw();
    if (m_pChildren != nullptr && m_pChildren->count() > 0) {
        // The loop below stops at the first child with a z-order of 0 or more, which is right only
        // for a sorted list. Children below 0 are drawn before the layer itself, the others after
        // it.
        sortAllChildren();
        unsigned int i = 0;
        for (; i < m_pChildren->count(); ++i) {
            auto* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
            if (child->getZOrder() >= 0) {
                break;
            }
            child->visit();
        }
        draw();
        for (; i < m_pChildren->count(); ++i) {
            static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->visit();
        }
    } else {
        draw();
    }
    // The clip comes down before the grid draws its result, so that drawing is not cut to the
    // view's rectangle.
    afterDraw();
    if (grid != nullptr) {
        grid->afterDraw(this);
        grid->release();
    }
    kmGLPopMatrix();
}

// --- touches ---------------------------------------------------------------------

bool CCScrollView::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!isVisible() || m_pContainer == nullptr) {
        return false;
    }
    const CCRect frame = getViewRect();
    // The touch goes through container space and back to world space to be compared with the
    // world-space frame. Once a drag has passed its threshold no further finger is accepted, so a
    // pinch has to start before that.
    if (m_pTouches->count() > 2 || m_bTouchMoved ||
        !frame.containsPoint(m_pContainer->convertToWorldSpace(m_pContainer->convertTouchToNodeSpace(touch)))) {
        return false;
    }
    if (!m_pTouches->containsObject(touch)) {
        m_pTouches->addObject(touch);
    }
    if (m_pTouches->count() == 1) {
        m_tTouchPoint = convertTouchToNodeSpace(touch);
        m_bTouchMoved = false;
        m_bDragging = true;
        // Clears the step left from the previous drag, so a tap during coasting does not pass old
        // speed on.
        m_tScrollDistance = CCPoint(0, 0);
        m_fTouchLength = 0;
    } else if (m_pTouches->count() == 2) {
        auto* first = static_cast<CCTouch*>(m_pTouches->objectAtIndex(0));
        auto* second = static_cast<CCTouch*>(m_pTouches->objectAtIndex(1));
        m_tTouchPoint = ccpMidpoint(convertTouchToNodeSpace(first), convertTouchToNodeSpace(second));
        // The length is measured in the container's own space, which ccTouchMoved depends on when
        // it turns it into a scale.
        m_fTouchLength =
            ccpDistance(m_pContainer->convertTouchToNodeSpace(first), m_pContainer->convertTouchToNodeSpace(second));
        // This selects the pinch branch in ccTouchMoved. It stays false when one of the two
        // fingers lifts, so the remaining finger does not start to drag.
        m_bDragging = false;
    }
    return true;
}

void CCScrollView::ccTouchMoved(CCTouch* touch, CCEvent*) {
    if (!isVisible() || m_pContainer == nullptr || !m_pTouches->containsObject(touch)) {
        return;
    }
    if (m_pTouches->count() == 1 && m_bDragging) {
        const CCRect frame = getViewRect();
        const CCPoint newPoint = convertTouchToNodeSpace(touch);
        CCPoint moveDistance = newPoint - m_tTouchPoint;
        float distance = 0;
        if (m_eDirection == kCCScrollViewDirectionVertical) {
            distance = moveDistance.y;
        } else if (m_eDirection == kCCScrollViewDirectionHorizontal) {
            distance = moveDistance.x;
        } else {
            distance = std::sqrt(moveDistance.x * moveDistance.x + moveDistance.y * moveDistance.y);
        }
        // m_tTouchPoint is left as it was, so slow small moves add up from the point of first
        // contact until they reach the threshold.
        if (!m_bTouchMoved && std::fabs(pointsToInches(distance)) < kMoveInch) {
            return; // not yet a drag
        }
        if (!m_bTouchMoved) {
            // The way to the threshold is used up without scrolling: if the finger is 10 points
            // away when the drag starts, the content stays put, and a further 3 points scroll it
            // by 3.
            moveDistance = CCPoint(0, 0); // the first step does not jump
        }
        m_tTouchPoint = newPoint;
        m_bTouchMoved = true;
        // Outside the view the touch point still follows the finger but the content does not move,
        // so there is no jump when the finger returns.
        if (frame.containsPoint(convertToWorldSpace(newPoint))) {
            if (m_eDirection == kCCScrollViewDirectionVertical) {
                moveDistance = CCPoint(0, moveDistance.y);
            } else if (m_eDirection == kCCScrollViewDirectionHorizontal) {
                moveDistance = CCPoint(moveDistance.x, 0);
            }
            // The latest step doubles as the speed with which deaccelerateScrolling starts after
            // release.
            m_tScrollDistance = moveDistance;
            setContentOffset(m_pContainer->getPosition() + moveDistance, false);
        }
    } else if (m_pTouches->count() == 2 && !m_bDragging) {
        auto* first = static_cast<CCTouch*>(m_pTouches->objectAtIndex(0));
        auto* second = static_cast<CCTouch*>(m_pTouches->objectAtIndex(1));
        const float length =
            ccpDistance(m_pContainer->convertTouchToNodeSpace(first), m_pContainer->convertTouchToNodeSpace(second));
        // m_fTouchLength keeps its starting value because the container's scale is already in the
        // new length. Fingers going from 100 to 150 points apart at scale 1 give 1.5; the next
        // event at 150 measures 150 / 1.5 = 100, a ratio of 1, and the scale holds, limits
        // permitting. The test also avoids dividing by zero when both fingers start on one spot.
        if (m_fTouchLength != 0) {
            setZoomScale(getZoomScale() * length / m_fTouchLength);
        }
    }
}

void CCScrollView::ccTouchEnded(CCTouch* touch, CCEvent*) {
    if (!isVisible()) {
        return;
    }
    if (m_pTouches->containsObject(touch)) {
        // Tested before the touch is removed, so a count of 1 means the last finger is lifting.
        // The flags are cleared below before the first scheduled step runs; with m_bDragging still
        // set, that step would cancel itself.
        if (m_pTouches->count() == 1 && m_bTouchMoved) {
            schedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        }
        m_pTouches->removeObject(touch);
    }
    if (m_pTouches->count() == 0) {
        m_bDragging = false;
        m_bTouchMoved = false;
    }
}

void CCScrollView::ccTouchCancelled(CCTouch* touch, CCEvent*) {
    if (!isVisible()) {
        return;
    }
    // Unlike a lifted finger, a cancelled touch starts no coasting.
    m_pTouches->removeObject(touch);
    if (m_pTouches->count() == 0) {
        m_bDragging = false;
        m_bTouchMoved = false;
    }
}

} // namespace engine::extension

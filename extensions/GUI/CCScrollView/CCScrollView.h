// CCScrollView: a layer that shows a window (the view size) onto a larger
// container node. One finger drags the container, past a small threshold
// measured in inches of screen; on release it decelerates by 5 % a frame and
// then slides back into range over 0.15 s. Two fingers pinch-zoom it between
// the minimum and maximum scale. Drawing is clipped to the view rectangle
// with the GL scissor test, intersected with a scissor a parent scroll view
// has already set and restored afterwards.
//
// Offsets are the container's position: (0, 0) shows the container's
// bottom-left corner at the view's bottom-left corner, and they grow negative
// towards the content's far end. The bounce insets reach 20 % of the view
// beyond either end.
#pragma once

#include "actions/CCActionTween.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

namespace engine {
class CCArray;
class CCTouch;
class CCEvent;
} // namespace engine

namespace engine::extension {

enum CCScrollViewDirection {
    kCCScrollViewDirectionHorizontal = 0,
    kCCScrollViewDirectionVertical = 1,
    kCCScrollViewDirectionBoth = 2,
};

class CCScrollView;

class CCScrollViewDelegate {
public:
    virtual ~CCScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(CCScrollView* view) = 0;
    virtual void scrollViewDidZoom(CCScrollView* view) = 0;
};

class CCScrollView : public CCLayer, public CCActionTweenDelegate {
public:
    CCScrollView();
    ~CCScrollView() override;

    // A view of size over the container (a new layer when null).
    static CCScrollView* create(CCSize size, CCNode* container = nullptr);
    // A 200 x 200 view over a new layer.
    static CCScrollView* create();

    bool init() override;
    bool initWithViewSize(CCSize size, CCNode* container = nullptr);

    void setViewSize(CCSize size);
    CCSize getViewSize() const { return m_tViewSize; }
    CCNode* getContainer() const { return m_pContainer; }
    // Replaces every child of the view by the node (null is ignored).
    void setContainer(CCNode* container);

    CCPoint getContentOffset();
    void setContentOffset(CCPoint offset, bool animated = false);
    void setContentOffsetInDuration(CCPoint offset, float duration);
    CCPoint minContainerOffset();
    CCPoint maxContainerOffset();

    float getZoomScale();
    void setZoomScale(float scale);
    void setZoomScale(float scale, bool animated);
    void setZoomScaleInDuration(float scale, float duration);
    void setMinScale(float scale) { m_fMinScale = scale; }
    void setMaxScale(float scale) { m_fMaxScale = scale; }

    // The container's size; setting it recomputes the bounce insets.
    const CCSize& getContentSize() const override;
    void setContentSize(const CCSize& size) override;

    void updateInset();
    bool isNodeVisible(CCNode* node);
    // Pauses (resumes) the schedules and actions of the container and its
    // children.
    void pause(CCObject* sender);
    void resume(CCObject* sender);

    virtual void setDirection(CCScrollViewDirection direction) { m_eDirection = direction; }
    CCScrollViewDirection getDirection() const { return m_eDirection; }
    void setBounceable(bool bounceable) { m_bBounceable = bounceable; }
    bool isBounceable() const { return m_bBounceable; }
    void setClippingToBounds(bool clipping) { m_bClippingToBounds = clipping; }
    bool isClippingToBounds() const { return m_bClippingToBounds; }
    bool isDragging() const { return m_bDragging; }
    bool isTouchMoved() const { return m_bTouchMoved; }
    CCScrollViewDelegate* getDelegate() const { return m_pDelegate; }
    void setDelegate(CCScrollViewDelegate* delegate) { m_pDelegate = delegate; }

    void addChild(CCNode* child, int zOrder, int tag) override;
    void addChild(CCNode* child, int zOrder) override;
    void addChild(CCNode* child) override;
    void visit() override;

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;
    // Targeted at the layer's priority, not swallowing.
    void registerWithTouchDispatcher() override;
    // Disabling also drops every touch the view holds.
    void setTouchEnabled(bool enabled) override;

    // The animated zoom's steps ("zoomScale").
    void updateTweenAction(float value, const char* key) override;

    // The view's rectangle in world space, the scales of every ancestor
    // applied (a negative scale flips the origin to the other side).
    CCRect getViewRect();

    // The drag threshold, in inches of screen.
    static constexpr float kMoveInch = 7.0f / 160.0f;

protected:
    void relocateContainer(bool animated);
    void deaccelerateScrolling(float dt);
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll(CCNode* node);
    // The clip around the children, set up and taken down by visit.
    void beforeDraw();
    void afterDraw();

    CCScrollViewDelegate* m_pDelegate = nullptr;
    CCScrollViewDirection m_eDirection = kCCScrollViewDirectionBoth;
    bool m_bDragging = false;
    CCNode* m_pContainer = nullptr;
    bool m_bTouchMoved = false;
    CCPoint m_fMaxInset;
    CCPoint m_fMinInset;
    bool m_bBounceable = false;
    bool m_bClippingToBounds = false;
    CCPoint m_tScrollDistance;
    CCPoint m_tTouchPoint;
    float m_fTouchLength = 0;
    CCArray* m_pTouches = nullptr;
    CCSize m_tViewSize;
    float m_fMinScale = 0;
    float m_fMaxScale = 0;
    CCRect m_tParentScissorRect;
    bool m_bScissorRestored = false;
};

} // namespace engine::extension

namespace engine {
// The script bindings name enumerations in the engine namespace.
using extension::CCScrollViewDirection;
} // namespace engine

// The action base: an object started on a node, stepped once a frame, asked
// whether it is done and stopped. CCFiniteTimeAction adds a duration and
// reverse(). Copies made by copyWithZone belong to the caller (not
// autoreleased).
#pragma once

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

namespace engine {

class CCNode;
class CCActionInterval;

// The tag of an untagged action; the tag operations reject it.
constexpr int kCCActionTagInvalid = -1;

class CCAction : public CCObject {
public:
    CCAction();
    ~CCAction() override;

    static CCAction* create();

    CCObject* copyWithZone(CCZone* zone) override;

    // True in the base class.
    virtual bool isDone();
    // Sets the target and the original target.
    virtual void startWithTarget(CCNode* target);
    // Clears the target; the original target stays.
    virtual void stop();
    virtual void step(float dt);
    void update(float time) override;

    CCNode* getTarget() const { return m_pTarget; }
    void setTarget(CCNode* target) { m_pTarget = target; }
    CCNode* getOriginalTarget() const { return m_pOriginalTarget; }
    void setOriginalTarget(CCNode* target) { m_pOriginalTarget = target; }
    int getTag() const { return m_nTag; }
    void setTag(int tag) { m_nTag = tag; }

protected:
    CCNode* m_pOriginalTarget;
    CCNode* m_pTarget;
    int m_nTag;
};

class CCFiniteTimeAction : public CCAction {
public:
    CCFiniteTimeAction() : m_fDuration(0) {}

    float getDuration() const { return m_fDuration; }
    void setDuration(float duration) { m_fDuration = duration; }

    // Null in the base class, with a log line; reversible actions override it.
    virtual CCFiniteTimeAction* reverse();

protected:
    float m_fDuration;
};

// Runs an inner interval action at a scaled speed (0 halts it).
class CCSpeed : public CCAction {
public:
    ~CCSpeed() override;

    static CCSpeed* create(CCActionInterval* action, float speed);
    bool initWithAction(CCActionInterval* action, float speed);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() override;
    // A speed action around the inner action's reverse, at the same speed.
    virtual CCSpeed* reverse();

    float getSpeed() const { return m_fSpeed; }
    void setSpeed(float speed) { m_fSpeed = speed; }
    CCActionInterval* getInnerAction() const { return m_pInnerAction; }
    void setInnerAction(CCActionInterval* action);

protected:
    float m_fSpeed = 0;
    CCActionInterval* m_pInnerAction = nullptr;
};

// Keeps its target (a layer) scrolled so that the followed node stays in the
// middle of the screen, within an optional world rectangle.
class CCFollow : public CCAction {
public:
    ~CCFollow() override;

    // A zero rectangle means no boundary.
    static CCFollow* create(CCNode* followedNode, const CCRect& rect = CCRectZero);
    bool initWithTarget(CCNode* followedNode, const CCRect& rect = CCRectZero);

    // The copy follows the same node within the same rectangle.
    CCObject* copyWithZone(CCZone* zone) override;
    void step(float dt) override;
    // Also done when there is no followed node.
    bool isDone() override;
    void stop() override;

    bool isBoundarySet() const { return m_bBoundarySet; }
    // Stores the flag only.
    void setBoudarySet(bool value) { m_bBoundarySet = value; }

protected:
    CCNode* m_pobFollowedNode = nullptr;
    bool m_bBoundarySet = false;
    bool m_bBoundaryFullyCovered = false;
    CCPoint m_obHalfScreenSize;
    CCPoint m_obFullScreenSize;
    float m_fLeftBoundary = 0;
    float m_fRightBoundary = 0;
    float m_fTopBoundary = 0;
    float m_fBottomBoundary = 0;
    CCRect m_obWorldRect;
};

} // namespace engine

// The action base: an object started on a node, stepped once a frame, asked
// whether it is done and stopped. CCFiniteTimeAction adds a duration and
// reverse(). Copies made by copyWithZone belong to the caller (not
// autoreleased).
#pragma once

#include "cocoa/CCObject.h"

namespace engine {

class CCNode;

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

} // namespace engine

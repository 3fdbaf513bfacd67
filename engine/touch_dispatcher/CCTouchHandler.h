// The touch dispatcher's record of one delegate: its priority and, for
// targeted delegates, the swallow flag and the touches it has claimed.
#pragma once

#include "cocoa/CCObject.h"

namespace engine {

class CCSet;
class CCTouchDelegate;

class CCTouchHandler : public CCObject {
public:
    ~CCTouchHandler() override;

    CCTouchDelegate* getDelegate() const { return m_pDelegate; }
    void setDelegate(CCTouchDelegate* delegate);
    int getPriority() const { return m_nPriority; }
    void setPriority(int priority) { m_nPriority = priority; }
    int getEnabledSelectors() const { return m_nEnabledSelectors; }
    void setEnalbedSelectors(int value) { m_nEnabledSelectors = value; }

    // Precondition: the delegate is not null and is a CCObject; retains it.
    virtual bool initWithDelegate(CCTouchDelegate* delegate, int priority);

    static CCTouchHandler* handlerWithDelegate(CCTouchDelegate* delegate, int priority);

protected:
    CCTouchDelegate* m_pDelegate = nullptr;
    int m_nPriority = 0;
    int m_nEnabledSelectors = 0;
};

class CCStandardTouchHandler : public CCTouchHandler {
public:
    bool initWithDelegate(CCTouchDelegate* delegate, int priority) override;
    static CCStandardTouchHandler* handlerWithDelegate(CCTouchDelegate* delegate, int priority);
};

class CCTargetedTouchHandler : public CCTouchHandler {
public:
    ~CCTargetedTouchHandler() override;

    bool isSwallowsTouches() const { return m_bSwallowsTouches; }
    void setSwallowsTouches(bool swallows) { m_bSwallowsTouches = swallows; }
    CCSet* getClaimedTouches() const { return m_pClaimedTouches; }

    bool initWithDelegate(CCTouchDelegate* delegate, int priority, bool swallow);
    static CCTargetedTouchHandler* handlerWithDelegate(CCTouchDelegate* delegate, int priority, bool swallow);

private:
    using CCTouchHandler::initWithDelegate;
    bool m_bSwallowsTouches = false;
    CCSet* m_pClaimedTouches = nullptr;
};

// The delegate's CCObject base, or null when it has none.
CCObject* touchDelegateObject(CCTouchDelegate* delegate);

} // namespace engine

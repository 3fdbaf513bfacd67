/*
 * Ties a delegate's lifetime to its handler: initWithDelegate() retains the delegate and the
 * handler's destructor releases it. The delegate interface has no reference count, so both go
 * through touchDelegateObject(). Each factory checks the delegate, then builds and initialises its
 * own handler type; the targeted one also owns a set of claimed touches.
 */
#include "touch_dispatcher/CCTouchHandler.h"

#include "cocoa/CCSet.h"
#include "support/Create.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"

namespace engine {

// The two bases are unrelated, so only a dynamic cast can cross from one to the other through the
// complete object. Null gives null.
CCObject* touchDelegateObject(CCTouchDelegate* delegate) { return dynamic_cast<CCObject*>(delegate); }

namespace {
// Checked before allocating, so a refusal raised inside a script call leaks
// nothing.
void checkDelegate(CCTouchDelegate* delegate) {
    CCAssert(delegate != nullptr, "touch delegate should not be null");
    CCAssert(touchDelegateObject(delegate) != nullptr, "touch delegate must be an object");
}
} // namespace

CCTouchHandler::~CCTouchHandler() {
    if (m_pDelegate) {
        touchDelegateObject(m_pDelegate)->release();
    }
}

// Retains the new delegate before releasing the old, so setting the same one again cannot destroy
// it in between. A delegate that is not null must be a CCObject.
void CCTouchHandler::setDelegate(CCTouchDelegate* delegate) {
    if (delegate) {
        touchDelegateObject(delegate)->retain();
    }
    if (m_pDelegate) {
        touchDelegateObject(m_pDelegate)->release();
    }
    m_pDelegate = delegate;
}

bool CCTouchHandler::initWithDelegate(CCTouchDelegate* delegate, int priority) {
    checkDelegate(delegate);
    // Precondition: no delegate is held yet, as the pointer is overwritten without a release.
    m_pDelegate = delegate;
    touchDelegateObject(delegate)->retain();
    m_nPriority = priority;
    m_nEnabledSelectors = 0;
    return true;
}

CCTouchHandler* CCTouchHandler::handlerWithDelegate(CCTouchDelegate* delegate, int priority) {
    checkDelegate(delegate);
    return createInitialised<CCTouchHandler>(
        [&](CCTouchHandler* handler) { return handler->initWithDelegate(delegate, priority); });
}

bool CCStandardTouchHandler::initWithDelegate(CCTouchDelegate* delegate, int priority) {
    return CCTouchHandler::initWithDelegate(delegate, priority);
}

CCStandardTouchHandler* CCStandardTouchHandler::handlerWithDelegate(CCTouchDelegate* delegate, int priority) {
    checkDelegate(delegate);
    return createInitialised<CCStandardTouchHandler>(
        [&](CCStandardTouchHandler* handler) { return handler->initWithDelegate(delegate, priority); });
}

// The set is null if initialisation never got that far, which the macro tolerates.
CCTargetedTouchHandler::~CCTargetedTouchHandler() { CC_SAFE_RELEASE(m_pClaimedTouches); }

bool CCTargetedTouchHandler::initWithDelegate(CCTouchDelegate* delegate, int priority, bool swallow) {
    if (!CCTouchHandler::initWithDelegate(delegate, priority)) {
        return false;
    }
    // Created with one reference, which the destructor gives back.
    m_pClaimedTouches = new CCSet();
    m_bSwallowsTouches = swallow;
    return true;
}

CCTargetedTouchHandler* CCTargetedTouchHandler::handlerWithDelegate(CCTouchDelegate* delegate, int priority,
                                                                    bool swallow) {
    checkDelegate(delegate);
    return createInitialised<CCTargetedTouchHandler>(
        [&](CCTargetedTouchHandler* handler) { return handler->initWithDelegate(delegate, priority, swallow); });
}

} // namespace engine

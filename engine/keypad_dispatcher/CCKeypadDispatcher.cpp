#include "keypad_dispatcher/CCKeypadDispatcher.h"

#include "cocoa/CCArray.h"
#include "keypad_dispatcher/CCKeypadDelegate.h"

namespace engine {

CCKeypadDispatcher::CCKeypadDispatcher()
    : m_pDelegates(CCArray::create()), m_bLocked(false), m_bToAdd(false), m_bToRemove(false),
      m_pHandlersToAdd(ccCArrayNew(8)), m_pHandlersToRemove(ccCArrayNew(8)) {
    m_pDelegates->retain();
}

CCKeypadDispatcher::~CCKeypadDispatcher() {
    CC_SAFE_RELEASE(m_pDelegates);
    ccCArrayFree(m_pHandlersToAdd);
    ccCArrayFree(m_pHandlersToRemove);
}

void CCKeypadDispatcher::addDelegate(CCKeypadDelegate* delegate) {
    if (!delegate) {
        return;
    }
    if (m_bLocked) {
        ccCArrayAppendValue(m_pHandlersToAdd, delegate);
        m_bToAdd = true;
    } else {
        forceAddDelegate(delegate);
    }
}

void CCKeypadDispatcher::removeDelegate(CCKeypadDelegate* delegate) {
    if (!delegate) {
        return;
    }
    if (m_bLocked) {
        ccCArrayAppendValue(m_pHandlersToRemove, delegate);
        m_bToRemove = true;
    } else {
        forceRemoveDelegate(delegate);
    }
}

void CCKeypadDispatcher::forceAddDelegate(CCKeypadDelegate* delegate) {
    if (CCKeypadHandler* handler = CCKeypadHandler::handlerWithDelegate(delegate)) {
        m_pDelegates->addObject(handler);
    }
}

void CCKeypadDispatcher::forceRemoveDelegate(CCKeypadDelegate* delegate) {
    for (unsigned int i = 0; i < m_pDelegates->count(); ++i) {
        auto* handler = static_cast<CCKeypadHandler*>(m_pDelegates->objectAtIndex(i));
        if (!handler) {
            break;
        }
        if (handler->getDelegate() == delegate) {
            m_pDelegates->removeObjectAtIndex(i);
            return;
        }
    }
}

} // namespace engine

/*
 * Keeps a key delegate alive while a handler refers to it, by retaining and releasing the CCObject
 * that the delegate must also be.
 */
#include "keypad_dispatcher/CCKeypadDelegate.h"
#include "support/Create.h"

namespace engine {

namespace {
// A cast across to another base: it gives null when the concrete class does not also derive from
// CCObject.
CCObject* keypadObject(CCKeypadDelegate* delegate) { return dynamic_cast<CCObject*>(delegate); }

void checkDelegate(CCKeypadDelegate* delegate) {
    CCAssert(delegate != nullptr, "It's a wrong delegate!");
    CCAssert(keypadObject(delegate) != nullptr, "It's a wrong delegate!");
}
} // namespace

CCKeypadHandler::~CCKeypadHandler() {
    if (m_pDelegate) {
        keypadObject(m_pDelegate)->release();
    }
}

void CCKeypadHandler::setDelegate(CCKeypadDelegate* delegate) {
    // Retaining before releasing keeps the delegate alive when the same one is set again.
    if (delegate) {
        keypadObject(delegate)->retain();
    }
    if (m_pDelegate) {
        keypadObject(m_pDelegate)->release();
    }
    m_pDelegate = delegate;
}

bool CCKeypadHandler::initWithDelegate(CCKeypadDelegate* delegate) {
    checkDelegate(delegate);
    m_pDelegate = delegate;
    keypadObject(delegate)->retain();
    return true;
}

CCKeypadHandler* CCKeypadHandler::handlerWithDelegate(CCKeypadDelegate* delegate) {
    checkDelegate(delegate);
    return createInitialised<CCKeypadHandler>(
        [&](CCKeypadHandler* handler) { return handler->initWithDelegate(delegate); });
}

} // namespace engine

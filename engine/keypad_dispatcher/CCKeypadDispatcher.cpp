/*
 * Delivers the back and menu keys to registered delegates and lets them register or unregister
 * while a key is being handled. Each delegate is wrapped in a handler that retains it, and the
 * array of handlers keeps the order. Outside a dispatch, addDelegate and removeDelegate change
 * that array at once; during one, m_bLocked diverts them to two pending lists. dispatchKey walks
 * its own retained snapshot, then a local guard unlocks, releases the snapshot and applies the
 * pending removals before the additions.
 */
#include "keypad_dispatcher/CCKeypadDispatcher.h"

#include "cocoa/CCArray.h"
#include "keypad_dispatcher/CCKeypadDelegate.h"

#include <vector>

namespace engine {

CCKeypadDispatcher::CCKeypadDispatcher()
    : m_pDelegates(CCArray::create()), m_bLocked(false), m_bToAdd(false), m_bToRemove(false),
      m_pHandlersToAdd(ccCArrayNew(8)), m_pHandlersToRemove(ccCArrayNew(8)) {
    // The array from create() is autoreleased, so the dispatcher takes a reference of its own.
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
        // The removals are applied before the additions: one that undoes an
        // addition asked during the same key cancels it instead.
        const unsigned int added = ccCArrayGetIndexOfValue(m_pHandlersToAdd, delegate);
        // With a delegate registered once, adding and then removing it during a key leaves it
        // registered once. Removing and then adding it puts it on both lists, and it moves to the
        // end of the order.
        if (added != CC_INVALID_INDEX) {
            ccCArrayRemoveValueAtIndex(m_pHandlersToAdd, added);
        } else {
            ccCArrayAppendValue(m_pHandlersToRemove, delegate);
            m_bToRemove = true;
        }
    } else {
        forceRemoveDelegate(delegate);
    }
}

void CCKeypadDispatcher::forceAddDelegate(CCKeypadDelegate* delegate) {
    if (CCKeypadHandler* handler = CCKeypadHandler::handlerWithDelegate(delegate)) {
        m_pDelegates->addObject(handler);
    }
}

// Does not look at the lock. Called directly during a key, it changes the array at once, but the
// snapshot still calls the delegate, because only the pending list is checked there.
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

void CCKeypadDispatcher::dispatchKey(KeypadKey key) {
    // The nested key is dropped, not queued.
    if (m_bLocked) {
        return; // a delegate's own key handling cannot send a key
    }
    // The handlers of this key, held for it: a delegate may remove itself or
    // another (a layer that leaves the scene), and its handler's reference
    // is all that keeps it.
    std::vector<CCKeypadHandler*> handlers;
    for (unsigned int i = 0; i < m_pDelegates->count(); ++i) {
        auto* handler = static_cast<CCKeypadHandler*>(m_pDelegates->objectAtIndex(i));
        if (!handler) {
            break;
        }
        handler->retain();
        handlers.push_back(handler);
    }
    // Doing this in a destructor unlocks and applies the pending changes even if a delegate
    // throws. The guard must be declared after handlers, which it walks by reference: locals are
    // destroyed in reverse order.
    struct Lock {
        CCKeypadDispatcher& dispatcher;
        std::vector<CCKeypadHandler*>& held;
        ~Lock() {
            dispatcher.m_bLocked = false;
            for (CCKeypadHandler* handler : held) {
                handler->release();
            }
            if (dispatcher.m_bToRemove) {
                dispatcher.m_bToRemove = false;
                for (unsigned int i = 0; i < dispatcher.m_pHandlersToRemove->num; ++i) {
                    dispatcher.forceRemoveDelegate(
                        static_cast<CCKeypadDelegate*>(dispatcher.m_pHandlersToRemove->items[i]));
                }
                ccCArrayRemoveAllValues(dispatcher.m_pHandlersToRemove);
            }
            if (dispatcher.m_bToAdd) {
                dispatcher.m_bToAdd = false;
                for (unsigned int i = 0; i < dispatcher.m_pHandlersToAdd->num; ++i) {
                    dispatcher.forceAddDelegate(static_cast<CCKeypadDelegate*>(dispatcher.m_pHandlersToAdd->items[i]));
                }
                ccCArrayRemoveAllValues(dispatcher.m_pHandlersToAdd);
            }
        }
    } lock{*this, handlers};
    m_bLocked = true;
    for (CCKeypadHandler* handler : handlers) {
        CCKeypadDelegate* delegate = handler->getDelegate();
        // The delegate is null if its handler was given a null one through setDelegate.
        if (!delegate || ccCArrayContainsValue(m_pHandlersToRemove, delegate)) {
            continue; // removed by an earlier delegate of this key
        }
        if (key == KeypadKey::Back) {
            delegate->keyBackClicked();
        } else {
            delegate->keyMenuClicked();
        }
    }
}

} // namespace engine

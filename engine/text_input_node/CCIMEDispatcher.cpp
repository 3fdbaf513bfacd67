/*
 * Routes keyboard events to text receivers through one shared dispatcher, which holds raw pointers
 * and owns no receiver. Construction and destruction keep the list current; attaching picks the
 * one receiver that gets text and backspaces, while keyboard notices go to the whole list. The
 * attached pointer is changed before the matching did-callback runs, so a callback that asks the
 * dispatcher sees the new state.
 */
#include "text_input_node/CCIMEDispatcher.h"

#include <algorithm>
#include <list>
#include <vector>

namespace engine {

// The derived class is not constructed yet, so registering may only store the pointer and must
// call no virtual method on it.
CCIMEDelegate::CCIMEDelegate() { CCIMEDispatcher::sharedDispatcher()->addDelegate(this); }

CCIMEDelegate::~CCIMEDelegate() { CCIMEDispatcher::sharedDispatcher()->removeDelegate(this); }

bool CCIMEDelegate::attachWithIME() { return CCIMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this); }

bool CCIMEDelegate::detachWithIME() { return CCIMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this); }

class CCIMEDispatcher::Impl {
public:
    void init() { m_delegateWithIme = nullptr; }

    std::list<CCIMEDelegate*>::iterator findDelegate(CCIMEDelegate* delegate) {
        return std::find(m_delegateList.begin(), m_delegateList.end(), delegate);
    }

    std::list<CCIMEDelegate*> m_delegateList;
    // Null, or a receiver that was in the list when it attached; removeDelegate clears it so that
    // it does not outlive the registration.
    CCIMEDelegate* m_delegateWithIme = nullptr;
};

CCIMEDispatcher::CCIMEDispatcher() : m_pImpl(new Impl()) { m_pImpl->init(); }

CCIMEDispatcher::~CCIMEDispatcher() {
    delete m_pImpl;
    m_pImpl = nullptr;
}

CCIMEDispatcher* CCIMEDispatcher::sharedDispatcher() {
    static CCIMEDispatcher s_instance;
    return &s_instance;
}

void CCIMEDispatcher::addDelegate(CCIMEDelegate* delegate) {
    if (!delegate || !m_pImpl) {
        return;
    }
    if (m_pImpl->findDelegate(delegate) != m_pImpl->m_delegateList.end()) {
        return;
    }
    m_pImpl->m_delegateList.push_front(delegate);
}

// Calling this twice is harmless: a text field holding the keyboard leaves in its own destructor,
// and the base destructor's call then finds nothing.
void CCIMEDispatcher::removeDelegate(CCIMEDelegate* delegate) {
    if (!delegate || !m_pImpl) {
        return;
    }
    auto it = m_pImpl->findDelegate(delegate);
    if (it == m_pImpl->m_delegateList.end()) {
        return;
    }
    if (m_pImpl->m_delegateWithIme == delegate) {
        m_pImpl->m_delegateWithIme = nullptr;
    }
    m_pImpl->m_delegateList.erase(it);
}

bool CCIMEDispatcher::attachDelegateWithIME(CCIMEDelegate* delegate) {
    if (!m_pImpl || !delegate) {
        return false;
    }
    if (m_pImpl->findDelegate(delegate) == m_pImpl->m_delegateList.end()) {
        return false;
    }
    if (CCIMEDelegate* attached = m_pImpl->m_delegateWithIme) {
        // The attached one (possibly this very receiver) must let go first.
        if (!attached->canDetachWithIME() || !delegate->canAttachWithIME()) {
            return false;
        }
        m_pImpl->m_delegateWithIme = nullptr;
        // Only the notice is sent, not the old receiver's detachWithIME, so a text field losing
        // its place to another does not close the keyboard the newcomer is about to use.
        attached->didDetachWithIME();
        m_pImpl->m_delegateWithIme = delegate;
        delegate->didAttachWithIME();
        return true;
    }
    if (!delegate->canAttachWithIME()) {
        return false;
    }
    m_pImpl->m_delegateWithIme = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool CCIMEDispatcher::detachDelegateWithIME(CCIMEDelegate* delegate) {
    if (!m_pImpl || !delegate || m_pImpl->m_delegateWithIme != delegate) {
        return false;
    }
    if (!delegate->canDetachWithIME()) {
        return false;
    }
    m_pImpl->m_delegateWithIme = nullptr;
    delegate->didDetachWithIME();
    return true;
}

bool CCIMEDispatcher::detachForTouchAt(const CCPoint& location) {
    if (!m_pImpl || !m_pImpl->m_delegateWithIme) {
        return false;
    }
    CCIMEDelegate* attached = m_pImpl->m_delegateWithIme;
    // A receiver that keeps the default containsTouchLocation answers false, so a touch anywhere
    // asks it to let go.
    if (attached->containsTouchLocation(location)) {
        return false;
    }
    // Its own detach, not the dispatcher's: a text field closes the keyboard.
    return attached->detachWithIME();
}

void CCIMEDispatcher::dispatchInsertText(const char* text, int len) {
    if (!m_pImpl || !text || len <= 0 || !m_pImpl->m_delegateWithIme) {
        return;
    }
    // The receiver may detach itself during this call: a text field given "ab\ncd" inserts "ab",
    // then lets go at the line end unless its delegate handles that.
    m_pImpl->m_delegateWithIme->insertText(text, len);
}

void CCIMEDispatcher::dispatchDeleteBackward() {
    if (!m_pImpl || !m_pImpl->m_delegateWithIme) {
        return;
    }
    m_pImpl->m_delegateWithIme->deleteBackward();
}

template <typename Fn> void CCIMEDispatcher::notifyAll(Fn&& fn) {
    if (!m_pImpl) {
        return;
    }
    // A receiver may be made or destroyed by another's notice: walk a copy and
    // check each entry is still registered before calling it.
    std::vector<CCIMEDelegate*> snapshot(m_pImpl->m_delegateList.begin(), m_pImpl->m_delegateList.end());
    for (CCIMEDelegate* delegate : snapshot) {
        // The search compares addresses only, so it never touches a receiver that has already been
        // destroyed.
        if (!m_pImpl || m_pImpl->findDelegate(delegate) == m_pImpl->m_delegateList.end()) {
            continue;
        }
        fn(delegate);
    }
}

// The same info object goes to each receiver by non-const reference, so a change made by one is
// seen by those after it.
void CCIMEDispatcher::dispatchKeyboardWillShow(CCIMEKeyboardNotificationInfo& info) {
    notifyAll([&](CCIMEDelegate* d) { d->keyboardWillShow(info); });
}

void CCIMEDispatcher::dispatchKeyboardDidShow(CCIMEKeyboardNotificationInfo& info) {
    notifyAll([&](CCIMEDelegate* d) { d->keyboardDidShow(info); });
}

void CCIMEDispatcher::dispatchKeyboardWillHide(CCIMEKeyboardNotificationInfo& info) {
    notifyAll([&](CCIMEDelegate* d) { d->keyboardWillHide(info); });
}

void CCIMEDispatcher::dispatchKeyboardDidHide(CCIMEKeyboardNotificationInfo& info) {
    notifyAll([&](CCIMEDelegate* d) { d->keyboardDidHide(info); });
}

} // namespace engine

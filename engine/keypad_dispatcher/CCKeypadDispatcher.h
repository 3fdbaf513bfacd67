// The registry of keypad delegates (back and menu keys), in registration
// order. The desktop window hands it Escape as the back key and the
// keyboard's Menu key as the menu key while no text field holds the
// keyboard (platform/linux/CCEGLViewKeyboard.cpp); dispatchKey calls every
// registered delegate in turn.
#pragma once

#include "cocoa/CCObject.h"
#include "support/data_support/ccCArray.h"

namespace engine {

class CCArray;
class CCKeypadDelegate;

enum class KeypadKey { Back, Menu };

class CCKeypadDispatcher : public CCObject {
public:
    CCKeypadDispatcher();
    ~CCKeypadDispatcher() override;

    // Null is ignored; a delegate added twice gets two handlers. While a key
    // is dispatched, additions and removals wait until its last delegate ran.
    void addDelegate(CCKeypadDelegate* delegate);
    // Removes the first handler of the delegate; null is ignored.
    void removeDelegate(CCKeypadDelegate* delegate);
    void forceAddDelegate(CCKeypadDelegate* delegate);
    void forceRemoveDelegate(CCKeypadDelegate* delegate);

    // keyBackClicked or keyMenuClicked of every delegate registered when the
    // key came, in registration order, but one removed meanwhile.
    void dispatchKey(KeypadKey key);

    CCArray* getDelegates() const { return m_pDelegates; }

protected:
    CCArray* m_pDelegates;
    bool m_bLocked;
    bool m_bToAdd;
    bool m_bToRemove;
    _ccCArray* m_pHandlersToAdd;
    _ccCArray* m_pHandlersToRemove;
};

} // namespace engine

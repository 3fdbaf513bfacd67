// The registry of keypad delegates (back and menu keys), in registration
// order. No platform key reaches it, so its members are never called through
// it; layers' handlers run only when called directly.
#pragma once

#include "cocoa/CCObject.h"
#include "support/data_support/ccCArray.h"

namespace engine {

class CCArray;
class CCKeypadDelegate;

class CCKeypadDispatcher : public CCObject {
public:
    CCKeypadDispatcher();
    ~CCKeypadDispatcher() override;

    // Null is ignored; a delegate added twice gets two handlers.
    void addDelegate(CCKeypadDelegate* delegate);
    // Removes the first handler of the delegate; null is ignored.
    void removeDelegate(CCKeypadDelegate* delegate);
    void forceAddDelegate(CCKeypadDelegate* delegate);
    void forceRemoveDelegate(CCKeypadDelegate* delegate);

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

// The interface of objects that want the back and menu keys, which the
// dispatcher delivers (on the desktop, Escape and the Menu key). An
// implementation must also be a CCObject, because its handler retains it
// through that base.
#pragma once

#include "cocoa/CCObject.h"

namespace engine {

class CCKeypadDelegate {
public:
    virtual void keyBackClicked() {}
    virtual void keyMenuClicked() {}
    virtual ~CCKeypadDelegate() = default;
};

// Holds one reference to its delegate's CCObject base.
class CCKeypadHandler : public CCObject {
public:
    ~CCKeypadHandler() override;

    CCKeypadDelegate* getDelegate() const { return m_pDelegate; }
    void setDelegate(CCKeypadDelegate* delegate);

    // Precondition: the delegate is not null ("It's a wrong delegate!").
    virtual bool initWithDelegate(CCKeypadDelegate* delegate);
    static CCKeypadHandler* handlerWithDelegate(CCKeypadDelegate* delegate);

protected:
    CCKeypadDelegate* m_pDelegate = nullptr;
};

} // namespace engine

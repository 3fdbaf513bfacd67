// CCInvocation: one registered (target, action, control event) of a control.
// The target is not retained: it stays alive while registered, or is removed
// first. Also the action type of the control event model.
#pragma once

#include "cocoa/CCObject.h"

namespace engine::extension {

// A control event: one bit of the event mask (CCControl.h lists them).
using CCControlEvent = unsigned int;
using SEL_CCControlHandler = void (CCObject::*)(CCObject* sender, CCControlEvent event);

#define cccontrol_selector(_SELECTOR) static_cast<::engine::extension::SEL_CCControlHandler>(&_SELECTOR)

class CCInvocation : public CCObject {
public:
    CCInvocation(CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent);
    static CCInvocation* create(CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent);

    // Calls the action on the target with (sender, event) when both are set.
    void invoke(CCObject* sender);

    SEL_CCControlHandler getAction() const { return m_action; }
    CCObject* getTarget() const { return m_target; }
    CCControlEvent getControlEvent() const { return m_controlEvent; }

private:
    SEL_CCControlHandler m_action;
    CCObject* m_target;
    CCControlEvent m_controlEvent;
};

} // namespace engine::extension

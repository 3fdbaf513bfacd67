// CCInvocation: a target-action pair of one control event.
#include "GUI/CCControlExtension/CCInvocation.h"

namespace engine::extension {

// Binds a member function to a target and an event at construction, so that a control can later
// fire it with only the sender; none of the three can be changed afterwards.
CCInvocation::CCInvocation(CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent)
    : m_action(action), m_target(target), m_controlEvent(controlEvent) {}

CCInvocation* CCInvocation::create(CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent) {
    auto* invocation = new CCInvocation(target, action, controlEvent);
    // The caller must retain the result to keep it beyond the current pool.
    invocation->autorelease();
    return invocation;
}

void CCInvocation::invoke(CCObject* sender) {
    if (m_target != nullptr && m_action != nullptr) {
        (m_target->*m_action)(sender, m_controlEvent);
    }
}

} // namespace engine::extension

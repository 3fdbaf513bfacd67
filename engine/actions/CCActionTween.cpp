/*
 * Moves a float between two values over the action's duration and passes each step, with its key,
 * to the target through the delegate interface. Starting finds the delegate and fixes the span
 * that every later update uses.
 */
#include "actions/CCActionTween.h"

#include "actions/ActionCopy.h"
#include "base_nodes/CCNode.h"
#include "platform/CCCommon.h"
#include "support/Create.h"

namespace engine {

CCActionTween* CCActionTween::create(float duration, const char* key, float from, float to) {
    return createInitialised<CCActionTween>(
        [&](CCActionTween* tween) { return tween->initWithDuration(duration, key, from, to); });
}

bool CCActionTween::initWithDuration(float duration, const char* key, float from, float to) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    // The key is copied into a string the action owns, and a null key becomes empty.
    m_strKey = key ? key : "";
    m_fFrom = from;
    m_fTo = to;
    return true;
}

void CCActionTween::startWithTarget(CCNode* target) {
    m_pDelegate = dynamic_cast<CCActionTweenDelegate*>(target);
    CCActionInterval::startWithTarget(target);
    m_fDelta = m_fTo - m_fFrom;
    if (!m_pDelegate) {
        // Scripts can start a tween on any node: log it and let the tween
        // run its time out without touching the node.
        CCLog("target must implement CCActionTweenDelegate");
    }
}

void CCActionTween::update(float dt) {
    // Counting back from the end value makes t = 1 land on it without rounding: from 10 to 30, t =
    // 0.25 gives 30 - 20 * 0.75 = 15.
    if (m_pDelegate && m_pTarget) {
        m_pDelegate->updateTweenAction(m_fTo - m_fDelta * (1 - dt), m_strKey.c_str());
    }
}

CCFiniteTimeAction* CCActionTween::reverse() {
    return CCActionTween::create(m_fDuration, m_strKey.c_str(), m_fTo, m_fFrom);
}

CCObject* CCActionTween::copyWithZone(CCZone* zone) {
    return detail::copyAction<CCActionTween, CCActionInterval>(
        this, zone, [this](CCActionTween* c) { c->initWithDuration(m_fDuration, m_strKey.c_str(), m_fFrom, m_fTo); });
}

} // namespace engine

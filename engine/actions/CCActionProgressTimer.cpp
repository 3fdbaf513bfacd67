// The progress actions: the percentage each frame, from the timer at the
// start (CCProgressTo) or from the given start (CCProgressFromTo).
#include "actions/CCActionProgressTimer.h"

#include "actions/ActionCopy.h"
#include "misc_nodes/CCProgressTimer.h"
#include "platform/CCCommon.h"
#include "support/Create.h"

namespace engine {

namespace {

// The target as a progress timer; null, with one log line, for another node.
CCProgressTimer* timerOf(CCNode* target, const char* action) {
    // The cast of a null target is null as well, and the test below then skips the log line.
    auto* timer = dynamic_cast<CCProgressTimer*>(target);
    if (target && !timer) {
        CCLog("%s: the target is not a progress timer; the action changes nothing", action);
    }
    return timer;
}

} // namespace

CCProgressTo* CCProgressTo::create(float duration, float percent) {
    return createInitialised<CCProgressTo>([&](CCProgressTo* action) { action->initWithDuration(duration, percent); });
}

bool CCProgressTo::initWithDuration(float duration, float percent) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_fTo = percent;
    return true;
}

void CCProgressTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    m_pTimer = timerOf(target, "CCProgressTo");
    // Read at each start rather than in the initialiser, so a second run goes on from wherever the
    // timer stands by then.
    m_fFrom = m_pTimer ? m_pTimer->getPercentage() : 0;
    // A full timer starts again from empty, also when a repeat restarts it.
    if (m_fFrom == 100) {
        m_fFrom = 0;
    }
}

void CCProgressTo::update(float time) {
    if (m_pTimer) {
        // From 30 to 80, a time of 0.5 sets 30 + 50 * 0.5 = 55.
        m_pTimer->setPercentage(m_fFrom + (m_fTo - m_fFrom) * time);
    }
}

CCObject* CCProgressTo::copyWithZone(CCZone* zone) {
    // The copy gets the duration and the end value; its start value and timer come from its own
    // start.
    return detail::copyAction<CCProgressTo, CCActionInterval>(
        this, zone, [this](CCProgressTo* c) { c->initWithDuration(m_fDuration, m_fTo); });
}

CCProgressFromTo* CCProgressFromTo::create(float duration, float fromPercentage, float toPercentage) {
    return createInitialised<CCProgressFromTo>(
        [&](CCProgressFromTo* action) { action->initWithDuration(duration, fromPercentage, toPercentage); });
}

bool CCProgressFromTo::initWithDuration(float duration, float fromPercentage, float toPercentage) {
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_fTo = toPercentage;
    m_fFrom = fromPercentage;
    return true;
}

// Leaves m_fFrom alone, unlike CCProgressTo, so a restart plays the same range again.
void CCProgressFromTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    m_pTimer = timerOf(target, "CCProgressFromTo");
}

void CCProgressFromTo::update(float time) {
    if (m_pTimer) {
        m_pTimer->setPercentage(m_fFrom + (m_fTo - m_fFrom) * time);
    }
}

// The end goes in as the start: 20 to 80 becomes 80 to 20. The new action has no timer until it is
// started itself.
CCActionInterval* CCProgressFromTo::reverse() { return CCProgressFromTo::create(m_fDuration, m_fTo, m_fFrom); }

CCObject* CCProgressFromTo::copyWithZone(CCZone* zone) {
    return detail::copyAction<CCProgressFromTo, CCActionInterval>(
        this, zone, [this](CCProgressFromTo* c) { c->initWithDuration(m_fDuration, m_fFrom, m_fTo); });
}

} // namespace engine

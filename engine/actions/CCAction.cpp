#include "actions/CCAction.h"

#include "platform/CCCommon.h"

namespace engine {

CCAction::CCAction() : m_pOriginalTarget(nullptr), m_pTarget(nullptr), m_nTag(kCCActionTagInvalid) {}

CCAction::~CCAction() = default;

CCAction* CCAction::create() {
    auto* action = new CCAction();
    action->autorelease();
    return action;
}

CCObject* CCAction::copyWithZone(CCZone* zone) {
    CCZone* newZone = nullptr;
    CCAction* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<CCAction*>(zone->m_pCopyObject);
    } else {
        copy = new CCAction();
        newZone = new CCZone(copy);
    }
    copy->m_nTag = m_nTag;
    delete newZone;
    return copy;
}

bool CCAction::isDone() { return true; }

void CCAction::startWithTarget(CCNode* target) {
    m_pOriginalTarget = m_pTarget = target;
}

void CCAction::stop() { m_pTarget = nullptr; }

void CCAction::step(float dt) {
    (void)dt;
    CCLog("[Action step]. override me");
}

void CCAction::update(float time) {
    (void)time;
    CCLog("[Action update]. override me");
}

CCFiniteTimeAction* CCFiniteTimeAction::reverse() {
    CCLog("engine: FiniteTimeAction#reverse: Implement me");
    return nullptr;
}

} // namespace engine

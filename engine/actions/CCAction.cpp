/*
 * Supplies the default life cycle of an action and two actions that wrap something else. A start
 * stores the node, steps follow once a frame until isDone answers true, and stop clears the node.
 * CCSpeed passes these calls on to the inner action it retains and scales only the time, while
 * CCFollow ignores time and places its target from the followed node's position. Both build copies
 * through detail::copyAction, where the base copyWithZone fills in the tag.
 */
#include "actions/CCAction.h"

#include "CCDirector.h"
#include "actions/ActionCopy.h"
#include "actions/CCActionInterval.h"
#include "base_nodes/CCNode.h"
#include "ccMacros.h"
#include "platform/CCCommon.h"
#include "support/CCPointExtension.h"
#include "support/Checks.h"
#include "support/Create.h"

namespace engine {

CCAction::CCAction() : m_pOriginalTarget(nullptr), m_pTarget(nullptr), m_nTag(kCCActionTagInvalid) {}

CCAction::~CCAction() = default;

CCAction* CCAction::create() {
    auto* action = new CCAction();
    action->autorelease();
    return action;
}

// A zone that already carries an object comes from a subclass copying itself, so only the tag is
// written into that object. Targets are not copied: the copy has to be started before it has a
// node.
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

// Stores plain pointers and retains nothing, so the node must outlive the run or the action must
// be stopped first.
void CCAction::startWithTarget(CCNode* target) { m_pOriginalTarget = m_pTarget = target; }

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

// --- CCSpeed ------------------------------------------------------------------------

CCSpeed::~CCSpeed() { CC_SAFE_RELEASE(m_pInnerAction); }

CCSpeed* CCSpeed::create(CCActionInterval* action, float speed) {
    CCAssert(action != nullptr, "");
    return createInitialised<CCSpeed>([&](CCSpeed* result) { return result->initWithAction(action, speed); });
}

bool CCSpeed::initWithAction(CCActionInterval* action, float speed) {
    CCAssert(action != nullptr, "");
    // Retained before the old one is released, so passing the action already held does not destroy
    // it.
    action->retain();
    CC_SAFE_RELEASE(m_pInnerAction);
    m_pInnerAction = action;
    m_fSpeed = speed;
    return true;
}

CCObject* CCSpeed::copyWithZone(CCZone* zone) {
    return detail::copyAction<CCSpeed, CCAction>(this, zone, [this](CCSpeed* copy) {
        // The inner action is copied as well, so the two speed actions do not share one progress.
        // copy() hands over a reference, which autorelease gives back after initWithAction has
        // taken its own.
        copy->initWithAction(static_cast<CCActionInterval*>(detail::heldPart(m_pInnerAction)->copy()->autorelease()),
                             m_fSpeed);
    });
}

void CCSpeed::startWithTarget(CCNode* target) {
    CCAction::startWithTarget(target);
    detail::heldPart(m_pInnerAction)->startWithTarget(target);
}

void CCSpeed::stop() {
    detail::heldPart(m_pInnerAction)->stop();
    CCAction::stop();
}

// At speed 2 a frame of 0.02 s advances the inner action by 0.04 s, so it finishes in half the
// time.
void CCSpeed::step(float dt) { detail::heldPart(m_pInnerAction)->step(dt * m_fSpeed); }

bool CCSpeed::isDone() { return detail::heldPart(m_pInnerAction)->isDone(); }

CCSpeed* CCSpeed::reverse() {
    return CCSpeed::create(static_cast<CCActionInterval*>(detail::heldPart(m_pInnerAction)->reverse()), m_fSpeed);
}

void CCSpeed::setInnerAction(CCActionInterval* action) {
    // Unlike initWithAction this accepts null; heldPart then refuses start, step, stop and isDone
    // until an action is set.
    if (m_pInnerAction != action) {
        CC_SAFE_RELEASE(m_pInnerAction);
        m_pInnerAction = action;
        CC_SAFE_RETAIN(m_pInnerAction);
    }
}

// --- CCFollow -----------------------------------------------------------------------

CCFollow::~CCFollow() { CC_SAFE_RELEASE(m_pobFollowedNode); }

CCFollow* CCFollow::create(CCNode* followedNode, const CCRect& rect) {
    CCAssert(followedNode != nullptr, "");
    return createInitialised<CCFollow>([&](CCFollow* follow) { return follow->initWithTarget(followedNode, rect); });
}

bool CCFollow::initWithTarget(CCNode* followedNode, const CCRect& rect) {
    CCAssert(followedNode != nullptr, "");
    followedNode->retain();
    CC_SAFE_RELEASE(m_pobFollowedNode);
    m_pobFollowedNode = followedNode;
    m_obWorldRect = rect;
    m_bBoundarySet = !rect.equals(CCRectZero);
    m_bBoundaryFullyCovered = false;

    // The window size is read once, so the limits keep the size of this moment until the next
    // init.
    const CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    m_obFullScreenSize = CCPoint(winSize.width, winSize.height);
    m_obHalfScreenSize = m_obFullScreenSize * 0.5f;

    if (m_bBoundarySet) {
        // The limits are positions of the target, not of the node. A world of 1000 x 600 at the
        // origin on a 480 x 320 screen gives x from -520 to 0 and y from -280 to 0.
        m_fLeftBoundary = -((rect.origin.x + rect.size.width) - m_obFullScreenSize.x);
        m_fRightBoundary = -rect.origin.x;
        m_fTopBoundary = -rect.origin.y;
        m_fBottomBoundary = -((rect.origin.y + rect.size.height) - m_obFullScreenSize.y);
        if (m_fRightBoundary < m_fLeftBoundary) {
            // The screen is wider than the world: stay in the middle.
            m_fRightBoundary = m_fLeftBoundary = (m_fLeftBoundary + m_fRightBoundary) / 2;
        }
        // Same for the height: a world 300 high on a screen 320 high gives top 0 and bottom 20,
        // and both become 10.
        if (m_fTopBoundary < m_fBottomBoundary) {
            m_fTopBoundary = m_fBottomBoundary = (m_fTopBoundary + m_fBottomBoundary) / 2;
        }
        // Neither axis has room to scroll, which includes a world of exactly the screen's size;
        // step then leaves the target where it is.
        if (m_fTopBoundary == m_fBottomBoundary && m_fLeftBoundary == m_fRightBoundary) {
            m_bBoundaryFullyCovered = true;
        }
    }
    return true;
}

CCObject* CCFollow::copyWithZone(CCZone* zone) {
    return detail::copyAction<CCFollow, CCAction>(this, zone, [this](CCFollow* copy) {
        copy->m_nTag = m_nTag;
        // Without a followed node the copy keeps its defaults, which step and isDone accept.
        // Otherwise the limits are worked out afresh from the rectangle and the current window
        // size.
        if (m_pobFollowedNode) {
            copy->initWithTarget(m_pobFollowedNode, m_obWorldRect);
        }
    });
}

void CCFollow::step(float dt) {
    (void)dt;
    if (!m_pobFollowedNode || !m_pTarget) {
        return;
    }
    if (m_bBoundarySet) {
        if (m_bBoundaryFullyCovered) {
            return;
        }
        // The target moves opposite to the node. On a 480 x 320 screen a node at (700, 200) puts
        // it at (-460, -40); at x = 900 the result -660 is clamped to -520 in the world above.
        const CCPoint p = m_obHalfScreenSize - m_pobFollowedNode->getPosition();
        m_pTarget->setPosition(
            CCPoint(clampf(p.x, m_fLeftBoundary, m_fRightBoundary), clampf(p.y, m_fBottomBoundary, m_fTopBoundary)));
    } else {
        m_pTarget->setPosition(m_obHalfScreenSize - m_pobFollowedNode->getPosition());
    }
}

bool CCFollow::isDone() { return !m_pobFollowedNode || !m_pobFollowedNode->isRunning(); }

// The followed node stays retained after a stop, until the action is destroyed or initialised with
// another node.
void CCFollow::stop() {
    m_pTarget = nullptr;
    CCAction::stop();
}

} // namespace engine

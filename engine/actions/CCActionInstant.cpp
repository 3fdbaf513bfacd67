/*
 * Carries out one-shot changes to a node (visibility, sprite flip, position) or calls back into
 * native and script code, with the work done in update(). Control arrives through step(), or
 * straight from a composite that calls update() itself; both reach the same override, which works
 * on m_pTarget, so startWithTarget has to come first. Copying runs down the class chain: the most
 * derived copyWithZone normally creates the object, and its bases receive that object through a
 * CCZone. The callback actions also hold a retained target and a script handler id, which their
 * destructor gives back.
 */
#include "actions/CCActionInstant.h"

#include "base_nodes/CCNode.h"
#include "platform/CCCommon.h"
#include "script_support/CCScriptSupport.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Create.h"

#include <typeinfo>

namespace engine {

namespace {
// The copy protocol: fill the zone's object, or make a new T in a zone of
// our own that is deleted afterwards.
template <typename T> T* copyTarget(CCZone* zone, CCZone*& ownZone) {
    // Null tells the caller that its own zone was used and that it has nothing to delete.
    ownZone = nullptr;
    // A zone that already carries an object comes from a derived class's copy. For a CCFlipX
    // copied with a null zone, CCFlipX::copyWithZone makes the object and a zone, and
    // CCActionInstant::copyWithZone gets that same object back here instead of allocating a second
    // one. The cast is unchecked, so the object must be a T or derive from it.
    if (zone && zone->m_pCopyObject) {
        return static_cast<T*>(zone->m_pCopyObject);
    }
    T* copy = new T();
    ownZone = new CCZone(copy);
    return copy;
}
} // namespace

// --- CCActionInstant ---------------------------------------------------------------

CCObject* CCActionInstant::copyWithZone(CCZone* zone) {
    CCZone* ownZone = nullptr;
    auto* copy = copyTarget<CCActionInstant>(zone, ownZone);
    CCFiniteTimeAction::copyWithZone(ownZone ? ownZone : zone);
    // The zone may go only after the base call has used it. If the caller's zone served, this
    // deletes null, which does nothing.
    delete ownZone;
    return copy;
}

bool CCActionInstant::isDone() { return true; }

void CCActionInstant::step(float dt) {
    (void)dt;
    // 1 is the end of the 0..1 progress range that finite-time actions receive, so an instant
    // action goes straight to its final state.
    update(1);
}

void CCActionInstant::update(float time) { (void)time; }

// CCToggleVisibility and CCPlace keep this version: a second toggle undoes the first, while a
// second place sets the same position again. The autorelease means that the caller owns no
// reference.
CCFiniteTimeAction* CCActionInstant::reverse() { return static_cast<CCFiniteTimeAction*>(copy()->autorelease()); }

// --- Show / Hide / Toggle -------------------------------------------------------------

CCShow* CCShow::create() {
    auto* action = new CCShow();
    action->autorelease();
    return action;
}

void CCShow::update(float time) {
    (void)time;
    if (!m_pTarget) {
        return; // not started: no target yet
    }
    m_pTarget->setVisible(true);
}

CCFiniteTimeAction* CCShow::reverse() { return CCHide::create(); }

CCObject* CCShow::copyWithZone(CCZone* zone) {
    CCZone* ownZone = nullptr;
    auto* copy = copyTarget<CCShow>(zone, ownZone);
    // The base must be given the zone that holds the copy; with a null zone it would create and
    // fill an unrelated object.
    CCActionInstant::copyWithZone(ownZone ? ownZone : zone);
    delete ownZone;
    return copy;
}

CCHide* CCHide::create() {
    auto* action = new CCHide();
    action->autorelease();
    return action;
}

void CCHide::update(float time) {
    (void)time;
    if (!m_pTarget) {
        return; // not started: no target yet
    }
    m_pTarget->setVisible(false);
}

CCFiniteTimeAction* CCHide::reverse() { return CCShow::create(); }

CCObject* CCHide::copyWithZone(CCZone* zone) {
    CCZone* ownZone = nullptr;
    auto* copy = copyTarget<CCHide>(zone, ownZone);
    CCActionInstant::copyWithZone(ownZone ? ownZone : zone);
    delete ownZone;
    return copy;
}

CCToggleVisibility* CCToggleVisibility::create() {
    auto* action = new CCToggleVisibility();
    action->autorelease();
    return action;
}

void CCToggleVisibility::update(float time) {
    (void)time;
    if (!m_pTarget) {
        return; // not started: no target yet
    }
    // Reads the visibility at the moment it runs, so the result depends on what earlier actions
    // did to the node.
    m_pTarget->setVisible(!m_pTarget->isVisible());
}

CCObject* CCToggleVisibility::copyWithZone(CCZone* zone) {
    CCZone* ownZone = nullptr;
    auto* copy = copyTarget<CCToggleVisibility>(zone, ownZone);
    CCActionInstant::copyWithZone(ownZone ? ownZone : zone);
    delete ownZone;
    return copy;
}

// --- Place -------------------------------------------------------------------------------

// --- Flips -------------------------------------------------------------------------------

namespace {

CCSprite* spriteTarget(CCNode* target, const char* action) {
    auto* sprite = dynamic_cast<CCSprite*>(target);
    // One flag serves both flip actions, so after a message about CCFlipX a misplaced CCFlipY
    // stays silent. A null target fails the cast too and counts as the one logged case.
    static bool logged = false;
    if (!sprite && !logged) {
        logged = true;
        CCLog("%s runs only on sprites; the target is left unchanged", action);
    }
    return sprite;
}

} // namespace

CCFlipX* CCFlipX::create(bool x) {
    return createInitialised<CCFlipX>([&](CCFlipX* action) { return action->initWithFlipX(x); });
}

bool CCFlipX::initWithFlipX(bool x) {
    m_bFlipX = x;
    return true;
}

void CCFlipX::update(float time) {
    (void)time;
    if (CCSprite* sprite = spriteTarget(m_pTarget, "CCFlipX")) {
        sprite->setFlipX(m_bFlipX);
    }
}

CCFiniteTimeAction* CCFlipX::reverse() { return CCFlipX::create(!m_bFlipX); }

CCObject* CCFlipX::copyWithZone(CCZone* zone) {
    CCZone* ownZone = nullptr;
    auto* copy = copyTarget<CCFlipX>(zone, ownZone);
    CCActionInstant::copyWithZone(ownZone ? ownZone : zone);
    // The base copy knows nothing of the flip value, so it is set here; without this the copy
    // would keep the default, false.
    copy->initWithFlipX(m_bFlipX);
    delete ownZone;
    return copy;
}

CCFlipY* CCFlipY::create(bool y) {
    return createInitialised<CCFlipY>([&](CCFlipY* action) { return action->initWithFlipY(y); });
}

bool CCFlipY::initWithFlipY(bool y) {
    m_bFlipY = y;
    return true;
}

void CCFlipY::update(float time) {
    (void)time;
    if (CCSprite* sprite = spriteTarget(m_pTarget, "CCFlipY")) {
        sprite->setFlipY(m_bFlipY);
    }
}

CCFiniteTimeAction* CCFlipY::reverse() { return CCFlipY::create(!m_bFlipY); }

CCObject* CCFlipY::copyWithZone(CCZone* zone) {
    CCZone* ownZone = nullptr;
    auto* copy = copyTarget<CCFlipY>(zone, ownZone);
    CCActionInstant::copyWithZone(ownZone ? ownZone : zone);
    copy->initWithFlipY(m_bFlipY);
    delete ownZone;
    return copy;
}

// --- Place -------------------------------------------------------------------------------

CCPlace* CCPlace::create(const CCPoint& pos) {
    return createInitialised<CCPlace>([&](CCPlace* action) { return action->initWithPosition(pos); });
}

bool CCPlace::initWithPosition(const CCPoint& pos) {
    m_tPosition = pos;
    return true;
}

void CCPlace::update(float time) {
    (void)time;
    if (!m_pTarget) {
        return; // not started: no target yet
    }
    m_pTarget->setPosition(m_tPosition);
}

CCObject* CCPlace::copyWithZone(CCZone* zone) {
    CCZone* ownZone = nullptr;
    auto* copy = copyTarget<CCPlace>(zone, ownZone);
    CCActionInstant::copyWithZone(ownZone ? ownZone : zone);
    copy->initWithPosition(m_tPosition);
    delete ownZone;
    return copy;
}

// --- CallFunc ----------------------------------------------------------------------------

CCCallFunc::CCCallFunc() : m_pSelectorTarget(nullptr), m_nScriptHandler(0), m_pCallFunc(nullptr) {}

CCCallFunc::~CCCallFunc() {
    // Each action owns its handler id, and copies get one of their own, so removing it here cannot
    // disable a copy. The engine pointer is tested because there may be none at this point.
    if (m_nScriptHandler) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
            engine->removeScriptHandler(m_nScriptHandler);
        }
    }
    CC_SAFE_RELEASE(m_pSelectorTarget);
}

CCCallFunc* CCCallFunc::create(CCObject* selectorTarget, SEL_CallFunc selector) {
    return createInitialised<CCCallFunc>([&](CCCallFunc* action) {
        if (!action->initWithTarget(selectorTarget)) {
            return false;
        }
        action->m_pCallFunc = selector;
        return true;
    });
}

bool CCCallFunc::initWithTarget(CCObject* selectorTarget) {
    // This order matters when the same object is passed again: releasing first could destroy it if
    // this action held the last reference.
    if (selectorTarget) {
        selectorTarget->retain();
    }
    if (m_pSelectorTarget) {
        m_pSelectorTarget->release();
    }
    m_pSelectorTarget = selectorTarget;
    return true;
}

void CCCallFunc::setTargetCallback(CCObject* selectorTarget) {
    if (selectorTarget != m_pSelectorTarget) {
        CC_SAFE_RETAIN(selectorTarget);
        CC_SAFE_RELEASE(m_pSelectorTarget);
        m_pSelectorTarget = selectorTarget;
    }
}

void CCCallFunc::update(float time) {
    (void)time;
    // execute() is virtual, so CCCallFuncN changes what is called without overriding update().
    execute();
}

void CCCallFunc::execute() {
    if (m_pCallFunc && m_pSelectorTarget) {
        (m_pSelectorTarget->*m_pCallFunc)();
    }
    // The handler runs whether or not a selector was set. The null second argument stands where
    // CCCallFuncN passes its node.
    if (m_nScriptHandler) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
            engine->executeCallFuncActionEvent(this, nullptr);
        }
    }
}

CCObject* CCCallFunc::copyWithZone(CCZone* zone) {
    CCZone* ownZone = nullptr;
    auto* copy = copyTarget<CCCallFunc>(zone, ownZone);
    CCActionInstant::copyWithZone(ownZone ? ownZone : zone);
    copy->initWithTarget(m_pSelectorTarget);
    copy->m_pCallFunc = m_pCallFunc;
    if (m_nScriptHandler > 0) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
            // Sharing the id would let the first destructor remove the handler under the other
            // action. With no engine the copy's id stays 0.
            copy->m_nScriptHandler = engine->reallocateScriptHandler(m_nScriptHandler);
        }
    }
    delete ownZone;
    return copy;
}

// --- CallFuncN ---------------------------------------------------------------------------

CCCallFuncN* CCCallFuncN::create(CCObject* selectorTarget, SEL_CallFuncN selector) {
    return createInitialised<CCCallFuncN>(
        [&](CCCallFuncN* action) { return action->initWithTarget(selectorTarget, selector); });
}

bool CCCallFuncN::initWithTarget(CCObject* selectorTarget, SEL_CallFuncN selector) {
    if (!CCCallFunc::initWithTarget(selectorTarget)) {
        return false;
    }
    // m_pCallFuncN and m_pCallFunc share storage in a union, so this class must set and call the
    // selector through the N member.
    m_pCallFuncN = selector;
    return true;
}

void CCCallFuncN::execute() {
    if (m_pCallFuncN && m_pSelectorTarget) {
        (m_pSelectorTarget->*m_pCallFuncN)(m_pTarget);
    }
    if (m_nScriptHandler) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
            engine->executeCallFuncActionEvent(this, m_pTarget);
        }
    }
}

CCObject* CCCallFuncN::copyWithZone(CCZone* zone) {
    CCZone* ownZone = nullptr;
    auto* copy = copyTarget<CCCallFuncN>(zone, ownZone);
    CCCallFunc::copyWithZone(ownZone ? ownZone : zone);
    // The base has already copied the target and the script handler. This call sets the selector
    // through its proper union member; the repeated retain and release of the same target cancel
    // out.
    copy->initWithTarget(m_pSelectorTarget, m_pCallFuncN);
    delete ownZone;
    return copy;
}

uint32_t CCCallFuncN::getClassTypeInfo() {
    // Hashed on the first call and reused afterwards.
    static const uint32_t id = getHashCodeByString(typeid(CCCallFunc).name());
    return id;
}

} // namespace engine

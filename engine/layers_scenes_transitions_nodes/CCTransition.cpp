// The transition base and the oriented base: scene ownership, the enter and
// exit choreography with the director, the drawing order and the hand-over.
#include "layers_scenes_transitions_nodes/CCTransition.h"

#include "CCCamera.h"
#include "CCDirector.h"
#include "actions/CCActionInstant.h"
#include "base_nodes/NodeLoops.h"
#include "cocoa/CCArray.h"
#include "effects/CCGrid.h"
#include "misc_nodes/CCRenderTexture.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

#include <typeinfo>

namespace engine {

namespace {

bool& snapshotFailure() {
    static bool fail = false;
    return fail;
}

void setTouchDispatch(bool on) {
    if (CCTouchDispatcher* touches = CCDirector::sharedDirector()->getTouchDispatcher()) {
        touches->setDispatchEvents(on);
    }
}

void resetScene(CCScene* scene, bool visible) {
    scene->setVisible(visible);
    scene->setPosition(CCPoint(0, 0));
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->getCamera()->restore();
}

} // namespace

CCTransitionScene::CCTransitionScene()
    : m_pInScene(nullptr), m_pOutScene(nullptr), m_fDuration(0), m_bIsInSceneOnTop(false), m_bIsSendCleanup(false) {}

CCTransitionScene::~CCTransitionScene() {
    releaseSceneActions();
    CC_SAFE_RELEASE(m_pInScene);
    CC_SAFE_RELEASE(m_pOutScene);
}

void CCTransitionScene::releaseSceneActions() {
    for (SceneAction& kept : m_sceneActions) {
        kept.action->release();
        kept.scene->release();
    }
    m_sceneActions.clear();
}

CCTransitionScene* CCTransitionScene::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionScene>([&](CCTransitionScene* s) { return s->initWithDuration(t, scene); });
}

bool CCTransitionScene::initWithDuration(float t, CCScene* scene) {
    CCAssert(scene != nullptr, "Argument scene must be non-nil");
    if (!CCScene::init()) {
        return false;
    }
    CCScene* out = CCDirector::sharedDirector()->getRunningScene();
    if (out == nullptr) {
        out = CCScene::create();
        if (out == nullptr || !out->init()) {
            return false;
        }
    }
    // Checked before anything is kept, so a refusal leaves the transition as it was.
    CCAssert(scene != out, "Incoming scene must be different from the outgoing scene");
    // The transition draws both: neither may lead back to it (itself as its
    // incoming scene; itself as its outgoing one, given new scenes while it
    // runs).
    CCAssert(!nodeReaches(scene, this), nodeLoopLine(this, scene, "initWithDuration", "incoming scene", "transition",
                                                     "the transition keeps its scenes")
                                            .c_str());
    CCAssert(!nodeReaches(out, this), nodeLoopLine(this, out, "initWithDuration", "outgoing scene", "transition",
                                                   "the transition keeps its scenes")
                                          .c_str());
    m_fDuration = t;
    scene->retain();
    CC_SAFE_RELEASE(m_pInScene);
    m_pInScene = scene;
    out->retain();
    CC_SAFE_RELEASE(m_pOutScene);
    m_pOutScene = out;
    sceneOrder();
    return true;
}

void CCTransitionScene::sceneOrder() { m_bIsInSceneOnTop = true; }

bool CCTransitionScene::usable() const {
    return CCRefuse(hasScenes(), "the transition has no scenes: initWithDuration was not called");
}

void CCTransitionScene::draw() {
    if (!usable()) {
        return;
    }
    CCScene::draw();
    if (m_bIsInSceneOnTop) {
        m_pOutScene->visit();
        m_pInScene->visit();
    } else {
        m_pInScene->visit();
        m_pOutScene->visit();
    }
}

void CCTransitionScene::onEnter() {
    if (!usable()) {
        return;
    }
    CCScene::onEnter();
    // Taken now, before any later change sets the director's flag: true when
    // a replace brought the transition in, false for a push.
    m_bIsSendCleanup = CCDirector::sharedDirector()->isSendCleanupToScene();
    // The actions of an earlier run, if the transition runs again, are done.
    releaseSceneActions();
    setTouchDispatch(false);
    m_pOutScene->onExitTransitionDidStart();
    m_pInScene->onEnter();
    if (typeid(*this) == typeid(CCTransitionScene)) {
        handOverAtOnce("a plain transition has no effect to run");
    }
}

void CCTransitionScene::onExit() {
    if (!usable()) {
        return;
    }
    CCScene::onExit();
    // The finish each recipe ends with holds the transition: kept actions
    // would keep it alive for ever.
    releaseSceneActions();
    setTouchDispatch(true);
    m_pOutScene->onExit();
    m_pInScene->onEnterTransitionDidFinish();
}

void CCTransitionScene::cleanup() {
    if (!usable()) {
        return;
    }
    CCScene::cleanup();
    if (m_bIsSendCleanup) {
        m_pOutScene->cleanup();
    }
}

void CCTransitionScene::finish() {
    if (!usable()) {
        return;
    }
    resetScene(m_pInScene, true);
    resetScene(m_pOutScene, false);
    schedule(schedule_selector(CCTransitionScene::setNewScene), 0);
}

void CCTransitionScene::hideOutShowIn() {
    if (!usable()) {
        return;
    }
    m_pInScene->setVisible(true);
    m_pOutScene->setVisible(false);
}

void CCTransitionScene::setNewScene(float) {
    CCDirector* director = CCDirector::sharedDirector();
    // The incoming scene of a transition that runs: this one ran its effect
    // inside that one, and hands over once that one has handed over to it.
    auto* running = dynamic_cast<CCTransitionScene*>(director->getRunningScene());
    if (running && running != this && running->getInScene() == this) {
        return; // asked again at the next tick
    }
    unschedule(schedule_selector(CCTransitionScene::setNewScene));
    // A change the game asked for earlier in this tick wins over the hand-over.
    if (director->getRunningScene() != this || director->getSceneStack()->lastObject() != this) {
        return;
    }
    // Reset once more: with a zero duration an action of the outgoing scene
    // can take its last step after finish, in the same tick.
    resetScene(m_pInScene, true);
    resetScene(m_pOutScene, false);
    director->replaceScene(m_pInScene);
    m_pOutScene->setVisible(true);
}

void CCTransitionScene::cutShort() {
    if (!usable()) {
        return;
    }
    stopAllActions();
    unscheduleAllSelectors();
    // The fades take their layer away on exit without cleaning it up: its
    // actions (and the finish they end with) stop here.
    if (CCArray* children = getChildren()) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            static_cast<CCNode*>(children->objectAtIndex(i))->cleanup();
        }
    }
    for (SceneAction& kept : m_sceneActions) {
        kept.scene->stopAction(kept.action);
        CCGridBase* grid = kept.scene->getGrid();
        if (!kept.gridWasActive && grid != nullptr && grid->isActive()) {
            grid->setActive(false);
        }
    }
    releaseSceneActions();
    resetScene(m_pInScene, true);
    resetScene(m_pOutScene, true);
}

void CCTransitionScene::setOutScene(CCScene* scene) {
    CCAssertFatal(hasScenes() && scene != nullptr && scene != m_pInScene,
                  "the director gives a transition with scenes another outgoing scene than its incoming one");
    // A transition that ran this one as its incoming scene hands over to it:
    // drawn as this one's outgoing scene, it would draw this one again
    // inside itself. The outgoing scene of the initialisation stays.
    if (scene == m_pOutScene || nodeReaches(scene, this)) {
        return;
    }
    scene->retain();
    m_pOutScene->release();
    m_pOutScene = scene;
}

void CCTransitionScene::appendHeldNodes(std::vector<CCNode*>& held) const {
    CCScene::appendHeldNodes(held);
    if (m_pInScene) {
        held.push_back(m_pInScene);
    }
    if (m_pOutScene) {
        held.push_back(m_pOutScene);
    }
}

void CCTransitionScene::runOnScene(CCScene* scene, CCAction* action) {
    CCGridBase* grid = scene->getGrid();
    scene->retain();
    action->retain();
    m_sceneActions.push_back({scene, action, grid != nullptr && grid->isActive()});
    scene->runAction(action);
}

void CCTransitionScene::handOverAtOnce(const char* why) {
    CCLog("transition: %s; the incoming scene takes over at the next tick", why);
    finish();
}

CCCallFunc* CCTransitionScene::finishAction() {
    return CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish));
}

CCCallFunc* CCTransitionScene::hideOutShowInAction() {
    return CCCallFunc::create(this, callfunc_selector(CCTransitionScene::hideOutShowIn));
}

void CCTransitionScene::setSnapshotFailureForTesting(bool fail) { snapshotFailure() = fail; }

CCRenderTexture* CCTransitionScene::createSnapshotTexture() {
    CCSize size = CCDirector::sharedDirector()->getWinSize();
    CCRenderTexture* texture = nullptr;
    if (!snapshotFailure()) {
        texture = CCRenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height),
                                          kCCTexture2DPixelFormat_RGBA8888);
    }
    if (texture == nullptr) {
        return nullptr;
    }
    texture->getSprite()->setAnchorPoint(CCPoint(0.5f, 0.5f));
    texture->setPosition(CCPoint(size.width / 2, size.height / 2));
    texture->setAnchorPoint(CCPoint(0.5f, 0.5f));
    return texture;
}

// --- oriented ----------------------------------------------------------------------------------

CCTransitionSceneOriented::CCTransitionSceneOriented() : m_eOrientation(kOrientationLeftOver) {}

CCTransitionSceneOriented::~CCTransitionSceneOriented() = default;

CCTransitionSceneOriented* CCTransitionSceneOriented::create(float t, CCScene* scene, tOrientation orientation) {
    return createInitialised<CCTransitionSceneOriented>(
        [&](CCTransitionSceneOriented* s) { return s->initWithDuration(t, scene, orientation); });
}

bool CCTransitionSceneOriented::initWithDuration(float t, CCScene* scene, tOrientation orientation) {
    if (CCTransitionScene::initWithDuration(t, scene)) {
        m_eOrientation = orientation;
    }
    return true;
}

void CCTransitionSceneOriented::onEnter() {
    CCTransitionScene::onEnter();
    if (hasScenes() && typeid(*this) == typeid(CCTransitionSceneOriented)) {
        handOverAtOnce("a plain oriented transition has no effect to run");
    }
}

} // namespace engine

// The recipe of the progress transitions and the timer set-up of each kind.
#include "layers_scenes_transitions_nodes/CCTransitionProgress.h"

#include "CCDirector.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionProgressTimer.h"
#include "misc_nodes/CCProgressTimer.h"
#include "misc_nodes/CCRenderTexture.h"
#include "sprite_nodes/CCSprite.h"

namespace engine {

// Draws one scene into a texture, hands that to a progress timer and animates the timer's
// percentage, with the finishing action run after it. The base onEnter fixes the order of steps,
// and subclasses fill in two hooks: setupTransition picks the scene and the percentages,
// progressTimerNodeWithRenderTexture builds the timer. The setup must run first, because the
// snapshot, the swap of the scenes and the action read what it stored. Each timer is also built at
// the percentage its action starts from.
CCTransitionProgress::CCTransitionProgress() : m_fTo(0), m_fFrom(0), m_pSceneToBeModified(nullptr) {}

CCTransitionProgress::~CCTransitionProgress() = default;

CCTransitionProgress* CCTransitionProgress::create(float t, CCScene* scene) {
    return createTransition<CCTransitionProgress>(t, scene);
}

void CCTransitionProgress::onEnter() {
    CCTransitionScene::onEnter();
    if (!hasScenes()) {
        return;
    }
    // Sets m_pSceneToBeModified, which is null until now and is dereferenced for the snapshot
    // below.
    setupTransition();

    CCRenderTexture* texture = createSnapshotTexture();
    if (texture == nullptr) {
        handOverAtOnce("the progress transition's snapshot cannot be made");
        return;
    }
    // Opaque black under the snapshot; taken once, here.
    texture->clear(0, 0, 0, 1);
    // What is drawn between begin and end goes into the texture instead of the window; visit draws
    // the scene with its children.
    texture->begin();
    m_pSceneToBeModified->visit();
    texture->end();

    // Swapped only after the visit, since a hidden node draws nothing. The snapshot then covers
    // the live incoming scene. When the snapshot is of the incoming scene, the swap is skipped and
    // the live outgoing scene stays in view around it.
    if (m_pSceneToBeModified == m_pOutScene) {
        hideOutShowIn();
    }
    // The timer holds the texture's sprite, which holds the snapshot: the
    // render texture itself is not kept.
    CCNode* node = progressTimerNodeWithRenderTexture(texture);
    if (node == nullptr) {
        handOverAtOnce("a plain progress transition has no wipe of its own");
        return;
    }
    // The action runs on the timer, not on a scene, because it animates the timer's percentage.
    node->runAction(CCSequence::create(CCProgressFromTo::create(m_fDuration, m_fFrom, m_fTo), finishAction(), nullptr));
    addChild(node, kTransitionLayerZ, kSceneRadial);
}

void CCTransitionProgress::onExit() {
    // Not there when the plain class or a missing snapshot handed over at once.
    if (hasScenes() && getChildByTag(kSceneRadial)) {
        removeChildByTag(kSceneRadial, true);
    }
    CCTransitionScene::onExit();
}

void CCTransitionProgress::sceneOrder() { m_bIsInSceneOnTop = false; }

void CCTransitionProgress::setupTransition() {
    m_pSceneToBeModified = m_pOutScene;
    m_fFrom = 100;
    m_fTo = 0;
}

CCNode* CCTransitionProgress::progressTimerNodeWithRenderTexture(CCRenderTexture*) { return nullptr; }

CCProgressTimer* CCTransitionProgress::makeTimer(CCRenderTexture* texture, int type) {
    CCProgressTimer* timer = CCProgressTimer::create(texture->getSprite());
    // The texture's sprite shows it flipped; the timer's copy draws it upright.
    timer->getSprite()->setFlipY(true);
    // The type arrives as a plain int, so callers must pass a value of CCProgressTimerType.
    timer->setType(static_cast<CCProgressTimerType>(type));
    return timer;
}

namespace {

// The percentage must equal the subclass's m_fFrom, so that the timer shows the right picture
// before its action first updates it. A 960 x 640 window puts the centre at (480, 320).
void placeTimer(CCProgressTimer* timer, float percentage) {
    CCSize size = CCDirector::sharedDirector()->getWinSize();
    timer->setPercentage(percentage);
    timer->setPosition(CCPoint(size.width / 2, size.height / 2));
    timer->setAnchorPoint(CCPoint(0.5f, 0.5f));
}

} // namespace

CCTransitionProgressRadialCCW* CCTransitionProgressRadialCCW::create(float t, CCScene* scene) {
    return createTransition<CCTransitionProgressRadialCCW>(t, scene);
}

CCNode* CCTransitionProgressRadialCCW::progressTimerNodeWithRenderTexture(CCRenderTexture* texture) {
    CCProgressTimer* timer = makeTimer(texture, kCCProgressTimerTypeRadial);
    // An unreversed radial timer fills clockwise; as the percentage falls from 100 to 0, its edge
    // runs back counter-clockwise.
    timer->setReverseDirection(false);
    placeTimer(timer, 100);
    return timer;
}

CCTransitionProgressRadialCW* CCTransitionProgressRadialCW::create(float t, CCScene* scene) {
    return createTransition<CCTransitionProgressRadialCW>(t, scene);
}

CCNode* CCTransitionProgressRadialCW::progressTimerNodeWithRenderTexture(CCRenderTexture* texture) {
    CCProgressTimer* timer = makeTimer(texture, kCCProgressTimerTypeRadial);
    // Reversed, the timer fills counter-clockwise, so emptying it moves the edge clockwise.
    timer->setReverseDirection(true);
    placeTimer(timer, 100);
    return timer;
}

CCTransitionProgressHorizontal* CCTransitionProgressHorizontal::create(float t, CCScene* scene) {
    return createTransition<CCTransitionProgressHorizontal>(t, scene);
}

CCNode* CCTransitionProgressHorizontal::progressTimerNodeWithRenderTexture(CCRenderTexture* texture) {
    CCProgressTimer* timer = makeTimer(texture, kCCProgressTimerTypeBar);
    // Midpoint x 1 pins the bar to the right edge, and the change rate lets only the width vary:
    // at 25 the right quarter of the snapshot is left, at full height.
    timer->setMidpoint(CCPoint(1, 0));
    timer->setBarChangeRate(CCPoint(1, 0));
    placeTimer(timer, 100);
    return timer;
}

CCTransitionProgressVertical* CCTransitionProgressVertical::create(float t, CCScene* scene) {
    return createTransition<CCTransitionProgressVertical>(t, scene);
}

CCNode* CCTransitionProgressVertical::progressTimerNodeWithRenderTexture(CCRenderTexture* texture) {
    CCProgressTimer* timer = makeTimer(texture, kCCProgressTimerTypeBar);
    // Midpoint y 0 pins the bar to the bottom, and only the height varies: at 25 the bottom
    // quarter is left.
    timer->setMidpoint(CCPoint(0, 0));
    timer->setBarChangeRate(CCPoint(0, 1));
    placeTimer(timer, 100);
    return timer;
}

CCTransitionProgressInOut* CCTransitionProgressInOut::create(float t, CCScene* scene) {
    return createTransition<CCTransitionProgressInOut>(t, scene);
}

void CCTransitionProgressInOut::sceneOrder() { m_bIsInSceneOnTop = false; }

void CCTransitionProgressInOut::setupTransition() {
    // The reverse of the base set-up: the incoming scene is captured, and the percentage rises, so
    // the snapshot grows instead of being wiped away.
    m_pSceneToBeModified = m_pInScene;
    m_fFrom = 0;
    m_fTo = 100;
}

CCNode* CCTransitionProgressInOut::progressTimerNodeWithRenderTexture(CCRenderTexture* texture) {
    CCProgressTimer* timer = makeTimer(texture, kCCProgressTimerTypeBar);
    // Pinned at the centre with both sides varying: at 50 the rectangle has half the window's
    // width and half its height, a quarter of its area.
    timer->setMidpoint(CCPoint(0.5f, 0.5f));
    timer->setBarChangeRate(CCPoint(1, 1));
    // Starts empty, to match the m_fFrom of 0 set above.
    placeTimer(timer, 0);
    return timer;
}

CCTransitionProgressOutIn* CCTransitionProgressOutIn::create(float t, CCScene* scene) {
    return createTransition<CCTransitionProgressOutIn>(t, scene);
}

CCNode* CCTransitionProgressOutIn::progressTimerNodeWithRenderTexture(CCRenderTexture* texture) {
    CCProgressTimer* timer = makeTimer(texture, kCCProgressTimerTypeBar);
    timer->setMidpoint(CCPoint(0.5f, 0.5f));
    timer->setBarChangeRate(CCPoint(1, 1));
    // Starts whole, as the inherited set-up runs from 100 to 0.
    placeTimer(timer, 100);
    return timer;
}

} // namespace engine

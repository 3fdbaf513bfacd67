// The recipes of the transitions that move, scale and turn the scenes.
#include "layers_scenes_transitions_nodes/CCTransitionMotion.h"

#include "CCDirector.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"

namespace engine {

namespace {

CCSize windowSize() { return CCDirector::sharedDirector()->getWinSize(); }

// The slides stop half a point short of the window's extent.
constexpr float kSlideShortfall = 0.5f;

} // namespace

// --- roto-zoom ---------------------------------------------------------------------------------

CCTransitionRotoZoom* CCTransitionRotoZoom::create(float t, CCScene* scene) {
    return createTransition<CCTransitionRotoZoom>(t, scene);
}

void CCTransitionRotoZoom::onEnter() {
    CCTransitionScene::onEnter();
    if (!hasScenes()) {
        return;
    }
    // Must match the factor of the scale-by below. Its reverse multiplies by 1 / 0.001 = 1000,
    // which brings the scene from 0.001 to 1, so a start of 0 would never grow.
    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    // Scaling and turning keep the anchor point in place, so both scenes work around their centre.
    m_pInScene->setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(CCPoint(0.5f, 0.5f));

    float half = m_fDuration / 2;
    // With a duration of 2 this shrinks and turns by 720 degrees from 0 to 1, then waits until 2.
    // The reverse waits first and then grows while turning back, so the incoming scene starts when
    // the outgoing one is gone.
    CCActionInterval* rotoZoom =
        CCSequence::create(CCSpawn::create(CCScaleBy::create(half, 0.001f), CCRotateBy::create(half, 360 * 2), nullptr),
                           CCDelayTime::create(half), nullptr);
    runOnScene(m_pOutScene, rotoZoom);
    // The reverse is a new action, so the two scenes do not share one. It ends last and carries
    // finish.
    runOnScene(m_pInScene, CCSequence::create(rotoZoom->reverse(), finishAction(), nullptr));
}

// --- jump-zoom ---------------------------------------------------------------------------------

CCTransitionJumpZoom* CCTransitionJumpZoom::create(float t, CCScene* scene) {
    return createTransition<CCTransitionJumpZoom>(t, scene);
}

void CCTransitionJumpZoom::onEnter() {
    CCTransitionScene::onEnter();
    if (!hasScenes()) {
        return;
    }
    CCSize s = windowSize();
    // Starts at half size one window width to the right, matching the size the outgoing scene has
    // when it jumps out.
    m_pInScene->setScale(0.5f);
    m_pInScene->setPosition(CCPoint(s.width, 0));
    m_pInScene->setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(CCPoint(0.5f, 0.5f));

    // One jump object in both sequences: its two runs do not overlap.
    CCActionInterval* jump = CCJumpBy::create(m_fDuration / 4, CCPoint(-s.width, 0), s.width / 4, 2);
    // Four steps of a quarter each. With a duration of 4 and a width of 480, the outgoing scene
    // shrinks from 0 to 1 and jumps 480 to the left from 1 to 2, in two hops 120 high. The
    // incoming scene jumps from x 480 to 0 from 2 to 3 and grows to full size from 3 to 4.
    CCActionInterval* scaleIn = CCScaleTo::create(m_fDuration / 4, 1.0f);
    CCActionInterval* scaleOut = CCScaleTo::create(m_fDuration / 4, 0.5f);
    CCActionInterval* jumpZoomOut = CCSequence::create(scaleOut, jump, nullptr);
    CCActionInterval* jumpZoomIn = CCSequence::create(jump, scaleIn, nullptr);
    // Holds the incoming jump back until the outgoing one is over. A shorter delay would make the
    // shared jump run on two scenes at the same time.
    CCActionInterval* delay = CCDelayTime::create(m_fDuration / 2);

    runOnScene(m_pOutScene, jumpZoomOut);
    runOnScene(m_pInScene, CCSequence::create(delay, jumpZoomIn, finishAction(), nullptr));
}

// --- move-in -----------------------------------------------------------------------------------

CCTransitionMoveInL* CCTransitionMoveInL::create(float t, CCScene* scene) {
    return createTransition<CCTransitionMoveInL>(t, scene);
}

// Serves all four move-ins: a subclass changes only initScenes, because the move has the same end
// for each side. The outgoing scene gets no action and is simply covered.
void CCTransitionMoveInL::onEnter() {
    CCTransitionScene::onEnter();
    if (!hasScenes()) {
        return;
    }
    // Has to come before the action runs, as a move-to starts from the position the scene has
    // then.
    initScenes();
    CCActionInterval* a = action();
    // finish stands outside the ease, so it is called after the eased move has reached its end.
    runOnScene(m_pInScene, CCSequence::create(easeActionWithAction(a), finishAction(), nullptr));
}

CCActionInterval* CCTransitionMoveInL::action() { return CCMoveTo::create(m_fDuration, CCPoint(0, 0)); }

CCActionInterval* CCTransitionMoveInL::easeActionWithAction(CCActionInterval* action) {
    // Fast at first and slow at the end: the progress is the time to the power 1 / 2, so after a
    // quarter of the duration half of the way is done.
    return CCEaseOut::create(action, 2.0f);
}

void CCTransitionMoveInL::initScenes() {
    // The method is public and can be called without onEnter, so it makes its own check before it
    // touches m_pInScene.
    if (usable()) {
        // In a window 480 wide the scene starts at x -480, with its right edge on the window's
        // left edge.
        m_pInScene->setPosition(CCPoint(-windowSize().width, 0));
    }
}

CCTransitionMoveInR* CCTransitionMoveInR::create(float t, CCScene* scene) {
    return createTransition<CCTransitionMoveInR>(t, scene);
}

void CCTransitionMoveInR::initScenes() {
    if (usable()) {
        m_pInScene->setPosition(CCPoint(windowSize().width, 0));
    }
}

CCTransitionMoveInT* CCTransitionMoveInT::create(float t, CCScene* scene) {
    return createTransition<CCTransitionMoveInT>(t, scene);
}

void CCTransitionMoveInT::initScenes() {
    if (usable()) {
        // The y axis points up, so a positive height places the scene above the window.
        m_pInScene->setPosition(CCPoint(0, windowSize().height));
    }
}

CCTransitionMoveInB* CCTransitionMoveInB::create(float t, CCScene* scene) {
    return createTransition<CCTransitionMoveInB>(t, scene);
}

void CCTransitionMoveInB::initScenes() {
    if (usable()) {
        m_pInScene->setPosition(CCPoint(0, -windowSize().height));
    }
}

// --- slide-in ----------------------------------------------------------------------------------

CCTransitionSlideInL* CCTransitionSlideInL::create(float t, CCScene* scene) {
    return createTransition<CCTransitionSlideInL>(t, scene);
}

// Serves all four slides. The subclasses supply initScenes, action and sceneOrder, which have to
// agree on the side the incoming scene comes from.
void CCTransitionSlideInL::onEnter() {
    CCTransitionScene::onEnter();
    if (!hasScenes()) {
        return;
    }
    initScenes();
    // Each scene gets its own move.
    CCActionInterval* in = action();
    // The same relative move as for the incoming scene, with the same ease and duration, which
    // keeps the two scenes side by side all the way.
    CCActionInterval* out = action();
    runOnScene(m_pInScene, easeActionWithAction(in));
    // Only the outgoing sequence ends in finish, so it is called once.
    runOnScene(m_pOutScene, CCSequence::create(easeActionWithAction(out), finishAction(), nullptr));
}

// Called by initWithDuration, so the order is settled before the first draw.
void CCTransitionSlideInL::sceneOrder() { m_bIsInSceneOnTop = false; }

void CCTransitionSlideInL::initScenes() {
    if (usable()) {
        // In a window 480 wide the scene starts at -479.5 and reaches to x 0.5. It overlaps the
        // outgoing scene by half a point, so no gap opens between them.
        m_pInScene->setPosition(CCPoint(-(windowSize().width - kSlideShortfall), 0));
    }
}

CCActionInterval* CCTransitionSlideInL::action() {
    // Relative, so it suits both scenes: the incoming one goes from -479.5 to 0 and the outgoing
    // one from 0 to 479.5. Its length must equal the offset set in initScenes, or the incoming
    // scene would not stop at 0.
    return CCMoveBy::create(m_fDuration, CCPoint(windowSize().width - kSlideShortfall, 0));
}

CCActionInterval* CCTransitionSlideInL::easeActionWithAction(CCActionInterval* action) {
    return CCEaseOut::create(action, 2.0f);
}

CCTransitionSlideInR* CCTransitionSlideInR::create(float t, CCScene* scene) {
    return createTransition<CCTransitionSlideInR>(t, scene);
}

void CCTransitionSlideInR::sceneOrder() { m_bIsInSceneOnTop = true; }

void CCTransitionSlideInR::initScenes() {
    if (usable()) {
        m_pInScene->setPosition(CCPoint(windowSize().width - kSlideShortfall, 0));
    }
}

CCActionInterval* CCTransitionSlideInR::action() {
    // The offset of initScenes with its sign turned: at a width of 480, from 479.5 to 0, while the
    // outgoing scene goes to -479.5.
    return CCMoveBy::create(m_fDuration, CCPoint(-(windowSize().width - kSlideShortfall), 0));
}

CCTransitionSlideInT* CCTransitionSlideInT::create(float t, CCScene* scene) {
    return createTransition<CCTransitionSlideInT>(t, scene);
}

void CCTransitionSlideInT::sceneOrder() { m_bIsInSceneOnTop = false; }

void CCTransitionSlideInT::initScenes() {
    if (usable()) {
        m_pInScene->setPosition(CCPoint(0, windowSize().height - kSlideShortfall));
    }
}

CCActionInterval* CCTransitionSlideInT::action() {
    // Both scenes go down: at a height of 320 the incoming one from 319.5 to 0 and the outgoing
    // one from 0 to -319.5.
    return CCMoveBy::create(m_fDuration, CCPoint(0, -(windowSize().height - kSlideShortfall)));
}

CCTransitionSlideInB* CCTransitionSlideInB::create(float t, CCScene* scene) {
    return createTransition<CCTransitionSlideInB>(t, scene);
}

void CCTransitionSlideInB::sceneOrder() { m_bIsInSceneOnTop = true; }

void CCTransitionSlideInB::initScenes() {
    if (usable()) {
        // Below the window, with its top half point reaching over the bottom edge; the upward move
        // in action brings it to 0.
        m_pInScene->setPosition(CCPoint(0, -(windowSize().height - kSlideShortfall)));
    }
}

CCActionInterval* CCTransitionSlideInB::action() {
    return CCMoveBy::create(m_fDuration, CCPoint(0, windowSize().height - kSlideShortfall));
}

// --- shrink-grow -------------------------------------------------------------------------------

CCTransitionShrinkGrow* CCTransitionShrinkGrow::create(float t, CCScene* scene) {
    return createTransition<CCTransitionShrinkGrow>(t, scene);
}

void CCTransitionShrinkGrow::onEnter() {
    CCTransitionScene::onEnter();
    if (!hasScenes()) {
        return;
    }
    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    // The anchors are the fixed points of the scaling. In a window 480 wide the incoming scene
    // grows out of x 320 and the outgoing one shrinks towards x 160, both at half height.
    m_pInScene->setAnchorPoint(CCPoint(2 / 3.0f, 0.5f));
    m_pOutScene->setAnchorPoint(CCPoint(1 / 3.0f, 0.5f));

    // Both scales run over the whole duration at the same time, unlike the roto-zoom, where one
    // scene waits for the other.
    CCActionInterval* scaleOut = CCScaleTo::create(m_fDuration, 0.01f);
    CCActionInterval* scaleIn = CCScaleTo::create(m_fDuration, 1.0f);
    runOnScene(m_pInScene, easeActionWithAction(scaleIn));
    // Both scales last equally long, so finish is needed on one scene only. It follows the eased
    // scale and is not eased itself.
    runOnScene(m_pOutScene, CCSequence::create(easeActionWithAction(scaleOut), finishAction(), nullptr));
}

CCActionInterval* CCTransitionShrinkGrow::easeActionWithAction(CCActionInterval* action) {
    return CCEaseOut::create(action, 2.0f);
}

} // namespace engine

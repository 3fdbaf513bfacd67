// The recipe of the page turn.
#include "layers_scenes_transitions_nodes/CCTransitionPageTurn.h"

#include "CCDirector.h"
#include "actions/CCActionGrid.h"
#include "actions/CCActionGrid3D.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"

namespace engine {

// Runs a 3D page-turn grid action on one of the two scenes, then the base class's finishing action
// and a stop of the grid. The direction flag decides three things that must agree: which scene is
// drawn on top, which one carries the grid, and whether the turn is wrapped in reverse time.
// onEnter builds the action only after the base class has entered and both scenes are known to be
// there.
CCTransitionPageTurn::CCTransitionPageTurn() : m_bBack(false) {}

CCTransitionPageTurn::~CCTransitionPageTurn() = default;

CCTransitionPageTurn* CCTransitionPageTurn::create(float t, CCScene* scene, bool backwards) {
    return createInitialised<CCTransitionPageTurn>(
        [&](CCTransitionPageTurn* turn) { return turn->initWithDuration(t, scene, backwards); });
}

bool CCTransitionPageTurn::initWithDuration(float t, CCScene* scene, bool backwards) {
    m_bBack = backwards;
    CCTransitionScene::initWithDuration(t, scene);
    return true;
}

void CCTransitionPageTurn::sceneOrder() { m_bIsInSceneOnTop = m_bBack; }

CCActionInterval* CCTransitionPageTurn::actionWithSize(const CCSize& vector) {
    if (m_bBack) {
        return CCReverseTime::create(CCPageTurn3D::create(m_fDuration, vector));
    }
    return CCPageTurn3D::create(m_fDuration, vector);
}

void CCTransitionPageTurn::onEnter() {
    CCTransitionScene::onEnter();
    if (!hasScenes()) {
        return;
    }
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    // The comparison is strict, so a square window takes 12 x 16.
    CCSize grid = s.width > s.height ? CCSize(16, 12) : CCSize(12, 16);
    CCActionInterval* action = actionWithSize(grid);
    if (!m_bBack) {
        runOnScene(m_pOutScene, CCSequence::create(action, finishAction(), CCStopGrid::create(), nullptr));
    } else {
        // Hidden until the CCShow that opens the sequence, so that the incoming scene is not drawn
        // flat on top before the reversed turn begins.
        m_pInScene->setVisible(false);
        runOnScene(m_pInScene,
                   CCSequence::create(CCShow::create(), action, finishAction(), CCStopGrid::create(), nullptr));
    }
}

} // namespace engine

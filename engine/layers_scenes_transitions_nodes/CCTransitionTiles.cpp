// The recipes of the tile transitions.
#include "layers_scenes_transitions_nodes/CCTransitionTiles.h"

#include "CCDirector.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionGrid.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionTiledGrid.h"

namespace engine {

namespace {

// 12 rows, and the whole part of 12 times the window's aspect as columns.
CCSize tileGrid() {
    // Following the aspect keeps the tiles close to square. A 1280 x 800 window has an aspect of
    // 1.6, and 12 * 1.6 = 19.2 is cut to 19 columns; a 640 x 960 one gets 8.
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    float aspect = s.width / s.height;
    int columns = static_cast<int>(12 * aspect);
    return CCSize(static_cast<float>(columns), 12);
}

} // namespace

// --- turn-off tiles ----------------------------------------------------------------------------

CCTransitionTurnOffTiles* CCTransitionTurnOffTiles::create(float t, CCScene* scene) {
    return createTransition<CCTransitionTurnOffTiles>(t, scene);
}

// The outgoing scene has to be on top, since each tile that goes out uncovers the incoming scene
// below it.
void CCTransitionTurnOffTiles::sceneOrder() { m_bIsInSceneOnTop = false; }

void CCTransitionTurnOffTiles::onEnter() {
    CCTransitionScene::onEnter();
    if (!hasScenes()) {
        return;
    }
    CCActionInterval* toff = CCTurnOffTiles::create(m_fDuration, tileGrid());
    // The easing passes through a virtual hook, so a subclass can wrap the action without
    // rewriting onEnter.
    CCActionInterval* action = easeActionWithAction(toff);
    // CCStopGrid works on the grid of the node that runs it, so it belongs in the same sequence as
    // the tile action, on the outgoing scene.
    runOnScene(m_pOutScene, CCSequence::create(action, finishAction(), CCStopGrid::create(), nullptr));
}

CCActionInterval* CCTransitionTurnOffTiles::easeActionWithAction(CCActionInterval* action) { return action; }

// --- split -------------------------------------------------------------------------------------

CCTransitionSplitCols* CCTransitionSplitCols::create(float t, CCScene* scene) {
    return createTransition<CCTransitionSplitCols>(t, scene);
}

void CCTransitionSplitCols::onEnter() {
    CCTransitionScene::onEnter();
    if (!hasScenes()) {
        return;
    }
    // Kept hidden during the first half; the swap in the middle of the sequence shows it while the
    // strips are apart.
    m_pInScene->setVisible(false);
    // A virtual call: the rows variant supplies its own split here and shares the rest of this
    // method.
    CCActionInterval* split = action();
    // The reverse wraps the same split object, run after it has ended.
    CCActionInterval* seq = CCSequence::create(split, hideOutShowInAction(), split->reverse(), nullptr);
    // The easing wraps the whole sequence, not each half, so the strips start slowly, move fastest
    // around the swap and settle slowly. The sequence runs on the transition itself, which is
    // therefore the node whose grid CCStopGrid stops.
    runAction(CCSequence::create(easeActionWithAction(seq), finishAction(), CCStopGrid::create(), nullptr));
}

// Half the duration, because the split is played twice, forwards and reversed, with an instant
// swap between: a 1 second transition opens for 0.5 and closes for 0.5.
CCActionInterval* CCTransitionSplitCols::action() { return CCSplitCols::create(m_fDuration / 2.0f, 3); }

CCActionInterval* CCTransitionSplitCols::easeActionWithAction(CCActionInterval* action) {
    return CCEaseInOut::create(action, 3.0f);
}

CCTransitionSplitRows* CCTransitionSplitRows::create(float t, CCScene* scene) {
    return createTransition<CCTransitionSplitRows>(t, scene);
}

// Only the split differs from the columns variant; the swap, the reverse and the easing are
// inherited.
CCActionInterval* CCTransitionSplitRows::action() { return CCSplitRows::create(m_fDuration / 2.0f, 3); }

// --- tile fades --------------------------------------------------------------------------------

CCTransitionFadeTR* CCTransitionFadeTR::create(float t, CCScene* scene) {
    return createTransition<CCTransitionFadeTR>(t, scene);
}

// The fading scene lies on top, so the incoming one appears where its tiles vanish.
void CCTransitionFadeTR::sceneOrder() { m_bIsInSceneOnTop = false; }

void CCTransitionFadeTR::onEnter() {
    CCTransitionScene::onEnter();
    if (!hasScenes()) {
        return;
    }
    // actionWithSize is the one step the other fade directions replace; they inherit the grid, the
    // easing hook and the draw order.
    CCActionInterval* action = actionWithSize(tileGrid());
    runOnScene(m_pOutScene,
               CCSequence::create(easeActionWithAction(action), finishAction(), CCStopGrid::create(), nullptr));
}

CCActionInterval* CCTransitionFadeTR::actionWithSize(const CCSize& size) {
    return CCFadeOutTRTiles::create(m_fDuration, size);
}

CCActionInterval* CCTransitionFadeTR::easeActionWithAction(CCActionInterval* action) { return action; }

CCTransitionFadeBL* CCTransitionFadeBL::create(float t, CCScene* scene) {
    return createTransition<CCTransitionFadeBL>(t, scene);
}

CCActionInterval* CCTransitionFadeBL::actionWithSize(const CCSize& size) {
    return CCFadeOutBLTiles::create(m_fDuration, size);
}

CCTransitionFadeUp* CCTransitionFadeUp::create(float t, CCScene* scene) {
    return createTransition<CCTransitionFadeUp>(t, scene);
}

CCActionInterval* CCTransitionFadeUp::actionWithSize(const CCSize& size) {
    return CCFadeOutUpTiles::create(m_fDuration, size);
}

CCTransitionFadeDown* CCTransitionFadeDown::create(float t, CCScene* scene) {
    return createTransition<CCTransitionFadeDown>(t, scene);
}

CCActionInterval* CCTransitionFadeDown::actionWithSize(const CCSize& size) {
    // Must last the full m_fDuration, like the other fades, because the inherited onEnter runs the
    // finishing action as soon as this one ends.
    return CCFadeOutDownTiles::create(m_fDuration, size);
}

} // namespace engine

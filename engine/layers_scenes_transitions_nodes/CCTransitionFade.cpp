// The recipes of the colour fade and the cross-fade.
#include "layers_scenes_transitions_nodes/CCTransitionFade.h"

#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "misc_nodes/CCRenderTexture.h"
#include "sprite_nodes/CCSprite.h"

namespace engine {

// --- colour fade -------------------------------------------------------------------------------

CCTransitionFade::CCTransitionFade() : m_tColor{0, 0, 0, 0} {}

CCTransitionFade::~CCTransitionFade() = default;

CCTransitionFade* CCTransitionFade::create(float duration, CCScene* scene, const ccColor3B& color) {
    return createInitialised<CCTransitionFade>(
        [&](CCTransitionFade* fade) { return fade->initWithDuration(duration, scene, color); });
}

CCTransitionFade* CCTransitionFade::create(float duration, CCScene* scene) { return create(duration, scene, ccBLACK); }

bool CCTransitionFade::initWithDuration(float t, CCScene* scene, const ccColor3B& color) {
    // The base result only decides whether the colour is stored. A fade whose base initialisation
    // failed still comes out of create, and onEnter finds it through hasScenes.
    if (CCTransitionScene::initWithDuration(t, scene)) {
        // Alpha 0 makes the colour layer start fully transparent, so nothing covers the outgoing
        // scene until the fade-in raises its opacity.
        m_tColor = ccc4(color.r, color.g, color.b, 0);
    }
    return true;
}

bool CCTransitionFade::initWithDuration(float t, CCScene* scene) {
    initWithDuration(t, scene, ccBLACK);
    return true;
}

void CCTransitionFade::onEnter() {
    CCTransitionScene::onEnter();
    // Without scenes the base has refused the enter and m_pInScene is null, so the recipe must
    // stop before it uses it.
    if (!hasScenes()) {
        return;
    }
    CCLayerColor* layer = CCLayerColor::create(m_tColor);
    // The incoming scene is drawn over the outgoing one by default, so it would show through the
    // first half if it stayed visible. hideOutShowInAction turns it on again in the middle.
    m_pInScene->setVisible(false);
    addChild(layer, kTransitionLayerZ, kSceneFade);
    CCNode* f = getChildByTag(kSceneFade);
    // With a duration of 2 the layer turns opaque from 0 to 1, the scenes are swapped while the
    // colour hides them, and the layer clears from 1 to 2. Only then does finish schedule the
    // hand-over.
    f->runAction(CCSequence::create(CCFadeIn::create(m_fDuration / 2), hideOutShowInAction(),
                                    CCFadeOut::create(m_fDuration / 2), finishAction(), nullptr));
}

void CCTransitionFade::onExit() {
    CCTransitionScene::onExit();
    if (hasScenes()) {
        removeChildByTag(kSceneFade, false);
    }
}

// --- cross-fade --------------------------------------------------------------------------------

CCTransitionCrossFade* CCTransitionCrossFade::create(float t, CCScene* scene) {
    return createTransition<CCTransitionCrossFade>(t, scene);
}

// The live scenes are left undrawn on purpose. The call is made only for its refusal of a
// transition without scenes, and the snapshots show because they are in a child layer.
void CCTransitionCrossFade::draw() { (void)usable(); }

void CCTransitionCrossFade::onEnter() {
    CCTransitionScene::onEnter();
    if (!hasScenes()) {
        return;
    }
    CCLayerColor* layer = CCLayerColor::create(ccc4(0, 0, 0, 0));

    // The snapshots are the effect: without them, a plain cut.
    CCRenderTexture* inTexture = createSnapshotTexture();
    // The second texture is tried only when the first was made. If either is null the method
    // leaves before the layer is added, which is why onExit looks for the tag first.
    CCRenderTexture* outTexture = inTexture ? createSnapshotTexture() : nullptr;
    if (inTexture == nullptr || outTexture == nullptr) {
        handOverAtOnce("the cross-fade's snapshots cannot be made");
        return;
    }
    // Both scenes are still visible here, and they have to be, as visiting a hidden node draws
    // nothing and would leave its snapshot empty.
    inTexture->begin();
    m_pInScene->visit();
    inTexture->end();
    outTexture->begin();
    m_pOutScene->visit();
    outTexture->end();

    inTexture->getSprite()->setBlendFunc(ccBlendFunc{GL_ONE, GL_ONE});
    // The outgoing snapshot is weighted by its alpha and what lies under it by the rest. At half
    // the duration its opacity is about 128, so each scene gives about half of the picture.
    outTexture->getSprite()->setBlendFunc(ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});

    // The outgoing snapshot is drawn over the incoming one.
    layer->addChild(inTexture);
    layer->addChild(outTexture);
    inTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->setOpacity(255);

    // Only the outgoing sprite is animated; the incoming one stays at opacity 255 beneath it and
    // is uncovered as the other goes to 0.
    outTexture->getSprite()->runAction(
        CCSequence::create(CCFadeTo::create(m_fDuration, 0), hideOutShowInAction(), finishAction(), nullptr));
    addChild(layer, kTransitionLayerZ, kSceneFade);
}

void CCTransitionCrossFade::onExit() {
    // Not there when the snapshots could not be made.
    if (hasScenes() && getChildByTag(kSceneFade)) {
        removeChildByTag(kSceneFade, false);
    }
    CCTransitionScene::onExit();
}

} // namespace engine

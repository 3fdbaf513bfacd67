// The scene layer's registration list.
#include "SceneRegistration.h"

#include "CCDirector.h"
#include "misc_nodes/AlertOverlay.h"
#include "platform/CCCommon.h"
#include "platform/Stage.h"
#include "touch_dispatcher/ModalOverlay.h"

namespace engine {

void registerScene() {
    declareGridSettings();
    declareMotionStreakSettings();
    declareParticleSettings();
    declareTileMapSettings();
    // The layers below make the director on first use, as they always could.
    Stage::setMaker([] { CCDirector::sharedDirector(); });
    setMessageBoxPresenter(&AlertOverlay::present);
    ModalOverlay::setAt(ModalOverlay::kAlertLayer, &AlertOverlay::shared());
}

} // namespace engine

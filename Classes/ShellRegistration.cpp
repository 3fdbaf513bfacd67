// The game shell's registration list.
#include "ShellRegistration.h"

#include "MoviePlayer.h"
#include "touch_dispatcher/ModalOverlay.h"

void registerShell() {
    declareSocketSettings();
    declareDatabaseSettings();
    declareUpdateSceneSettings();
    declareHelperSettings();
    declareFakeChannelSettings();
    declareNotificationSettings();
    declareMovieSettings();
    engine::ModalOverlay::setAt(engine::ModalOverlay::kFullViewLayer, &MoviePlayer::shared());
}

// The platform services' registration list.
#include "PlatformRegistration.h"

#include "MoviePlayer.h"
#include "touch_dispatcher/ModalOverlay.h"

// Runs each service's own declarations, then hands the shared movie player to the overlay's
// full-view layer; a repeated call passes the same player and layer again.
void registerPlatformServices() {
    declareHelperSettings();
    declareFakeChannelSettings();
    declareNotificationSettings();
    declareMovieSettings();
    declareDeviceAddressSettings();
    declareStartupStampSettings();
    declareIOSUtilSettings();
    declareWebPageSettings();
    platform_services::declareRecordStore();
    engine::ModalOverlay::setAt(engine::ModalOverlay::kFullViewLayer, &MoviePlayer::shared());
}

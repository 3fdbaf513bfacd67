// The update engine's registration list.
#include "AssetsManager/AssetsRegistration.h"

#include "AssetsManager/AssetsManager.h"
#include "platform/linux/WritableNames.h"

namespace engine::extension {

// Runs both declarations on every call with no guard of its own, so repeat calls rely on each
// accepting a repeat.
void registerAssets() {
    declareAssetsManagerSettings();
    declareWritableName({"the download directory of updates", kDownloadDirectory, nullptr, true});
}

} // namespace engine::extension

// The update engine's registration list.
#include "AssetsManager/AssetsRegistration.h"

namespace engine::extension {

void registerAssets() { declareAssetsManagerSettings(); }

} // namespace engine::extension

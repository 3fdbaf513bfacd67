// The update engine's registration: its settings (the stall time-out and
// the bound of a version file) and the download directory's name among the
// names kept in a writable directory, called once by each program that
// updates a bundle before it loads the settings.
#pragma once

namespace engine::extension {

// Idempotent: a test host may call it again.
void registerAssets();

// The update engine's own declarations (AssetsManager.cpp), for
// registerAssets() alone.
void declareAssetsManagerSettings();

} // namespace engine::extension

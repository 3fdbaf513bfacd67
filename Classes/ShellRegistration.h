// The game shell's registration: its settings (the game socket, the
// databases, the update check, the package loader's texts), its databases'
// names among the names kept in a writable directory
// (platform/linux/WritableNames.h) and the facade's reply path as the
// platform helper's reply sink, the one hook the shell fills in the
// platform services below it (whose own registration, PlatformRegistration.h, is a part of
// the client's list of its own, before the shell's). Called once by each
// program that runs the shell, before it loads the settings; each file of
// Classes/ names its own settings in declare...Settings(), listed by
// registerShell().
#pragma once

// Idempotent: a test host may call it again.
void registerShell();

// Each file's own declarations, for registerShell() alone.
void declareSocketSettings();
void declareDatabaseSettings();
void declareUpdateSceneSettings();
void declareVersionCheckSettings();
void declareHeroDataSettings();
void declareCodeUploadSettings();
// The stores' own names (TempManager.cpp, DataManager.cpp).
void declareDatabaseStores();
void declareHeroDataStores();
void declarePackageLoaderSettings();

// The game shell's registration (Classes/ and the platform services of
// proj.linux/, one library): its settings (the game socket, the databases,
// the update check), the platform services' registration
// (PlatformRegistration.h: their settings and the movie's overlay) and the
// facade's reply path as the platform helper's reply sink. Called once by
// each program that runs the shell, before it loads the settings; each file
// of Classes/ names its own settings in declare...Settings(), listed by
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

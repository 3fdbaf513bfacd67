// The game shell's registration (Classes/ and the platform services of
// proj.linux/, one library): its settings (the game socket, the databases,
// the update check, the notifications, the helper, the fake channel, the
// movie) and the movie's overlay at the full-view layer. Called once by each
// program that runs the shell, before it loads the settings; each file
// names its own settings in declare...Settings(), listed by
// registerShell().
#pragma once

// Idempotent: a test host may call it again.
void registerShell();

// Each file's own declarations, for registerShell() alone.
void declareSocketSettings();
void declareDatabaseSettings();
void declareUpdateSceneSettings();
void declareNotificationSettings();
void declareHelperSettings();
void declareFakeChannelSettings();
void declareMovieSettings();

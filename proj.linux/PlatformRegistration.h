// The platform services' part of the shell's registration: their settings
// (the helper, the fake channel, the notifications, the movie) and the
// movie's overlay at the full-view layer. The shell's registerShell() calls
// registerPlatformServices(); each file names its own settings in
// declare...Settings(), listed by registerPlatformServices().
#pragma once

// Idempotent, as registerShell() is.
void registerPlatformServices();

// Each file's own declarations, for registerPlatformServices() alone.
void declareNotificationSettings();
void declareHelperSettings();
void declareFakeChannelSettings();
void declareMovieSettings();
void declareDeviceAddressSettings();
void declareStartupStampSettings();
void declareIOSUtilSettings();
void declareWebPageSettings();

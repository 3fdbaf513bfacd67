// The render layer's registration: what the platform, files, images, view
// and input code hand to the process's registries, called once by each
// program before it loads the settings (the client's list,
// Classes/ClientRegistration.cpp, and the test hosts): each file that
// declares settings names them in its own declare...Settings(), listed by
// registerRender(), and the user defaults name their file among the names
// kept in a writable directory (platform/linux/WritableNames.h).
#pragma once

namespace engine {

// Idempotent: a test host may call it again.
void registerRender();

// Each file's own declarations, for registerRender() alone.
void declareZipSettings();
void declareZipFileSettings();
void declareImageSettings();
void declareMemoryWarningSettings();
void declareDeviceSettings();
void declareAccelerometerSettings();
void declareAccelerometerSourceSettings();
void declareModuleSettings();
void declareViewSettings();
void declareKeyboardSettings();
void declareFileSettings();
void declareApplicationSettings();
void declareUserDefaultStore();

} // namespace engine

// The platform services' registration: their settings (the helper, the fake
// channel, the notifications, the movie, the device's address, the start-up
// stamps, the web page) and the movie's overlay at the full-view layer. A
// part of the client's list of its own (Classes/ClientRegistration.cpp),
// below the shell, whose registration then sets the one hook the services
// leave to it (ViOSHelper::setReplySink); each file names its own settings
// in declare...Settings(), listed by registerPlatformServices().
#pragma once

// Idempotent: a test host may call it again.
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
// The record's name among the names kept in a writable directory
// (ServiceRecord.cpp).
namespace platform_services {
void declareRecordStore();
}

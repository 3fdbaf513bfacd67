// VelmoIOSUtil: the platform side of the native-utility and analytics
// facades (VNativeUtils, VStats): documents path, package version, hardware
// address, web page, movie, channel login and session, the command dispatch
// that hands a script's JSON command to the platform helper (ViOSHelper) and
// the sink its replies go to. Analytics calls
// are recorded (service "analytics"); the application key never is.
#pragma once

#include <functional>
#include <string>

namespace engine {

class VelmoIOSUtil {
public:
    // The writable directory, ending with "/".
    static std::string getDocumentPath();
    // Setting "app.bundle_version" (default "1.0").
    static std::string getPackageVersion();
    // The device's hardware address (DeviceAddress.h).
    static std::string mac();
    static void showWebView(const std::string& url);
    static void playMovie(const std::string& file);
    // The login screen, with no pending command; returns 1.
    static int showSdk();
    // The login session; while there is none, "" and the login screen opens.
    static std::string getSession();
    static void showPay(const std::string&) {}
    static void showCenter() {}
    static void openForumUrl() {}
    static void sendToWeixin(const std::string&, const std::string&) {}

    // Parses json; when it is an object whose "func" names one of the
    // helper's operations, queues that operation with the object to run on
    // the main thread after the calling script has returned, in the order
    // issued. Anything else does nothing. Returns 0.
    static int command(const std::string& json);
    // Where the helper's replies to the scripts go (ViOSHelper::setReplySink).
    static void setReplySink(std::function<void(const std::string&)> sink);

    static void startSession(const std::string& appKey);
    static void logEvent(const std::string& name);
    static void logTimedEventBegin(const std::string& name);
    static void logTimedEventEnd(const std::string& name);
    static void logError(const std::string& name, const std::string& message);
};

} // namespace engine

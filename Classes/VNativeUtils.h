// The shell's one door to the platform: VNativeUtils for the platform
// services and the replies that go back to the scripts, VStats for the
// analytics events. Most calls forward to the platform layer (VelmoIOSUtil,
// proj.linux/); on Linux each service records what it was asked as one JSON
// line in the writable directory ("platform-services.jsonl") and answers
// from settings.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

class VNativeUtils {
public:
    // The writable directory, ending with "/".
    static std::string getDocumentPath();
    // Setting "app.bundle_version" (default "1.0").
    static std::string getPackageVersion();
    static int getShellVersion() { return 101; }
    // The hardware address of the interface of "device.mac_interface" (default:
    // the first one that is not the loopback), "%02x:..:%02x"; "" when none.
    static std::string mac();
    static void showWebView(const std::string& url);
    static void playMovie(const std::string& file);
    static void showPay(const std::string&) {}
    // The login session; while there is none, "" and the login screen opens.
    static std::string getSession();
    static int showSdk();
    static void showCenter() {}
    static void openForumUrl() {}
    static int exitSdk() { return 0; }
    static int exit47Sdk() { return 0; }
    static void sendToWeixin(const std::string&, const std::string&, int) {}
    // Queues the helper operation a JSON command names (see VelmoIOSUtil).
    static int command(const std::string& json);
    // Calls the scripts' VCppCallUtilCallback(text).
    static void response(const std::string& text);
    // Deletes the tree at an absolute path. Symbolic links are removed, never
    // followed, so nothing outside the tree goes.
    static void removeFolder(const std::string& path);
};

class VStats {
public:
    // The key is used, never recorded.
    static void startSession(const std::string& appKey);
    static void logEvent(const std::string& name);
    static void logTimedEventBegin(const std::string& name);
    static void logTimedEventEnd(const std::string& name);
    static void logError(const std::string& name, const std::string& message);
};

namespace platform_services {

// The record file: the writable directory + "platform-services.jsonl".
std::string recordPath();
// Appends {"service":..,"call":..,<fields>} (fields: name/value pairs of texts).
void record(const std::string& service, const std::string& call,
            std::initializer_list<std::pair<const char*, std::string>> fields = {});
std::string jsonQuote(const std::string& text);

} // namespace platform_services

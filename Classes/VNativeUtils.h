// The shell's one door to the platform: VNativeUtils for the platform
// services and the replies that go back to the scripts, VStats for the
// analytics events. Most calls forward to the platform layer (VelmoIOSUtil,
// proj.linux/), which on Linux records what each service was asked
// (ServiceRecord.h) and answers from settings; the platform layer's replies
// come back through the sink connectReplies() installs.
#pragma once

#include <string>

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
    // Makes response() the platform layer's reply sink (the shell's
    // registration calls it).
    static void connectReplies();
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

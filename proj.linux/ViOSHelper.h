// ViOSHelper: the one object of the platform layer that carries out what the
// game's scripts ask of the platform: the channel's login and payment
// screens (FakeChannel on Linux), the login-session check against the game's
// account server, local notifications (recorded on the frame clock, shown by
// the desktop's notification server on the wall clock), link sharing
// (recorded), a web page over the game (WebPage, http and https only), a
// movie of the bundle (MoviePlayer, over the scene) and the device's
// advertising data.
//
// Most operations are commands: a JSON object whose "func" names one of the
// fourteen operations of the table below (VelmoIOSUtil::command queues
// them). Replies go back to the scripts through the reply sink (the shell's
// facade installs its path to the scripts) as the command object with
// "data" set; the last showPay, showSdk or
// wxSendLink command is kept as the pending command that later replies are
// built from. Main thread only.
#pragma once

#include <rapidjson/document.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ViOSHelper {
public:
    // An operation; its argument is the command object (null for the direct
    // calls that pass none). Returns what a direct caller gets.
    using Operation = int (ViOSHelper::*)(const rapidjson::Value* command);

    static ViOSHelper* shared();

    // Where replies to the scripts go; while none is set, a reply is dropped
    // with one log line.
    using ReplySink = std::function<void(const std::string& text)>;
    static void setReplySink(ReplySink sink);

    // The operation a command's "func" names, or null: only the fourteen of
    // the table answer, whatever other names the class has.
    static Operation operationNamed(std::string_view func);

    // --- the commands ---
    int showPay(const rapidjson::Value* command);
    // With a command: it becomes pending and its "serverUid" the controller's
    // server number; without: nothing is pending, server number 0. Replies
    // "data" "0" at once, then shows the login screen. Returns 1.
    int showSdk(const rapidjson::Value* command);
    int replySdkResponse(const rapidjson::Value* command);
    // GET of the account server with "key", "user" and "serverId"; the
    // pending command stays as it is.
    int sendLoginRequest(const rapidjson::Value* command);
    int getAdInfo(const rapidjson::Value* command);
    int addNotification(const rapidjson::Value* command);
    int clearNotification(const rapidjson::Value* command);
    int wxSendLink(const rapidjson::Value* command);
    int onPayFinished(const rapidjson::Value* command);
    // The result code is the command's "code" (0 when it has none).
    int onWxFinished(const rapidjson::Value* command);
    int hideWebView(const rapidjson::Value* command);
    int moviePlayBackDidFinish(const rapidjson::Value* command);
    int showCenter(const rapidjson::Value*) { return 0; }
    int playVideo(const rapidjson::Value*) { return 0; }

    // --- called by other code ---
    // Ends the work that runs beside the main thread (a movie's decoding, the
    // desktop notifications' worker and the web page's GTK thread, joined; a
    // shown page closes unrecorded); the client's end calls it before static
    // destruction. Later movies and notifications start their work afresh;
    // pages are then only recorded.
    void shutdown();
    // Shows an http or https page over the game (WebPage) and records it;
    // anything else shows nothing (one log line, the record "refuse").
    void showWebView(const std::string& url);
    // Plays the bundle's file of that name over the scene; a tap on it, or
    // its end, ends it through moviePlayBackDidFinish. One that cannot play
    // ends at once, with a log line naming why.
    void playMovie(const std::string& file);
    std::string getSession() const { return m_session; }
    // The sharing service's result (the messaging app's answer).
    void shareFinished(int code);

    // What a login-session answer says: whether it is a JSON object that
    // can reach the scripts, and whether it replaces the session with
    // "session" (empty when missing or not a text).
    struct LoginAnswer {
        bool isObject = false;
        bool sessionValid = false;
        std::string session;
    };
    static LoginAnswer readLoginAnswer(const char* body, size_t size);
    // The HTTP client's end of the login-session request: status -1 when no
    // answer came (the error text says why).
    void loginAnswered(int status, const std::vector<char>& body, const std::string& error);

    // The deepest nesting a command or an answer may have: replies are
    // copied and written recursively.
    static constexpr int kMaxNesting = 64;

    // --- for tests ---
    bool hasPendingCommand() const { return m_hasPending; }
    bool webPageShown() const { return m_pageShown; }

private:
    // Installs the root view controller as the channel's listener and this
    // helper as where the controller's login requests go.
    ViOSHelper();

    void setPending(const rapidjson::Value* command);
    // The pending command (or command, or {}) with "data" (and "code") set,
    // to the scripts.
    void reply(const rapidjson::Value* base, rapidjson::Value data, const int* code = nullptr);

    std::string m_session;
    rapidjson::Document m_pending;
    bool m_hasPending = false;
    bool m_pageShown = false;
    bool m_moviePlaying = false;
};

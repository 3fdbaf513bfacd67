// The client of the game server: one TCP connection carrying text messages,
// each as one frame (4-byte big-endian length counting itself, then a gzip
// stream of the text). Each connection has a send thread (which also opens
// it) and a receive thread; the script engine is touched only by the
// per-frame pump on the main thread, which turns connection events and
// arrived messages into "SocketHelper.onConnected();", "SocketHelper.onError();",
// "SocketHelper.onClose();" and "SocketHelper.recieveData();".
//
// Every connection keeps its own send queue, stop flag and descriptor, so a
// new connect ends the earlier connection without sharing anything with its
// threads. Its threads post events and texts to the main-thread queues of its
// inbox; a connect gives the socket a new inbox, so what the threads of an
// earlier connection post afterwards reaches nobody. The descriptor is closed
// by whichever of its two threads ends last, and the threads are joined (once
// they have ended) by the main thread, at the latest when the object goes.
#pragma once

#include "cocoa/CCObject.h"
#include "platform/MainThreadQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class CCScheduler;
}

class HSocket : public engine::CCObject {
public:
    // A connection event on its way to the main thread.
    struct Message {
        int kind;
        // Why a connection failed, for the log; empty when it says nothing.
        std::string reason;
    };
    enum { kEventError = 0, kEventClosed = 1, kEventConnected = 2 };

    // Frames longer than this (their own 4 bytes included) are refused.
    static constexpr uint32_t kMaxFrameLength = 102400;
    // Settings: how long connecting may take, and the largest inflated text.
    static constexpr const char* kConnectTimeoutSetting = "socket.connect_timeout_seconds";
    static constexpr const char* kMaxMessageSetting = "socket.max_message_bytes";
    static constexpr int64_t kDefaultMaxMessageBytes = 4 * 1024 * 1024;
    // Setting: the most received text (bytes) a connection holds for the game
    // to read; past it the connection fails as a refused frame does.
    static constexpr const char* kMaxQueuedSetting = "socket.max_queued_bytes";
    static constexpr int64_t kDefaultMaxQueuedBytes = 64 * 1024 * 1024;

    // The one socket of the scripts, made on first use and never freed; its
    // pump runs on the director's scheduler.
    static HSocket* getInstance();

    // The pump is scheduled on this scheduler while a connection is wanted;
    // null means the director's scheduler at the time of each connect.
    explicit HSocket(engine::CCScheduler* scheduler);
    ~HSocket() override;

    // Ends any earlier connection, then opens a new one in the background and
    // schedules the pump. Always 0.
    int connect(const std::string& host, uint16_t port);
    // Queues the text up to its first zero byte (length is not used). Always 0.
    int sendPacketAsync(const char* data, int length);
    // The oldest arrived message, or the empty text when there is none.
    std::string recievePacketAsync();
    // True from the delivered connected event until an error, a close, connect
    // or disconnect.
    bool connected() const { return m_bConnected; }
    // Ends the connection and unschedules the pump; no script call follows.
    void disconnect();
    // The pump: at most one event, then "SocketHelper.recieveData();" at most
    // once, per call.
    void postData(float delta);

private:
    struct Connection;
    // What one connection's threads hand to the main thread, oldest first.
    struct Inbox {
        engine::MainThreadQueue<Message> events;
        engine::MainThreadQueue<std::string> received;
        // Bytes of the received texts the game has not taken yet.
        std::atomic<size_t> queuedBytes{0};
    };

    // Gives the socket a new, empty inbox.
    void init();
    void endConnection();
    // Joins and frees ended connections; with wait, every connection.
    void reapConnections(bool wait);
    void schedulePump();
    void unschedulePump();
    // The pump's handling of one connection event.
    void handleEvent(const Message& event);

    static void sendThreadEntry(Connection* connection);
    static void recvThreadEntry(Connection* connection);
    bool doConnect(Connection& connection);
    // Sends one queued message; false when the send thread is to end.
    bool doSendPacketAsync(Connection& connection);
    void doReceiveDataLoop(Connection& connection);
    static void sendMessageToUIThread(Connection& connection, int kind, std::string reason = std::string());
    // Fails the connection for a refused frame: an error with its reason.
    static void refuseFrame(Connection& connection, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // False when the text would pass the connection's queue bound.
    static bool appendReceived(Connection& connection, std::string text);
    static void evaluate(const char* code);

    engine::CCScheduler* m_pScheduler;
    // The scheduler the pump is on (retained while it is).
    engine::CCScheduler* m_pPumpScheduler = nullptr;
    std::string m_strHost;
    int m_nPort = 0;
    bool m_bConnected = false;

    // The current connection and those still ending; main thread only.
    std::unique_ptr<Connection> m_current;
    std::vector<std::unique_ptr<Connection>> m_ending;
    // The last connection's inbox (an empty one before the first connect),
    // kept after a disconnect: the texts that arrived can still be taken.
    std::shared_ptr<Inbox> m_inbox;
};

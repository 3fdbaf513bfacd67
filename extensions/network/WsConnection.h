// WsConnection: one WebSocket's connection and the service thread that runs
// it. libwebsockets makes the TCP connection (a raw one), runs the service
// loop, its wake and the open and close timers; TLS for "wss://" (WsTls) and the
// WebSocket protocol itself (WsProtocol) are ours. The socket the script
// holds drives it from the main thread (sends, close) and receives its
// events through the socket's
// WsThreadHelper; the connection outlives the socket, so that after close()
// what is still queued and the Close frame go out on the service thread,
// bounded by a setting, while the frame loop goes on.
//
// A connection whose socket is gone waits among the closing connections until
// its thread has ended; each later close joins the threads that are done, and
// finishClosing() (also run at process exit) joins them all.
#pragma once

#include "network/WebSocket.h"
#include "network/WsProtocol.h"
#include "network/WsTls.h"
#include "platform/WorkerQueue.h"

#include <libwebsockets.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine::extension {

class WsThreadHelper;
struct WsMessage;

class WsConnection {
public:
    struct Options {
        WebSocket::Address address;
        std::vector<std::string> protocolNames;
        std::string caFile;
        size_t maxMessageBytes = 0;
        // How long a close may take to send what is queued and the Close frame.
        std::chrono::milliseconds closeTimeout{0};
        // How long the connection may take to open, from the connect's start:
        // the connect, TLS and the server's answer to the upgrade.
        std::chrono::milliseconds openTimeout{0};
    };

    // Events go to helper until detach().
    WsConnection(Options options, WsThreadHelper* helper);
    // Joins the service thread (which ends on its own: a close is bounded).
    ~WsConnection();
    WsConnection(const WsConnection&) = delete;
    WsConnection& operator=(const WsConnection&) = delete;

    // Starts the service thread; false when it cannot start.
    bool start();
    WebSocket::State readyState() const { return static_cast<WebSocket::State>(m_readyState.load()); }
    const std::string& offeredProtocols() const { return m_joinedProtocols; }

    // Main thread: a text or binary message for the peer, written in order.
    void send(std::unique_ptr<WsMessage> msg);
    // Main thread: the state becomes CLOSED at once; the service thread sends
    // what is still queued, then a Close frame (1000), and ends; a peer that
    // takes nothing more is dropped at the time-out. A connection not yet
    // open is dropped at once.
    void close();
    // Main thread: no event reaches the helper from here on.
    void detach();

    // Whether the service thread has ended.
    bool ended() const { return m_ended.load(); }

    // Keeps a connection whose socket is gone until its thread has ended.
    static void park(std::unique_ptr<WsConnection> connection);
    // Joins every parked connection's thread.
    static void finishClosing();

private:
    static int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len);

    void run();
    void connect();
    bool serviceOnce();
    void finish();
    int onEvent(lws* wsi, int reason, void* in, size_t len);
    int onConnected(lws* wsi);
    int onWriteable(lws* wsi);
    int onReceive(lws* wsi, const unsigned char* data, size_t len);
    bool onPlaintext(const unsigned char* data, size_t len);
    void onFrames(const unsigned char* data, size_t len);
    bool beginUpgrade();
    void refill();
    size_t fillWire(unsigned char* out, size_t max);
    bool moreToWrite() const;
    void startDeadline();
    void failConnecting();
    void fail(int code);
    void postHeld();

    bool moveState(WebSocket::State from, WebSocket::State to);
    void post(unsigned what);
    void post(std::unique_ptr<WsMessage> msg);
    void wake();

    const Options m_options;
    std::string m_joinedProtocols;

    std::atomic<int> m_readyState{WebSocket::kStateConnecting};
    std::atomic<bool> m_closeRequested{false};
    std::atomic<bool> m_ended{false};

    std::mutex m_helperMutex;
    WsThreadHelper* m_helper; // under m_helperMutex; null once detached

    // Messages for the peer; the service thread takes them as it can write.
    WorkerQueue<WsMessage> m_sends;

    // Made and destroyed on the service thread; the main thread only wakes
    // it, under this lock.
    std::mutex m_contextMutex;
    lws_context* m_context = nullptr;
    bool m_contextEnding = false; // being destroyed: wakes leave it alone

    // Service thread only.
    lws* m_wsi = nullptr;
    bool m_established = false; // the server's answer accepted
    bool m_wsiGone = false;
    bool m_dropped = false; // we ended the connection
    bool m_closing = false;
    bool m_deadlineSet = false; // the connection ends at m_closeDeadline
    std::chrono::steady_clock::time_point m_closeDeadline;
    lws_sorted_usec_list_t m_closeTimer{};
    // A connection still connecting then has failed.
    std::chrono::steady_clock::time_point m_openDeadline;
    lws_sorted_usec_list_t m_openTimer{};
    std::unique_ptr<WsTls> m_tls;
    std::unique_ptr<WsHandshake> m_handshake;
    std::unique_ptr<WsFrameReader> m_reader;
    std::unique_ptr<WsFrameWriter> m_writer;
    bool m_closeSent = false;         // our Close frame is in m_out or gone
    bool m_closeReceived = false;     // the peer's Close came
    bool m_failing = false;           // failed: only our Close goes out still
    bool m_dropWhenSent = false;      // the connection ends once m_out is out
    std::vector<unsigned char> m_out; // our bytes before TLS, sent from m_outAt on
    size_t m_outAt = 0;
    std::vector<unsigned char> m_wire;  // one write, after the library's room
    std::vector<unsigned char> m_plain; // what TLS gave of one read
    std::vector<WsEvent> m_events;
    // The last whole message of the current service pass, posted after the
    // next piece or at the end of the pass.
    std::unique_ptr<WsMessage> m_held;

    std::thread m_thread;
};

} // namespace engine::extension

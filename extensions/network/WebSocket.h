// WebSocket: the client connection that scripts drive through their class
// WebSocket. Each socket runs its connection on a service thread of its own
// over libwebsockets; what the thread learns (open, a message, an error, the
// close) waits in a locked queue and reaches the delegate on the main thread,
// one event a frame. Sends go the other way: queued on the main thread, each
// written when the library reports the connection writeable.
//
// The service thread sleeps in the library until something happens; the main
// thread wakes it (lws_cancel_service) when it queues a send or closes. A
// message that the peer sends in fragments reaches the delegate whole. A
// connection that cannot be made at all gives an error and then a close, and
// the service thread always destroys its context and is always joined.
//
// Every delegate call may end with the socket destroyed (a script's close()
// from its open or message handler, or the close event itself): nothing of
// the socket is touched after one.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct lws;
struct lws_context;
struct lws_protocols;

namespace engine::extension {

class WsThreadHelper;
struct WsMessage;

class WebSocket {
public:
    // The script constants CONNECTING, OPEN, CLOSING and CLOSED carry these values.
    enum State { kStateConnecting = 0, kStateOpen = 1, kStateClosing = 2, kStateClosed = 3 };

    // One received message: len bytes at bytes; a text has one more byte
    // after them, a terminating zero that len does not count.
    struct Data {
        char* bytes = nullptr;
        int len = 0;
        bool isBinary = false;
    };

    // The only error the client reports.
    enum ErrorCode { kErrorConnectionFailure = 1 };

    // Receives the events, on the main thread only. Each call may destroy
    // the socket it names.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void onOpen(WebSocket* ws) = 0;
        virtual void onMessage(WebSocket* ws, const Data& data) = 0;
        virtual void onClose(WebSocket* ws) = 0;
        virtual void onError(WebSocket* ws, const ErrorCode& error) = 0;
    };

    // The parts of a URL as the socket reads them.
    struct Address {
        std::string host;
        int port = 80;
        std::string path = "/";
        bool tls = false;
    };
    // "ws://" is dropped, then "wss://" (which asks for TLS); the port is the
    // number after the first ':' as atoi reads it (80, or 443 with TLS, when
    // there is none); the path starts at the first '/' after the host.
    static Address parseUrl(const std::string& url);
    // The protocol names the connection offers: the given ones, or
    // "default-protocol" when there are none.
    static std::vector<std::string> protocolNames(const std::vector<std::string>* protocols);
    // The names as the handshake offers them, joined with ", ".
    static std::string joinedProtocols(const std::vector<std::string>& names);

    WebSocket();
    // An open or connecting socket is closed first (its delegate's onClose
    // runs); the service thread is always joined.
    virtual ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Keeps the delegate, reads the URL, builds the protocol table and starts
    // the service thread; false only when the thread cannot start.
    bool init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols = nullptr);
    // Queues a text or binary message; only while OPEN (otherwise dropped).
    void send(const std::string& message);
    void send(const unsigned char* binaryMsg, unsigned int len);
    // While CONNECTING or OPEN: stops delivery (events still queued are
    // dropped), ends and joins the service thread and calls the delegate's
    // onClose before it returns. While CLOSING or CLOSED: nothing, and the
    // close already on its way is still delivered.
    void close();
    State getReadyState() const { return static_cast<State>(m_readyState.load()); }

    const Address& address() const { return m_address; }
    const std::string& offeredProtocols() const { return m_joinedProtocols; }

    // The service thread's steps: the context and the connection; one
    // service pass (true ends the thread); the end, which destroys the
    // context and reports a connection that failed or never opened.
    virtual void onSubThreadStarted();
    virtual bool onSubThreadLoop();
    virtual void onSubThreadEnded();
    // Main thread: hands one event to the delegate.
    virtual void onUIThreadReceiveMessage(WsMessage* msg);

    // The library's callback for this socket's connection (service thread).
    int onSocketCallback(lws* wsi, int reason, void* in, size_t len);

private:
    friend class WsThreadHelper;

    void queueEvent(unsigned what);
    void wakeServiceThread();
    void joinServiceThread();
    bool moveState(State from, State to);

    std::atomic<int> m_readyState{kStateConnecting};
    Address m_address;
    WsThreadHelper* m_wsHelper = nullptr;
    lws* m_wsInstance = nullptr; // service thread only
    // The context is made and destroyed on the service thread; the main
    // thread only wakes it, under this lock.
    std::mutex m_contextMutex;
    lws_context* m_wsContext = nullptr;
    Delegate* m_delegate = nullptr;
    std::vector<std::string> m_protocolNames;
    std::vector<lws_protocols> m_wsProtocols; // one record a name, then the zero record
    std::string m_joinedProtocols;
    std::string m_caFile;
    size_t m_maxMessageBytes = 0;
    // The message being received in fragments (service thread only).
    std::vector<char> m_receiving;
    bool m_receivingBinary = false;
    std::thread m_thread;
};

} // namespace engine::extension

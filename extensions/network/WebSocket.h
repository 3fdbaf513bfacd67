// WebSocket: the client connection that scripts drive through their class
// WebSocket. Each socket runs its connection on a service thread of its own
// over libwebsockets (WsConnection); what the thread learns (open, a message,
// an error, the close) waits in a locked queue and reaches the delegate on
// the main thread, one event a frame. Sends go the other way: queued on the
// main thread, each written when the library reports the connection
// writeable.
//
// The service thread sleeps in the library until something happens; the main
// thread wakes it (lws_cancel_service) when it queues a send or closes. A
// message that the peer sends in fragments reaches the delegate whole. A
// connection that cannot be made at all, or is not open
// "websocket.open_timeout_seconds" after its start, gives an error and then
// a close.
// close() ends the connection as the protocol asks, with a Close frame, and
// the peer's Close is answered with one. What is still queued and the Close
// frame go out on the service thread, which outlives the socket (a setting
// bounds how long), so close() returns at once.
//
// Every delegate call may end with the socket destroyed (a script's close()
// from its open or message handler, or the close event itself): nothing of
// the socket is touched after one.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine::extension {

class WsConnection;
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
    // runs); its connection finishes closing on its own thread.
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
    // dropped), makes the state CLOSED and calls the delegate's onClose
    // before it returns; the service thread sends what is queued and the
    // Close frame, within "websocket.close_timeout_seconds". While CLOSING
    // or CLOSED: nothing,
    // and the close already on its way is still delivered.
    void close();
    State getReadyState() const;

    const Address& address() const { return m_address; }
    const std::string& offeredProtocols() const { return m_joinedProtocols; }

    // Main thread: hands one event to the delegate.
    virtual void onUIThreadReceiveMessage(WsMessage* msg);

    // Waits until every closed socket's connection has finished closing
    // (each within its close time-out) and its thread is joined; also done
    // at process exit.
    static void finishClosingConnections();

private:
    Address m_address;
    std::string m_joinedProtocols;
    WsThreadHelper* m_wsHelper = nullptr;
    std::unique_ptr<WsConnection> m_connection;
    Delegate* m_delegate = nullptr;
    // The state of a socket whose connection was never started.
    State m_idleState = kStateConnecting;
};

} // namespace engine::extension

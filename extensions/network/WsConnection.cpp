// The connection of one WebSocket on its service thread: the context and the
// raw client connection, TLS and the WebSocket protocol over its bytes, the
// events queued for the socket, the writes, the closing handshake, and the
// connections that finish closing after their socket is gone.
//
// The library only carries bytes here. Its WebSocket client reads a masked
// frame from the server as a normal one (it unmasks it and reports no mask
// bit), where the protocol asks the client to fail the connection, so the
// handshake and the frames are read and written by WsProtocol. Its raw
// client cannot start TLS (the hello goes out before there is a socket), so
// "wss://" runs WsTls over the raw bytes.
#include "network/WsConnection.h"

#include "network/WsThreadHelper.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace engine::extension {

namespace {

// The library's read of the socket at a time.
constexpr size_t kReceiveBufferSize = 65536;
// One write at a time, of our bytes after TLS.
constexpr size_t kWriteChunk = 65536;

const char kRawProtocolName[] = "velmo-ws-raw";

// Connections whose socket is gone, until their thread has ended. Never
// destroyed, so that a socket destroyed at any point of the process's exit
// finds it; once finish() has run at exit, a connection is joined at once.
class ClosingConnections {
public:
    void add(std::unique_ptr<WsConnection> connection) {
        std::vector<std::unique_ptr<WsConnection>> ended;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_connections.begin(); it != m_connections.end();) {
                if ((*it)->ended()) {
                    ended.push_back(std::move(*it));
                    it = m_connections.erase(it);
                } else {
                    ++it;
                }
            }
            if (m_finished) {
                ended.push_back(std::move(connection));
            } else {
                m_connections.push_back(std::move(connection));
            }
        }
        // Joined outside the lock: their threads have ended (or, after the
        // exit's finish, end within their close time-out).
    }

    void finish(bool last) {
        std::vector<std::unique_ptr<WsConnection>> all;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            all.swap(m_connections);
            m_finished = m_finished || last;
        }
        all.clear(); // each joins its thread, which ends within its close time-out
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<WsConnection>> m_connections;
    bool m_finished = false;
};

ClosingConnections& closingConnections() {
    static auto* connections = new ClosingConnections();
    return *connections;
}

// Joins the closing connections at exit. Made first on a service thread
// once the TLS library is set up, that is after it registered its own
// clean-up at exit: the threads end before that clean-up runs.
struct FinishAtExit {
    ~FinishAtExit() { closingConnections().finish(true); }
};

void finishAtExit() { static FinishAtExit finisher; }

void onTimer(lws_sorted_usec_list_t*) {
    // Only wakes the service loop, which sees the deadline has passed.
}

lws_usec_t microseconds(std::chrono::milliseconds wait) {
    return static_cast<lws_usec_t>(std::chrono::duration_cast<std::chrono::microseconds>(wait).count());
}

} // namespace

WsConnection::WsConnection(Options options, WsThreadHelper* helper) : m_options(std::move(options)), m_helper(helper) {
    m_joinedProtocols = WebSocket::joinedProtocols(m_options.protocolNames);
}

WsConnection::~WsConnection() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool WsConnection::start() {
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        m_ended.store(true);
        return false;
    }
    return true;
}

void WsConnection::send(std::unique_ptr<WsMessage> msg) {
    m_sends.push(std::move(msg));
    wake();
}

void WsConnection::close() {
    // The request first: the thread that sees CLOSED also sees why.
    m_closeRequested.store(true);
    m_readyState.store(WebSocket::kStateClosed);
    wake();
}

void WsConnection::detach() {
    std::lock_guard<std::mutex> lock(m_helperMutex);
    m_helper = nullptr;
}

void WsConnection::park(std::unique_ptr<WsConnection> connection) {
    if (connection) {
        closingConnections().add(std::move(connection));
    }
}

void WsConnection::finishClosing() { closingConnections().finish(false); }

int WsConnection::callback(lws* wsi, lws_callback_reasons reason, void*, void* in, size_t len) {
    if (!wsi) {
        return 0;
    }
    lws_context* context = lws_get_context(wsi);
    auto* connection = context ? static_cast<WsConnection*>(lws_context_user(context)) : nullptr;
    return connection ? connection->onEvent(wsi, static_cast<int>(reason), in, len) : 0;
}

void WsConnection::run() {
    connect();
    while (serviceOnce()) {
    }
    finish();
    // The TLS library's state of this thread (its error queue, its random
    // generators) is freed while the connection still owns the thread, not
    // left to the thread's exit.
    OPENSSL_thread_stop();
    m_ended.store(true);
}

bool WsConnection::moveState(WebSocket::State from, WebSocket::State to) {
    int expected = from;
    return m_readyState.compare_exchange_strong(expected, to);
}

void WsConnection::post(unsigned what) {
    postHeld(); // a message received before the event comes before it
    auto msg = std::make_unique<WsMessage>();
    msg->what = what;
    post(std::move(msg));
}

void WsConnection::post(std::unique_ptr<WsMessage> msg) {
    std::lock_guard<std::mutex> lock(m_helperMutex);
    if (m_helper) {
        m_helper->postToUIThread(std::move(msg));
    }
}

void WsConnection::wake() {
    std::lock_guard<std::mutex> lock(m_contextMutex);
    if (m_context && !m_contextEnding) {
        lws_cancel_service(m_context);
    }
}

void WsConnection::connect() {
    // The opening's deadline counts from here, whatever of the connect,
    // TLS or the server's answer it waits for.
    m_openDeadline = std::chrono::steady_clock::now() + m_options.openTimeout;
    // The context without the TLS library's global set-up and without TLS
    // of its own: the connection is a raw one, and TLS is ours (WsTls).
    lws_context_creation_info info{};
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.gid = -1;
    info.uid = -1;
    info.user = this;
    info.options = LWS_SERVER_OPTION_EXPLICIT_VHOSTS;
    lws_context* context = lws_create_context(&info);
    if (!context) {
        return; // the loop ends at once; the end reports the failure
    }
    {
        std::lock_guard<std::mutex> lock(m_contextMutex);
        m_context = context;
    }
    lws_sul_schedule(context, 0, &m_openTimer, onTimer, microseconds(m_options.openTimeout));
    static const lws_protocols kProtocols[] = {
        {kRawProtocolName, callback, 0, kReceiveBufferSize, 0, nullptr, 0},
        {nullptr, nullptr, 0, 0, 0, nullptr, 0},
    };
    lws_context_creation_info vhost{};
    vhost.port = CONTEXT_PORT_NO_LISTEN;
    vhost.protocols = kProtocols;
    vhost.gid = -1;
    vhost.uid = -1;
    lws_vhost* made = lws_create_vhost(context, &vhost);
    // The TLS library registers its clean-up at exit before the closing
    // connections' finisher exists, also when this connection uses no TLS.
    OPENSSL_init_ssl(0, nullptr);
    finishAtExit();
    if (readyState() != WebSocket::kStateConnecting) {
        return; // closed while the context was made
    }
    const WebSocket::Address& address = m_options.address;
    if (address.tls) {
        // The peer's certificate and host name are checked against the
        // configured bundle alone; a bundle that cannot be read fails the
        // connection before it is made.
        m_tls = std::make_unique<WsTls>();
        if (!m_tls->open(address.host, m_options.caFile)) {
            m_tls.reset();
            failConnecting();
            return;
        }
    }
    lws_client_connect_info connect{};
    connect.context = context;
    connect.address = address.host.c_str();
    connect.port = address.port;
    connect.host = address.host.c_str();
    connect.method = "RAW";
    connect.local_protocol_name = kRawProtocolName;
    connect.pwsi = &m_wsi;
    if (!made || !lws_client_connect_via_info(&connect)) {
        m_wsi = nullptr;
        m_wsiGone = true;
        failConnecting();
    }
}

bool WsConnection::serviceOnce() {
    lws_context* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_contextMutex);
        context = m_context;
    }
    if (!context) {
        return false;
    }
    if (m_closeRequested.load() && !m_closing) {
        // Closed by its socket: what is queued goes out, then our Close
        // frame, unless the time-out passes first (a peer that takes
        // nothing more).
        m_closing = true;
        if (!m_established || m_wsiGone || m_dropped || !m_wsi) {
            return false; // never open: nothing to close politely
        }
        startDeadline();
        lws_callback_on_writable(m_wsi);
    }
    if (m_wsiGone || m_dropped) {
        return false;
    }
    if (readyState() == WebSocket::kStateConnecting && std::chrono::steady_clock::now() >= m_openDeadline) {
        // Not open in time (a server that never answers the upgrade, or
        // whose answer never ends): failed, as any connect that fails.
        failConnecting();
        return false;
    }
    if (m_deadlineSet) {
        if (std::chrono::steady_clock::now() >= m_closeDeadline) {
            return false;
        }
    } else {
        const WebSocket::State state = readyState();
        if (state == WebSocket::kStateClosing || state == WebSocket::kStateClosed) {
            return false;
        }
    }
    // Sleeps in the library until the connection has news, the main thread
    // wakes it or a deadline passes.
    const bool more = lws_service(context, 0) >= 0;
    postHeld();
    return more;
}

void WsConnection::startDeadline() {
    if (m_deadlineSet) {
        return;
    }
    m_deadlineSet = true;
    m_closeDeadline = std::chrono::steady_clock::now() + m_options.closeTimeout;
    lws_sul_schedule(m_context, 0, &m_closeTimer, onTimer, microseconds(m_options.closeTimeout));
}

void WsConnection::finish() {
    lws_context* context = nullptr;
    {
        // The context stays this connection's until the library has freed
        // it; from now on no wake reaches it.
        std::lock_guard<std::mutex> lock(m_contextMutex);
        context = m_context;
        m_contextEnding = true;
    }
    // Reports during the destruction find the state final and queue nothing.
    const bool wasOpen = moveState(WebSocket::kStateOpen, WebSocket::kStateClosed);
    if (context) {
        lws_sul_cancel(&m_openTimer);
        lws_sul_cancel(&m_closeTimer);
        lws_context_destroy(context);
    }
    {
        std::lock_guard<std::mutex> lock(m_contextMutex);
        m_context = nullptr;
    }
    m_wsi = nullptr;
    m_tls.reset();
    if (wasOpen) {
        post(WsMessage::kClose);
    }
    // A connection that never opened failed: an error, then the close; one
    // that failed later reported its error already.
    if (moveState(WebSocket::kStateConnecting, WebSocket::kStateClosing)) {
        post(WsMessage::kError);
    }
    if (moveState(WebSocket::kStateClosing, WebSocket::kStateClosed)) {
        post(WsMessage::kClose);
    }
}

void WsConnection::failConnecting() {
    if (moveState(WebSocket::kStateConnecting, WebSocket::kStateClosing)) {
        post(WsMessage::kError);
    }
}

void WsConnection::fail(int code) {
    // The message the failing read came with is dropped with it.
    m_held.reset();
    if (moveState(WebSocket::kStateOpen, WebSocket::kStateClosing)) {
        post(WsMessage::kError);
    }
    // Our Close with the reason goes out still, within the close time-out;
    // nothing the peer sends is read any more.
    m_failing = true;
    if (!m_closeSent && m_writer) {
        m_closeSent = m_writer->close(code, m_out);
    }
    m_dropWhenSent = true;
    startDeadline();
    if (m_wsi) {
        lws_callback_on_writable(m_wsi);
    }
}

int WsConnection::onEvent(lws* wsi, int reason, void* in, size_t len) {
    switch (reason) {
    case LWS_CALLBACK_RAW_CONNECTED: return onConnected(wsi);
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        m_wsiGone = true;
        failConnecting();
        break;
    case LWS_CALLBACK_RAW_CLOSE:
        m_wsiGone = true;
        failConnecting();
        if (moveState(WebSocket::kStateOpen, WebSocket::kStateClosed)) {
            post(WsMessage::kClose);
        }
        break;
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED: {
        // Woken by the main thread: a send is queued (or the socket closes,
        // which the loop sees).
        if (m_wsi && !m_wsiGone && m_established && readyState() == WebSocket::kStateOpen && !m_sends.empty()) {
            lws_callback_on_writable(m_wsi);
        }
        break;
    }
    case LWS_CALLBACK_RAW_RX: return onReceive(wsi, static_cast<const unsigned char*>(in), len);
    case LWS_CALLBACK_RAW_WRITEABLE: return onWriteable(wsi);
    default: break;
    }
    return 0;
}

int WsConnection::onConnected(lws* wsi) {
    if (readyState() != WebSocket::kStateConnecting) {
        m_dropped = true;
        return -1; // closed while connecting
    }
    if (m_tls ? !m_tls->begin() : !beginUpgrade()) {
        failConnecting();
        m_dropped = true;
        return -1;
    }
    lws_callback_on_writable(wsi);
    return 0;
}

bool WsConnection::beginUpgrade() {
    const WebSocket::Address& address = m_options.address;
    const std::string key = WsHandshake::newKey();
    const std::string request =
        WsHandshake::request(address.host, address.port, address.tls, address.path, m_options.protocolNames, key);
    if (request.empty()) {
        return false;
    }
    m_handshake = std::make_unique<WsHandshake>(key, m_options.protocolNames);
    m_out.insert(m_out.end(), request.begin(), request.end());
    return true;
}

int WsConnection::onReceive(lws* wsi, const unsigned char* data, size_t len) {
    if (m_failing || m_dropped || !data) {
        return 0; // failed: nothing more is read
    }
    bool sound = true;
    if (m_tls) {
        const bool wasEstablished = m_tls->established();
        m_plain.clear();
        sound = m_tls->receive(data, len, m_plain);
        if (sound && !wasEstablished && m_tls->established()) {
            sound = beginUpgrade();
        }
        if (sound && !m_plain.empty()) {
            sound = onPlaintext(m_plain.data(), m_plain.size());
        }
        if (sound && m_tls->peerClosed() && !m_closeReceived) {
            // The stream ended without the closing handshake.
            m_dropped = true;
            return -1;
        }
    } else {
        sound = onPlaintext(data, len);
    }
    if (!sound) {
        // A broken session or answer: the connection ends at once.
        m_held.reset();
        failConnecting();
        if (moveState(WebSocket::kStateOpen, WebSocket::kStateClosing)) {
            post(WsMessage::kError);
        }
        m_dropped = true;
        return -1;
    }
    if (moreToWrite() || m_dropWhenSent) {
        lws_callback_on_writable(wsi);
    }
    return 0;
}

bool WsConnection::onPlaintext(const unsigned char* data, size_t len) {
    if (m_handshake && !m_established) {
        size_t used = 0;
        const WsHandshake::Result result = m_handshake->read(data, len, &used);
        if (result == WsHandshake::kMore) {
            return true;
        }
        if (result == WsHandshake::kFailed) {
            return false;
        }
        m_established = true;
        m_reader = std::make_unique<WsFrameReader>(m_handshake->negotiated(), m_options.maxMessageBytes);
        m_writer = std::make_unique<WsFrameWriter>(m_handshake->negotiated());
        m_handshake.reset();
        if (moveState(WebSocket::kStateConnecting, WebSocket::kStateOpen)) {
            post(WsMessage::kOpen);
        }
        data += used;
        len -= used;
    }
    if (!m_reader) {
        return false; // bytes before the handshake's request went out
    }
    if (len > 0) {
        onFrames(data, len);
    }
    return true;
}

void WsConnection::onFrames(const unsigned char* data, size_t len) {
    m_events.clear();
    m_reader->read(data, len, m_events);
    for (WsEvent& e : m_events) {
        switch (e.kind) {
        case WsEvent::kMessage: {
            if (readyState() != WebSocket::kStateOpen) {
                break; // closed: nothing more is delivered
            }
            postHeld();
            auto msg = std::make_unique<WsMessage>();
            msg->what = WsMessage::kMessage;
            msg->length = static_cast<int>(e.payload.size());
            msg->binary = e.binary;
            msg->payload.swap(e.payload);
            if (!msg->binary) {
                msg->payload.push_back('\0'); // the terminating zero, not counted
            }
            msg->payload.shrink_to_fit();
            m_held = std::move(msg); // posted once the pass shows it was sound
            break;
        }
        case WsEvent::kPing:
            if (!m_closeSent) {
                m_writer->pong(e.payload, m_out);
            }
            break;
        case WsEvent::kClose:
            // The peer closes: our Close answers with its code (none if it
            // gave none), after the frame being sent, and the connection
            // ends once it is out.
            m_closeReceived = true;
            if (!m_closeSent) {
                m_closeSent = m_writer->close(e.closeCode, m_out);
            }
            m_dropWhenSent = true;
            startDeadline();
            break;
        default: break;
        }
    }
    m_events.clear();
    if (m_reader->failed()) {
        fail(m_reader->failCode());
    }
}

void WsConnection::postHeld() {
    if (m_held) {
        post(std::move(m_held));
    }
}

bool WsConnection::moreToWrite() const { return m_outAt < m_out.size() || (m_tls && m_tls->pending() > 0); }

void WsConnection::refill() {
    if (m_outAt < m_out.size()) {
        return;
    }
    m_out.clear();
    m_outAt = 0;
    if (!m_established || m_closeSent || m_failing) {
        return;
    }
    const bool closing = m_closeRequested.load();
    if (!closing && readyState() != WebSocket::kStateOpen) {
        return;
    }
    // One message at a time, framed as it goes out.
    if (std::unique_ptr<WsMessage> msg = m_sends.tryPop()) {
        if (!m_writer->message(msg->what == WsMessage::kSendBinary, msg->payload.data(), msg->payload.size(), m_out)) {
            fail(kWsCloseProtocolError);
        }
        return;
    }
    if (closing) {
        // Everything sent: the Close frame, a normal closure; the peer's
        // answer ends the connection.
        m_closeSent = m_writer->close(kWsCloseNormal, m_out);
        if (!m_closeSent || m_closeReceived) {
            m_dropWhenSent = true;
        }
    }
}

size_t WsConnection::fillWire(unsigned char* out, size_t max) {
    if (!m_tls) {
        const size_t n = std::min(max, m_out.size() - m_outAt);
        std::memcpy(out, m_out.data() + m_outAt, n);
        m_outAt += n;
        return n;
    }
    // Records are made as the wire takes them, a chunk ahead at most.
    while (m_tls->pending() < max && m_outAt < m_out.size()) {
        const size_t n = std::min<size_t>(16384, m_out.size() - m_outAt);
        if (!m_tls->send(m_out.data() + m_outAt, n)) {
            return 0;
        }
        m_outAt += n;
    }
    return m_tls->take(out, max);
}

int WsConnection::onWriteable(lws* wsi) {
    if (m_dropped) {
        return -1;
    }
    if (lws_partial_buffered(wsi)) {
        lws_callback_on_writable(wsi); // the last write is still going out
        return 0;
    }
    refill();
    if (m_dropped) {
        return -1;
    }
    // One write a callback: the library takes no second one until this one
    // is out; the rest wait for the next writeable call.
    m_wire.resize(LWS_PRE + kWriteChunk);
    size_t n = fillWire(m_wire.data() + LWS_PRE, kWriteChunk);
    if (n == 0 && m_dropWhenSent && m_tls && m_tls->established() && !moreToWrite()) {
        // The end of our side of the session too, where the peer is still there.
        m_tls->shutdown();
        n = fillWire(m_wire.data() + LWS_PRE, kWriteChunk);
    }
    if (n > 0) {
        if (lws_write(wsi, m_wire.data() + LWS_PRE, n, LWS_WRITE_RAW) < 0) {
            m_dropped = true;
            return -1; // the connection is gone
        }
        lws_callback_on_writable(wsi); // more, or the check that all is out
        return 0;
    }
    if (m_dropWhenSent) {
        m_dropped = true;
        return -1; // everything is out: the connection ends
    }
    if (!m_sends.empty() || (m_closeRequested.load() && !m_closeSent)) {
        lws_callback_on_writable(wsi);
    }
    return 0;
}

} // namespace engine::extension

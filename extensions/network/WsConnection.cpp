// The connection of one WebSocket on its service thread: the context and the
// client connection, the library's events turned into queued events, the
// writes, the closing handshake, and the connections that finish closing
// after their socket is gone.
#include "network/WsConnection.h"

#include "network/WsThreadHelper.h"

#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <cstring>
#include <system_error>

namespace engine::extension {

namespace {

// Each protocol record's receive buffer; a longer frame arrives in pieces.
constexpr size_t kReceiveBufferSize = 1024000;

// The extension the connection offers: per-message compression.
const lws_extension kExtensions[] = {
    {"permessage-deflate", lws_extension_callback_pm_deflate, "permessage-deflate; client_max_window_bits"},
    {nullptr, nullptr, nullptr},
};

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

void onCloseTimer(lws_sorted_usec_list_t*) {
    // Only wakes the service loop, which sees the time-out has passed.
}

} // namespace

WsConnection::WsConnection(Options options, WsThreadHelper* helper) : m_options(std::move(options)), m_helper(helper) {
    m_joinedProtocols = WebSocket::joinedProtocols(m_options.protocolNames);
    m_protocols.assign(m_options.protocolNames.size() + 1, lws_protocols{});
    for (size_t i = 0; i < m_options.protocolNames.size(); ++i) {
        lws_protocols& record = m_protocols[i];
        record.name = m_options.protocolNames[i].c_str();
        record.callback = callback;
        record.per_session_data_size = 0;
        record.rx_buffer_size = kReceiveBufferSize;
    }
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
    // The context without the TLS library's global set-up: the library
    // would take new slots for its records in the TLS objects at every
    // context made with it, and a context destroyed after another was made
    // looks in the wrong slot and leaves its TLS context behind. The TLS
    // library sets itself up on first use; the vhost below asks for its
    // client TLS context.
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
    lws_context_creation_info vhost{};
    vhost.port = CONTEXT_PORT_NO_LISTEN;
    vhost.protocols = m_protocols.data();
    vhost.extensions = kExtensions;
    vhost.gid = -1;
    vhost.uid = -1;
    // The peer's certificate and host name are checked against the
    // configured bundle alone, read only for a connection that uses TLS. A
    // connection without TLS gets no TLS context: nothing of the TLS library
    // (a context, random generators, an error queue) is made on its thread.
    vhost.options =
        (m_options.address.tls ? LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT : 0) | LWS_SERVER_OPTION_DISABLE_OS_CA_CERTS;
    vhost.client_ssl_ca_filepath = m_options.address.tls ? m_options.caFile.c_str() : nullptr;
    lws_vhost* made = lws_create_vhost(context, &vhost);
    // The TLS library registers its clean-up at exit before the closing
    // connections' finisher exists, also when this connection uses no TLS.
    OPENSSL_init_ssl(0, nullptr);
    finishAtExit();
    if (readyState() != WebSocket::kStateConnecting) {
        return; // closed while the context was made
    }
    const WebSocket::Address& address = m_options.address;
    lws_client_connect_info connect{};
    connect.context = context;
    connect.address = address.host.c_str();
    connect.port = address.port;
    // The TLS mode checks the certificate and the host name.
    connect.ssl_connection = address.tls ? LCCSCF_USE_SSL : 0;
    connect.path = address.path.c_str();
    connect.host = address.host.c_str();
    connect.origin = address.host.c_str();
    connect.protocol = m_joinedProtocols.c_str();
    connect.ietf_version_or_minus_one = -1;
    connect.pwsi = &m_wsi;
    if (!made || !lws_client_connect_via_info(&connect)) {
        m_wsi = nullptr;
        m_wsiGone = true;
        if (moveState(WebSocket::kStateConnecting, WebSocket::kStateClosing)) {
            post(WsMessage::kError);
        }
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
    if (m_closeRequested.load()) {
        if (!m_closing) {
            // Closed by its socket: what is queued goes out, then our Close
            // frame, unless the time-out passes first (a peer that takes
            // nothing more).
            m_closing = true;
            if (!m_established || m_wsiGone || !m_wsi) {
                return false; // never open: nothing to close politely
            }
            m_closeDeadline = std::chrono::steady_clock::now() + m_options.closeTimeout;
            const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(m_options.closeTimeout);
            lws_sul_schedule(context, 0, &m_closeTimer, onCloseTimer, static_cast<lws_usec_t>(wait.count()));
            lws_callback_on_writable(m_wsi);
        }
        if (m_wsiGone || std::chrono::steady_clock::now() >= m_closeDeadline) {
            return false;
        }
    } else {
        const WebSocket::State state = readyState();
        if (state == WebSocket::kStateClosing || state == WebSocket::kStateClosed) {
            return false;
        }
    }
    // Sleeps in the library until the connection has news, the main thread
    // wakes it or the close time-out passes.
    const bool more = lws_service(context, 0) >= 0;
    postHeld();
    return more;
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
        lws_sul_cancel(&m_closeTimer);
        lws_context_destroy(context);
    }
    {
        std::lock_guard<std::mutex> lock(m_contextMutex);
        m_context = nullptr;
    }
    m_wsi = nullptr;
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

void WsConnection::fail() {
    m_receiving.clear();
    if (moveState(WebSocket::kStateOpen, WebSocket::kStateClosing)) {
        post(WsMessage::kError);
    }
}

int WsConnection::onEvent(lws* wsi, int reason, void* in, size_t len) {
    switch (reason) {
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
        m_established = true;
        if (moveState(WebSocket::kStateConnecting, WebSocket::kStateOpen)) {
            post(WsMessage::kOpen);
            lws_callback_on_writable(wsi);
        }
        break;
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        m_wsiGone = true;
        if (moveState(WebSocket::kStateConnecting, WebSocket::kStateClosing)) {
            post(WsMessage::kError);
        }
        break;
    case LWS_CALLBACK_CLIENT_CLOSED:
        m_wsiGone = true;
        if (moveState(WebSocket::kStateOpen, WebSocket::kStateClosed)) {
            post(WsMessage::kClose);
        }
        break;
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED: {
        // Woken by the main thread: a send is queued (or the socket closes,
        // which the loop sees).
        if (m_wsi && !m_wsiGone && readyState() == WebSocket::kStateOpen && !m_sends.empty()) {
            lws_callback_on_writable(m_wsi);
        }
        break;
    }
    case LWS_CALLBACK_CLIENT_RECEIVE:
        if (readyState() != WebSocket::kStateOpen) {
            break; // closed or failed: nothing more is delivered
        }
        onReceive(wsi, in, len);
        if (readyState() == WebSocket::kStateClosing) {
            return -1; // failed: the library drops the connection
        }
        break;
    case LWS_CALLBACK_CLIENT_WRITEABLE: return onWriteable(wsi);
    default: break;
    }
    return 0;
}

void WsConnection::onReceive(lws* wsi, void* in, size_t len) {
    if (!lws_is_first_fragment(wsi) && !m_inMessage) {
        // A piece continuing a message that has ended: no frame sequence
        // gives it. The library reads a masked frame from the server (which
        // a server must never send) so, and hands its payload over and over:
        // the message it came with is dropped and the connection fails.
        m_held.reset();
        fail();
        return;
    }
    if (m_receiving.empty()) {
        m_receivingBinary = lws_frame_is_binary(wsi) != 0; // the first piece's kind is the message's
    }
    if (in && len > 0) {
        // A message longer than the limit fails the connection instead of
        // growing without bound.
        if (m_receiving.size() + len > m_options.maxMessageBytes) {
            fail();
            return;
        }
        const char* bytes = static_cast<const char*>(in);
        m_receiving.insert(m_receiving.end(), bytes, bytes + len);
    }
    if (!lws_is_final_fragment(wsi) || lws_remaining_packet_payload(wsi) != 0) {
        m_inMessage = true;
        return; // more of this message is on its way
    }
    m_inMessage = false;
    postHeld();
    if (!m_receiving.empty()) {
        auto msg = std::make_unique<WsMessage>();
        msg->what = WsMessage::kMessage;
        msg->length = static_cast<int>(m_receiving.size());
        msg->binary = m_receivingBinary;
        msg->payload.swap(m_receiving);
        if (!m_receivingBinary) {
            msg->payload.push_back('\0'); // the terminating zero, not counted
        }
        msg->payload.shrink_to_fit();
        m_held = std::move(msg); // posted once the pass shows it was sound
    }
    m_receiving.clear();
}

void WsConnection::postHeld() {
    if (m_held) {
        post(std::move(m_held));
    }
}

int WsConnection::onWriteable(lws* wsi) {
    const bool closing = m_closeRequested.load();
    if (!closing && readyState() != WebSocket::kStateOpen) {
        return 0;
    }
    // One write a callback: the library takes no second one until this one
    // is out; the rest wait for the next writeable call.
    std::unique_ptr<WsMessage> msg = m_sends.tryPop();
    const bool more = !m_sends.empty();
    if (!msg) {
        if (closing) {
            if (lws_partial_buffered(wsi)) {
                lws_callback_on_writable(wsi); // the last message is still going out
                return 0;
            }
            // Everything sent: the Close frame, a normal closure, after
            // which the library ends the connection.
            lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
            return -1;
        }
        return 0;
    }
    // The compression extension reads the bytes on after lws_write returns,
    // until the message is out (before the next writeable call): they stay
    // until the next write.
    const size_t size = msg->payload.size();
    m_writing.assign(LWS_PRE + size, 0);
    if (size) {
        std::memcpy(m_writing.data() + LWS_PRE, msg->payload.data(), size);
    }
    const lws_write_protocol kind = msg->what == WsMessage::kSendText ? LWS_WRITE_TEXT : LWS_WRITE_BINARY;
    if (lws_write(wsi, m_writing.data() + LWS_PRE, size, kind) < 0) {
        return -1; // the connection is gone
    }
    if (more || closing) {
        lws_callback_on_writable(wsi);
    }
    return 0;
}

} // namespace engine::extension

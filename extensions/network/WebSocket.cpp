// The WebSocket client over libwebsockets: the URL and protocol table, the
// service thread's connection, the library's events turned into queued
// events, and the close that joins the thread.
#include "network/WebSocket.h"

#include "network/WsThreadHelper.h"

#include "support/Settings.h"

#include <libwebsockets.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace engine::extension {

namespace {

// Each protocol record's receive buffer; a longer frame arrives in pieces.
constexpr size_t kReceiveBufferSize = 1024000;
// A message longer than this (setting "websocket.max_message_bytes") ends
// the connection as failed instead of growing without bound.
const IntSetting kMaxMessageBytes("websocket.max_message_bytes", 64LL * 1024 * 1024, 1, INT32_MAX);
// The certificates a "wss://" peer is checked against (setting
// "websocket.ca_file"): the system bundle.
const char* const kDefaultCaFile = "/etc/ssl/certs/ca-certificates.crt";

// The extension the connection offers: per-message compression.
const lws_extension kExtensions[] = {
    {"permessage-deflate", lws_extension_callback_pm_deflate, "permessage-deflate; client_max_window_bits"},
    {nullptr, nullptr, nullptr},
};

int onSocketCallbackWrapper(lws* wsi, lws_callback_reasons reason, void*, void* in, size_t len) {
    if (!wsi) {
        return 0;
    }
    lws_context* context = lws_get_context(wsi);
    auto* ws = context ? static_cast<WebSocket*>(lws_context_user(context)) : nullptr;
    return ws ? ws->onSocketCallback(wsi, static_cast<int>(reason), in, len) : 0;
}

void quietLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { lws_set_log_level(LLL_ERR, nullptr); });
}

// The decimal number at text, read as atoi reads it (leading blanks and a
// sign, digits up to the first other character; 0 when there are none),
// held to the range of an int.
int readPort(const char* text) {
    errno = 0;
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

} // namespace

WebSocket::Address WebSocket::parseUrl(const std::string& url) {
    Address address;
    std::string text = url;
    if (text.rfind("ws://", 0) == 0) {
        text.erase(0, 5);
    }
    if (text.rfind("wss://", 0) == 0) {
        text.erase(0, 6);
        address.tls = true;
    }
    const size_t colon = text.find(':');
    address.port = colon != std::string::npos ? readPort(text.c_str() + colon + 1) : (address.tls ? 443 : 80);
    const size_t slash = text.find('/', colon != std::string::npos ? colon : 0);
    address.path = slash != std::string::npos ? "/" + text.substr(slash + 1) : "/";
    if (colon != std::string::npos) {
        address.host = text.substr(0, colon);
    } else {
        address.host = text.substr(0, slash);
    }
    return address;
}

std::vector<std::string> WebSocket::protocolNames(const std::vector<std::string>* protocols) {
    if (!protocols || protocols->empty()) {
        return {"default-protocol"};
    }
    return *protocols;
}

std::string WebSocket::joinedProtocols(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) {
        if (!joined.empty()) {
            joined += ", ";
        }
        joined += name;
    }
    return joined;
}

WebSocket::WebSocket() = default;

WebSocket::~WebSocket() {
    if (getReadyState() != kStateClosing && getReadyState() != kStateClosed) {
        // close() ends with the delegate's onClose, which must not destroy
        // this socket a second time: owners that delete an open socket
        // detach their delegate first or ignore the call.
        close();
    }
    joinServiceThread();
    if (m_wsHelper) {
        m_wsHelper->stopDelivery();
        m_wsHelper->m_ws = nullptr;
        m_wsHelper->release();
        m_wsHelper = nullptr;
    }
}

bool WebSocket::init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols) {
    quietLibraryLog();
    m_delegate = &delegate;
    m_address = parseUrl(url);
    m_protocolNames = protocolNames(protocols);
    m_joinedProtocols = joinedProtocols(m_protocolNames);
    m_wsProtocols.assign(m_protocolNames.size() + 1, lws_protocols{});
    for (size_t i = 0; i < m_protocolNames.size(); ++i) {
        lws_protocols& record = m_wsProtocols[i];
        record.name = m_protocolNames[i].c_str();
        record.callback = onSocketCallbackWrapper;
        record.per_session_data_size = 0;
        record.rx_buffer_size = kReceiveBufferSize;
    }
    const Settings& settings = Settings::shared();
    m_caFile = settings.getString("websocket.ca_file", kDefaultCaFile);
    m_maxMessageBytes = static_cast<size_t>(kMaxMessageBytes.value());

    m_wsHelper = new WsThreadHelper();
    m_wsHelper->m_ws = this;
    try {
        m_thread = std::thread([this] {
            onSubThreadStarted();
            while (!onSubThreadLoop()) {
            }
            onSubThreadEnded();
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void WebSocket::send(const std::string& message) {
    if (getReadyState() != kStateOpen) {
        return;
    }
    auto msg = std::make_unique<WsMessage>();
    msg->what = WsMessage::kSendText;
    msg->payload.assign(message.begin(), message.end());
    msg->length = static_cast<int>(message.size());
    m_wsHelper->postToSubThread(std::move(msg));
    wakeServiceThread();
}

void WebSocket::send(const unsigned char* binaryMsg, unsigned int len) {
    if (getReadyState() != kStateOpen) {
        return;
    }
    auto msg = std::make_unique<WsMessage>();
    msg->what = WsMessage::kSendBinary;
    msg->payload.assign(binaryMsg, binaryMsg + len);
    msg->length = static_cast<int>(len);
    m_wsHelper->postToSubThread(std::move(msg));
    wakeServiceThread();
}

void WebSocket::close() {
    if (!m_wsHelper) {
        m_readyState.store(kStateClosed); // never initialised: nothing runs
        return;
    }
    State state = getReadyState();
    if (state == kStateClosing || state == kStateClosed) {
        // A failure or the peer's close is already on its way to the
        // delegate; dropping it would leave the owner waiting for ever.
        return;
    }
    m_wsHelper->stopDelivery();
    m_readyState.store(kStateClosed);
    wakeServiceThread();
    joinServiceThread();
    // The delegate may destroy this socket: nothing of it is used after.
    Delegate* delegate = m_delegate;
    delegate->onClose(this);
}

void WebSocket::wakeServiceThread() {
    std::lock_guard<std::mutex> lock(m_contextMutex);
    if (m_wsContext) {
        lws_cancel_service(m_wsContext);
    }
}

void WebSocket::joinServiceThread() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool WebSocket::moveState(State from, State to) {
    int expected = from;
    return m_readyState.compare_exchange_strong(expected, to);
}

void WebSocket::queueEvent(unsigned what) {
    auto msg = std::make_unique<WsMessage>();
    msg->what = what;
    m_wsHelper->postToUIThread(std::move(msg));
}

void WebSocket::onSubThreadStarted() {
    lws_context_creation_info info{};
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = m_wsProtocols.data();
    info.extensions = kExtensions;
    info.gid = -1;
    info.uid = -1;
    info.user = this;
    // The peer's certificate and host name are checked against the
    // configured bundle alone, read only for a connection that uses TLS.
    info.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT | LWS_SERVER_OPTION_DISABLE_OS_CA_CERTS;
    info.client_ssl_ca_filepath = m_address.tls ? m_caFile.c_str() : nullptr;
    lws_context* context = lws_create_context(&info);
    if (!context) {
        return; // the loop ends at once; the end reports the failure
    }
    {
        std::lock_guard<std::mutex> lock(m_contextMutex);
        m_wsContext = context;
    }
    if (getReadyState() != kStateConnecting) {
        return; // closed while the context was made
    }
    lws_client_connect_info connect{};
    connect.context = context;
    connect.address = m_address.host.c_str();
    connect.port = m_address.port;
    // The TLS mode checks the certificate and the host name.
    connect.ssl_connection = m_address.tls ? LCCSCF_USE_SSL : 0;
    connect.path = m_address.path.c_str();
    connect.host = m_address.host.c_str();
    connect.origin = m_address.host.c_str();
    connect.protocol = m_joinedProtocols.c_str();
    connect.ietf_version_or_minus_one = -1;
    connect.pwsi = &m_wsInstance;
    if (!lws_client_connect_via_info(&connect)) {
        m_wsInstance = nullptr;
        if (moveState(kStateConnecting, kStateClosing)) {
            queueEvent(WsMessage::kError);
        }
    }
}

bool WebSocket::onSubThreadLoop() {
    lws_context* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_contextMutex);
        context = m_wsContext;
    }
    State state = getReadyState();
    if (!context || state == kStateClosing || state == kStateClosed) {
        return true;
    }
    // Sleeps in the library until the connection has news or the main
    // thread wakes it.
    return lws_service(context, 0) < 0;
}

void WebSocket::onSubThreadEnded() {
    lws_context* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_contextMutex);
        context = m_wsContext;
        m_wsContext = nullptr;
    }
    // Reports during the destruction find the state final and queue nothing.
    const bool wasOpen = moveState(kStateOpen, kStateClosed);
    if (context) {
        lws_context_destroy(context);
    }
    m_wsInstance = nullptr;
    if (wasOpen) {
        queueEvent(WsMessage::kClose);
    }
    // A connection that never opened failed: an error, then the close; one
    // that failed later reported its error already.
    if (moveState(kStateConnecting, kStateClosing)) {
        queueEvent(WsMessage::kError);
    }
    if (moveState(kStateClosing, kStateClosed)) {
        queueEvent(WsMessage::kClose);
    }
}

int WebSocket::onSocketCallback(lws* wsi, int reason, void* in, size_t len) {
    switch (reason) {
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
        if (moveState(kStateConnecting, kStateOpen)) {
            queueEvent(WsMessage::kOpen);
            lws_callback_on_writable(wsi);
        }
        break;
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        if (moveState(kStateConnecting, kStateClosing)) {
            queueEvent(WsMessage::kError);
        }
        break;
    case LWS_CALLBACK_CLIENT_CLOSED:
        if (moveState(kStateOpen, kStateClosed)) {
            queueEvent(WsMessage::kClose);
        }
        break;
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
        // Woken by the main thread: a send is queued (or the socket closes,
        // which the loop sees).
        if (m_wsInstance && getReadyState() == kStateOpen && m_wsHelper->hasSends()) {
            lws_callback_on_writable(m_wsInstance);
        }
        break;
    case LWS_CALLBACK_CLIENT_RECEIVE: {
        if (getReadyState() != kStateOpen) {
            break;
        }
        if (m_receiving.empty()) {
            m_receivingBinary = lws_frame_is_binary(wsi) != 0; // the first piece's kind is the message's
        }
        if (in && len > 0) {
            if (m_receiving.size() + len > m_maxMessageBytes) {
                m_receiving.clear();
                if (moveState(kStateOpen, kStateClosing)) {
                    queueEvent(WsMessage::kError);
                }
                return -1; // the library closes the connection
            }
            const char* bytes = static_cast<const char*>(in);
            m_receiving.insert(m_receiving.end(), bytes, bytes + len);
        }
        if (!lws_is_final_fragment(wsi) || lws_remaining_packet_payload(wsi) != 0) {
            break; // more of this message is on its way
        }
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
            m_wsHelper->postToUIThread(std::move(msg));
        }
        m_receiving.clear();
        break;
    }
    case LWS_CALLBACK_CLIENT_WRITEABLE: {
        if (getReadyState() != kStateOpen) {
            break;
        }
        // One write a callback: the library takes no second one until this
        // one is out; the rest wait for the next writeable call.
        bool more = false;
        std::unique_ptr<WsMessage> msg = m_wsHelper->takeForSubThread(&more);
        if (msg) {
            const size_t size = msg->payload.size();
            std::vector<unsigned char> buffer(LWS_PRE + size);
            if (size) {
                std::memcpy(buffer.data() + LWS_PRE, msg->payload.data(), size);
            }
            const lws_write_protocol kind = msg->what == WsMessage::kSendText ? LWS_WRITE_TEXT : LWS_WRITE_BINARY;
            if (lws_write(wsi, buffer.data() + LWS_PRE, size, kind) < 0) {
                return -1; // the connection is gone
            }
        }
        if (more) {
            lws_callback_on_writable(wsi);
        }
        break;
    }
    default: break;
    }
    return 0;
}

void WebSocket::onUIThreadReceiveMessage(WsMessage* msg) {
    // Each branch ends with the delegate's call: it may destroy this socket.
    Delegate* delegate = m_delegate;
    switch (msg->what) {
    case WsMessage::kOpen: delegate->onOpen(this); break;
    case WsMessage::kMessage: {
        Data data;
        data.bytes = msg->payload.data();
        data.len = msg->length;
        data.isBinary = msg->binary;
        delegate->onMessage(this, data);
        break;
    }
    case WsMessage::kError: {
        const ErrorCode code = kErrorConnectionFailure;
        delegate->onError(this, code);
        break;
    }
    case WsMessage::kClose: delegate->onClose(this); break;
    default: break;
    }
}

} // namespace engine::extension

// The WebSocket client's socket: the URL and protocol table, the settings
// its connection takes, sends and close from the main thread, and the
// delivery of the connection's events to the delegate.
#include "network/WebSocket.h"

#include "network/NetworkRegistration.h"
#include "network/WsConnection.h"
#include "network/WsThreadHelper.h"

#include "support/Settings.h"

#include <libwebsockets.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace engine::extension {

namespace {

// A message longer than this (setting "websocket.max_message_bytes") ends
// the connection as failed instead of growing without bound.
const IntSetting kMaxMessageBytes("websocket.max_message_bytes", 64LL * 1024 * 1024, 1, INT32_MAX);
// How long a closed socket's connection may take to send what is queued and
// its Close frame before it drops the connection (setting
// "websocket.close_timeout_seconds").
const RealSetting kCloseTimeoutSeconds("websocket.close_timeout_seconds", 2.0, 0.0, 3600.0);
// How long a connection may take to open, from the connect's start to the
// server's answer to the upgrade, before it fails (setting
// "websocket.open_timeout_seconds").
const RealSetting kOpenTimeoutSeconds("websocket.open_timeout_seconds", 10.0, 1.0, 120.0);
// The certificates a "wss://" peer is checked against: the system bundle by
// default. A file of the machine, so the bundle's settings cannot name it.
const HostPathSetting kCaFile("websocket.ca_file", "/etc/ssl/certs/ca-certificates.crt");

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
    const State state = getReadyState();
    if (state != kStateClosing && state != kStateClosed) {
        // close() ends with the delegate's onClose, which must not destroy
        // this socket a second time: owners that delete an open socket
        // detach their delegate first or ignore the call.
        close();
    }
    if (m_connection) {
        // The connection ends on its own thread, telling nobody.
        m_connection->detach();
        WsConnection::park(std::move(m_connection));
    }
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
    WsConnection::Options options;
    options.address = m_address;
    options.protocolNames = protocolNames(protocols);
    m_joinedProtocols = joinedProtocols(options.protocolNames);
    options.caFile = kCaFile.value();
    options.maxMessageBytes = static_cast<size_t>(kMaxMessageBytes.value());
    options.closeTimeout = std::chrono::milliseconds(static_cast<int64_t>(kCloseTimeoutSeconds.value() * 1000));
    options.openTimeout = std::chrono::milliseconds(static_cast<int64_t>(kOpenTimeoutSeconds.value() * 1000));

    m_wsHelper = new WsThreadHelper();
    m_wsHelper->m_ws = this;
    m_connection = std::make_unique<WsConnection>(std::move(options), m_wsHelper);
    return m_connection->start();
}

WebSocket::State WebSocket::getReadyState() const { return m_connection ? m_connection->readyState() : m_idleState; }

void WebSocket::send(const std::string& message) {
    if (getReadyState() != kStateOpen) {
        return; // ignored: only an open socket sends, in any other state the data is dropped
    }
    auto msg = std::make_unique<WsMessage>();
    msg->what = WsMessage::kSendText;
    msg->payload.assign(message.begin(), message.end());
    msg->length = static_cast<int>(message.size());
    m_connection->send(std::move(msg));
}

void WebSocket::send(const unsigned char* binaryMsg, unsigned int len) {
    if (getReadyState() != kStateOpen) {
        return; // ignored: only an open socket sends, in any other state the data is dropped
    }
    auto msg = std::make_unique<WsMessage>();
    msg->what = WsMessage::kSendBinary;
    msg->payload.assign(binaryMsg, binaryMsg + len);
    msg->length = static_cast<int>(len);
    m_connection->send(std::move(msg));
}

void WebSocket::close() {
    if (!m_connection) {
        m_idleState = kStateClosed; // never initialised: nothing runs
        return;
    }
    const State state = getReadyState();
    if (state == kStateClosing || state == kStateClosed) {
        // A failure or the peer's close is already on its way to the
        // delegate; dropping it would leave the owner waiting for ever.
        return;
    }
    m_wsHelper->stopDelivery();
    m_connection->close();
    // The delegate may destroy this socket: nothing of it is used after.
    Delegate* delegate = m_delegate;
    delegate->onClose(this);
}

void WebSocket::finishClosingConnections() { WsConnection::finishClosing(); }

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

void declareWebSocketSettings() {
    declareSettings({&kMaxMessageBytes, &kCloseTimeoutSeconds, &kOpenTimeoutSeconds});
    declareSettings({&kCaFile});
}

} // namespace engine::extension

#include "HSocket.h"

#include "CCDirector.h"
#include "CCScheduler.h"
#include "GzipFunctions.h"
#include "ShellRegistration.h"
#include "platform/CCCommon.h"
#include "platform/WorkerQueue.h"
#include "script_support/CCScriptSupport.h"
#include "support/Settings.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

using engine::CCScriptEngineManager;
using engine::CCScriptEngineProtocol;
using engine::IntSetting;
using engine::RealSetting;
using engine::Settings;

namespace {

const RealSetting kConnectTimeout(HSocket::kConnectTimeoutSetting, 10.0, 0.001, 86400.0);
const IntSetting kMaxMessage(HSocket::kMaxMessageSetting, HSocket::kDefaultMaxMessageBytes, 0, INT32_MAX);
const IntSetting kMaxQueued(HSocket::kMaxQueuedSetting, HSocket::kDefaultMaxQueuedBytes, 0, INT64_MAX);

// How often a pending connect looks at the stop flag.
constexpr int kConnectPollSliceMs = 50;

void nameThread(const char* name) { pthread_setname_np(pthread_self(), name); }

} // namespace

// One connection: its descriptor, its send queue and stop flag, and its two
// threads. The threads hold a plain pointer; the main thread frees the record
// only after joining both.
struct HSocket::Connection {
    HSocket* owner;
    // Where this connection's threads post; the socket drops it at the next connect.
    std::shared_ptr<Inbox> inbox;
    std::string host;
    uint16_t port;
    double connectTimeoutSeconds;
    size_t inflateCapacity;
    size_t maxQueuedBytes; // received texts the game has not read yet

    // Written by the send thread while connecting, read by both threads after;
    // the main thread reaches it only under fdMutex, to shut it down.
    std::mutex fdMutex;
    int fd = -1;

    // Texts for the send thread; closed to stop it.
    engine::WorkerQueue<std::string> sendQueue;
    // Read by the connect loop, which waits on no queue.
    std::atomic<bool> stopRequested{false};

    std::thread sendThread;
    std::thread recvThread;
    // Threads not yet at their end; the last one closes the descriptor.
    std::atomic<int> live{0};

    void requestStop() {
        sendQueue.close();
        stopRequested = true;
    }

    void shutdownSocket() {
        std::lock_guard<std::mutex> lock(fdMutex);
        if (fd >= 0) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }

    void setDescriptor(int value) {
        std::lock_guard<std::mutex> lock(fdMutex);
        if (fd >= 0) {
            ::close(fd);
        }
        fd = value;
    }

    void threadEnded() {
        if (live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            setDescriptor(-1);
        }
    }
};

HSocket* HSocket::getInstance() {
    static HSocket* instance = new HSocket(nullptr);
    return instance;
}

HSocket::HSocket(engine::CCScheduler* scheduler) : m_pScheduler(scheduler) { init(); }

HSocket::~HSocket() {
    unschedulePump();
    endConnection();
    reapConnections(true);
}

void HSocket::init() { m_inbox = std::make_shared<Inbox>(); }

int HSocket::connect(const std::string& host, uint16_t port) {
    endConnection();
    reapConnections(false);
    m_strHost = host;
    m_nPort = port;
    m_bConnected = false;
    init();

    auto connection = std::make_unique<Connection>();
    connection->owner = this;
    connection->inbox = m_inbox;
    connection->host = host;
    connection->port = port;
    connection->connectTimeoutSeconds = kConnectTimeout.value();
    int64_t maxMessage = kMaxMessage.value();
    // One more byte than the largest text: a stream that fills it is refused.
    connection->inflateCapacity = static_cast<size_t>(std::max<int64_t>(maxMessage, 0)) + 1;
    int64_t maxQueued = kMaxQueued.value();
    connection->maxQueuedBytes = static_cast<size_t>(std::max<int64_t>(maxQueued, 0));
    connection->live = 1;
    try {
        connection->sendThread = std::thread(sendThreadEntry, connection.get());
    } catch (const std::system_error&) {
        connection->live = 0;
        sendMessageToUIThread(*connection, kEventError);
    }
    m_current = std::move(connection);
    schedulePump();
    return 0;
}

int HSocket::sendPacketAsync(const char* data, int length) {
    (void)length;
    if (!m_current || !data) {
        return 0;
    }
    m_current->sendQueue.push(std::make_unique<std::string>(data));
    return 0;
}

std::string HSocket::recievePacketAsync() {
    std::optional<std::string> text = m_inbox->received.take();
    if (!text) {
        return std::string();
    }
    m_inbox->queuedBytes -= text->size();
    return std::move(*text);
}

void HSocket::disconnect() {
    endConnection();
    m_bConnected = false;
    unschedulePump();
}

void HSocket::endConnection() {
    if (!m_current) {
        return;
    }
    m_current->requestStop();
    // Also wakes a send blocked on a stalled peer and the receive thread.
    m_current->shutdownSocket();
    m_ending.push_back(std::move(m_current));
}

void HSocket::reapConnections(bool wait) {
    for (auto it = m_ending.begin(); it != m_ending.end();) {
        Connection& c = **it;
        if (!wait && c.live.load(std::memory_order_acquire) != 0) {
            ++it;
            continue;
        }
        if (c.sendThread.joinable()) {
            c.sendThread.join();
        }
        // The send thread made the receive thread; it is visible once the
        // send thread has been joined.
        if (c.recvThread.joinable()) {
            c.recvThread.join();
        }
        it = m_ending.erase(it);
    }
}

void HSocket::schedulePump() {
    engine::CCScheduler* scheduler = m_pScheduler ? m_pScheduler : engine::CCDirector::sharedDirector()->getScheduler();
    if (m_pPumpScheduler && m_pPumpScheduler != scheduler) {
        unschedulePump();
    }
    if (!scheduler) {
        return;
    }
    // A second schedule of the same selector only sets its interval.
    scheduler->scheduleSelector(schedule_selector(HSocket::postData), this, 0, false);
    if (!m_pPumpScheduler) {
        scheduler->retain();
        m_pPumpScheduler = scheduler;
    }
}

void HSocket::unschedulePump() {
    if (engine::CCScheduler* scheduler = m_pPumpScheduler) {
        m_pPumpScheduler = nullptr;
        scheduler->unscheduleSelector(schedule_selector(HSocket::postData), this);
        scheduler->release();
    }
}

void HSocket::evaluate(const char* code) {
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (engine) {
        engine->executeString(code);
    }
}

void HSocket::postData(float delta) {
    (void)delta;
    reapConnections(false);
    // At most one event a frame. Its script call may connect anew, which
    // replaces the inbox: the one drained is held until the call returns.
    std::shared_ptr<Inbox> inbox = m_inbox;
    inbox->events.drain([this](const Message& event) { handleEvent(event); }, 1);
    // Then, event or not, one call for whatever texts wait in the current inbox.
    if (!m_inbox->received.empty()) {
        evaluate("SocketHelper.recieveData();");
    }
}

void HSocket::handleEvent(const Message& event) {
    switch (event.kind) {
    case kEventError:
        if (!event.reason.empty()) {
            engine::CCLog("socket: the connection to %s:%d failed: %s", m_strHost.c_str(), m_nPort,
                          event.reason.c_str());
        }
        m_bConnected = false;
        evaluate("SocketHelper.onError();");
        break;
    case kEventClosed:
        if (m_current) {
            m_current->requestStop();
        }
        m_bConnected = false;
        unschedulePump();
        evaluate("SocketHelper.onClose();");
        break;
    case kEventConnected:
        m_bConnected = true;
        evaluate("SocketHelper.onConnected();");
        break;
    default: break;
    }
}

void HSocket::sendMessageToUIThread(Connection& connection, int kind, std::string reason) {
    connection.inbox->events.post(Message{kind, std::move(reason)});
}

void HSocket::refuseFrame(Connection& connection, const char* format, ...) {
    char reason[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    sendMessageToUIThread(connection, kEventError, reason);
}

bool HSocket::appendReceived(Connection& connection, std::string text) {
    // A peer that sends faster than the game reads must not fill memory. Only
    // the receive thread adds, so the check and the add cannot race another add.
    Inbox& inbox = *connection.inbox;
    size_t queued = inbox.queuedBytes.load();
    if (text.size() > connection.maxQueuedBytes - std::min(connection.maxQueuedBytes, queued)) {
        return false;
    }
    inbox.queuedBytes += text.size();
    inbox.received.post(std::move(text));
    return true;
}

void HSocket::sendThreadEntry(Connection* connection) {
    nameThread("send thread");
    HSocket* self = connection->owner;
    if (!self->doConnect(*connection)) {
        if (!connection->stopRequested) {
            self->sendMessageToUIThread(*connection, kEventError);
        }
        connection->threadEnded();
        return;
    }
    connection->live.fetch_add(1, std::memory_order_acq_rel);
    try {
        connection->recvThread = std::thread(recvThreadEntry, connection);
    } catch (const std::system_error&) {
        connection->live.fetch_sub(1, std::memory_order_acq_rel);
        self->sendMessageToUIThread(*connection, kEventError);
        connection->shutdownSocket();
        connection->threadEnded();
        return;
    }
    while (self->doSendPacketAsync(*connection)) {
    }
    connection->threadEnded();
}

void HSocket::recvThreadEntry(Connection* connection) {
    nameThread("recv thread");
    connection->owner->doReceiveDataLoop(*connection);
    connection->threadEnded();
}

namespace {

// Waits for a non-blocking connect until the deadline or a stop request.
bool finishConnect(int fd, std::chrono::steady_clock::time_point deadline, const std::atomic<bool>& stop) {
    for (;;) {
        if (stop) {
            return false;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd p{fd, POLLOUT, 0};
        int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), kConnectPollSliceMs)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            return false;
        }
        if (ready > 0) {
            // Writable only says the attempt is over; SO_ERROR says how.
            int error = 0;
            socklen_t size = sizeof error;
            return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
    }
}

} // namespace

bool HSocket::doConnect(Connection& c) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* addresses = nullptr;
    std::string port = std::to_string(c.port);
    if (::getaddrinfo(c.host.c_str(), port.c_str(), &hints, &addresses) != 0) {
        return false;
    }
    auto timeout = std::chrono::duration<double>(std::max(0.0, c.connectTimeoutSeconds));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(timeout);
    bool open = false;
    // Every address in turn ("localhost" may answer ::1 first), one deadline.
    for (addrinfo* a = addresses; a && !open && !c.stopRequested; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            continue;
        }
        c.setDescriptor(fd);
        int ret = ::connect(fd, a->ai_addr, a->ai_addrlen);
        bool connected = ret == 0;
        if (!connected && (errno == EINPROGRESS || errno == EINTR)) {
            connected = finishConnect(fd, deadline, c.stopRequested);
        }
        if (connected) {
            int flags = ::fcntl(fd, F_GETFL);
            connected = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
        }
        if (connected) {
            open = true;
        } else {
            c.setDescriptor(-1);
        }
    }
    ::freeaddrinfo(addresses);
    if (open) {
        sendMessageToUIThread(c, kEventConnected);
    }
    return open;
}

namespace {

bool sendAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// False when the peer closed or the read failed.
bool recvAll(int fd, unsigned char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool HSocket::doSendPacketAsync(Connection& c) {
    std::unique_ptr<std::string> message = c.sendQueue.pop();
    if (!message) {
        c.shutdownSocket();
        return false;
    }
    const std::string& text = *message;
    // Written outside the queue's lock, so a slow peer never blocks the main
    // thread's queueing; order holds because only this thread sends.
    size_t capacity = std::max<size_t>(128, 3 * text.size());
    std::vector<unsigned char> frame(4 + capacity);
    size_t compressed = capacity;
    if (gzcompress(reinterpret_cast<const unsigned char*>(text.data()), text.size(), frame.data() + 4, &compressed) !=
        0) {
        // Nothing that the compressor did not write goes out: the message is dropped.
        return true;
    }
    uint32_t length = static_cast<uint32_t>(compressed + 4);
    frame[0] = static_cast<unsigned char>(length >> 24);
    frame[1] = static_cast<unsigned char>(length >> 16);
    frame[2] = static_cast<unsigned char>(length >> 8);
    frame[3] = static_cast<unsigned char>(length);
    if (!sendAll(c.fd, frame.data(), length)) {
        // The peer has part of a frame; anything more would be misread, so the
        // connection ends (the receive thread then reports the close).
        c.shutdownSocket();
        return false;
    }
    return true;
}

void HSocket::doReceiveDataLoop(Connection& c) {
    std::vector<unsigned char> body;
    for (;;) {
        unsigned char header[4];
        if (!recvAll(c.fd, header, sizeof header)) {
            sendMessageToUIThread(c, kEventClosed);
            return;
        }
        uint32_t length = (uint32_t(header[0]) << 24) | (uint32_t(header[1]) << 16) | (uint32_t(header[2]) << 8) |
                          uint32_t(header[3]);
        if (length == 0) {
            continue;
        }
        if (length > kMaxFrameLength) {
            refuseFrame(c, "a frame of %u bytes is longer than the limit of %u", length, kMaxFrameLength);
            return;
        }
        if (length <= 4) {
            sendMessageToUIThread(c, kEventClosed);
            return;
        }
        body.resize(length - 4);
        if (!recvAll(c.fd, body.data(), body.size())) {
            sendMessageToUIThread(c, kEventClosed);
            return;
        }
        std::string text;
        bool filled = false;
        const int inflated = gzdecompressToString(body.data(), body.size(), c.inflateCapacity, text, &filled);
        if (inflated != 0) {
            if (filled) {
                refuseFrame(c, "a frame's text is longer than %s (%zu bytes)", kMaxMessageSetting,
                            c.inflateCapacity - 1);
            } else if (inflated == -2) {
                refuseFrame(c, "a frame of %u bytes goes on after its gzip stream", length);
            } else {
                refuseFrame(c, "a frame of %u bytes is no whole gzip stream", length);
            }
            return;
        }
        if (!appendReceived(c, std::move(text))) {
            // Past the queue bound: as a refused frame.
            refuseFrame(c, "the texts not yet read would pass %s (%zu bytes)", kMaxQueuedSetting, c.maxQueuedBytes);
            return;
        }
    }
}

void declareSocketSettings() { engine::declareSettings({&kConnectTimeout, &kMaxMessage, &kMaxQueued}); }

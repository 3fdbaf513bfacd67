// Fuzz target: what a WebSocket peer sends after its handshake. A loopback
// thread accepts the client's connection, answers its upgrade request as a
// peer would (101, the accept key, the offered protocol), then sends the
// input bytes as they are (frames of any kind, fragments, control frames,
// broken headers) and closes. The main thread pumps the socket's frames
// until its close event and reads every message it was handed, the text's
// terminating zero included, and waits for the connection's end.
#include "FuzzSupport.h"

#include "CCDirector.h"
#include "CCScheduler.h"
#include "network/WebSocket.h"
#include "support/Settings.h"

#include <libwebsockets.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

using namespace engine;
using namespace engine::extension;

namespace {

class Reader : public WebSocket::Delegate {
public:
    void onOpen(WebSocket* ws) override { ws->send("hello"); }
    void onMessage(WebSocket*, const WebSocket::Data& data) override {
        const size_t readable = static_cast<size_t>(data.len) + (data.isBinary ? 0 : 1);
        for (size_t i = 0; i < readable; ++i) {
            sum += static_cast<unsigned char>(data.bytes[i]);
        }
        if (!data.isBinary && data.bytes[data.len] != '\0') {
            __builtin_trap(); // a text without its terminating zero
        }
    }
    void onClose(WebSocket*) override { closed = true; }
    void onError(WebSocket*, const WebSocket::ErrorCode&) override {}
    bool closed = false;
    unsigned sum = 0;
};

// The upgrade answer to the request in request (its Sec-WebSocket-Key).
std::string upgradeAnswer(const std::string& request) {
    const std::string header = "Sec-WebSocket-Key: ";
    size_t at = request.find(header);
    std::string key;
    if (at != std::string::npos) {
        at += header.size();
        key = request.substr(at, request.find("\r\n", at) - at);
    }
    const std::string joined = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[20];
    lws_SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest);
    char accept[64];
    lws_b64_encode_string(reinterpret_cast<const char*>(digest), sizeof(digest), accept, sizeof(accept));
    return std::string("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Accept: ") +
           accept + "\r\nSec-WebSocket-Protocol: default-protocol\r\n\r\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    // A message may not grow past 1 MiB here: the input decides the lengths.
    Settings::shared().set("websocket.max_message_bytes", "1048576");
    uint16_t port = 0;
    const int listener = fuzz::listenLoopback(&port);
    if (listener < 0) {
        return 0;
    }
    std::thread peer([listener, data, size] {
        int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) {
            return;
        }
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
            ssize_t n = read(fd, buffer, sizeof(buffer));
            if (n <= 0) {
                break;
            }
            request.append(buffer, static_cast<size_t>(n));
        }
        const std::string answer = upgradeAnswer(request);
        if (fuzz::sendAll(fd, answer.data(), answer.size())) {
            fuzz::sendAll(fd, data, size);
        }
        shutdown(fd, SHUT_WR);
        // What the client still sends (its message, a close frame) is read
        // and dropped, so the close is an orderly one.
        while (read(fd, buffer, sizeof(buffer)) > 0) {
        }
        close(fd);
    });
    const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/";
    Reader reader;
    {
        WebSocket ws;
        ws.init(reader, url);
        CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!reader.closed && std::chrono::steady_clock::now() < deadline) {
            scheduler->update(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    } // a socket still open is closed here, which ends the peer's read
    shutdown(listener, SHUT_RDWR);
    close(listener);
    peer.join();
    // The connection's thread ends with the input: the leak check that may
    // follow takes what a thread still running holds in its thread-local
    // storage (the TLS library's random generator, made for the handshake's
    // key) for lost.
    WebSocket::finishClosingConnections();
    return 0;
}

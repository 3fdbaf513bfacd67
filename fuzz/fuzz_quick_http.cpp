// Fuzz target: an HTTP answer on the quick path. A loopback thread answers
// the quick request with the input bytes as they are (status line, headers,
// body, gzip or chunked coding as the bytes say), then closes; the main
// thread pumps the request to its end and reads what it kept.
#include "FuzzSupport.h"

#include "CCDirector.h"
#include "CCScheduler.h"
#include "cocoa/CCAutoreleasePool.h"
#include "network/CCQuickHTTPRequest.h"
#include "support/Settings.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using namespace engine;
using namespace engine::extension;

namespace {

class Reader : public CCQuickHTTPRequestDelegate {
public:
    void requestFinished(CCQuickHTTPRequest* r) override { read(r); }
    void requestFailed(CCQuickHTTPRequest* r) override { read(r); }
    bool done = false;

private:
    void read(CCQuickHTTPRequest* r) {
        std::string text = r->getResponseString();
        void* bytes = r->getResponseData();
        std::free(bytes);
        (void)text;
        (void)r->getResponseHeaders().size();
        done = true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    // Short limits: an answer that stalls costs a second, not ten.
    Settings::shared().set("quick_http.stall_timeout_seconds", "1");
    Settings::shared().set("quick_http.max_body_bytes", "1048576");
    uint16_t port = 0;
    const int listener = fuzz::listenLoopback(&port);
    if (listener < 0) {
        return 0;
    }
    std::thread server([listener, data, size] {
        int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) {
            return;
        }
        char request[4096];
        (void)!read(fd, request, sizeof(request));
        fuzz::sendAll(fd, data, size);
        close(fd);
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/answer";
    Reader reader;
    CCQuickNetwork::createHTTPRequest(&reader, url.c_str(), 0);
    CCPoolManager::sharedPoolManager()->pop(); // only the worker's hold is left
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    while (!reader.done) {
        scheduler->update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // The worker's hold goes in the frame after the delegate's call (the
    // worker has ended by then); a few more frames let it go.
    for (int i = 0; i < 3; ++i) {
        scheduler->update(1.0f / 60);
    }
    shutdown(listener, SHUT_RDWR);
    close(listener);
    server.join();
    return 0;
}

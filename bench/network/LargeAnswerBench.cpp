// Large HTTP answers on loopback: the time an answer of 1 to 50 MB takes to
// arrive through the quick request, with the body limit raised above it.
// Arrival in linear time shows as a steady MB/s across the sizes (a buffer
// grown by a fixed step instead would fall off with size).
#include "CCDirector.h"
#include "CCScheduler.h"
#include "cocoa/CCAutoreleasePool.h"
#include "network/CCQuickHTTPRequest.h"
#include "support/Settings.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

using namespace engine;
using namespace engine::extension;

namespace {

// Answers every connection on 127.0.0.1 with 200 and a body of the size it
// was made with, until it goes.
class LoopbackServer {
public:
    explicit LoopbackServer(size_t bodyBytes) : m_body(bodyBytes, 'b') {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        listen(m_listener, 8);
        socklen_t len = sizeof(addr);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        m_stop = true;
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        m_thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/big"; }

private:
    void serve() {
        while (!m_stop) {
            int fd = accept(m_listener, nullptr, nullptr);
            if (fd < 0) {
                return;
            }
            std::string request;
            char buf[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = read(fd, buf, sizeof(buf));
                if (n <= 0) {
                    break;
                }
                request.append(buf, static_cast<size_t>(n));
            }
            std::string head =
                "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(m_body.size()) + "\r\nConnection: close\r\n\r\n";
            bool ok = write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size());
            for (size_t at = 0; ok && at < m_body.size();) {
                ssize_t n = write(fd, m_body.data() + at, m_body.size() - at);
                ok = n > 0;
                at += ok ? static_cast<size_t>(n) : 0;
            }
            close(fd);
        }
    }

    std::string m_body;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class Waiter : public CCQuickHTTPRequestDelegate {
public:
    void requestFinished(CCQuickHTTPRequest* r) override {
        bytes = static_cast<size_t>(r->getResponseDataLength());
        done = true;
    }
    void requestFailed(CCQuickHTTPRequest*) override { done = true; }
    bool done = false;
    size_t bytes = 0;
};

void BM_QuickRequestLargeAnswer(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    Settings::shared().set("quick_http.max_body_bytes", std::to_string(64u << 20));
    LoopbackServer server(size);
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    for (auto _ : state) {
        Waiter waiter;
        CCQuickNetwork::createHTTPRequest(&waiter, server.url().c_str(), 0);
        CCPoolManager::sharedPoolManager()->pop();
        while (!waiter.done) {
            scheduler->update(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // The worker's hold goes in the frames after the delegate's call.
        for (int i = 0; i < 3; ++i) {
            scheduler->update(1.0f / 60);
        }
        if (waiter.bytes != size) {
            state.SkipWithError("the answer did not arrive whole");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_QuickRequestLargeAnswer)
    ->Arg(1)
    ->Arg(5)
    ->Arg(10)
    ->Arg(25)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
BENCHMARK_MAIN();

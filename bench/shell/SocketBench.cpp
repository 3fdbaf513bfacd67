// The game-server socket on loopback against the Python peer: connect and
// disconnect cycles (with the descriptors left behind as a counter), and echo
// round trips through the per-frame pump for small and large messages.
#include "CCScheduler.h"
#include "HSocket.h"
#include "cocoa/CCAutoreleasePool.h"

#include "unit/Classes/GamePeer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

using engine::CCPoolManager;
using engine::CCScheduler;

namespace {

// Counts the entries of /proc/self/fd, so it needs Linux. The directory opened for the listing is
// counted too, but that adds the same one to each call and cancels out when two results are
// subtracted.
int openDescriptors() {
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n;
}

// Plays one frame by hand: callbacks run with a fixed step of 1/60 s whatever time really passed,
// then the pool is popped so that autoreleased objects do not pile up over a long loop.
void tick(CCScheduler* scheduler) {
    scheduler->update(1.0f / 60);
    CCPoolManager::sharedPoolManager()->pop();
}

// connect() does not wait for the connection, so the pump is ticked here until connected() turns
// true. Returns false once 10 seconds have gone by.
bool connectAndWait(HSocket* socket, CCScheduler* scheduler, uint16_t port) {
    socket->connect("127.0.0.1", port);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!socket->connected()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        tick(scheduler);
    }
    return true;
}

// 1,000 cycles of connect, connected, disconnect, then the object goes.
void BM_ConnectDisconnectSoak(benchmark::State& state) {
    shelltest::GamePeer peer;
    if (peer.port() == 0) {
        state.SkipWithError("the peer did not start");
        return;
    }
    CCScheduler* scheduler = new CCScheduler();
    // Taken once the peer is up, so descriptors its start opened here belong to the baseline.
    int before = openDescriptors();
    for (auto _ : state) {
        HSocket* socket = new HSocket(scheduler);
        for (int i = 0; i < 1000; ++i) {
            if (!connectAndWait(socket, scheduler, peer.port())) {
                state.SkipWithError("no connection");
                // Leaves the inner loop only, so the socket is still released below.
                break;
            }
            socket->disconnect();
        }
        socket->release();
    }
    state.counters["descriptors_left"] = openDescriptors() - before;
    state.counters["cycles/s"] = benchmark::Counter(1000.0 * state.iterations(), benchmark::Counter::kIsRate);
    scheduler->release();
}
// One iteration already holds 1000 cycles, so the library is told not to repeat it.
BENCHMARK(BM_ConnectDisconnectSoak)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One message out and its echo back, the pump ticked without pause.
void BM_EchoRoundTrip(benchmark::State& state) {
    shelltest::GamePeer peer;
    CCScheduler* scheduler = new CCScheduler();
    HSocket* socket = new HSocket(scheduler);
    // The port is tested first, so no connect is tried without a peer. Both failures still reach
    // the shared cleanup at the end.
    if (peer.port() == 0 || !connectAndWait(socket, scheduler, peer.port())) {
        state.SkipWithError("no connection");
    } else {
        std::mt19937 random(1);
        std::string text(static_cast<size_t>(state.range(0)), ' ');
        for (char& c : text) {
            c = static_cast<char>('a' + random() % 26);
        }
        for (auto _ : state) {
            socket->sendPacketAsync(text.c_str(), static_cast<int>(text.size()));
            std::string back;
            // An empty string is taken as "nothing has arrived yet".
            while (back.empty()) {
                tick(scheduler);
                back = socket->recievePacketAsync();
            }
            benchmark::DoNotOptimize(back);
        }
        // Counts the payload once per round trip, although it travels out and back.
        state.SetBytesProcessed(state.iterations() * state.range(0));
    }
    socket->disconnect();
    socket->release();
    scheduler->release();
}
BENCHMARK(BM_EchoRoundTrip)->Arg(1024)->Arg(100 * 1024)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

// The script host's reset on its own: the old global dropped, its heap
// collected, a new global made and every registration run again, as
// util.showUpdate() and __restartVM() do between two boots of a game.
//
//   build/release/bench/bench_ResetBench   (configure with -DVELMO_BENCH=ON)
//
// BM_Reset/0 resets a global that holds nothing of a game's own (the
// registrations only), BM_Reset/200000 one whose game kept 200,000 small
// objects in a global (bench/memory/run.py's update-200k). Each iteration
// boots the game untimed and times the reset (the thread's CPU time and the
// wall time: the collector's helper threads sweep beside it); the counter
// heap_mb is the script heap after the last reset.
#include "ScriptCallHost.h"

#include <js/GCAPI.h>

#include <string>

namespace {

bench::ScriptCallHost& host() {
    static auto* h = new bench::ScriptCallHost("", 0);
    return *h;
}

void BM_Reset(benchmark::State& state) {
    bench::ScriptCallHost& h = host();
    const std::string game = "var keep = []; for (var i = 0; i < " + std::to_string(state.range(0)) +
                             "; i++) keep.push({i: i, name: 'object ' + i}); true";
    for (auto _ : state) {
        state.PauseTiming();
        if (!h.core->evalString(game.c_str(), "game.js")) {
            state.SkipWithError("the game did not boot");
            break;
        }
        state.ResumeTiming();
        h.core->reset();
    }
    state.counters["heap_mb"] = JS_GetGCParameter(h.core->getGlobalContext(), JSGC_BYTES) / 1e6;
}
BENCHMARK(BM_Reset)->Arg(0)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

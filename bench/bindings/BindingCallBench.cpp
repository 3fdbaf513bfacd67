// Cost of a call from script into a generated wrapper against the floor, a
// bare native that only sets its result. Each benchmark runs a loop of 1,000
// calls inside one script function, so the figure per item is one call.
//
//   build/release/bench/bench_BindingCallBench   (configure with -DVELMO_BENCH=ON)
//
// The ratio setter / floor and getter / floor is the number to watch; the
// two-number setPosition (through its overload dispatch) is the hot call of a
// sprite scene.
#include "ScriptCallHost.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCAutoreleasePool.h"

namespace {

bench::ScriptCallHost& host() {
    static auto* h = new bench::ScriptCallHost(
        "var parent = new cc.Node(); var node = new cc.Node(); parent.addChild(node);"
        "function runBare(n) { for (let i = 0; i < n; i++) bare(1.5); }"
        "function runSetter(n) { for (let i = 0; i < n; i++) node.setRotation(1.5); }"
        "function runSetPosition(n) { for (let i = 0; i < n; i++) node.setPosition(i, 1.5); }"
        "function runGetter(n) { let p; for (let i = 0; i < n; i++) p = node.getParent(); return p; }",
        1);
    return *h;
}

void BM_BareNative(benchmark::State& state) { host().run(state, "runBare"); }
void BM_GeneratedSetter(benchmark::State& state) { host().run(state, "runSetter"); }
void BM_GeneratedObjectGetter(benchmark::State& state) { host().run(state, "runGetter"); }
void BM_NodeSetPositionXY(benchmark::State& state) { host().run(state, "runSetPosition"); }

BENCHMARK(BM_BareNative);
BENCHMARK(BM_GeneratedSetter);
BENCHMARK(BM_GeneratedObjectGetter);
BENCHMARK(BM_NodeSetPositionXY);

} // namespace

BENCHMARK_MAIN();

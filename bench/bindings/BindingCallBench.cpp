// Cost of a call from script into a generated wrapper against the floor, a
// bare native that only sets its result. Each benchmark runs a loop of 1,000
// calls inside one script function, so the figure per item is one call.
//
//   build/release/bench/bench_BindingCallBench   (configure with -DVELMO_BENCH=ON)
//
// The ratio setter / floor and getter / floor is the number to watch; the
// two-number setPosition (through its overload dispatch) is the hot call of a
// sprite scene.
#include "ScriptingCore.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCAutoreleasePool.h"
#include "jsb_entry.h"
#include "jsb_registrations.h"
#include "script_support/CCScriptSupport.h"

#include <benchmark/benchmark.h>
#include <js/CompilationAndEvaluation.h>
#include <js/PropertyAndElement.h>
#include <jsapi.h>

namespace {

constexpr int kCallsPerRun = 1000;

bool bareNative(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    return true;
}

class Host {
public:
    Host() {
        core = ScriptingCore::getInstance();
        engine::CCScriptEngineManager::sharedManager()->setScriptEngine(core);
        jsb::addRegistrations(core);
        core->start();
        cx = core->getGlobalContext();
        JS::RootedObject global(cx, core->getGlobalObject());
        JS_DefineFunction(cx, global, "bare", JSB_NATIVE(bareNative), 1, 0);
        core->evalString("var parent = new cc.Node(); var node = new cc.Node(); parent.addChild(node);"
                         "function runBare(n) { for (let i = 0; i < n; i++) bare(1.5); }"
                         "function runSetter(n) { for (let i = 0; i < n; i++) node.setRotation(1.5); }"
                         "function runSetPosition(n) { for (let i = 0; i < n; i++) node.setPosition(i, 1.5); }"
                         "function runGetter(n) { let p; for (let i = 0; i < n; i++) p = node.getParent(); return p; }",
                         "bench.js");
    }
    ~Host() { engine::CCScriptEngineManager::sharedManager()->removeScriptEngine(); }

    void run(benchmark::State& state, const char* function) {
        JS::RootedObject global(cx, core->getGlobalObject());
        JS::RootedValue rval(cx);
        JS::RootedValueArray<1> args(cx);
        args[0].setInt32(kCallsPerRun);
        for (auto _ : state) {
            if (!JS_CallFunctionName(cx, global, function, args, &rval)) {
                state.SkipWithError("script call failed");
                break;
            }
        }
        state.SetItemsProcessed(state.iterations() * kCallsPerRun);
    }

    ScriptingCore* core = nullptr;
    JSContext* cx = nullptr;
};

Host& host() {
    static Host* h = new Host(); // lives for the process: the engine is never shut down mid-run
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

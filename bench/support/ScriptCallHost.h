// The script host of the call-cost benchmarks: the engine's host started with
// every registration, a global `bare(...)` that only sets its result (the
// floor a generated wrapper is measured against), the benchmark's script
// evaluated once, and run(), which calls a script function of the form
// f(n) { loop n calls } with n = kCallsPerRun, so the figure per item is one
// call. One host lives for the process: the engine is never shut down
// mid-run.
#pragma once

#include "ScriptingCore.h"
#include "jsb_entry.h"
#include "jsb_registrations.h"
#include "script_support/CCScriptSupport.h"

#include <benchmark/benchmark.h>
#include <js/PropertyAndElement.h>
#include <jsapi.h>

namespace bench {

constexpr int kCallsPerRun = 1000;

inline bool bareNative(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    return true;
}

class ScriptCallHost {
public:
    // bareArity: the declared length of `bare`, as the wrapper it stands beside.
    ScriptCallHost(const char* script, unsigned bareArity) {
        core = ScriptingCore::getInstance();
        engine::CCScriptEngineManager::sharedManager()->setScriptEngine(core);
        jsb::addRegistrations(core);
        core->start();
        cx = core->getGlobalContext();
        JS::RootedObject global(cx, core->getGlobalObject());
        JS_DefineFunction(cx, global, "bare", JSB_NATIVE(bareNative), bareArity, 0);
        core->evalString(script, "bench.js");
    }
    ~ScriptCallHost() { engine::CCScriptEngineManager::sharedManager()->removeScriptEngine(); }
    ScriptCallHost(const ScriptCallHost&) = delete;
    ScriptCallHost& operator=(const ScriptCallHost&) = delete;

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

} // namespace bench

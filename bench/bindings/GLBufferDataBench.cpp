// Upload rate of gl.bufferData from script against the floor, the same
// glBufferData called from a native loop: a Float32Array handed to GL in
// place, and a plain array of numbers first copied into a new Float32Array
// by the script (the only way a plain array reaches bufferData). Each
// benchmark uploads the same 64 KiB a call, on the headless view's context.
//
//   build/release/bench/bench_GLBufferDataBench   (configure with -DVELMO_BENCH=ON)
//
// The figures are bytes per second (MB/s); the ratio typed / native is the
// cost of the binding, plain / typed that of the script's copy.
#include "CCDirector.h"
#include "ScriptingCore.h"
#include "jsb_registrations.h"
#include "platform/CCGL.h"
#include "platform/linux/CCEGLView.h"
#include "script_support/CCScriptSupport.h"

#include <benchmark/benchmark.h>
#include <js/PropertyAndElement.h>
#include <jsapi.h>

#include <vector>

namespace {

constexpr int kFloats = 16384; // 64 KiB a call
constexpr int kCallsPerRun = 100;
constexpr GLsizeiptr kBytes = kFloats * sizeof(float);

class Host {
public:
    Host() {
        engine::EGLViewOptions options;
        options.width = 16;
        options.height = 16;
        options.headless = true;
        engine::CCEGLView::setStartupOptions(options);
        engine::CCEGLView* view = engine::CCEGLView::sharedOpenGLView();
        ready = view->isOpenGLReady();
        if (!ready) {
            return;
        }
        engine::CCDirector::sharedDirector()->setOpenGLView(view);
        core = ScriptingCore::getInstance();
        engine::CCScriptEngineManager::sharedManager()->setScriptEngine(core);
        jsb::addRegistrations(core);
        core->start();
        cx = core->getGlobalContext();
        core->evalString("var ARRAY_BUFFER = 34962, STREAM_DRAW = 35040;"
                         "var buffer = gl._createBuffer(); gl._bindBuffer(ARRAY_BUFFER, buffer);"
                         "var typed = new Float32Array(16384); var plain = [];"
                         "for (let i = 0; i < 16384; i++) { typed[i] = i; plain.push(i); }"
                         "function runTyped(n) { for (let i = 0; i < n; i++) gl.bufferData(ARRAY_BUFFER, typed, "
                         "STREAM_DRAW); }"
                         "function runPlain(n) { for (let i = 0; i < n; i++) gl.bufferData(ARRAY_BUFFER, "
                         "new Float32Array(plain), STREAM_DRAW); }",
                         "bench.js");
        glGenBuffers(1, &nativeBuffer);
        data.resize(kFloats);
        for (int i = 0; i < kFloats; ++i) {
            data[i] = static_cast<float>(i);
        }
    }

    void run(benchmark::State& state, const char* function) {
        if (!ready) {
            state.SkipWithError("no GL context");
            return;
        }
        JS::RootedObject global(cx, core->getGlobalObject());
        JS::RootedValue rval(cx);
        JS::RootedValueArray<1> args(cx);
        args[0].setInt32(kCallsPerRun);
        for (auto _ : state) {
            if (!JS_CallFunctionName(cx, global, function, args, &rval)) {
                state.SkipWithError("script call failed");
                break;
            }
            glFinish();
        }
        state.SetBytesProcessed(state.iterations() * kCallsPerRun * kBytes);
    }

    void runNative(benchmark::State& state) {
        if (!ready) {
            state.SkipWithError("no GL context");
            return;
        }
        for (auto _ : state) {
            for (int i = 0; i < kCallsPerRun; ++i) {
                glBindBuffer(GL_ARRAY_BUFFER, nativeBuffer);
                glBufferData(GL_ARRAY_BUFFER, kBytes, data.data(), GL_STREAM_DRAW);
            }
            glFinish();
        }
        state.SetBytesProcessed(state.iterations() * kCallsPerRun * kBytes);
    }

    bool ready = false;
    ScriptingCore* core = nullptr;
    JSContext* cx = nullptr;
    GLuint nativeBuffer = 0;
    std::vector<float> data;
};

Host& host() {
    static Host* h = new Host(); // lives for the process: the engine is never shut down mid-run
    return *h;
}

void BM_BufferDataTypedArray(benchmark::State& state) { host().run(state, "runTyped"); }
void BM_BufferDataPlainArray(benchmark::State& state) { host().run(state, "runPlain"); }
void BM_BufferDataNativeLoop(benchmark::State& state) { host().runNative(state); }

BENCHMARK(BM_BufferDataTypedArray);
BENCHMARK(BM_BufferDataPlainArray);
BENCHMARK(BM_BufferDataNativeLoop);

} // namespace

BENCHMARK_MAIN();

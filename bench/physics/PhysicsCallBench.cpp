// Cost of the cp functions from script: a vector call (two conversions and
// a new result object) and a handle getter against a bare native, per call;
// a 500-body step driven from script with collision callbacks against the
// same space stepped natively through the shim with no callbacks; and the
// collision callbacks themselves: 100 bodies stepped from script with the
// four callbacks (empty functions) against the same scene in plain C on
// Chipmunk 7 with four empty C callbacks.
//
//   build/release/bench/bench_PhysicsCallBench   (configure with -DVELMO_BENCH=ON)
//
// BM_CpStep100Callbacks/<form> times (the thread's CPU time), in each
// iteration, a fresh scene of each side for the same 240 steps, one after
// the other, so the two sides share the machine's state; it reports the script side as the iteration
// time and as counters the plain C time (c_ms), the ratio of the two sums
// (ratio), the callbacks of an iteration (callbacks) and what each cost
// beyond the C callback (ns_per_callback, the difference of the sums over
// the callbacks). Before the first iteration it checks that both sides see
// the same contacts: the same count of each callback and the same final
// positions, bit for bit.
#include "ChipmunkShim.h"
#include "ScriptCallHost.h"

#include <chipmunk/chipmunk.h>
#include <js/Array.h>
#include <js/GCAPI.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

namespace {

using PhysicsHost = bench::ScriptCallHost;

PhysicsHost& host() {
    static auto* h = new PhysicsHost(
        "var a = {x: 1, y: 2}, b = {x: 3, y: 4}; var body = cp.bodyNew(1, 1);"
        "function runBare(n) { for (let i = 0; i < n; i++) bare(a, b); }"
        "function runVadd(n) { let r; for (let i = 0; i < n; i++) r = cp.vadd(a, b); return r; }"
        "function runGetMass(n) { let r; for (let i = 0; i < n; i++) r = cp.bodyGetMass(body); return r; }"
        "function makeScene(count, callbacks) {"
        "  var space = cp.spaceNew(); cp.spaceSetGravity(space, {x: 0, y: -100});"
        "  var ground = cp.segmentShapeNew(cp.spaceGetStaticBody(space), {x: -1000, y: 0}, {x: 1000, y: 0}, 1);"
        "  cp.shapeSetCollisionType(ground, 1); cp.spaceAddStaticShape(space, ground);"
        "  for (var i = 0; i < count; i++) {"
        "    var body = cp.spaceAddBody(space, cp.bodyNew(1, cp.momentForCircle(1, 0, 4, {x: 0, y: 0})));"
        "    cp.bodySetPos(body, {x: (i % 50) * 9 - 225, y: 10 + Math.floor(i / 50) * 9});"
        "    var s = cp.spaceAddShape(space, cp.circleShapeNew(body, 4, {x: 0, y: 0}));"
        "    cp.shapeSetCollisionType(s, 2);"
        "  }"
        "  if (callbacks) cp.spaceAddCollisionHandler(space, 2, 1, function () { return true; },"
        "    function () { return true; }, function () {}, function () {});"
        "  return space;"
        "}"
        "var scene = null;"
        "function stepScene() { cp.spaceStep(scene, 1 / 60); }"
        // The callbacks' scene (the same as PlainScene below): 100 circles in
        // two rows of 50 falling on a segment, bouncing, then resting; the
        // four callbacks for ball on ground (2, 1) and ball on ball (2, 2).
        "var v0 = {x: 0, y: 0}, counts = [0, 0, 0, 0];"
        "var emptyFns = [function () { return true; }, function () { return true; }, function () {}, function () {}];"
        "var countingFns = [function () { counts[0]++; return true; }, function () { counts[1]++; return true; },"
        "  function () { counts[2]++; }, function () { counts[3]++; }];"
        "function place(i) { return {x: (i % 50) * 9 - 225, y: 10 + Math.floor(i / 50) * 9}; }"
        "function handleScene(count, fns) {"
        "  var space = cp.spaceNew(); cp.spaceSetGravity(space, {x: 0, y: -100});"
        "  var ground = cp.segmentShapeNew(cp.spaceGetStaticBody(space), {x: -1000, y: 0}, {x: 1000, y: 0}, 1);"
        "  cp.shapeSetElasticity(ground, 1); cp.shapeSetCollisionType(ground, 1);"
        "  cp.spaceAddStaticShape(space, ground);"
        "  var bodies = [], shapes = [ground];"
        "  for (var i = 0; i < count; i++) {"
        "    var body = cp.spaceAddBody(space, cp.bodyNew(1, cp.momentForCircle(1, 0, 4, v0)));"
        "    cp.bodySetPos(body, place(i));"
        "    var s = cp.circleShapeNew(body, 4, v0);"
        "    cp.shapeSetElasticity(s, 0.5); cp.shapeSetCollisionType(s, 2); cp.spaceAddShape(space, s);"
        "    bodies.push(body); shapes.push(s);"
        "  }"
        "  cp.spaceAddCollisionHandler(space, 2, 1, fns[0], fns[1], fns[2], fns[3]);"
        "  cp.spaceAddCollisionHandler(space, 2, 2, fns[0], fns[1], fns[2], fns[3]);"
        "  return {"
        "    steps: function (n) { for (var i = 0; i < n; i++) cp.spaceStep(space, 1 / 60); },"
        "    positions: function () { var out = [];"
        "      bodies.forEach(function (b) { var p = cp.bodyGetPos(b); out.push(p.x, p.y); }); return out; },"
        "    free: function () { cp.spaceFree(space);"
        "      shapes.forEach(function (s) { cp.shapeFree(s); }); bodies.forEach(function (b) { cp.bodyFree(b); }); }"
        "  };"
        "}"
        "function objectScene(count, fns) {"
        "  var space = new cp.Space(); space.setGravity({x: 0, y: -100});"
        "  var ground = new cp.SegmentShape(space.getStaticBody(), {x: -1000, y: 0}, {x: 1000, y: 0}, 1);"
        "  ground.setElasticity(1); ground.setCollisionType(1); space.addStaticShape(ground);"
        "  var bodies = [];"
        "  for (var i = 0; i < count; i++) {"
        "    var body = space.addBody(new cp.Body(1, cp.momentForCircle(1, 0, 4, v0)));"
        "    body.setPos(place(i));"
        "    var s = new cp.CircleShape(body, 4, v0);"
        "    s.setElasticity(0.5); s.setCollisionType(2); space.addShape(s);"
        "    bodies.push(body);"
        "  }"
        "  space.addCollisionHandler(2, 1, fns[0], fns[1], fns[2], fns[3]);"
        "  space.addCollisionHandler(2, 2, fns[0], fns[1], fns[2], fns[3]);"
        "  return {"
        "    steps: function (n) { for (var i = 0; i < n; i++) space.step(1 / 60); },"
        "    positions: function () { var out = [];"
        "      bodies.forEach(function (b) { var p = b.getPos(); out.push(p.x, p.y); }); return out; },"
        "    free: function () { space = null; bodies = null; }"
        "  };"
        "}"
        "var callbackScene = null;"
        "function makeCallbackScene(objects, counting) {"
        "  counts = [0, 0, 0, 0];"
        "  callbackScene = (objects ? objectScene : handleScene)(100, counting ? countingFns : emptyFns);"
        "}"
        "function stepCallbackScene(n) { callbackScene.steps(n); }"
        "function callbackScenePositions() { return callbackScene.positions(); }"
        "function freeCallbackScene() { callbackScene.free(); callbackScene = null; }",
        2);
    return *h;
}

void BM_CpBareCall(benchmark::State& state) { host().run(state, "runBare"); }
void BM_CpVadd(benchmark::State& state) { host().run(state, "runVadd"); }
void BM_CpBodyGetMass(benchmark::State& state) { host().run(state, "runGetMass"); }

// 500 bodies resting on a segment, stepped from script with all four
// callbacks registered.
void BM_CpStep500WithCallbacks(benchmark::State& state) {
    PhysicsHost& h = host();
    h.core->evalString("scene = makeScene(500, true); for (var i = 0; i < 120; i++) stepScene();", "bench.js");
    JS::RootedObject global(h.cx, h.core->getGlobalObject());
    JS::RootedValue rval(h.cx);
    for (auto _ : state) {
        if (!JS_CallFunctionName(h.cx, global, "stepScene", JS::HandleValueArray::empty(), &rval)) {
            state.SkipWithError("step failed");
            break;
        }
    }
    h.core->evalString("cp.spaceFree(scene); scene = null;", "bench.js");
}

// The same scene stepped natively, no script and no callbacks: the floor.
void BM_CpStep500Native(benchmark::State& state) {
    cpSpace* space = cp61::cpSpaceNew();
    cp61::cpSpaceSetGravity(space, {0, -100});
    cpShape* ground = cp61::cpSegmentShapeNew(cp61::cpSpaceGetStaticBody(space), {-1000, 0}, {1000, 0}, 1);
    cp61::cpSpaceAddStaticShape(space, ground);
    std::vector<cpBody*> bodies;
    std::vector<cpShape*> shapes;
    for (int i = 0; i < 500; i++) {
        cpBody* body = cp61::cpSpaceAddBody(space, cp61::cpBodyNew(1, cp61::cpMomentForCircle(1, 0, 4, {0, 0})));
        cp61::cpBodySetPos(body, {static_cast<float>((i % 50) * 9 - 225), static_cast<float>(10 + (i / 50) * 9)});
        shapes.push_back(cp61::cpSpaceAddShape(space, cp61::cpCircleShapeNew(body, 4, {0, 0})));
        bodies.push_back(body);
    }
    for (int i = 0; i < 120; i++) {
        cp61::cpSpaceStep(space, 1.0f / 60);
    }
    for (auto _ : state) {
        cp61::cpSpaceStep(space, 1.0f / 60);
    }
    cp61::cpSpaceFree(space);
    for (cpShape* s : shapes) {
        cp61::cpShapeFree(s);
    }
    cp61::cpShapeFree(ground);
    for (cpBody* b : bodies) {
        cp61::cpBodyFree(b);
    }
}

// -- the collision callbacks --------------------------------------------------

constexpr int kSceneBodies = 100;
constexpr int kSceneSteps = 240;
// The script's 1/60, as the step's float argument reaches Chipmunk.
constexpr double kSceneDt = static_cast<double>(1.0f / 60);

struct CallbackCounts {
    std::array<long, 4> calls{}; // begin, pre-solve, post-solve, separate
    long total() const { return calls[0] + calls[1] + calls[2] + calls[3]; }
};

cpBool plainBegin(cpArbiter*, cpSpace*, cpDataPointer) { return cpTrue; }
cpBool plainPre(cpArbiter*, cpSpace*, cpDataPointer) { return cpTrue; }
void plainPost(cpArbiter*, cpSpace*, cpDataPointer) {}
void plainSeparate(cpArbiter*, cpSpace*, cpDataPointer) {}

cpBool countBegin(cpArbiter*, cpSpace*, cpDataPointer d) {
    static_cast<CallbackCounts*>(d)->calls[0]++;
    return cpTrue;
}
cpBool countPre(cpArbiter*, cpSpace*, cpDataPointer d) {
    static_cast<CallbackCounts*>(d)->calls[1]++;
    return cpTrue;
}
void countPost(cpArbiter*, cpSpace*, cpDataPointer d) { static_cast<CallbackCounts*>(d)->calls[2]++; }
void countSeparate(cpArbiter*, cpSpace*, cpDataPointer d) { static_cast<CallbackCounts*>(d)->calls[3]++; }

// The script's scene in plain C on Chipmunk 7: the same objects made in the
// same order with the same values, so the steps meet the same contacts.
class PlainScene {
public:
    // With counts, the callbacks count; without, they are empty.
    explicit PlainScene(CallbackCounts* counts) {
        space_ = cpSpaceNew();
        cpSpaceSetGravity(space_, cpv(0, -100));
        cpShape* ground = cpSegmentShapeNew(cpSpaceGetStaticBody(space_), cpv(-1000, 0), cpv(1000, 0), 1);
        cpShapeSetElasticity(ground, 1);
        cpShapeSetCollisionType(ground, 1);
        cpSpaceAddShape(space_, ground);
        shapes_.push_back(ground);
        for (int i = 0; i < kSceneBodies; i++) {
            cpBody* body = cpSpaceAddBody(space_, cpBodyNew(1, cpMomentForCircle(1, 0, 4, cpvzero)));
            cpBodySetPosition(body, cpv((i % 50) * 9 - 225, 10 + (i / 50) * 9));
            cpShape* shape = cpCircleShapeNew(body, 4, cpvzero);
            cpShapeSetElasticity(shape, 0.5);
            cpShapeSetCollisionType(shape, 2);
            cpSpaceAddShape(space_, shape);
            bodies_.push_back(body);
            shapes_.push_back(shape);
        }
        for (cpCollisionType other : {cpCollisionType(1), cpCollisionType(2)}) {
            cpCollisionHandler* h = cpSpaceAddCollisionHandler(space_, 2, other);
            h->beginFunc = counts ? countBegin : plainBegin;
            h->preSolveFunc = counts ? countPre : plainPre;
            h->postSolveFunc = counts ? countPost : plainPost;
            h->separateFunc = counts ? countSeparate : plainSeparate;
            h->userData = counts;
        }
    }
    ~PlainScene() {
        for (cpShape* s : shapes_) {
            cpSpaceRemoveShape(space_, s);
            cpShapeFree(s);
        }
        for (cpBody* b : bodies_) {
            cpSpaceRemoveBody(space_, b);
            cpBodyFree(b);
        }
        cpSpaceFree(space_);
    }
    PlainScene(const PlainScene&) = delete;
    PlainScene& operator=(const PlainScene&) = delete;

    void steps(int n) {
        for (int i = 0; i < n; i++) {
            cpSpaceStep(space_, kSceneDt);
        }
    }
    // As the script reads them: single precision.
    std::vector<double> positions() const {
        std::vector<double> out;
        for (cpBody* b : bodies_) {
            cpVect p = cpBodyGetPosition(b);
            out.push_back(static_cast<float>(p.x));
            out.push_back(static_cast<float>(p.y));
        }
        return out;
    }

private:
    cpSpace* space_ = nullptr;
    std::vector<cpBody*> bodies_;
    std::vector<cpShape*> shapes_;
};

bool callScript(PhysicsHost& h, const char* function, JS::HandleValueArray args, JS::MutableHandleValue rval) {
    JS::RootedObject global(h.cx, h.core->getGlobalObject());
    return JS_CallFunctionName(h.cx, global, function, args, rval);
}

bool makeScriptScene(PhysicsHost& h, bool objects, bool counting) {
    JS::RootedValueArray<2> args(h.cx);
    args[0].setBoolean(objects);
    args[1].setBoolean(counting);
    JS::RootedValue rval(h.cx);
    return callScript(h, "makeCallbackScene", args, &rval);
}

bool stepScriptScene(PhysicsHost& h, int steps) {
    JS::RootedValueArray<1> args(h.cx);
    args[0].setInt32(steps);
    JS::RootedValue rval(h.cx);
    return callScript(h, "stepCallbackScene", args, &rval);
}

bool freeScriptScene(PhysicsHost& h) {
    JS::RootedValue rval(h.cx);
    bool ok = callScript(h, "freeCallbackScene", JS::HandleValueArray::empty(), &rval);
    // What the scene left goes now, not inside the next iteration's steps.
    JS_GC(h.cx);
    return ok;
}

bool readNumbers(PhysicsHost& h, const char* expression, std::vector<double>* out) {
    JS::RootedValue v(h.cx);
    if (!h.core->evalString(expression, &v, "bench.js") || !v.isObject()) {
        return false;
    }
    JS::RootedObject array(h.cx, &v.toObject());
    uint32_t length = 0;
    if (!JS::GetArrayLength(h.cx, array, &length)) {
        return false;
    }
    out->clear();
    for (uint32_t i = 0; i < length; i++) {
        JS::RootedValue e(h.cx);
        if (!JS_GetElement(h.cx, array, i, &e) || !e.isNumber()) {
            return false;
        }
        out->push_back(e.toNumber());
    }
    return true;
}

// Both sides, counting, over the benchmark's steps: an empty string when they
// saw the same callbacks and ended in the same positions, else what differs.
// The callbacks of one scene's steps are counted into *callbacks.
std::string checkSameContacts(PhysicsHost& h, bool objects, long* callbacks) {
    CallbackCounts counting;
    CallbackCounts plainCounts;
    std::vector<double> plainPositions;
    {
        PlainScene plain(&counting);
        plain.steps(kSceneSteps);
        plainPositions = plain.positions();
        // Before the scene goes: removing its shapes calls separate again.
        plainCounts = counting;
    }
    std::vector<double> scriptCounts;
    std::vector<double> scriptPositions;
    if (!makeScriptScene(h, objects, true) || !stepScriptScene(h, kSceneSteps) ||
        !readNumbers(h, "counts", &scriptCounts) || !readNumbers(h, "callbackScenePositions()", &scriptPositions) ||
        !freeScriptScene(h)) {
        return "the script scene failed";
    }
    char text[160];
    for (size_t i = 0; i < 4; i++) {
        if (scriptCounts.size() != 4 || scriptCounts[i] != static_cast<double>(plainCounts.calls[i])) {
            std::snprintf(text, sizeof text, "callback %zu: script %g, plain C %ld", i,
                          i < scriptCounts.size() ? scriptCounts[i] : -1.0, plainCounts.calls[i]);
            return text;
        }
    }
    if (scriptPositions != plainPositions) {
        return "the script scene ends elsewhere than the plain C one";
    }
    if (plainCounts.calls[0] == 0 || plainCounts.calls[1] == 0 || plainCounts.calls[2] == 0 ||
        plainCounts.calls[3] == 0) {
        return "a callback kind never ran";
    }
    *callbacks = plainCounts.total();
    return {};
}

// The thread's own CPU time in seconds: the shared machine's other work
// does not count into either side.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// range(0): 0 the plain functions (handles), 1 the cp classes (objects).
void BM_CpStep100Callbacks(benchmark::State& state) {
    PhysicsHost& h = host();
    const bool objects = state.range(0) != 0;
    long callbacks = 0;
    std::string differs = checkSameContacts(h, objects, &callbacks);
    if (!differs.empty()) {
        state.SkipWithError(differs.c_str());
        return;
    }
    double scriptSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        if (!makeScriptScene(h, objects, false)) {
            state.SkipWithError("the script scene failed");
            break;
        }
        auto plain = std::make_unique<PlainScene>(nullptr);
        const double t0 = threadSeconds();
        bool ok = stepScriptScene(h, kSceneSteps);
        const double t1 = threadSeconds();
        plain->steps(kSceneSteps);
        const double t2 = threadSeconds();
        plain.reset();
        ok = freeScriptScene(h) && ok;
        if (!ok) {
            state.SkipWithError("the script scene failed");
            break;
        }
        const double script = t1 - t0;
        scriptSeconds += script;
        plainSeconds += t2 - t1;
        state.SetIterationTime(script);
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && plainSeconds > 0) {
        state.counters["c_ms"] = plainSeconds / n * 1e3;
        state.counters["ratio"] = scriptSeconds / plainSeconds;
        state.counters["callbacks"] = static_cast<double>(callbacks);
        state.counters["ns_per_callback"] = (scriptSeconds - plainSeconds) / n / static_cast<double>(callbacks) * 1e9;
    }
}

BENCHMARK(BM_CpBareCall);
BENCHMARK(BM_CpVadd);
BENCHMARK(BM_CpBodyGetMass);
BENCHMARK(BM_CpStep500WithCallbacks);
BENCHMARK(BM_CpStep500Native);
BENCHMARK(BM_CpStep100Callbacks)->ArgName("objects")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

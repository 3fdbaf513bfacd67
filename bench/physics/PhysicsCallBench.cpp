// Cost of the cp functions from script: a vector call (two conversions and
// a new result object) and a handle getter against a bare native, per call;
// and a 500-body step driven from script with collision callbacks against
// the same space stepped natively through the shim with no callbacks.
//
//   build/release/bench/bench_PhysicsCallBench   (configure with -DVELMO_BENCH=ON)
#include "ChipmunkShim.h"
#include "ScriptCallHost.h"

#include <vector>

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
        "function stepScene() { cp.spaceStep(scene, 1 / 60); }",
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

BENCHMARK(BM_CpBareCall);
BENCHMARK(BM_CpVadd);
BENCHMARK(BM_CpBodyGetMass);
BENCHMARK(BM_CpStep500WithCallbacks);
BENCHMARK(BM_CpStep500Native);

} // namespace

BENCHMARK_MAIN();

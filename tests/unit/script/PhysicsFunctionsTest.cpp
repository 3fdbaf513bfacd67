// The cp plain functions seen from C++: the log lines a failure writes
// beside the message the script receives, a collision callback that throws
// (logged, kept aside, thrown by the step), and handles and user data
// across collections that move every object.
#include "CpHandlers.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace engine::test {
namespace {

// Runs short cp scripts in a host with the engine registered and compares what comes back: the
// error message from outcome, the text captured from standard output, values read with evalNumber
// or evalBool, and whether a WeakHolder still sees its object. The scripts declare their spaces
// and bodies as globals, so later run and eval calls in the same test reach them. moveEverything
// forces collections between those calls, which exposes stale pointers and objects that are
// wrongly kept or lost. The lifetime tests must therefore clear their own script globals and C++
// roots before they collect.
class PhysicsFunctionsTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        registerEngine();
    }
};

// Each row holds a bad call, the exact message the script must catch and a fragment the log must
// contain. The two texts differ on purpose: the odd array [1, 2, 3] raises the text about even
// length, while the log says that parsing the array failed.
TEST_F(PhysicsFunctionsTest, FailuresRaiseTheFirstMessageAndLogTheirOwn) {
    const struct {
        const char* statement;
        const char* raised;
        const char* logged;
    } cases[] = {
        {"cp.vadd(null, {x: 1, y: 2})", "Not a valid JS object", "Error processing arguments"},
        {"cp.areaForPoly([1, 2, 3])", "Array lenght should be even", "Error parsing array"},
        {"cp.momentForPoly(1, {}, {x: 0, y: 0})", "Object must be an array", "Error parsing args"},
        {"cp.vadd({x: 1, y: 2})", "Invalid number of arguments", "Function: JSB_cpvadd"},
        {"cp.pinJointGetDist(cp.simpleMotorNew(cp.bodyNew(1, 1), cp.bodyNew(1, 1), 1))",
         "Constraint is not a cpPinJoint", nullptr},
    };
    for (const auto& c : cases) {
        std::string message;
        // The call runs once, inside the capture, and its message leaves through the reference, so
        // the message and the log belong to the same failure.
        std::string log = captureStdout([&] { message = outcome(c.statement); });
        EXPECT_EQ(message, c.raised) << c.statement;
        // A row with a null fragment, as for the wrong joint type, checks the raised message and
        // leaves the log open.
        if (c.logged) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << c.statement << "\n" << log;
        }
        // An exception left pending on the context would spill into the next row's script, so the
        // failure has to be fully consumed here.
        EXPECT_FALSE(JS_IsExceptionPending(cx));
    }
}

TEST_F(PhysicsFunctionsTest, AThrowingBeginIsLoggedAndTheStepThrowsTheScriptsError) {
    // The shapes overlap from the start, so the first step must call begin: the ground's radius of
    // 1 puts its top at y = 1, and the ball of radius 5 at y = 5.5 reaches down to 0.5.
    run("var space = cp.spaceNew(); cp.spaceSetGravity(space, {x: 0, y: -100});"
        "var ground = cp.segmentShapeNew(cp.spaceGetStaticBody(space), {x: -50, y: 0}, {x: 50, y: 0}, 1);"
        "cp.shapeSetCollisionType(ground, 1); cp.spaceAddStaticShape(space, ground);"
        "var body = cp.spaceAddBody(space, cp.bodyNew(1, 10)); cp.bodySetPos(body, {x: 0, y: 5.5});"
        "var ball = cp.spaceAddShape(space, cp.circleShapeNew(body, 5, {x: 0, y: 0}));"
        "cp.shapeSetCollisionType(ball, 2); var calls = 0;"
        "cp.spaceAddCollisionHandler(space, 2, 1, function () { calls++; throw new Error('from begin'); },"
        "  null, null, null);");
    std::string message;
    std::string log = captureStdout([&] { message = outcome("cp.spaceStep(space, 1 / 60)"); });
    EXPECT_EQ(message, "from begin");
    EXPECT_NE(log.find("Error calling collision callback: begin"), std::string::npos) << log;
    // Begin runs when a pair first touches, so one step gives one call even though the callback
    // threw.
    EXPECT_EQ(evalNumber("calls"), 1);
    EXPECT_FALSE(JS_IsExceptionPending(cx));
    // The ball still touches the ground, so begin is not due again. An error here could only be
    // the first one, kept after it had already been thrown.
    EXPECT_EQ(outcome("cp.spaceStep(space, 1 / 60)"), "ok") << "nothing stays kept for the next step";
    run("cp.spaceFree(space)");
}

TEST_F(PhysicsFunctionsTest, UserDataAndHandlersSurviveMovingCollections) {
    // The user data object and the handler function are written inline, with no script variable
    // naming them. After this line the bindings alone keep them reachable.
    run("var space = cp.spaceNew(); var body = cp.spaceAddBody(space, cp.bodyNew(1, 1));"
        "cp.bodySetUserData(body, {name: 'kept'});"
        "var hits = 0; cp.spaceAddCollisionHandler(space, 1, 1, null, null, null, function () { hits++; });");
    moveEverything();
    // The second move starts from the addresses the first one produced, so a stored pointer has to
    // be updated each time and not just when its object first moves.
    moveEverything();
    EXPECT_EQ(evalString("cp.bodyGetUserData(body).name"), "kept");
    // Identity matters as well as content: two reads must give the very object that was set, not a
    // fresh copy with the same name.
    EXPECT_TRUE(evalBool("cp.bodyGetUserData(body) === cp.bodyGetUserData(body)"));
    // The space has no shapes, so no pair can touch and no callback is due; this checks that a
    // step still works with the moved handler installed.
    EXPECT_EQ(outcome("cp.spaceStep(space, 1 / 60)"), "ok");
    run("cp.spaceFree(space); cp.bodyFree(body)");
    // After bodyFree the script still holds the handle value, but it must no longer resolve to a
    // body, and the call fails like one given a bad argument.
    EXPECT_EQ(outcome("cp.bodyGetUserData(body)"), "Error processing arguments");
}

TEST_F(PhysicsFunctionsTest, AnArbiterAndEverythingMadeOfItEndWithItsCallback) {
    // Each callback's arbiter is new; its handle, its object and a cp.Base a
    // script paired with its handle work inside the callback only.
    const struct {
        // Both rows build the same falling ball through different interfaces. Each scene defines
        // add(f) and step(), and the other fields are script expressions for the parts that
        // differ, so one loop body serves both.
        const char* form;
        const char* scene;
        const char* handleOf;
        const char* countOf;
        // Reads the count from a saved record s, outside the callback, whereas countOf reads it
        // from the live argument arb.
        const char* staleCount;
        const char* staleMessage;
        const char* finish;
    } cases[] = {
        {"plain functions",
         "var space = cp.spaceNew(); cp.spaceSetGravity(space, {x: 0, y: -100});"
         "var ground = cp.segmentShapeNew(cp.spaceGetStaticBody(space), {x: -50, y: 0}, {x: 50, y: 0}, 1);"
         "cp.shapeSetCollisionType(ground, 1); cp.spaceAddStaticShape(space, ground);"
         "var body = cp.spaceAddBody(space, cp.bodyNew(1, 10)); cp.bodySetPos(body, {x: 0, y: 5.5});"
         "var ball = cp.spaceAddShape(space, cp.circleShapeNew(body, 5, {x: 0, y: 0}));"
         "cp.shapeSetCollisionType(ball, 2);"
         "function add(f) { cp.spaceAddCollisionHandler(space, 2, 1, f, f, f, null); }"
         "function step() { cp.spaceStep(space, 1 / 60); }",
         "arb", "cp.arbiterGetCount(arb)", "cp.arbiterGetCount(s.arb)", "Error processing arguments",
         "cp.spaceFree(space);"},
        {"cp classes",
         "var space = new cp.Space(); space.setGravity({x: 0, y: -100});"
         "var ground = new cp.SegmentShape(space.getStaticBody(), {x: -50, y: 0}, {x: 50, y: 0}, 1);"
         "ground.setCollisionType(1); space.addStaticShape(ground);"
         "var body = space.addBody(new cp.Body(1, 10)); body.setPos({x: 0, y: 5.5});"
         "var ball = space.addShape(new cp.CircleShape(body, 5, {x: 0, y: 0})); ball.setCollisionType(2);"
         "function add(f) { space.addCollisionHandler(2, 1, f, f, f, null); }"
         "function step() { space.step(1 / 60); }",
         "arb.getHandle()", "arb.getCount()", "s.arb.getCount()", "Invalid Native Object", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        run(c.scene);
        // The callback is pasted together from the row: the plain row gives "var h = arb, base =
        // new cp.Base(h)", the class row takes h from arb.getHandle(). It serves as begin, pre and
        // post, and returns true because a false from begin or pre would make the pair be ignored
        // and post would not be called.
        run(std::string("var seen = []; add(function (arb) {"
                        "  var h = ") +
            c.handleOf +
            ", base = new cp.Base(h);"
            "  seen.push({arb: arb, handle: h, base: base, count: " +
            c.countOf +
            ", viaHandle: cp.arbiterGetCount(h), baseHandle: base.getHandle()});"
            "  return true; });"
            "step(); step();");
        // This has to be an assertion that stops the test: every() is true for an empty array, so
        // the checks below would pass without a single callback having run.
        ASSERT_GE(evalNumber("seen.length"), 3) << "begin, pre and post of the first step, then the second";
        EXPECT_TRUE(evalBool("seen.every(function (s) { return s.count >= 1 && s.viaHandle === s.count"
                             " && s.baseHandle === s.handle; })"));
        // Compares each record with all the others. The same two shapes touch in all these calls,
        // so a handle that merely stood for the pair would repeat and fail here.
        EXPECT_TRUE(evalBool("seen.every(function (s, i) { return seen.every(function (t, j) {"
                             " return i === j || (s.arb !== t.arb && s.handle !== t.handle); }); })"))
            << "a new arbiter and handle each call";
        const int count = static_cast<int>(evalNumber("seen.length"));
        // Tries the three ways back to a finished arbiter for each saved record: the row's own
        // count call, the plain function on the raw handle, and the cp.Base paired with that
        // handle. The loop uses the count taken above.
        auto expectStale = [&](const char* when) {
            for (int i = 0; i < count; i++) {
                std::string s = "var s = seen[" + std::to_string(i) + "]; ";
                EXPECT_EQ(outcome(s + c.staleCount), c.staleMessage) << when << " " << i;
                EXPECT_EQ(outcome(s + "cp.arbiterGetCount(s.handle)"), "Error processing arguments")
                    << when << " " << i;
                EXPECT_EQ(outcome(s + "s.base.getHandle()"), "Invalid Native Object") << when << " " << i;
            }
        };
        expectStale("after the steps");
        // Kept arbiter objects leave the nursery here: still refused.
        moveEverything();
        expectStale("after moving");
        // The refused calls must leave the space usable. This step runs the callback again and
        // adds fresh records to seen, which are not examined.
        EXPECT_EQ(outcome("step()"), "ok");
        // The plain row has to free its space by hand, while the class row has an empty finish and
        // just drops its references. Clearing the names lets the collection below take the row's
        // records and functions before the next scene declares the names again.
        run(std::string(c.finish) + "space = null; seen = null; add = null; step = null;");
        moveEverything();
    }
}

TEST_F(PhysicsFunctionsTest, AReplacedOrRemovedHandlerLetsItsFunctionsGo) {
    // The records are what roots a handler's functions: one per space and
    // pair, gone when replaced, removed or when the space goes.
    size_t before = jsb_cp_handlerCount();
    // Three handlers are added but two records are expected, because the order of the two
    // collision types does not make a different pair within one space.
    run("var a = cp.spaceNew(), b = cp.spaceNew();"
        "cp.spaceAddCollisionHandler(a, 1, 2, function () {}, null, null, null);"
        "cp.spaceAddCollisionHandler(a, 2, 1, function () {}, null, null, null);"
        "cp.spaceAddCollisionHandler(b, 1, 2, function () {}, null, null, null);");
    EXPECT_EQ(jsb_cp_handlerCount(), before + 2) << "(2, 1) replaced (1, 2) in a; b has its own";
    run("cp.spaceRemoveCollisionHandler(a, 2, 1)");
    EXPECT_EQ(jsb_cp_handlerCount(), before + 1);
    // The handler of b is never removed by name, so freeing its space has to drop the record.
    run("cp.spaceFree(b)");
    EXPECT_EQ(jsb_cp_handlerCount(), before);
    moveEverything();
    run("cp.spaceFree(a)");
}

TEST_F(PhysicsFunctionsTest, UserDataLivesAsLongAsItsBodysObjectAndACycleThroughItIsCollected) {
    // Each row makes a body whose user data leads back to it, as a port's
    // {body, shape, sprite} record does, and sets `kept` to what alone holds
    // the body (the body's object or its space) and `data` to the record.
    const struct {
        const char* what;
        const char* script;
    } rows[] = {
        {"a body's record of itself", "var kept = new cp.Body(1, 1); kept.setUserData({body: kept});"},
        {"set through the plain function",
         "var kept = new cp.Body(1, 1); cp.bodySetUserData(kept.getHandle(), {body: kept});"},
        {"a body taken out of its space",
         "var kept = (function () { var s = new cp.Space(); var b = s.addBody(new cp.Body(1, 1));"
         "  var sh = s.addShape(new cp.CircleShape(b, 1, {x: 0, y: 0}));"
         "  b.setUserData({body: b, shape: sh}); s.removeShape(sh); s.removeBody(b); return b; })();"},
        {"the bodies of a space",
         "var kept = (function () { var s = new cp.Space(); for (var i = 0; i < 20; i++) {"
         "  var b = s.addBody(new cp.Body(1, 1)); var sh = s.addShape(new cp.CircleShape(b, 1, {x: 0, y: 0}));"
         "  b.setUserData({body: b, shape: sh}); } s.first = b; return s; })();"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        run(row.script);
        // For the row with a space, kept.first is the body b held when the loop ended, the
        // twentieth one added. The other rows keep the body itself.
        run("var body = kept instanceof cp.Space ? kept.first : kept; var data = body.getUserData();");
        std::unique_ptr<WeakHolder> data;
        std::unique_ptr<WeakHolder> body;
        {
            // The block ends this root before any collection. A rooted value still pointing at the
            // body would keep it alive and hide what the test measures.
            JS::RootedValue v(cx);
            ASSERT_TRUE(eval("data", &v));
            ASSERT_TRUE(v.isObject());
            data = std::make_unique<WeakHolder>(cx, &v.toObject());
            ASSERT_TRUE(eval("body", &v));
            ASSERT_TRUE(v.isObject());
            body = std::make_unique<WeakHolder>(cx, &v.toObject());
        }
        // These globals would hold both objects directly; with them cleared, the only script path
        // left starts at kept.
        run("data = null; body = null;");
        moveEverything();
        EXPECT_TRUE(data->alive() && body->alive()) << "held while the body's object lives";
        // Reads through a function argument, so no new global is left holding the body. Both the
        // method and the plain function must return the same record, and its body property must
        // still be the moved body object.
        EXPECT_TRUE(evalBool("(function (b) { return b.getUserData().body === b &&"
                             "  cp.bodyGetUserData(b.getHandle()) === b.getUserData(); })"
                             "(kept instanceof cp.Space ? kept.first : kept)"));
        run("kept = null;");
        moveEverything();
        // The body leads to its record and the record back to the body. If the binding rooted the
        // user data, that loop would never become unreachable; it must be held through the body's
        // object instead.
        EXPECT_FALSE(data->alive()) << "the cycle through the user data was kept";
        EXPECT_FALSE(body->alive());
    }
}

// Two directions are checked for each member: the space must keep the member's object alive, yet
// the member's path back to the space must not keep the pair alive once kept is cleared.
TEST_F(PhysicsFunctionsTest, AMemberThatLeadsBackToItsSpaceIsCollectedWithIt) {
    // Each row adds a member to a space and lets the member's object reach
    // the space (a record, a property, a level object holding both); `kept`
    // alone holds the space, `member` is the member's object.
    const struct {
        const char* what;
        const char* script;
    } rows[] = {
        {"a body's record of its space", "var kept = new cp.Space(); var member = kept.addBody(new cp.Body(1, 1));"
                                         "member.setUserData({space: kept});"},
        {"a body's own property",
         "var kept = new cp.Space(); var member = kept.addBody(new cp.Body(1, 1)); member.level = {space: kept};"},
        {"a shape of the space's static body",
         "var kept = new cp.Space();"
         "var member = kept.addStaticShape(new cp.SegmentShape(kept.getStaticBody(), {x: 0, y: 0}, {x: 9, y: 0}, 1));"
         "member.owner = kept;"},
        {"a joint between two bodies",
         "var kept = new cp.Space(); var a = kept.addBody(new cp.Body(1, 1)), b = kept.addBody(new cp.Body(1, 1));"
         "var member = kept.addConstraint(new cp.PinJoint(a, b, {x: 0, y: 0}, {x: 0, y: 0}));"
         "member.level = kept; a = b = null;"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        run(row.script);
        std::unique_ptr<WeakHolder> space;
        std::unique_ptr<WeakHolder> member;
        {
            JS::RootedValue v(cx);
            ASSERT_TRUE(eval("kept", &v));
            ASSERT_TRUE(v.isObject());
            space = std::make_unique<WeakHolder>(cx, &v.toObject());
            ASSERT_TRUE(eval("member", &v));
            ASSERT_TRUE(v.isObject());
            member = std::make_unique<WeakHolder>(cx, &v.toObject());
        }
        run("member = null;");
        moveEverything();
        EXPECT_TRUE(member->alive()) << "a member's object lives while its space's object does";
        // Steps after the collection, so the native members must have survived along with their
        // script objects.
        EXPECT_EQ(outcome("for (var i = 0; i < 10; i++) kept.step(1 / 60);"), "ok");
        run("kept = null;");
        moveEverything();
        EXPECT_FALSE(space->alive()) << "the member's way back kept the space";
        EXPECT_FALSE(member->alive());
    }
}

TEST_F(PhysicsFunctionsTest, ARealmLeftAtARestartMakesItsObjectsWithItsOwnPrototypes) {
    // The restart drops the handlers the old global's scripts had added, but
    // that realm's code can still run when a native calls it (here the test
    // does, as a scheduled step once did) and add a handler again: its
    // callbacks' objects must take that realm's prototypes, not the new
    // global's, or they would hold an edge into another compartment.
    run("var space = new cp.Space(); space.setGravity({x: 0, y: -300});"
        "var ground = new cp.SegmentShape(space.getStaticBody(), {x: -40, y: 0}, {x: 40, y: 0}, 2);"
        "ground.setCollisionType(1); space.addStaticShape(ground);"
        "var body = space.addBody(new cp.Body(1, 1)); body.setPos({x: 0, y: 8});"
        "space.addShape(new cp.CircleShape(body, 5, {x: 0, y: 0})).setCollisionType(2);"
        "var seen = []; function handle() { space.addCollisionHandler(1, 2, null, function (arb) {"
        " seen.push([arb instanceof cp.Arbiter, Object.getPrototypeOf(arb) === cp.Arbiter.prototype,"
        "  arb.getShapes()[0] instanceof cp.Shape]); return true; }, null, null); }"
        "function steps() { seen = []; for (var i = 0; i < 60; i++) space.step(1 / 60); return seen; }"
        "function handledSteps() { handle(); var s = steps();"
        " return s.length > 0 && s.every(function (c) { return c.join() === 'true,true,true'; }); }"
        "function unhandledSteps() { return steps().length === 0; }");
    // The ball's lower edge starts at y = 3 and the ground's top is at 2, so at gravity 300 it
    // lands within the 60 steps. The handler is a pre callback, which runs on each step in
    // contact, so later calls still record something once the ball is at rest.
    EXPECT_TRUE(evalBool("handledSteps()")) << "before the restart";
    // The reset collects the old global unless something roots it. This root and the two function
    // values keep that realm callable afterwards.
    JS::RootedObject oldGlobal(cx, core->getGlobalObject());
    JS::RootedValue oldHandledSteps(cx);
    JS::RootedValue oldUnhandledSteps(cx);
    ASSERT_TRUE(eval("handledSteps", &oldHandledSteps));
    ASSERT_TRUE(eval("unhandledSteps", &oldUnhandledSteps));
    core->reset();
    // The new global needs its own registration, which also gives it its own cp prototypes,
    // distinct from those the old realm still uses.
    registerEngine();
    {
        JSAutoRealm inOld(cx, oldGlobal);
        JS::RootedValue ok(cx);
        // Must come before oldHandledSteps, which installs the handler again. An empty result here
        // shows that the reset removed the earlier one.
        ASSERT_TRUE(JS::Call(cx, JS::UndefinedHandleValue, oldUnhandledSteps, JS::HandleValueArray::empty(), &ok));
        EXPECT_TRUE(ok.isBoolean() && ok.toBoolean()) << "the handler the restart found still ran";
        // The second round replaces the handler and runs after a moving collection, so prototypes
        // found for the old realm must still be right once its objects have moved.
        for (int round = 0; round < 2; round++) {
            ASSERT_TRUE(JS::Call(cx, JS::UndefinedHandleValue, oldHandledSteps, JS::HandleValueArray::empty(), &ok));
            EXPECT_TRUE(ok.isBoolean() && ok.toBoolean()) << "after the restart, round " << round;
            moveEverything();
        }
    }
    // Releases the old realm's functions and global while the context is still usable, so the last
    // collection can take that realm down inside the test.
    oldUnhandledSteps.setUndefined();
    oldHandledSteps.setUndefined();
    oldGlobal = nullptr;
    moveEverything();
}
} // namespace
} // namespace engine::test

// Scene transitions on the director: the enter and exit events of both scenes
// across a replace and a push then pop, touches dropped while a transition
// runs, the hand-over frame of every class, both scenes at rest afterwards,
// a zero duration, the grids, orientations and offsets the recipes use, and
// the transitions with nothing to animate or nothing to run with.
#include "TransitionTestSupport.h"

#include <algorithm>

#include "cocoa/CCSet.h"
#include "effects/CCGrid.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"

using namespace engine;
using namespace engine::test;

// Fixture for the tests below. Recorder scenes append entries such as "A.enter" to the one shared
// log, so the order of entries across two scenes can be checked as well as each scene's own.
class TransitionRenderTest : public TransitionRenderTestBase {
protected:
    // The scenes are given its address and write to it up to their "gone" entry. Tests clear it
    // once the setup is done, so that the comparison starts with the change of scene under test.
    std::vector<std::string> log;
};

namespace {

// A standard touch delegate that logs the touches it gets.
class TouchLog : public CCObject, public CCStandardTouchDelegate {
public:
    // Adds the size of the set, so began counts touches and not calls: two touches arriving in one
    // call add 2.
    void ccTouchesBegan(CCSet* touches, CCEvent*) override { began += static_cast<int>(touches->count()); }
    int began = 0;
};

// Sends one new touch straight to the dispatcher, with no window event behind it. Whether it
// reaches a delegate depends on the dispatcher being on at that moment.
void touchOnce(CCTouchDispatcher* dispatcher) {
    CCSet* set = CCSet::create();
    auto* touch = new CCTouch();
    touch->setTouchInfo(1, 10, 10);
    set->addObject(touch);
    // The set keeps the touch from here on, so the reference that came with new is given up before
    // the dispatch.
    touch->release();
    dispatcher->touchesBegan(set, nullptr);
}

// The pass in which a transition of duration d hands over, counted from the
// pass after replaceScene or pushScene, at steps of `step` seconds:
//  - pass 1 ticks with the old scene running, then switches: the transition
//    enters and starts its actions;
//  - pass 2 is the actions' first tick, which counts no time;
//  - d / step passes later the last action ends and calls finish, which
//    schedules the hand-over (an action ends only on a tick that counts
//    time, so a zero-length one takes one pass); the scheduler reaches the
//    new timer later in that same tick, and its first tick counts no time
//    either;
//  - the next pass's tick replaces the transition, the switch happening in
//    that very pass.
int handOverPass(float d, float step) { return 2 + std::max(1, static_cast<int>(d / step)) + 1; }

} // namespace

// Follows a replace through its three stages: the switch pass, the passes while the transition
// runs, and the hand-over. The log is compared whole at each stage, so an event that comes twice,
// too early or in another order fails the test.
TEST_F(TransitionRenderTest, AReplaceSendsEachSceneItsEventsOnceAndCleansTheOutgoingSceneUpAtTheEnd) {
    auto* touches = new TouchLog();
    director->getTouchDispatcher()->addStandardDelegate(touches, 0);
    RecorderScene* a = RecorderScene::make(&log, "A");
    director->runWithScene(a);
    frame();
    // Drops A's own enter events from runWithScene, which are not under test.
    log.clear();
    RecorderScene* b = RecorderScene::make(&log, "B");
    director->replaceScene(CCTransitionMoveInL::create(0.5f, b));
    // Pass 1, the switch. The outgoing scene has only begun to leave and the incoming one has only
    // entered; A.exit and B.enterDone wait for the hand-over.
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"A.exitStart", "B.enter"}));
    EXPECT_FALSE(touchDispatchOn());
    // Nothing is checked yet. The count is read after the hand-over, so a touch held back during
    // the transition and delivered later would show up there too.
    touchOnce(director->getTouchDispatcher());
    // Ten more passes make eleven in all, which is still short of the hand-over.
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    EXPECT_EQ(log.size(), 2u) << "nothing more while the transition runs";
    // handOverPass gives 2 + 16 + 1 = 19 for 0.5 s at 1/32 s, and eleven passes have gone by, so
    // eight are left.
    EXPECT_EQ(passesUntilRunning(b), handOverPass(0.5f, 1 / 32.0f) - 11);
    // A is cleaned up only after B.enterDone. The test holds no reference to A, so its destruction
    // follows at once, which A.gone records.
    EXPECT_EQ(log,
              (std::vector<std::string>{"A.exitStart", "B.enter", "A.exit", "B.enterDone", "A.cleanup", "A.gone"}));
    EXPECT_TRUE(touchDispatchOn());
    EXPECT_EQ(touches->began, 0) << "the touch during the transition was dropped, not kept";
    touchOnce(director->getTouchDispatcher());
    EXPECT_EQ(touches->began, 1);
    // The delegate leaves the dispatcher before the test gives up its own reference, so no later
    // touch can be sent to it.
    director->getTouchDispatcher()->removeDelegate(touches);
    touches->release();
}

// The counterpart of the replace: A stays on the stack under B, so it must keep its state and come
// back in order when B is popped.
TEST_F(TransitionRenderTest, APushLeavesTheOutgoingSceneUncleanedAndVisibleWhenPoppedBack) {
    RecorderScene* a = RecorderScene::make(&log, "A");
    director->runWithScene(a);
    frame();
    log.clear();
    RecorderScene* b = RecorderScene::make(&log, "B");
    director->pushScene(CCTransitionFade::create(0.5f, b));
    ASSERT_NE(passesUntilRunning(b), -1);
    // Unlike after a replace, there is no A.cleanup and no A.gone, because A is to return.
    EXPECT_EQ(log, (std::vector<std::string>{"A.exitStart", "B.enter", "A.exit", "B.enterDone"}));
    // A and B. The hand-over put B in the transition's place on the stack; a transition left
    // behind would make it three.
    EXPECT_EQ(director->getSceneStack()->count(), 2u);
    log.clear();
    director->popScene();
    frame();
    EXPECT_EQ(director->getRunningScene(), a);
    // A plain pop has no transition, so B goes through its whole exit, cleanup and destruction
    // before A enters, all within one pass.
    EXPECT_EQ(log,
              (std::vector<std::string>{"B.exitStart", "B.exit", "B.cleanup", "B.gone", "A.enter", "A.enterDone"}));
    EXPECT_TRUE(a->isVisible()) << "hidden by the fade, shown again for its return";
    EXPECT_TRUE(atRest(a));
    EXPECT_TRUE(touchDispatchOn());
}

// Runs each kind from the support list through a full replace, from a red scene to a blue one.
// Because the hand-over pass depends on the duration alone, one expected number serves for them
// all.
TEST_F(TransitionRenderTest, EveryClassHandsOverInTheSameFrameWithBothScenesAtRest) {
    // 2 + 16 + 1 = 19. It is counted from the first pass after replaceScene, and no pass is run in
    // between, so nothing is subtracted below.
    const int expected = handOverPass(0.5f, 1 / 32.0f);
    for (const TransitionKind& kind : transitionKinds()) {
        SCOPED_TRACE(kind.name);
        CCScene* a = solidScene(ccc3(255, 0, 0));
        // The hand-over makes the director let this scene go, yet its position, visibility and
        // grid are checked after that.
        a->retain();
        // Only the first kind finds no running scene. For later ones the previous incoming scene
        // is still running and is replaced.
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(a);
        } else {
            director->replaceScene(a);
        }
        frame();
        ASSERT_EQ(director->getRunningScene(), a);
        CCScene* b = solidScene(ccc3(0, 0, 255));
        director->replaceScene(kind.make(0.5f, b));
        EXPECT_EQ(passesUntilRunning(b), expected);
        EXPECT_TRUE(atRest(b));
        EXPECT_TRUE(atRest(a));
        EXPECT_TRUE(a->isVisible());
        EXPECT_TRUE(b->isVisible());
        // Only the effects that use a grid create one, so a missing grid passes as well as one
        // switched off.
        EXPECT_TRUE(b->getGrid() == nullptr || !b->getGrid()->isActive()) << "the grid is off";
        EXPECT_TRUE(a->getGrid() == nullptr || !a->getGrid()->isActive()) << "the grid is off";
        EXPECT_TRUE(touchDispatchOn());
        a->release();
    }
}

// With no time to spend, the actions still need a tick that counts time before they end, so the
// hand-over comes a few passes later and not at once.
TEST_F(TransitionRenderTest, AZeroDurationStillHandsOverWithBothScenesAtRest) {
    director->runWithScene(CCScene::create());
    frame();
    for (const TransitionKind& kind : transitionKinds()) {
        SCOPED_TRACE(kind.name);
        // Each zero-length step of the outgoing scene may come after finish
        // in the same tick (the zoom flips' scale, the orbits' camera).
        CCScene* a = director->getRunningScene();
        a->retain();
        CCScene* b = solidScene(ccc3(0, 255, 0));
        director->replaceScene(kind.make(0, b));
        // max(1, 0) makes the action part one pass, so the result is 2 + 1 + 1 = 4.
        EXPECT_EQ(passesUntilRunning(b, 10), handOverPass(0, 1 / 32.0f));
        EXPECT_TRUE(atRest(b));
        EXPECT_TRUE(atRest(a));
        EXPECT_TRUE(touchDispatchOn());
        a->release();
    }
}

// Checks the grid size on the outgoing scene as soon as the grid exists, for each tile effect at
// three window shapes.
TEST_F(TransitionRenderTest, TileRecipesUseTwelveRowsAndTheAspectsColumns) {
    struct Case {
        int w, h;
        float columns;
    };
    // The columns are 12 times width over height: 12 * 480 / 320 = 18, 12 * 1024 / 768 = 16 and 12
    // * 768 / 1024 = 9.
    const Case cases[] = {{480, 320, 18}, {1024, 768, 16}, {768, 1024, 9}};
    const char* tiles[] = {"TurnOffTiles", "FadeTR", "FadeBL", "FadeUp", "FadeDown"};
    for (const Case& c : cases) {
        window(c.w, c.h);
        for (const TransitionKind& kind : transitionKinds()) {
            // Keeps only the five tile effects. The names are compared as std::string because
            // comparing two char pointers would compare addresses and not text.
            if (std::find_if(std::begin(tiles), std::end(tiles),
                             [&](const char* n) { return std::string(n) == kind.name; }) == std::end(tiles)) {
                continue;
            }
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
            CCScene* a = CCScene::create();
            // The same test covers the very first round, when nothing runs yet, and the later
            // ones, when the last incoming scene does.
            if (director->getRunningScene()) {
                director->replaceScene(a);
            } else {
                director->runWithScene(a);
            }
            frame();
            CCTransitionScene* t = kind.make(0.5f, CCScene::create());
            director->replaceScene(t);
            frame(); // the switch
            frame(); // the grid action's first tick makes the grid
            ASSERT_NE(a->getGrid(), nullptr);
            EXPECT_EQ(a->getGrid()->getGridSize().width, c.columns);
            EXPECT_EQ(a->getGrid()->getGridSize().height, 12);
            EXPECT_FALSE(t->isInSceneOnTop()) << "the outgoing scene carries the tiles on top";
            // Lets the transition end before the window changes or the next one starts, so each
            // round begins with an ordinary scene running.
            ASSERT_NE(passesUntilRunning(t->getInScene()), -1);
        }
    }
}

// The grid belongs to the scene that acts as the page, which changes with the direction, while its
// size depends only on the window.
TEST_F(TransitionRenderTest, ThePageTurnsOnSixteenByTwelveInLandscapeElseTwelveBySixteen) {
    struct Case {
        int w, h;
        float columns, rows;
    };
    // The square window is the edge case: it counts as not landscape and takes 12 by 16, so only a
    // width greater than the height gives 16 by 12.
    const Case cases[] = {{480, 320, 16, 12}, {320, 480, 12, 16}, {480, 480, 12, 16}};
    for (const Case& c : cases) {
        window(c.w, c.h);
        for (bool backwards : {false, true}) {
            SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (backwards ? " backwards" : ""));
            CCScene* a = CCScene::create();
            if (director->getRunningScene()) {
                director->replaceScene(a);
            } else {
                director->runWithScene(a);
            }
            frame();
            // Made after the pass and handed over without another one in between: create leaves
            // its reference to the pool, which empties with a pass.
            CCScene* b = CCScene::create();
            CCTransitionPageTurn* t = CCTransitionPageTurn::create(0.5f, b, backwards);
            EXPECT_EQ(t->isInSceneOnTop(), backwards);
            director->replaceScene(t);
            frame();
            frame();
            // Forwards the outgoing scene is turned away; backwards the incoming one is laid down
            // over it, so the grid is looked for there.
            CCNode* page = backwards ? static_cast<CCNode*>(b) : a;
            ASSERT_NE(page->getGrid(), nullptr);
            EXPECT_EQ(page->getGrid()->getGridSize().width, c.columns);
            EXPECT_EQ(page->getGrid()->getGridSize().height, c.rows);
            ASSERT_NE(passesUntilRunning(b), -1);
        }
    }
}

// An orientation is an enum, but a script can pass another number. Such a value is kept as given,
// and the turn it produces must equal that of the orientation the recipe has no test for.
TEST_F(TransitionRenderTest, FlipsTakeTheirDefaultOrientationAndTreatOtherValuesAsTheUntestedOne) {
    using Make = std::function<CCTransitionSceneOriented*(float, CCScene*, tOrientation)>;
    using MakeDefault = std::function<CCTransitionSceneOriented*(float, CCScene*)>;
    struct Case {
        const char* name;
        Make make;
        MakeDefault makeDefault;
        tOrientation defaultOrientation;
        tOrientation sevenActsAs; // the value the recipe does not test for
    };
    const Case cases[] = {
        {"FlipX", [](float t, CCScene* s, tOrientation o) { return CCTransitionFlipX::create(t, s, o); },
         [](float t, CCScene* s) { return CCTransitionFlipX::create(t, s); }, kOrientationRightOver,
         kOrientationLeftOver},
        {"FlipY", [](float t, CCScene* s, tOrientation o) { return CCTransitionFlipY::create(t, s, o); },
         [](float t, CCScene* s) { return CCTransitionFlipY::create(t, s); }, kOrientationUpOver, kOrientationDownOver},
        {"FlipAngular", [](float t, CCScene* s, tOrientation o) { return CCTransitionFlipAngular::create(t, s, o); },
         [](float t, CCScene* s) { return CCTransitionFlipAngular::create(t, s); }, kOrientationRightOver,
         kOrientationLeftOver},
        {"ZoomFlipX", [](float t, CCScene* s, tOrientation o) { return CCTransitionZoomFlipX::create(t, s, o); },
         [](float t, CCScene* s) { return CCTransitionZoomFlipX::create(t, s); }, kOrientationRightOver,
         kOrientationLeftOver},
        {"ZoomFlipY", [](float t, CCScene* s, tOrientation o) { return CCTransitionZoomFlipY::create(t, s, o); },
         [](float t, CCScene* s) { return CCTransitionZoomFlipY::create(t, s); }, kOrientationUpOver,
         kOrientationDownOver},
        {"ZoomFlipAngular",
         [](float t, CCScene* s, tOrientation o) { return CCTransitionZoomFlipAngular::create(t, s, o); },
         [](float t, CCScene* s) { return CCTransitionZoomFlipAngular::create(t, s); }, kOrientationRightOver,
         kOrientationLeftOver},
    };
    director->runWithScene(CCScene::create());
    frame();
    // The outgoing scene's camera eye a quarter of the way in, when it is
    // half turned away.
    auto eyeWith = [&](CCTransitionSceneOriented* t) {
        CCScene* out = director->getRunningScene();
        out->retain();
        // Read before the transition is handed over, to tell at the end which scene has to come to
        // run.
        CCScene* in = t->getInScene();
        director->replaceScene(t);
        // Six passes are the switch, the uncounted first tick and four counted ticks: 4 / 32 =
        // 0.125 s, a quarter of 0.5 s.
        for (int i = 0; i < 6; ++i) {
            frame();
        }
        float e[3] = {0, 0, 0};
        out->getCamera()->getEyeXYZ(&e[0], &e[1], &e[2]);
        out->release();
        // Finishing the transition makes its incoming scene the outgoing one of the next call, so
        // each measurement starts from a scene that has just come to rest.
        EXPECT_NE(passesUntilRunning(in), -1);
        return std::vector<float>{e[0], e[1], e[2]};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.makeDefault(0.5f, CCScene::create())->getOrientation(), c.defaultOrientation);
        // The getter returns 7 itself: the value is neither corrected nor replaced by the default.
        EXPECT_EQ(c.make(0.5f, CCScene::create(), static_cast<tOrientation>(7))->getOrientation(), 7);
        std::vector<float> seven = eyeWith(c.make(0.5f, CCScene::create(), static_cast<tOrientation>(7)));
        std::vector<float> same = eyeWith(c.make(0.5f, CCScene::create(), c.sevenActsAs));
        // Picks the opposite orientation. For the Y flips sevenActsAs is kOrientationDownOver, so
        // kOrientationLeftOver is passed, and it has to turn the scene as kOrientationUpOver
        // would.
        std::vector<float> other =
            eyeWith(c.make(0.5f, CCScene::create(),
                           c.sevenActsAs == kOrientationLeftOver ? kOrientationRightOver : kOrientationLeftOver));
        // Compared exactly: both runs take the same steps of time, so equal recipes give equal eye
        // positions.
        EXPECT_EQ(seven, same);
        EXPECT_NE(seven, other) << "the two orientations turn differently";
    }
}

// Looks at the start position only, right after the switch. Positive x is to the right and
// positive y is up, so a scene coming from the top starts at +320.
TEST_F(TransitionRenderTest, MoveInsStartAWindowAwaySlidesHalfAPointLess) {
    window(480, 320);
    struct Case {
        const char* name;
        float x, y;
        bool inOnTop;
    };
    // In a 480 by 320 window a move starts at the full 480 or 320, and a slide half a point
    // closer, at 479.5 or 319.5.
    const Case cases[] = {
        {"MoveInL", -480, 0, true},     {"MoveInR", 480, 0, true},       {"MoveInT", 0, 320, true},
        {"MoveInB", 0, -320, true},     {"SlideInL", -479.5f, 0, false}, {"SlideInR", 479.5f, 0, true},
        {"SlideInT", 0, 319.5f, false}, {"SlideInB", 0, -319.5f, true},
    };
    director->runWithScene(CCScene::create());
    frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TransitionKind* kind = nullptr;
        for (const TransitionKind& k : transitionKinds()) {
            if (std::string(k.name) == c.name) {
                // The pointer is used after the loop, so transitionKinds() has to return a list
                // that lives on, not a copy made for this call.
                kind = &k;
            }
        }
        ASSERT_NE(kind, nullptr);
        CCScene* b = CCScene::create();
        CCTransitionScene* t = kind->make(0.5f, b);
        EXPECT_EQ(t->isInSceneOnTop(), c.inOnTop);
        director->replaceScene(t);
        frame(); // the switch places the incoming scene; no time has passed
        EXPECT_EQ(b->getPosition().x, c.x);
        EXPECT_EQ(b->getPosition().y, c.y);
        ASSERT_NE(passesUntilRunning(b), -1);
        EXPECT_TRUE(atRest(b));
    }
}

// Covers base classes that have no actions of their own and effects that could not take their
// snapshots. Neither may leave the director stuck in the transition: they say so once and hand
// over early.
TEST_F(TransitionRenderTest, TransitionsWithNothingToRunHandOverAtTheNextTickWithOneLogLine) {
    struct Case {
        const char* name;
        std::function<CCTransitionScene*(CCScene*)> make;
        bool snapshotsFail;
    };
    const Case cases[] = {
        {"plain", [](CCScene* s) { return CCTransitionScene::create(0.5f, s); }, false},
        {"plain oriented", [](CCScene* s) { return CCTransitionSceneOriented::create(0.5f, s, kOrientationLeftOver); },
         false},
        {"plain progress", [](CCScene* s) { return CCTransitionProgress::create(0.5f, s); }, false},
        {"cross-fade without snapshots", [](CCScene* s) { return CCTransitionCrossFade::create(0.5f, s); }, true},
        {"wipe without snapshot", [](CCScene* s) { return CCTransitionProgressHorizontal::create(0.5f, s); }, true},
    };
    RecorderScene* a = RecorderScene::make(&log, "A");
    // A is the outgoing scene of each case, so it must outlive the hand-overs that drop it from
    // the stack.
    a->retain();
    director->runWithScene(a);
    frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCTransitionScene::setSnapshotFailureForTesting(c.snapshotsFail);
        director->replaceScene(a);
        frame();
        // Forgets the events of bringing A back for this case.
        log.clear();
        RecorderScene* b = RecorderScene::make(&log, "B");
        director->replaceScene(c.make(b));
        // Only the switch pass is captured, since that is when the transition enters and finds it
        // has nothing to run.
        std::string out = captureStdout([&] { frame(); });
        EXPECT_NE(out.find("the incoming scene takes over at the next tick"), std::string::npos) << out;
        // One line break means one line in total, so any other output in this pass fails the test
        // as well.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        // finish ran in the switch pass, after its tick: the hand-over's
        // uncounted first tick, then the hand-over.
        EXPECT_EQ(passesUntilRunning(b), 2);
        EXPECT_TRUE(touchDispatchOn());
        EXPECT_TRUE(b->isVisible());
        EXPECT_TRUE(atRest(b));
        // The full order of a replace, without A.gone, because the test still holds A.
        EXPECT_EQ(log, (std::vector<std::string>{"A.exitStart", "B.enter", "A.exit", "B.enterDone", "A.cleanup"}));
    }
    a->release();
}

// A transition made with new and never initialised has neither scene. The director must turn it
// away before changing its stack, and each operation that needs the scenes must refuse with the
// same message.
TEST_F(TransitionRenderTest, ATransitionWithoutScenesIsRefusedByTheDirectorAndItsOwnOperations) {
    CCScene* a = CCScene::create();
    director->runWithScene(a);
    frame();
    const std::string message = "the transition has no scenes: initWithDuration was not called";
    auto* blank = new CCTransitionFade(); // kept across the passes below
    EXPECT_TRUE(refused([&] { director->replaceScene(blank); }, message));
    EXPECT_TRUE(refused([&] { director->pushScene(blank); }, message));
    // Runs a pass in case a refused call had left a change pending; the checks after it show that
    // A still runs alone on the stack.
    frame();
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(director->getSceneStack()->count(), 1u);
    EXPECT_TRUE(touchDispatchOn());

    auto* plain = new CCTransitionScene();
    // The pool takes care of this one, unlike blank, because no pass is run before the last use of
    // it.
    plain->autorelease();
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"onEnter", [&] { plain->onEnter(); }},
        {"onExit", [&] { plain->onExit(); }},
        {"draw", [&] { plain->draw(); }},
        {"finish", [&] { plain->finish(); }},
        {"hideOutShowIn", [&] { plain->hideOutShowIn(); }},
        {"cleanup", [&] { plain->cleanup(); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(refused(operation, message));
    }
    EXPECT_FALSE(plain->isRunning());
    EXPECT_TRUE(touchDispatchOn());

    // Initialised later, it runs like any other.
    CCScene* b = CCScene::create();
    // The earlier refusals must not have spoilt the object: initialised now, it takes A as its
    // outgoing scene.
    ASSERT_TRUE(blank->initWithDuration(0.5f, b));
    director->replaceScene(blank);
    // The director holds it from replaceScene on, so the test's reference can go.
    blank->release();
    EXPECT_NE(passesUntilRunning(b), -1);
}

TEST_F(TransitionRenderTest, AnIncomingSceneThatIsRunningOrNullIsAScriptErrorInsideAScriptCall) {
    CCScene* a = CCScene::create();
    director->runWithScene(a);
    frame();
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {"create with the running scene", [&] { CCTransitionMoveInL::create(0.5f, a); },
         "Incoming scene must be different from the outgoing scene"},
        {"initWithDuration with the running scene",
         [&] {
             // Handed to the pool before the call that throws, so the transition is freed although
             // the lines after it are skipped.
             auto* t = new CCTransitionFade();
             t->autorelease();
             t->initWithDuration(0.5f, a, ccc3(1, 2, 3));
         },
         "Incoming scene must be different from the outgoing scene"},
        {"create with null", [&] { CCTransitionCrossFade::create(0.5f, nullptr); }, "Argument scene must be non-nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Marks the code below as a call from a script, in which a mistake is thrown as
        // ScriptError. It ends with each round of the loop.
        ScriptCallScope scope;
        try {
            c.call();
            // Reached only when the call returns normally. It records a failure without throwing,
            // so the handler below does not take it for the script error.
            ADD_FAILURE() << "no script error";
        } catch (const ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Empties the pool, so that the transitions that failed are gone before the references are
    // counted.
    frame();
    EXPECT_EQ(director->getRunningScene(), a);
    // A transition that had kept A in spite of the error would make this three.
    EXPECT_EQ(a->retainCount(), 2u) << "the director's stack and its running scene; nothing kept it";
}

// A second initWithDuration must release what the first one took, or the first incoming scene
// would stay for as long as the transition does.
TEST_F(TransitionRenderTest, InitialisingAgainLetsTheFirstScenesGo) {
    RecorderScene* first = RecorderScene::make(&log, "B1");
    auto* t = new CCTransitionMoveInR();
    ASSERT_TRUE(t->initWithDuration(0.5f, first));
    RecorderScene* second = RecorderScene::make(&log, "B2");
    ASSERT_TRUE(t->initWithDuration(0.25f, second));
    frame(); // the pool empties
    // B2 went through the same emptying of the pool and is not listed, since the transition holds
    // it. B1 had no holder left.
    EXPECT_EQ(log, (std::vector<std::string>{"B1.gone"}));
    EXPECT_EQ(t->getInScene(), second);
    EXPECT_EQ(t->getDuration(), 0.25f);
    t->release();
}

// A transition into a transition: the outer one draws the inner one as its
// incoming scene, and at the hand-over the inner one would take the outer
// one, which draws it, as its outgoing scene. It keeps the scene that ran
// when it was made, so nothing draws itself inside itself: the frames go
// on, and the last scene comes in.
TEST_F(TransitionRenderTest, ATransitionIntoATransitionRunsToItsSceneWithoutDrawingItselfInsideItself) {
    RecorderScene* a = RecorderScene::make(&log, "A");
    director->runWithScene(a);
    frame();
    RecorderScene* b = RecorderScene::make(&log, "B");
    // Made while A runs, so A becomes its outgoing scene, although it will only run after the
    // outer transition.
    CCTransitionScene* inner = CCTransitionMoveInL::create(0.25f, b);
    CCTransitionScene* outer = CCTransitionFade::create(0.25f, inner);
    director->replaceScene(outer);
    // The outer one hands over after 2 + 8 + 1 = 11 passes, well below the 40 given here. The
    // running scene is then the inner transition itself, not B.
    EXPECT_NE(passesUntilRunning(inner, 40), -1);
    EXPECT_EQ(inner->getOutScene(), a) << "the scene that ran when it was made";
    EXPECT_NE(passesUntilRunning(b, 40), -1);
}

// Given again while it runs, or given itself, a transition would draw
// itself: a script error, and its scenes stay.
TEST_F(TransitionRenderTest, ATransitionThatWouldDrawItselfIsAScriptErrorAndKeepsItsScenes) {
    CCScene* a = CCScene::create();
    director->runWithScene(a);
    frame();
    CCScene* b = CCScene::create();
    auto* t = CCTransitionMoveInR::create(0.5f, b);
    director->replaceScene(t);
    // Waits for t to become the running scene, because a new transition takes the running scene as
    // its outgoing one.
    ASSERT_NE(passesUntilRunning(t, 5), -1);
    // Not yet run: made while t runs, so t is its outgoing scene.
    auto* waiting = CCTransitionFade::create(0.5f, CCScene::create());
    // The tag appears in the first expected message, while t has none and is named without one.
    // Only the pool holds this transition, so no pass may run before the cases are done.
    waiting->setTag(7);
    struct Case {
        const char* name;
        CCTransitionScene* transition;
        CCScene* scene;
        const char* message;
    };
    const Case cases[] = {
        {"itself as the incoming scene", waiting, waiting,
         "initWithDuration: the transition CCTransitionFade (tag 7) at (0, 0) cannot be its own incoming scene; the "
         "transition keeps its scenes"},
        {"the running transition as its own outgoing scene", t, CCScene::create(),
         "initWithDuration: the transition CCTransitionMoveInR at (0, 0) cannot be its own outgoing scene; the "
         "transition keeps its scenes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Remembered so that the check after the error can show that a refused call changed
        // neither scene.
        CCScene* in = c.transition->getInScene();
        CCScene* out = c.transition->getOutScene();
        ScriptCallScope scope;
        try {
            // In the second case the scene passed is a new one; the clash comes from t being the
            // running scene, which would make it its own outgoing scene.
            c.transition->initWithDuration(0.5f, c.scene);
            ADD_FAILURE() << "no script error";
        } catch (const ScriptError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(c.transition->getInScene(), in);
        EXPECT_EQ(c.transition->getOutScene(), out);
    }
    EXPECT_EQ(t->getOutScene(), a);
    // The refused call came while t was running, and t must still carry on to its first incoming
    // scene.
    EXPECT_NE(passesUntilRunning(b), -1);
}

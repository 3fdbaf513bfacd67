// The director's main loop on a fixed-step clock: scene stack and switches,
// the tick before the switch, the frame's pool, delta time, pause, and the
// purge after end().
#include "DirectorTest.h"
#include "GLTestContext.h"

#include "CCConfiguration.h"
#include "CCScheduler.h"
#include "actions/CCAction.h"
#include "actions/CCActionManager.h"
#include "cocoa/CCArray.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "layers_scenes_transitions_nodes/CCTransition.h"
#include "platform/CCEGLViewProtocol.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

#include <climits>
#include <functional>

using namespace engine;
using namespace engine::test;

namespace {

// A scene that logs its life-cycle calls and its destruction.
template <typename Base> class Logged : public Base {
public:
    Logged(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~Logged() override { m_log->push_back(m_name + ".gone"); }
    // The returned scene is held by the autorelease pool alone, so it has to reach the director,
    // or be retained, before a frame empties that pool. The base class's plain init is used here,
    // which is why transitions needing a duration and an incoming scene are built by hand in the
    // tests.
    static Logged* make(std::vector<std::string>* log, const std::string& name) {
        auto* s = new Logged(log, name);
        s->init();
        s->autorelease();
        return s;
    }
    // Each override logs before it calls the base. When a transition's base onEnter starts other
    // scenes, their entries therefore come after its own, as in "T.enter", "A.exitStart",
    // "B.enter". Logging after the base call would turn the expected sequences around.
    void onEnter() override {
        m_log->push_back(m_name + ".enter");
        Base::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        m_log->push_back(m_name + ".enterDone");
        Base::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        m_log->push_back(m_name + ".exitStart");
        Base::onExitTransitionDidStart();
    }
    void onExit() override {
        m_log->push_back(m_name + ".exit");
        Base::onExit();
    }
    void cleanup() override {
        m_log->push_back(m_name + ".cleanup");
        Base::cleanup();
    }

private:
    // Borrowed, not owned. The destructor still writes through this pointer, so the vector has to
    // outlive the last reference to the scene, including references held by the director.
    std::vector<std::string>* m_log;
    std::string m_name;
};
using Scene = Logged<CCScene>;
using Transition = Logged<CCTransitionScene>;

// A per-frame target that runs a hook.
class Ticker : public CCObject {
public:
    // The delta is stored before the hook runs, so a hook that reads dts already finds the current
    // tick in it. An empty hook is skipped, which leaves a plain tick recorder.
    void update(float dt) override {
        dts.push_back(dt);
        if (onTick) {
            onTick();
        }
    }
    std::function<void()> onTick;
    std::vector<float> dts;
};

class DirectorLoopTest : public DirectorTest {
protected:
    std::vector<std::string> log;
};

// The hook notes which scene is running at the moment of the tick. In frame 1 it sees null
// although a scene has been queued, and in frame 2 it sees the scene, which puts the scheduler's
// tick ahead of the scene switch inside one frame.
TEST_F(DirectorLoopTest, TheFirstFrameTicksBeforeTheSceneSwitchesIn) {
    auto* ticker = new Ticker();
    std::vector<CCScene*> seen;
    ticker->onTick = [&] { seen.push_back(director->getRunningScene()); };
    director->getScheduler()->scheduleUpdateForTarget(ticker, 0, false);
    Scene* scene = Scene::make(&log, "S");
    director->runWithScene(scene);
    // runWithScene only queues the scene; it becomes the running one during the next frame, so
    // null is still right here.
    EXPECT_EQ(director->getRunningScene(), nullptr);
    frame();
    EXPECT_EQ(seen, (std::vector<CCScene*>{nullptr}));
    EXPECT_EQ(director->getRunningScene(), scene);
    EXPECT_TRUE(scene->isRunning());
    EXPECT_EQ(log, (std::vector<std::string>{"S.enter", "S.enterDone"}));
    frame();
    EXPECT_EQ(seen.back(), scene);
    EXPECT_EQ(director->getTotalFrames(), 2u);
    // The hook captures locals of this test by reference, so the ticker must leave the scheduler
    // before they go out of scope. The release then gives back the reference from new.
    director->getScheduler()->unscheduleUpdateForTarget(ticker);
    ticker->release();
}

TEST_F(DirectorLoopTest, ObjectsAutoreleasedDuringAFrameGoAtItsEnd) {
    std::vector<std::string> gone;
    auto* ticker = new Ticker();
    ticker->onTick = [&] {
        // The name takes the count of objects already destroyed: nothing is gone in frame 1,
        // giving temp0, and one is gone in frame 2, giving temp1. Had temp0 outlived its frame,
        // the second object would be called temp0 as well.
        auto* t = new Tracked(&gone, "temp" + std::to_string(gone.size()));
        t->autorelease();
        EXPECT_TRUE(gone.empty() || gone.size() == 1);
    };
    director->getScheduler()->scheduleUpdateForTarget(ticker, 0, false);
    frame();
    EXPECT_EQ(gone, (std::vector<std::string>{"temp0"}));
    frame();
    EXPECT_EQ(gone, (std::vector<std::string>{"temp0", "temp1"}));
    director->getScheduler()->unscheduleUpdateForTarget(ticker);
    ticker->release();
}

TEST_F(DirectorLoopTest, ActionsStepBeforeEveryOtherPerFrameTarget) {
    std::vector<std::string> order;
    struct StepAction : CCAction {
        std::vector<std::string>* order;
        void step(float) override { order->push_back("action"); }
        // Never done, so the action manager does not drop the action after its first step.
        bool isDone() override { return false; }
    };
    auto* ticker = new Ticker();
    ticker->onTick = [&] { order.push_back("first client"); };
    // The ticker is registered with the priority constant for the earliest non-system client and
    // still comes second, so the action manager's own update must sort ahead of it.
    director->getScheduler()->scheduleUpdateForTarget(ticker, kCCPriorityNonSystemMin, false);
    CCNode* node = CCNode::create();
    auto* action = new StepAction();
    action->order = &order;
    director->getActionManager()->addAction(action, node, false);
    // The manager holds its own reference from addAction on, which is why the action can still
    // step in the frame that follows.
    action->release();
    frame();
    EXPECT_EQ(order, (std::vector<std::string>{"action", "first client"}));
    // The action keeps a raw pointer to the local vector, so it has to be out of the manager
    // before this test returns.
    director->getActionManager()->removeAllActions();
    director->getScheduler()->unscheduleUpdateForTarget(ticker);
    ticker->release();
}

TEST_F(DirectorLoopTest, SceneStackPushPopAndReplace) {
    Scene* a = Scene::make(&log, "A");
    director->runWithScene(a);
    frame();
    Scene* b = Scene::make(&log, "B");
    director->pushScene(b);
    // A push leaves the covered scene on the stack for later, so the switch must not clean it up.
    // The pop further down sets the flag the other way, because the popped scene will not come
    // back.
    EXPECT_FALSE(director->isSendCleanupToScene());
    frame();
    // The scene below is paused (exited) but not cleaned up.
    EXPECT_EQ(log,
              (std::vector<std::string>{"A.enter", "A.enterDone", "A.exitStart", "A.exit", "B.enter", "B.enterDone"}));
    log.clear();
    director->popScene();
    // The pop picks the next scene at once, but the exit, cleanup and enter calls wait for the
    // following frame. Between the two calls B is still the running scene.
    EXPECT_EQ(director->getNextScene(), a);
    EXPECT_TRUE(director->isSendCleanupToScene());
    frame();
    // The popped scene is cleaned up and destroyed at the switch.
    EXPECT_EQ(log,
              (std::vector<std::string>{"B.exitStart", "B.exit", "B.cleanup", "B.gone", "A.enter", "A.enterDone"}));

    log.clear();
    Scene* c = Scene::make(&log, "C");
    director->replaceScene(c);
    // The stack entry is swapped at the call itself, so the count stays 1 even before the frame
    // that performs the switch.
    EXPECT_EQ(director->getSceneStack()->count(), 1u);
    frame();
    EXPECT_EQ(log,
              (std::vector<std::string>{"A.exitStart", "A.exit", "A.cleanup", "A.gone", "C.enter", "C.enterDone"}));
}

TEST_F(DirectorLoopTest, PopToLevelAndPopOfTheLastSceneEndTheDirector) {
    Scene* a = Scene::make(&log, "A");
    director->runWithScene(a);
    frame();
    director->pushScene(Scene::make(&log, "B"));
    frame();
    director->pushScene(Scene::make(&log, "C"));
    frame();
    log.clear();
    director->popToSceneStackLevel(5); // at or above the count: nothing
    EXPECT_EQ(director->getSceneStack()->count(), 3u);
    // Unlike a single pop, this exits and cleans up the dropped scenes during the call. B is
    // destroyed right away because the stack held its last reference, while C lives on as the
    // running scene until the next frame switches to A.
    director->popToRootScene();
    EXPECT_EQ(director->getSceneStack()->count(), 1u);
    // C was running: exited and cleaned up; B was only stacked: cleaned up.
    EXPECT_EQ(log, (std::vector<std::string>{"C.exitStart", "C.exit", "C.cleanup", "B.cleanup", "B.gone"}));
    log.clear();
    frame();
    // C, exited already, is not exited a second time at the switch.
    EXPECT_EQ(log, (std::vector<std::string>{"C.gone", "A.enter", "A.enterDone"}));
    EXPECT_EQ(director->getRunningScene(), a);

    log.clear();
    CCDirector* old = director;
    director->popScene(); // the last one: end()
    frame();              // purges instead of drawing
    EXPECT_EQ(log, (std::vector<std::string>{"A.exitStart", "A.exit", "A.cleanup", "A.gone"}));
    // The purge tears down the shared director's state, so the fixture's pointer is fetched anew
    // before further use. A frame count of 0 and no running scene show a director that starts from
    // the beginning.
    director = CCDirector::sharedDirector();
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getTotalFrames(), 0u);
    (void)old;
}

TEST_F(DirectorLoopTest, TransitionsEnterAndExitTheScenesThemselves) {
    Scene* a = Scene::make(&log, "A");
    director->runWithScene(a);
    frame();
    log.clear();
    Scene* b = Scene::make(&log, "B");
    // Built with new instead of make, because a transition is initialised with its duration and
    // the scene it leads to. It captures the running scene, A, as the outgoing one.
    auto* t = new Transition(&log, "T");
    ASSERT_TRUE(t->initWithDuration(1, b));
    t->autorelease();
    director->replaceScene(t);
    frame();
    // The outgoing scene gets no exit at the switch (the transition keeps
    // it); the transition enters and starts both scenes' changes itself.
    EXPECT_EQ(log, (std::vector<std::string>{"T.enter", "A.exitStart", "B.enter", "T.enterDone"}));
    log.clear();
    // finish only begins the hand-over, which takes two frames. The first logs nothing; the second
    // ticks the hand-over and then makes the switch in the same frame, so the complete exit
    // sequence appears at once.
    t->finish();
    frame(); // the hand-over's first tick
    EXPECT_TRUE(log.empty());
    frame();
    // A transition going out: the new scene is not entered by the director;
    // the transition ends both scenes' changes, and the replace cleans the
    // outgoing scene up with it.
    EXPECT_EQ(log, (std::vector<std::string>{"T.exitStart", "T.exit", "A.exit", "B.enterDone", "T.cleanup", "A.cleanup",
                                             "T.gone", "A.gone"}));
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_TRUE(b->isRunning());
}

TEST_F(DirectorLoopTest, PoppingTheLastSceneWhileATransitionRunsExitsBothItsScenesOnce) {
    Scene* a = Scene::make(&log, "A");
    director->runWithScene(a);
    frame();
    auto* t = new Transition(&log, "T"); // hands over only when told to finish
    ASSERT_TRUE(t->initWithDuration(1, Scene::make(&log, "B")));
    t->autorelease();
    director->replaceScene(t);
    frame();
    // A second frame with the transition in place shows that it stays there by itself, so the pop
    // below meets a transition that is still running and not one that has already handed over.
    frame();
    log.clear();
    // replaceScene left the transition as the only stack entry, so popping it empties the stack
    // and ends the director. The next frame must then let go of T, A and B, each exiting once.
    director->popScene(); // the last one: end()
    frame();              // the purge
    // The transition ends as at its hand-over, then its incoming scene,
    // which runs in its place, exits with the director.
    EXPECT_EQ(log, (std::vector<std::string>{"T.exitStart", "T.exit", "A.exit", "B.enterDone", "T.cleanup", "A.cleanup",
                                             "T.gone", "A.gone", "B.exitStart", "B.exit", "B.cleanup", "B.gone"}));
    director = CCDirector::sharedDirector();
    EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());
}

TEST_F(DirectorLoopTest, AKeptTransitionChangesFromTheSceneRunningAsItComesIn) {
    Scene* a = Scene::make(&log, "A");
    a->retain(); // looked at once the transition has let it go
    director->runWithScene(a);
    frame();
    // No autorelease here: the test keeps the creation reference across several frames. That is
    // why the final log has neither "T.gone" nor "X.gone", as the kept transition still holds its
    // outgoing scene, and why x can be read afterwards.
    auto* t = new Transition(&log, "T");
    ASSERT_TRUE(t->initWithDuration(1, Scene::make(&log, "B")));
    EXPECT_EQ(t->getOutScene(), a);
    Scene* x = Scene::make(&log, "X");
    director->replaceScene(x);
    frame();
    log.clear();
    // The transition was set up while A was running, but X has taken A's place since. On entering,
    // it has to take the scene that is running now; keeping A would exit a scene twice and leave X
    // without its exit.
    director->replaceScene(t);
    frame();
    // X, not A (gone from the stack and exited already), is the one left.
    EXPECT_EQ(t->getOutScene(), x);
    EXPECT_EQ(log, (std::vector<std::string>{"T.enter", "X.exitStart", "B.enter", "T.enterDone"}));
    log.clear();
    t->finish();
    frame();
    frame();
    EXPECT_EQ(log,
              (std::vector<std::string>{"T.exitStart", "T.exit", "X.exit", "B.enterDone", "T.cleanup", "X.cleanup"}));
    EXPECT_FALSE(a->isRunning());
    EXPECT_FALSE(x->isRunning());
    EXPECT_TRUE(director->getRunningScene()->isRunning());
    t->release();
    a->release();
}

TEST_F(DirectorLoopTest, DeltaTimeFollowsTheClockNeverNegative) {
    director->startAnimation(); // the clock's reference point
    frame(250000);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.25f);
    // A one-shot request: the next frame reports 0 although 500,000 microseconds pass, and the
    // flag clears itself.
    director->setNextDeltaTimeZero(true);
    frame(500000);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    EXPECT_FALSE(director->isNextDeltaTimeZero());
    frame(-2000000); // a clock that runs backwards
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    // The reference point followed the clock backwards in the previous frame. Going 3 s forward
    // from there gives 3.0; measured from the time before the step back, it would have been 1.0.
    frame(3000000); // no upper bound after a stall
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 3.0f);
}

TEST_F(DirectorLoopTest, PauseKeepsDrawingWithoutTicking) {
    auto* ticker = new Ticker();
    director->getScheduler()->scheduleUpdateForTarget(ticker, 0, false);
    double interval = director->getAnimationInterval();
    director->pause();
    // The second pause must change nothing. If it saved the interval again, it would store the
    // paused value of 0.25 and resume could not bring the original back.
    director->pause();
    EXPECT_EQ(director->getAnimationInterval(), 0.25);
    frame();
    frame();
    EXPECT_TRUE(ticker->dts.empty());
    EXPECT_EQ(director->getTotalFrames(), 2u);
    director->resume();
    EXPECT_EQ(director->getAnimationInterval(), interval);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    // The first tick after resume gets only this frame's 100,000 microseconds, 0.1 s. The two
    // paused frames are not handed to the scheduler later.
    frame(100000);
    ASSERT_EQ(ticker->dts.size(), 1u);
    EXPECT_FLOAT_EQ(ticker->dts[0], 0.1f);
    director->getScheduler()->unscheduleUpdateForTarget(ticker);
    ticker->release();
}

TEST_F(DirectorLoopTest, StoppedAnimationDrawsNothingAndKeepsANewInterval) {
    auto* loop = static_cast<CCDisplayLinkDirector*>(director);
    director->stopAnimation();
    // Setting an interval while stopped stores it but does not start the loop again, so the next
    // frame leaves the frame count at 0 until startAnimation is called.
    director->setAnimationInterval(1.0 / 30);
    EXPECT_TRUE(loop->isAnimationStopped());
    EXPECT_EQ(director->getAnimationInterval(), 1.0 / 30);
    frame();
    EXPECT_EQ(director->getTotalFrames(), 0u);
    director->startAnimation();
    frame();
    EXPECT_EQ(director->getTotalFrames(), 1u);
}

TEST_F(DirectorLoopTest, ScriptMisusesOfTheSceneStackRaise) {
    ScriptCallScope scope;
    EXPECT_THROW(director->replaceScene(CCScene::create()), ScriptError);
    EXPECT_THROW(director->popScene(), ScriptError);
    EXPECT_THROW(director->pushScene(nullptr), ScriptError);
    director->runWithScene(CCScene::create());
    // The frame makes the queued scene the running one. Only then is a second runWithScene a
    // misuse, since that call is meant for a director without a running scene.
    frame();
    EXPECT_THROW(director->runWithScene(CCScene::create()), ScriptError);
}

TEST_F(DirectorLoopTest, DefaultsTypeIdAndScene) {
    EXPECT_EQ(director->getAnimationInterval(), 1.0 / 60);
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_EQ(director->getProjection(), kCCDirectorProjection3D);
    EXPECT_EQ(director->getDefaultPNGPixelFormat(), 0);
    EXPECT_FALSE(director->getPVRImagesHavePremultipliedAlpha());
    EXPECT_EQ(director->getClassTypeInfo(), getHashCodeByString("N6engine10CCDirectorE"));
    EXPECT_STREQ(engineVersion(), "2.2.3");

    CCScene* scene = CCScene::create();
    EXPECT_TRUE(scene->getContentSize().equals(director->getWinSize()));
    EXPECT_TRUE(scene->getAnchorPoint().equals(CCPoint(0.5f, 0.5f)));
    EXPECT_TRUE(scene->isIgnoreAnchorPointForPosition());
    CCNode* child = CCNode::create();
    scene->addChild(child);
    // The scene ignores its anchor for positioning, so the child's (3, 4) is also its world
    // position. If the (0.5, 0.5) anchor counted, the result would be shifted by half the scene's
    // size.
    child->setPosition(3, 4);
    CCPoint world = child->convertToWorldSpace(CCPointZero);
    EXPECT_TRUE(world.equals(CCPoint(3, 4)));
}

// A view that only counts what the director asks of it.
class CountingView : public CCEGLViewProtocol {
public:
    // The counter lives outside the view, so the test can read it without relying on the view's
    // state after the purge. The frame size set here is what the window size and new scenes are
    // compared with.
    explicit CountingView(int* ends) : m_ends(ends) { setFrameSize(480, 320); }
    void end() override { ++*m_ends; }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override { ++swaps; }
    void setIMEKeyboardState(bool) override {}
    int swaps = 0;

private:
    int* m_ends;
};

TEST_F(DirectorLoopTest, TheMainLoopSwapsTheViewEachFrameAndEndsItAtThePurge) {
    // Setting a view probes the GPU and sets the GL defaults: a context
    // must be current, though this view draws nowhere.
    if (!requireGLContext()) {
        GTEST_SKIP() << "no GL context here";
    }
    int ends = 0;
    auto* view = new CountingView(&ends);
    director->setOpenGLView(view);
    director->setOpenGLView(view); // the same view again changes nothing
    EXPECT_TRUE(director->getWinSize().equals(CCSize(480, 320)));
    EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());
    CCScene* scene = CCScene::create();
    EXPECT_TRUE(scene->getContentSize().equals(CCSize(480, 320)));
    director->runWithScene(scene);
    frame();
    frame();
    EXPECT_EQ(view->swaps, 2);
    director->end();
    frame();
    EXPECT_EQ(ends, 1);
    // Deleted only after the purge frame, because that frame calls end on the view. An earlier
    // delete would leave the director with a dangling pointer.
    delete view; // the purge ends the view; its owner deletes it
    director = CCDirector::sharedDirector();
    EXPECT_EQ(director->getOpenGLView(), nullptr);
}

class ConfigurationTest : public EngineTest {
protected:
    // The configuration is shared by the whole process, so it is purged after each test to keep
    // stored or probed values from reaching the next one.
    void TearDown() override {
        CCConfiguration::purgeConfiguration();
        EngineTest::TearDown();
    }
};

TEST_F(ConfigurationTest, StoreDefaultsAndTypedGetters) {
    CCConfiguration* conf = CCConfiguration::sharedConfiguration();
    EXPECT_EQ(conf->getNumber("engine.fps", 60), 60);
    EXPECT_FALSE(conf->getBool("engine.display_fps", false));
    EXPECT_STREQ(conf->getCString("engine.gl.projection", "3d"), "3d");
    EXPECT_STREQ(conf->getCString("engine.version", ""), "2.2.3");
    // The fallback passed in is the opposite of the expected result, here and in the next check,
    // so each passes only if the value comes from the store. For the keys above that are not
    // stored, the fallback itself is returned.
    EXPECT_TRUE(conf->getBool("engine.compiled_with_gl_state_cache", false));
    EXPECT_FALSE(conf->getBool("engine.compiled_with_profiler", true));
    // Before any probe.
    EXPECT_FALSE(conf->checkForGLExtension("vertex_array_object"));
    EXPECT_EQ(conf->getMaxTextureSize(), 0);
    EXPECT_FALSE(conf->supportsNPOT());

    std::string out = captureStdout([&] { conf->dumpInfo(); });
    EXPECT_NE(out.find("engine.version"), std::string::npos);

    {
        ScriptCallScope scope;
        // The key exists but holds a boolean. Asking for it as a string raises inside a script
        // call and does not quietly return the fallback.
        EXPECT_THROW(conf->getCString("engine.compiled_with_profiler", ""), ScriptError);
    }
    // After the purge conf is no longer used; the next sharedConfiguration call has to build a
    // usable store again.
    CCConfiguration::purgeConfiguration();
    EXPECT_NE(CCConfiguration::sharedConfiguration()->getValueDictionary(), nullptr);
}

} // namespace

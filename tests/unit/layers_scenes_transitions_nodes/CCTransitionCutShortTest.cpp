// A change of scene asked for while a transition runs: a replace, push or pop
// at the transition's first tick, midway, in its last frame and in the tick
// of its hand-over (before and after it) cuts the transition short. The last
// scene asked for runs, each scene gets its events once and in order, the
// scenes that left stop ticking, and no transition stays on the stack. Every
// class cut short leaves both its scenes at rest for their return.
#include "TransitionTestSupport.h"

#include "CCScheduler.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionManager.h"
#include "cocoa/CCArray.h"
#include "effects/CCGrid.h"

#include <algorithm>
#include <map>

using namespace engine;
using namespace engine::test;

namespace {

// Runs a change of scene in a chosen pass: from its per-frame update, which
// comes after the actions (so after a finish they call) and before every
// timer (so before the hand-over), or from a timer first scheduled in the
// pass before, which comes after the transition's hand-over timer.
class Requester : public CCObject {
public:
    void update(float) override {
        ++pass;
        if (pass == at && !afterTimers) {
            request();
        }
        if (pass == at - 1 && afterTimers) {
            CCDirector::sharedDirector()->getScheduler()->scheduleSelector(schedule_selector(Requester::later), this, 0,
                                                                           false);
        }
    }
    void later(float) {
        CCDirector::sharedDirector()->getScheduler()->unscheduleSelector(schedule_selector(Requester::later), this);
        request();
    }
    std::function<void()> request;
    int pass = 0;
    int at = -1;
    bool afterTimers = false;
};

// A recorder scene that ticks its own update and spins a child for ever.
RecorderScene* liveScene(std::vector<std::string>* log, const std::string& name) {
    RecorderScene* scene = RecorderScene::make(log, name);
    scene->scheduleUpdate();
    CCNode* spinner = CCNode::create();
    scene->addChild(spinner, 0, 1);
    spinner->runAction(CCRepeatForever::create(CCRotateBy::create(1, 90)));
    return scene;
}

float spin(CCScene* scene) { return scene->getChildByTag(1)->getRotation(); }

// Each scene's own events, in order, from the shared log.
std::string eventsOf(const std::vector<std::string>& log, const std::string& name) {
    std::string events;
    for (const std::string& entry : log) {
        if (entry.compare(0, name.size() + 1, name + ".") == 0 && entry != name + ".gone") {
            events += (events.empty() ? "" : " ") + entry.substr(name.size() + 1);
        }
    }
    return events;
}

class TransitionCutShortTest : public TransitionRenderTestBase {
protected:
    void TearDown() override {
        if (requester) {
            director->getScheduler()->unscheduleAllForTarget(requester);
            requester->release();
        }
        TransitionRenderTestBase::TearDown();
    }
    Requester* makeRequester() {
        requester = new Requester();
        director->getScheduler()->scheduleUpdateForTarget(requester, 0, false);
        return requester;
    }
    std::vector<CCScene*> stack() const {
        std::vector<CCScene*> scenes;
        CCArray* s = director->getSceneStack();
        for (unsigned int i = 0; i < s->count(); ++i) {
            scenes.push_back(static_cast<CCScene*>(s->objectAtIndex(i)));
        }
        return scenes;
    }
    // Passes until the running scene is `scene` and no change is pending.
    bool settlesOn(CCScene* scene) {
        for (int n = 0; n < 100; ++n) {
            frame();
            if (director->getRunningScene() == scene && director->getNextScene() == nullptr) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> log;
    Requester* requester = nullptr;
};

// The pass of each moment, counted from the pass after the transition was
// asked for, for a transition of 0.5 s at 1/32 s a pass: pass 1 switches it
// in, pass 2 is its actions' first tick, pass 18 the tick whose action calls
// finish (its last frame on screen), pass 19 the hand-over's tick.
struct Moment {
    const char* name;
    int pass;
    bool afterTimers;
};
const Moment kMoments[] = {
    {"at its first tick", 2, false},
    {"midway", 10, false},
    {"in its last frame", 18, false},
    {"in the hand-over's tick, before the hand-over", 19, false},
    {"in the hand-over's tick, after the hand-over", 19, true},
};

TEST_F(TransitionCutShortTest, AChangeWhileATransitionRunsEndsOnTheLastSceneAskedForWithEachEventOnce) {
    enum Request { kReplaceFading, kReplace, kReplaceFadingToB, kPushFading, kPush, kPop, kPopToRoot };
    struct Case {
        const char* name;
        bool pushed; // the transition was pushed over A, not replacing it
        Request request;
        // The events of R (the root below A), A, B (the transition's incoming
        // scene) and C (the one asked for next).
        const char *r, *a, *b, *c;
        const char* runs;  // the scene that runs after
        const char* stack; // the scene stack after, bottom first
    };
    const char* exitReplaced = "exitStart exit cleanup";
    const char* enterThenExitReplaced = "enter enterDone exitStart exit cleanup";
    const char* enterThenExitCovered = "enter enterDone exitStart exit";
    const char* entered = "enter enterDone";
    const Case cases[] = {
        {"replace by a cross-fade", false, kReplaceFading, "", exitReplaced, enterThenExitReplaced, entered, "C", "RC"},
        {"replace", false, kReplace, "", exitReplaced, enterThenExitReplaced, entered, "C", "RC"},
        {"replace by a cross-fade into B", false, kReplaceFadingToB, "", exitReplaced, entered, "", "B", "RB"},
        {"push of a cross-fade", false, kPushFading, "", exitReplaced, enterThenExitCovered, entered, "C", "RBC"},
        {"push", false, kPush, "", exitReplaced, enterThenExitCovered, entered, "C", "RBC"},
        {"pop", false, kPop, entered, exitReplaced, enterThenExitReplaced, "", "R", "R"},
        {"pop to the root", false, kPopToRoot, entered, exitReplaced, enterThenExitReplaced, "", "R", "R"},
        {"pushed; replace by a cross-fade", true, kReplaceFading, "", "exitStart exit", enterThenExitReplaced, entered,
         "C", "RAC"},
        {"pushed; replace", true, kReplace, "", "exitStart exit", enterThenExitReplaced, entered, "C", "RAC"},
        {"pushed; replace by a cross-fade into B", true, kReplaceFadingToB, "", "exitStart exit", entered, "", "B",
         "RAB"},
        {"pushed; push of a cross-fade", true, kPushFading, "", "exitStart exit", enterThenExitCovered, entered, "C",
         "RABC"},
        {"pushed; push", true, kPush, "", "exitStart exit", enterThenExitCovered, entered, "C", "RABC"},
        {"pushed; pop", true, kPop, "", "exitStart exit enter enterDone", enterThenExitReplaced, "", "A", "RA"},
        {"pushed; pop to the root", true, kPopToRoot, entered, exitReplaced, enterThenExitReplaced, "", "R", "R"},
    };
    makeRequester();
    for (const Case& c : cases) {
        for (const Moment& m : kMoments) {
            SCOPED_TRACE(std::string(c.name) + ", " + m.name);
            // R at the bottom, A pushed over it and running.
            RecorderScene* r = liveScene(&log, "R");
            RecorderScene* a = liveScene(&log, "A");
            RecorderScene* b = liveScene(&log, "B");
            RecorderScene* cs = liveScene(&log, "C");
            std::map<char, CCScene*> byName = {{'R', r}, {'A', a}, {'B', b}, {'C', cs}};
            for (auto& [name, scene] : byName) {
                scene->retain(); // looked at after the director let them go
            }
            if (director->getRunningScene()) {
                director->popToRootScene();
                frame();
                director->replaceScene(r);
            } else {
                director->runWithScene(r);
            }
            frame();
            director->pushScene(a);
            frame();
            ASSERT_EQ(director->getRunningScene(), a);
            log.clear();

            CCTransitionScene* fade = CCTransitionFade::create(0.5f, b);
            fade->retain();
            CCTransitionScene* next = nullptr;
            requester->pass = 0;
            requester->at = m.pass;
            requester->afterTimers = m.afterTimers;
            requester->request = [&, fade] {
                // The hand-over replaces the transition on the stack.
                bool handedOver = m.afterTimers && m.pass >= 19;
                ASSERT_EQ(director->getSceneStack()->lastObject(), handedOver ? static_cast<CCScene*>(b) : fade);
                ASSERT_EQ(director->getRunningScene(), fade);
                switch (c.request) {
                case kReplaceFading:
                    next = CCTransitionCrossFade::create(0.3f, cs);
                    director->replaceScene(next);
                    break;
                case kReplace: director->replaceScene(cs); break;
                case kReplaceFadingToB:
                    next = CCTransitionCrossFade::create(0.3f, b);
                    director->replaceScene(next);
                    break;
                case kPushFading:
                    next = CCTransitionCrossFade::create(0.3f, cs);
                    director->pushScene(next);
                    break;
                case kPush: director->pushScene(cs); break;
                case kPop: director->popScene(); break;
                case kPopToRoot: director->popToRootScene(); break;
                }
                if (next) {
                    next->retain();
                }
            };
            if (c.pushed) {
                director->pushScene(fade);
            } else {
                director->replaceScene(fade);
            }
            CCScene* runs = byName[c.runs[0]];
            EXPECT_TRUE(settlesOn(runs)) << c.runs << " does not come to run";
            EXPECT_GE(requester->pass, m.pass) << "the change was asked for";
            requester->at = -1;

            EXPECT_EQ(eventsOf(log, "R"), c.r);
            EXPECT_EQ(eventsOf(log, "A"), c.a);
            EXPECT_EQ(eventsOf(log, "B"), c.b);
            EXPECT_EQ(eventsOf(log, "C"), c.c);
            std::vector<CCScene*> expectedStack;
            for (const char* s = c.stack; *s; ++s) {
                expectedStack.push_back(byName[*s]);
            }
            EXPECT_EQ(stack(), expectedStack) << "no transition left on the stack";
            EXPECT_TRUE(touchDispatchOn());
            EXPECT_FALSE(fade->isRunning());
            EXPECT_TRUE(next == nullptr || !next->isRunning());

            // Only the running scene runs and ticks; the others keep still.
            std::map<char, std::pair<int, float>> before;
            for (auto& [name, scene] : byName) {
                EXPECT_EQ(scene->isRunning(), scene == runs) << name;
                before[name] = {static_cast<RecorderScene*>(scene)->updates, spin(scene)};
            }
            for (int i = 0; i < 4; ++i) {
                frame();
            }
            for (auto& [name, scene] : byName) {
                bool moved = static_cast<RecorderScene*>(scene)->updates != before[name].first;
                bool spun = spin(scene) != before[name].second;
                EXPECT_EQ(moved, scene == runs) << name << "'s update";
                EXPECT_EQ(spun, scene == runs) << name << "'s action";
            }
            for (CCScene* s : stack()) {
                EXPECT_TRUE(s->isVisible());
                EXPECT_TRUE(atRest(s));
            }

            fade->release();
            if (next) {
                next->release();
            }
            std::vector<CCScene*> held = stack();
            for (auto& [name, scene] : byName) {
                // One never asked for still carries its update and action.
                if (std::find(held.begin(), held.end(), scene) == held.end()) {
                    scene->cleanup();
                }
                scene->release();
            }
        }
    }
}

TEST_F(TransitionCutShortTest, EveryClassCutShortLeavesBothItsScenesAtRestForTheirReturn) {
    RecorderScene* r = liveScene(&log, "R");
    director->runWithScene(r);
    frame();
    for (const TransitionKind& kind : transitionKinds()) {
        SCOPED_TRACE(kind.name);
        RecorderScene* a = liveScene(&log, "A");
        RecorderScene* b = liveScene(&log, "B");
        director->pushScene(a);
        frame();
        log.clear();
        director->pushScene(kind.make(0.5f, b));
        for (int i = 0; i < 9; ++i) {
            frame();
        }
        // Midway: pushed over, B and then A come back with the pops.
        director->pushScene(CCScene::create());
        frame();
        EXPECT_EQ(stack().size(), 4u);
        EXPECT_EQ(stack()[2], b);
        for (RecorderScene* back : {b, a}) {
            director->popScene();
            for (int i = 0; i < 20; ++i) {
                frame();
            }
            EXPECT_EQ(director->getRunningScene(), back);
            EXPECT_TRUE(back->isVisible());
            EXPECT_TRUE(atRest(back));
            EXPECT_TRUE(back->getGrid() == nullptr || !back->getGrid()->isActive()) << "the grid is off";
            EXPECT_EQ(director->getActionManager()->numberOfRunningActionsInTarget(back), 0u)
                << "no action of the transition left";
        }
        EXPECT_EQ(eventsOf(log, "A"), "exitStart exit enter enterDone");
        EXPECT_EQ(eventsOf(log, "B"), "enter enterDone exitStart exit enter enterDone exitStart exit cleanup");
        EXPECT_TRUE(touchDispatchOn());
        director->popScene();
        frame();
        ASSERT_EQ(director->getRunningScene(), r);
    }
}

} // namespace

// The scheduler against a fixed-step clock: update order, timer firing
// schedules, changes made from inside callbacks, pausing and time scale.
#include "EngineTest.h"
#include "RecordingScriptEngine.h"

#include "CCScheduler.h"
#include "cocoa/CCArray.h"
#include "platform/CCCommon.h"

#include <functional>
#include <thread>

using namespace engine;
using namespace engine::test;

namespace {

// A target whose update and timer selectors log and then run an optional hook.
class Probe : public CCObject {
public:
    Probe(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    // The hook runs while the members are still intact and may call back into the scheduler. By
    // then the reference count has run out, so the hook must not hand this object to anything that
    // would keep it.
    ~Probe() override {
        if (onDestroy) {
            onDestroy();
        }
    }

    void update(float dt) override {
        m_log->push_back(m_name + ".update");
        lastDt = dt;
        if (onUpdate) {
            onUpdate();
        }
    }
    // The entry and the elapsed value are recorded before the hook, so a hook may unschedule the
    // timer, or count firedA to tell its first call from later ones.
    void tickA(float elapsed) {
        m_log->push_back(m_name + ".a");
        firedA.push_back(elapsed);
        if (onA) {
            onA();
        }
    }
    void tickB(float elapsed) {
        m_log->push_back(m_name + ".b");
        firedB.push_back(elapsed);
        if (onB) {
            onB();
        }
    }

    std::function<void()> onUpdate, onA, onB, onDestroy;
    std::vector<float> firedA, firedB;
    // Negative until the first update, a value none of these tests passes as a frame time.
    float lastDt = -1;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

class SchedulerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        sched = new CCScheduler();
    }
    void TearDown() override {
        // The scheduler goes first and gives back its references, so the loop below drops the last
        // ones. No timer can then reach a probe whose hooks captured locals of a finished test.
        sched->release();
        for (Probe* p : probes) {
            p->release();
        }
        EngineTest::TearDown();
    }
    // The fixture keeps the creation reference until TearDown. A retain count of 1 therefore means
    // that the scheduler holds nothing on the probe, and tests that need a target to die earlier
    // create it with new.
    Probe* probe(const std::string& name) {
        probes.push_back(new Probe(&log, name));
        return probes.back();
    }
    void ticks(int n, float dt) {
        for (int i = 0; i < n; ++i) {
            sched->update(dt);
        }
    }

    CCScheduler* sched = nullptr;
    std::vector<Probe*> probes;
    std::vector<std::string> log;
};

TEST_F(SchedulerTest, UpdatesRunByPriorityThenRegistrationOrder) {
    Probe* a = probe("A");
    Probe* b = probe("B");
    Probe* c = probe("C");
    Probe* d = probe("D");
    Probe* sys = probe("S");
    Probe* e = probe("E");
    sched->scheduleUpdateForTarget(a, 1, false);
    sched->scheduleUpdateForTarget(b, -1, false);
    sched->scheduleUpdateForTarget(c, 0, false);
    sched->scheduleUpdateForTarget(d, 1, false);
    sched->scheduleUpdateForTarget(e, -5, false);
    // Registered last but called first: the system priority sorts below -5. A and D share priority
    // 1 and keep the order in which they were registered.
    sched->scheduleUpdateForTarget(sys, kCCPrioritySystem, false);
    sched->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"S.update", "E.update", "B.update", "C.update", "A.update", "D.update"}));
    EXPECT_EQ(a->retainCount(), 2u); // the registration holds one reference
    sched->unscheduleUpdateForTarget(a);
    EXPECT_EQ(a->retainCount(), 1u);
}

struct FiringCase {
    const char* name;
    float interval;
    // Counts the calls after the first one, so 2 gives three calls and 0 gives a single call.
    unsigned int repeat;
    // Replaces the interval for the first call only. With delay 0.5, interval 1 and dt 0.75,
    // update 2 fires at 0.75 and carries 0.25 over, so update 3 reaches 1.0 and fires again.
    float delay;
    float dt;
    int frames;
    std::vector<int> firingFrames; // 1-based update numbers
    std::vector<float> elapsed;    // value passed to each firing
    bool removedAtEnd;
};

TEST_F(SchedulerTest, TimersFireOnTheFixedStepClockAsTabled) {
    // A timer's first update only starts its clock at 0. With interval 1 and dt 0.3, updates 2 to
    // 5 add up to 1.2, so it fires at update 5, starts again from 0 and fires at update 9. A frame
    // longer than the interval gives one call with the whole elapsed time, not several to catch
    // up.
    const std::vector<FiringCase> cases = {
        {"interval 1 at dt 0.3", 1.0f, kCCRepeatForever, 0, 0.3f, 9, {5, 9}, {1.2f, 1.2f}, false},
        {"delayed finite", 0.5f, 2, 1.0f, 0.25f, 12, {5, 7, 9}, {1.0f, 0.5f, 0.5f}, true},
        {"interval 0 every frame", 0, kCCRepeatForever, 0, 0.125f, 4, {2, 3, 4}, {0.125f, 0.125f, 0.125f}, false},
        {"once without delay", 0, 0, 0, 0.25f, 5, {2}, {0.25f}, true},
        {"long frame fires once", 0.5f, kCCRepeatForever, 0, 2.0f, 4, {2, 3, 4}, {2.0f, 2.0f, 2.0f}, false},
        {"delay excess carries", 1.0f, 1, 0.5f, 0.75f, 6, {2, 3}, {0.75f, 1.0f}, true},
    };
    for (const FiringCase& c : cases) {
        SCOPED_TRACE(c.name);
        Probe* p = probe(c.name);
        std::vector<int> frames;
        // Declared outside the loop because the hook captures it by reference and must read the
        // number of the update in progress.
        int frame = 0;
        p->onA = [&] { frames.push_back(frame); };
        sched->scheduleSelector(schedule_selector(Probe::tickA), p, c.interval, c.repeat, c.delay, false);
        for (frame = 1; frame <= c.frames; ++frame) {
            sched->update(c.dt);
        }
        EXPECT_EQ(frames, c.firingFrames);
        ASSERT_EQ(p->firedA.size(), c.elapsed.size());
        for (size_t i = 0; i < c.elapsed.size(); ++i) {
            EXPECT_NEAR(p->firedA[i], c.elapsed[i], 1e-5f);
        }
        // A removed timer element gives its reference to the target back.
        EXPECT_EQ(p->retainCount(), c.removedAtEnd ? 1u : 2u);
        // Timers that repeat forever are still registered here. They must go before the next case,
        // since their hook refers to frames and frame, which end with this iteration.
        sched->unscheduleAllForTarget(p);
    }
}

TEST_F(SchedulerTest, ScheduledAgainOnlyChangesTheInterval) {
    Probe* p = probe("P");
    sched->scheduleSelector(schedule_selector(Probe::tickA), p, 1.0f, false);
    // The first tick starts the clock and the other two add 0.25 each, so 0.5 has elapsed when the
    // timer is scheduled again.
    ticks(3, 0.25f);
    std::string out =
        captureStdout([&] { sched->scheduleSelector(schedule_selector(Probe::tickA), p, 0.5f, 7, 3.0f, false); });
    EXPECT_EQ(out, "Engine: CCScheduler#scheduleSelector. Selector already scheduled. Updating interval from: "
                   "1.0000 to 0.5000\n");
    // The elapsed time so far (0.5) stays, and the timer still repeats forever.
    sched->update(0.25f);
    EXPECT_EQ(p->firedA.size(), 1u);
    // The earlier firing reset the clock, so 40 ticks of 0.25 at the new interval of 0.5 give 20
    // more calls, 21 in total. Had the repeat count of 7 been taken over, the timer would have
    // stopped after 8.
    ticks(40, 0.25f);
    EXPECT_EQ(p->firedA.size(), 21u);
}

TEST_F(SchedulerTest, ATimerThatUnschedulesItselfFinishesItsCall) {
    Probe* p = probe("P");
    p->onA = [&] { sched->unscheduleSelector(schedule_selector(Probe::tickA), p); };
    sched->scheduleSelector(schedule_selector(Probe::tickA), p, 0, false);
    sched->scheduleSelector(schedule_selector(Probe::tickB), p, 0, false);
    // Tick 1 starts both clocks. In tick 2 the first timer removes itself while the list is being
    // walked, and the second must still get its turn; tick 3 then calls only the second.
    ticks(3, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"P.a", "P.b", "P.b"}));
}

// A probe that hears when one of its timers ends by itself, and whether the
// scheduler still held it then.
class EndProbe : public Probe, public CCTimerEndListener {
public:
    using Probe::Probe;
    // The question is asked from inside the callback, so the recorded text shows what is left at
    // that moment. Plain "ended" means the finished timer was already out; "still scheduled" means
    // another timer or an update keeps the target registered.
    void timerEnded(CCScheduler* scheduler) override {
        ends.push_back(scheduler->isTargetScheduled(this) ? "ended, still scheduled" : "ended");
        if (onEnd) {
            onEnd();
        }
    }
    std::vector<std::string> ends;
    std::function<void()> onEnd;
};

TEST_F(SchedulerTest, AFiniteTimerThatRanItsLastRepeatTellsItsTargetOnce) {
    const SEL_SCHEDULE a = schedule_selector(Probe::tickA);
    const SEL_SCHEDULE b = schedule_selector(Probe::tickB);
    struct Case {
        const char* name;
        std::function<void(CCScheduler*, EndProbe*)> setUp;
        std::vector<std::string> log;
        std::vector<std::string> ends;
    };
    // Five ticks allow four calls of a zero-interval timer, as the first tick only starts the
    // clock. Updates have no such start and run before the timers, hence five "E.update" entries,
    // with "E.a" following the second.
    const std::vector<Case> cases = {
        {"once", [&](CCScheduler* s, EndProbe* p) { s->scheduleSelector(a, p, 0, 0, 0, false); }, {"E.a"}, {"ended"}},
        {"repeat 2 runs three times",
         [&](CCScheduler* s, EndProbe* p) { s->scheduleSelector(a, p, 0, 2, 0, false); },
         {"E.a", "E.a", "E.a"},
         {"ended"}},
        {"beside a timer that repeats forever",
         [&](CCScheduler* s, EndProbe* p) {
             s->scheduleSelector(a, p, 0, 0, 0, false);
             s->scheduleSelector(b, p, 0, false);
         },
         {"E.a", "E.b", "E.b", "E.b", "E.b"},
         {"ended, still scheduled"}},
        {"beside an update",
         [&](CCScheduler* s, EndProbe* p) {
             s->scheduleSelector(a, p, 0, 0, 0, false);
             s->scheduleUpdateForTarget(p, 0, false);
         },
         {"E.update", "E.update", "E.a", "E.update", "E.update", "E.update"},
         {"ended, still scheduled"}},
        {"unscheduled by its own last call",
         [&](CCScheduler* s, EndProbe* p) {
             s->scheduleSelector(a, p, 0, 0, 0, false);
             // Captured by value, because the hook runs long after this setup function has
             // returned and its parameters are gone. Removing the timer in its last call counts as
             // an unschedule, so no end is reported.
             p->onA = [s, p, a] { s->unscheduleSelector(a, p); };
         },
         {"E.a"},
         {}},
        // Its last call replaces it with a timer of the same selector, which
        // stays: the end takes out only the timer that ended.
        {"replaced by its own last call",
         [&](CCScheduler* s, EndProbe* p) {
             s->scheduleSelector(a, p, 0, 0, 0, false);
             p->onA = [s, p, a] {
                 // Only the first call replaces the timer; otherwise the replacement would replace
                 // itself at each firing. Four calls in five ticks show that the new timer starts
                 // its clock in the same tick that created it.
                 if (p->firedA.size() == 1) {
                     s->unscheduleSelector(a, p);
                     s->scheduleSelector(a, p, 0, false);
                 }
             };
         },
         {"E.a", "E.a", "E.a", "E.a"},
         {}},
        {"repeating forever",
         [&](CCScheduler* s, EndProbe* p) { s->scheduleSelector(a, p, 0, false); },
         {"E.a", "E.a", "E.a", "E.a"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Created outside the fixture's list, so each case can check for a count of 1 and then
        // destroy its own target. The shared log is cleared before, and the expected entries hold
        // for this case alone.
        auto* p = new EndProbe(&log, "E");
        c.setUp(sched, p);
        ticks(5, 0.1f);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(p->ends, c.ends);
        sched->unscheduleAllForTarget(p);
        EXPECT_TRUE(p->ends == c.ends) << "an unschedule tells nothing";
        EXPECT_EQ(p->retainCount(), 1u);
        p->release();
    }
}

TEST_F(SchedulerTest, ATargetThatLetsGoOfItselfWhenItsTimerEndsLivesToTheEndOfItsTurn) {
    // As the script wrappers do: told of the end, the last holder but the
    // scheduler lets go; the scheduler's walk over it still holds it.
    auto* p = new EndProbe(&log, "E");
    bool destroyed = false;
    p->onDestroy = [&] { destroyed = true; };
    p->onEnd = [&] {
        EXPECT_FALSE(destroyed);
        // Drops the last reference held outside the scheduler while timerEnded is still running on
        // this object. Destroying it here would pull the object away from under its own call, so
        // the scheduler's reference has to last until the target's turn is over.
        p->release();
    };
    sched->scheduleSelector(schedule_selector(Probe::tickA), p, 0, 0, 0, false);
    // This tick only starts the clock. The single call, the end notice and the destruction follow
    // in the second.
    sched->update(0.1f);
    EXPECT_FALSE(destroyed);
    sched->update(0.1f);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(log, (std::vector<std::string>{"E.a"}));
}

TEST_F(SchedulerTest, UnschedulingAllOfItsTargetInsideATimerStopsTheRest) {
    Probe* p = probe("P");
    Probe* q = probe("Q");
    // Called from the first of two timers on the same target, so the second must not fire in this
    // tick even though it was due. Q, which is later in the walk, is not affected.
    p->onA = [&] { sched->unscheduleAllForTarget(p); };
    sched->scheduleSelector(schedule_selector(Probe::tickA), p, 0, false);
    sched->scheduleSelector(schedule_selector(Probe::tickB), p, 0, false);
    sched->scheduleSelector(schedule_selector(Probe::tickA), q, 0, false);
    ticks(3, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"P.a", "Q.a", "Q.a"}));
    EXPECT_EQ(p->retainCount(), 1u);
    EXPECT_FALSE(sched->isTargetPaused(p));
}

TEST_F(SchedulerTest, CrossUnschedulingInsideCallbacks) {
    Probe* a = probe("A");
    Probe* b = probe("B");
    Probe* c = probe("C");
    // A's timer removes B's timer (later in the walk) and C's earlier one;
    // B is not called, C ran already this tick.
    sched->scheduleSelector(schedule_selector(Probe::tickA), c, 0, false);
    sched->scheduleSelector(schedule_selector(Probe::tickA), a, 0, false);
    sched->scheduleSelector(schedule_selector(Probe::tickA), b, 0, false);
    a->onA = [&] {
        sched->unscheduleSelector(schedule_selector(Probe::tickA), b);
        sched->unscheduleAllForTarget(c);
    };
    ticks(2, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"C.a", "A.a"}));
    log.clear();

    // An update that removes a later update: the later one is not called.
    Probe* d = probe("D");
    Probe* e = probe("E");
    sched->scheduleUpdateForTarget(d, 0, false);
    sched->scheduleUpdateForTarget(e, 0, false);
    // D removes E before E has been reached in tick 1, so E is never called. A's timer from the
    // first part is still active, which explains the "A.a" entries; its repeated removals find
    // nothing and have no effect.
    d->onUpdate = [&] { sched->unscheduleUpdateForTarget(e); };
    ticks(2, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"D.update", "A.a", "D.update", "A.a"}));
    EXPECT_EQ(e->retainCount(), 1u);
}

TEST_F(SchedulerTest, AnUpdateRemovedAndAddedAgainInOneTickIsRevived) {
    Probe* a = probe("A");
    Probe* b = probe("B");
    sched->scheduleUpdateForTarget(a, 5, false);
    sched->scheduleUpdateForTarget(b, 7, false);
    bool revive = true;
    a->onUpdate = [&] {
        if (revive) {
            // Registered again with another priority: keeps its old priority
            // and takes the new paused flag.
            sched->unscheduleUpdateForTarget(a);
            // The removal during the update has not yet taken the entry out of the list, so this
            // call revives it in place. If the priority of 9 were taken over, A would run after B
            // with its 7, but the next log shows A first.
            sched->scheduleUpdateForTarget(a, 9, true);
            revive = false;
        }
    };
    sched->update(0.1f);
    EXPECT_TRUE(sched->isTargetPaused(a));
    sched->resumeTarget(a);
    log.clear();
    sched->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"A.update", "B.update"}));

    // Removed inside its own update: not called again and gone after the tick.
    a->onUpdate = [&] { sched->unscheduleUpdateForTarget(a); };
    log.clear();
    ticks(2, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"A.update", "B.update", "B.update"}));
    EXPECT_EQ(a->retainCount(), 1u);
}

TEST_F(SchedulerTest, PauseAndResumeByTarget) {
    Probe* a = probe("A");
    Probe* b = probe("B");
    Probe* none = probe("N");
    sched->scheduleSelector(schedule_selector(Probe::tickA), a, 0, false);
    sched->scheduleUpdateForTarget(a, 0, false);
    sched->scheduleUpdateForTarget(b, 0, true);
    EXPECT_FALSE(sched->isTargetPaused(none));
    EXPECT_TRUE(sched->isTargetPaused(b));
    sched->update(0.1f);
    sched->pauseTarget(a);
    EXPECT_TRUE(sched->isTargetPaused(a));
    ticks(2, 0.1f);
    sched->resumeTarget(a);
    sched->resumeTarget(b);
    // A's timer started its clock in the first tick, before the pause, so it fires in the very
    // first tick after resuming. B was registered as paused and gets its first update here.
    sched->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"A.update", "A.update", "B.update", "A.a"}));
}

TEST_F(SchedulerTest, UnscheduleAllWithMinPriorityRemovesEveryTimer) {
    Probe* neg = probe("Neg");
    Probe* zero = probe("Zero");
    Probe* pos = probe("Pos");
    Probe* timed = probe("T");
    sched->scheduleUpdateForTarget(neg, -3, false);
    sched->scheduleUpdateForTarget(zero, 0, false);
    sched->scheduleUpdateForTarget(pos, 2, false);
    sched->scheduleUpdateForTarget(timed, -9, false);
    sched->scheduleSelector(schedule_selector(Probe::tickA), timed, 0, false);
    // The limit is compared for updates only: 2 is removed, while 0 and -3 stay. A target with a
    // timer is unscheduled entirely, so T loses its update although -9 is below the limit.
    sched->unscheduleAllWithMinPriority(1);
    sched->update(0.1f);
    sched->update(0.1f);
    // The timer target lost its update too, whatever its priority.
    EXPECT_EQ(log, (std::vector<std::string>{"Neg.update", "Zero.update", "Neg.update", "Zero.update"}));
    sched->unscheduleAll();
    sched->update(0.1f);
    EXPECT_EQ(log.size(), 4u);
    for (Probe* p : probes) {
        EXPECT_EQ(p->retainCount(), 1u);
    }
}

TEST_F(SchedulerTest, TimeScaleScalesEveryCallback) {
    Probe* p = probe("P");
    sched->scheduleUpdateForTarget(p, 0, false);
    sched->scheduleSelector(schedule_selector(Probe::tickA), p, 0, false);
    sched->setTimeScale(0.5f);
    EXPECT_FLOAT_EQ(sched->getTimeScale(), 0.5f);
    // Each tick of 0.25 is halved to 0.125 before it reaches updates and timers. The second tick
    // fires the timer, whose elapsed value is scaled as well.
    ticks(2, 0.25f);
    EXPECT_FLOAT_EQ(p->lastDt, 0.125f);
    ASSERT_EQ(p->firedA.size(), 1u);
    EXPECT_FLOAT_EQ(p->firedA[0], 0.125f);
}

TEST_F(SchedulerTest, ATargetReleasedLastMayCallTheSchedulerFromItsDestructor) {
    // The owned target's last reference goes when its emptied element is
    // removed after its turn; its destructor removes the next element of the
    // walk, which must not be visited afterwards.
    auto* owned = new Probe(&log, "Owned");
    Probe* other = probe("Other");
    Probe* third = probe("Third");
    sched->scheduleSelector(schedule_selector(Probe::tickA), owned, 0, false);
    sched->scheduleSelector(schedule_selector(Probe::tickA), other, 0, false);
    sched->scheduleSelector(schedule_selector(Probe::tickA), third, 0, false);
    sched->scheduleUpdateForTarget(third, 0, false);
    owned->onDestroy = [&] {
        sched->unscheduleAllForTarget(other);
        sched->unscheduleUpdateForTarget(third);
    };
    // From here on the scheduler alone keeps the target alive, so removing its only timer leads to
    // its destruction inside the walk.
    owned->release(); // the scheduler holds the last reference now
    owned->onA = [&] { sched->unscheduleSelector(schedule_selector(Probe::tickA), owned); };
    // Tick 1 runs Third's update and starts the clocks. In tick 2 Owned fires and is destroyed,
    // which removes Other, next in line, and Third's update; the walk goes on to Third's timer,
    // and tick 3 has only that left.
    ticks(3, 0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"Third.update", "Third.update", "Owned.a", "Third.a", "Third.a"}));
    EXPECT_EQ(other->retainCount(), 1u);

    // The same during unscheduleAll: a destructor removing the next target.
    auto* first = new Probe(&log, "First");
    Probe* second = probe("Second");
    sched->scheduleSelector(schedule_selector(Probe::tickA), first, 0, false);
    sched->scheduleSelector(schedule_selector(Probe::tickA), second, 0, false);
    sched->scheduleUpdateForTarget(second, 0, false);
    first->onDestroy = [&] { sched->unscheduleAllForTarget(second); };
    first->release();
    // Dropping First destroys it, and its destructor unschedules Second while the scheduler is
    // still clearing its lists. A final count of 1 shows that Second's references were given back
    // exactly once.
    sched->unscheduleAll();
    EXPECT_EQ(second->retainCount(), 1u);
}

TEST_F(SchedulerTest, ResumeFromAnotherThreadIsAppliedAtTheNextTick) {
    Probe* p = probe("P");
    sched->scheduleUpdateForTarget(p, 0, true);
    std::thread worker([&] { sched->resumeTarget(p); });
    // Joined before the checks, so the request is complete and still not in effect. The next
    // update on this thread applies it ahead of the callbacks, so the target runs in that same
    // tick.
    worker.join();
    // Not applied on the worker thread itself.
    EXPECT_TRUE(sched->isTargetPaused(p));
    sched->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"P.update"}));
}

TEST_F(SchedulerTest, ScriptHandlerTimersFireThroughTheEngineAndScriptArgumentsRaise) {
    auto* engine = RecordingScriptEngine::install();
    sched->addScriptHandlerEntry(CCSchedulerScriptHandlerEntry::create(11, 0, false));
    auto* paused = CCSchedulerScriptHandlerEntry::create(12, 0, true);
    sched->addScriptHandlerEntry(paused);
    ticks(3, 0.5f);
    // Three ticks give the active entry two calls, the first tick being the start of its clock.
    // The paused entry adds none; otherwise the count would be 4.
    EXPECT_EQ(engine->callsStartingWith("schedule").size(), 2u);
    sched->unscheduleAll();
    EXPECT_EQ(sched->getScriptHandlerEntries()->count(), 0u);

    // Opened only now, so that the misuses below are treated as coming from a script and raise an
    // error the test can catch.
    ScriptCallScope scope;
    EXPECT_THROW(sched->pauseTarget(nullptr), ScriptError);
    EXPECT_THROW(sched->isTargetPaused(nullptr), ScriptError);
    EXPECT_THROW(sched->scheduleSelector(nullptr, probe("X"), 0, false), ScriptError);
}

} // namespace

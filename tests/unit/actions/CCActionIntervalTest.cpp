// Interval actions: the base's normalised time, the composites' timing with a
// recorder child, reverses and copies, the transform actions' value tables,
// speed and follow, a determinism hash of a composite over fixed frames.
#include "DirectorTest.h"

#include "CCDirector.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionManager.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCArray.h"
#include "support/Checks.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>

using namespace engine;
using namespace engine::test;

namespace {

// An interval action that logs start, update(t) and stop.
class Recorder : public CCActionInterval {
public:
    Recorder(std::vector<std::string>* log, std::string name, float d) : m_log(log), m_name(std::move(name)) {
        initWithDuration(d);
    }
    static Recorder* make(std::vector<std::string>* log, const std::string& name, float d) {
        auto* r = new Recorder(log, name, d);
        r->autorelease();
        return r;
    }
    void startWithTarget(CCNode* target) override {
        m_log->push_back(m_name + ".start");
        CCActionInterval::startWithTarget(target);
    }
    // The base is not called, so nothing but the log changes. The stream prints six significant
    // digits by default, which is why an expected text can read b'.update(0.833333).
    void update(float t) override {
        std::ostringstream s;
        s << m_name << ".update(" << t << ")";
        m_log->push_back(s.str());
    }
    void stop() override {
        m_log->push_back(m_name + ".stop");
        CCActionInterval::stop();
    }
    // The reverse logs to the same vector under the name with an apostrophe added, so a reversed
    // child can be told from the forward one: b becomes b'.
    CCFiniteTimeAction* reverse() override { return make(m_log, m_name + "'", m_fDuration); }
    CCObject* copyWithZone(CCZone*) override {
        auto* r = new Recorder(m_log, m_name, m_fDuration);
        r->setTag(getTag());
        return r;
    }

private:
    // Borrowed from the fixture and shared with copies and reverses, so it must outlive them.
    std::vector<std::string>* m_log;
    std::string m_name;
};

// An instant action that logs like the recorder.
class InstantRecorder : public CCActionInstant {
public:
    InstantRecorder(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    static InstantRecorder* make(std::vector<std::string>* log, const std::string& name) {
        auto* r = new InstantRecorder(log, name);
        r->autorelease();
        return r;
    }
    void startWithTarget(CCNode* target) override {
        m_log->push_back(m_name + ".start");
        CCActionInstant::startWithTarget(target);
    }
    void update(float t) override {
        std::ostringstream s;
        s << m_name << ".update(" << t << ")";
        m_log->push_back(s.str());
    }
    void stop() override {
        m_log->push_back(m_name + ".stop");
        CCActionInstant::stop();
    }
    CCObject* copyWithZone(CCZone*) override { return new InstantRecorder(m_log, m_name); }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

using Log = std::vector<std::string>;

class IntervalTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        node = new CCNode();
        node->onEnter();
    }
    void TearDown() override {
        node->onExit();
        node->release();
        DirectorTest::TearDown();
    }
    // Starts the action on the node and steps it with the given deltas,
    // returning the log of each step.
    std::vector<Log> drive(CCAction* action, const std::vector<float>& deltas) {
        action->startWithTarget(node);
        std::vector<Log> steps;
        for (float dt : deltas) {
            // Clearing here also drops what startWithTarget logged, so a recorder driven directly
            // shows no start in its steps. A start that does appear, as in a sequence, was made
            // during that step.
            log.clear();
            action->step(dt);
            steps.push_back(log);
        }
        return steps;
    }
    CCNode* node = nullptr;
    Log log;
};

TEST_F(IntervalTest, ZeroDurationIsStoredAsEpsilonAndTakesTwoSteps) {
    Recorder* r = Recorder::make(&log, "r", 0);
    EXPECT_EQ(r->getDuration(), FLT_EPSILON);
    // The first step counts no time and gives 0. The second divides 0.1 by the epsilon, far above
    // 1, and the result is capped at 1.
    auto steps = drive(r, {0.1f, 0.1f});
    EXPECT_EQ(steps[0], (Log{"r.update(0)"}));
    EXPECT_EQ(steps[1], (Log{"r.update(1)"}));
    EXPECT_TRUE(r->isDone());

    // setDuration stores 0 itself; step still divides by the epsilon.
    r->setDuration(0);
    EXPECT_EQ(r->getDuration(), 0.0f);
    auto again = drive(r, {0.0f, 1e-9f});
    EXPECT_EQ(again[0], (Log{"r.update(0)"}));
}

TEST_F(IntervalTest, FirstStepAfterAStartCountsNoTime) {
    Recorder* r = Recorder::make(&log, "r", 1);
    // The 5 s are discarded because the first step after a start only sets the elapsed time to 0.
    // The rest adds up to 0.25, 0.5 and 1 s, so the action ends exactly on the last step.
    auto steps = drive(r, {5.0f, 0.25f, 0.25f, 0.5f});
    EXPECT_EQ(steps[0], (Log{"r.update(0)"}));
    EXPECT_EQ(steps[1], (Log{"r.update(0.25)"}));
    EXPECT_EQ(steps[3], (Log{"r.update(1)"}));
    EXPECT_TRUE(r->isDone());
}

TEST_F(IntervalTest, SequenceTiming) {
    // Two 1 s actions stepped 0.25 s: the step reaching t = 0.5 ends the first
    // and starts the second at 0.
    auto* seq = CCSequence::createWithTwoActions(Recorder::make(&log, "a", 1), Recorder::make(&log, "b", 1));
    // The whole lasts 2 s, so the split is at t = 0.5 and each child gets its own share rescaled.
    // After the sixth step 1.5 s have passed: t = 0.75, and b gets (0.75 - 0.5) / 0.5 = 0.5.
    auto steps = drive(seq, {0, 0.25f, 0.25f, 0.25f, 0.25f, 0.5f, 0.5f});
    EXPECT_EQ(steps[0], (Log{"a.start", "a.update(0)"}));
    EXPECT_EQ(steps[1], (Log{"a.update(0.25)"}));
    EXPECT_EQ(steps[2], (Log{"a.update(0.5)"}));
    EXPECT_EQ(steps[3], (Log{"a.update(0.75)"}));
    EXPECT_EQ(steps[4], (Log{"a.update(1)", "a.stop", "b.start", "b.update(0)"}));
    EXPECT_EQ(steps[5], (Log{"b.update(0.5)"}));
    EXPECT_EQ(steps[6], (Log{"b.update(1)"}));
    EXPECT_TRUE(seq->isDone());
    log.clear();
    // Only b is stopped, as a got its stop when the sequence moved on to b. A second stop for a
    // would show up here.
    seq->stop();
    EXPECT_EQ(log, (Log{"b.stop"}));

    // One step longer than the whole sequence runs both in that step.
    auto* whole = CCSequence::createWithTwoActions(Recorder::make(&log, "a", 1), Recorder::make(&log, "b", 1));
    // The 9 s are capped at t = 1, which skips straight past a. The sequence must still finish a
    // with 1 and stop it before b starts, or a's end state would be lost.
    steps = drive(whole, {0, 9});
    EXPECT_EQ(steps[1], (Log{"a.update(1)", "a.stop", "b.start", "b.update(1)"}));

    // An instant first action (split 0).
    auto* instantFirst =
        CCSequence::createWithTwoActions(InstantRecorder::make(&log, "i"), Recorder::make(&log, "b", 1));
    steps = drive(instantFirst, {0});
    EXPECT_EQ(steps[0], (Log{"i.start", "i.update(1)", "i.stop", "b.start", "b.update(0)"}));

    // Two instant actions: the second is not updated again once done.
    auto* twoInstants =
        CCSequence::createWithTwoActions(InstantRecorder::make(&log, "i"), InstantRecorder::make(&log, "j"));
    steps = drive(twoInstants, {0, 0.1f});
    EXPECT_EQ(steps[0], (Log{"i.start", "i.update(1)", "i.stop", "j.start", "j.update(0)"}));
    EXPECT_EQ(steps[1], (Log{}));
    EXPECT_TRUE(twoInstants->isDone());
}

TEST_F(IntervalTest, SequenceDrivenBackwardsRestartsTheFirstAction) {
    auto* seq = CCSequence::createWithTwoActions(Recorder::make(&log, "a", 1), Recorder::make(&log, "b", 1));
    auto* rev = CCReverseTime::create(seq);
    auto steps = drive(rev, {0, 1.5f});
    // update(1) of the sequence: a runs whole, then b gets 1.
    EXPECT_EQ(steps[0], (Log{"a.start", "a.update(1)", "a.stop", "b.start", "b.update(1)"}));
    // t = 0.75 -> the sequence sees 0.25: b gets 0 and stops, a starts again.
    EXPECT_EQ(steps[1], (Log{"b.update(0)", "b.stop", "a.start", "a.update(0.5)"}));
}

TEST_F(IntervalTest, ListsFoldToTheLeftAndPadOneActionWithExtraAction) {
    auto* a = CCDelayTime::create(1);
    auto* single = CCSequence::create(a, nullptr);
    ASSERT_NE(single, nullptr);
    EXPECT_FLOAT_EQ(single->getDuration(), 1.0f);
    // The cast picks the overload that takes a list of actions; a bare nullptr would fit the array
    // overload as well.
    EXPECT_EQ(CCSequence::create(static_cast<CCFiniteTimeAction*>(nullptr)), nullptr);
    EXPECT_EQ(CCSequence::create(CCArray::create()), nullptr);
    EXPECT_EQ(CCSpawn::create(CCArray::create()), nullptr);

    // The fold gives ((1, 2), 3): an inner sequence of 3 s followed by the 3 s delay, 6 s in all.
    // A spawn takes the longer child instead, so delays of 1 and 4 give 4 s.
    auto* three = CCSequence::create(CCDelayTime::create(1), CCDelayTime::create(2), CCDelayTime::create(3), nullptr);
    EXPECT_FLOAT_EQ(three->getDuration(), 6.0f);
    CCArray* arr = CCArray::create();
    arr->addObject(CCDelayTime::create(1));
    arr->addObject(CCDelayTime::create(4));
    EXPECT_FLOAT_EQ(CCSpawn::create(arr)->getDuration(), 4.0f);
    CCArray* one = CCArray::create();
    one->addObject(CCDelayTime::create(2));
    EXPECT_FLOAT_EQ(CCSequence::create(one)->getDuration(), 2.0f);
}

TEST_F(IntervalTest, SpawnPadsTheShorterActionAndItsReverseStartsWithTheDelay) {
    auto* spawn = CCSpawn::createWithTwoActions(Recorder::make(&log, "a", 1), Recorder::make(&log, "b", 3));
    EXPECT_FLOAT_EQ(spawn->getDuration(), 3.0f);
    // The two steps are at t = 0 and t = 0.5. The shorter a is wrapped as (a, delay 2) with its
    // split at 1/3, so by 0.5 it has been finished and stopped while b is half way. b.start is
    // missing because the spawn starts b directly, before drive clears the log.
    auto steps = drive(spawn, {0, 1.5f});
    // The padded sequence starts a when its turn comes.
    EXPECT_EQ(steps[0], (Log{"a.start", "a.update(0)", "b.update(0)"}));
    EXPECT_EQ(steps[1], (Log{"a.update(1)", "a.stop", "b.update(0.5)"}));

    log.clear();
    auto* rev = spawn->reverse();
    EXPECT_FLOAT_EQ(rev->getDuration(), 3.0f);
    // The elapsed time goes 0, 1.5, 2.5 of 3 s. In the last step t = 0.8333; the delay takes the
    // first 2/3, so a' gets (0.8333 - 0.6667) / 0.3333 = 0.5 while b' gets t itself.
    auto revSteps = drive(rev, {0, 1.5f, 1.0f});
    // The reverse of (a, delay 2) is (delay 2, a'): a' starts after 2 s.
    EXPECT_EQ(revSteps[1], (Log{"b'.update(0.5)"}));
    EXPECT_EQ(revSteps[2], (Log{"a'.start", "a'.update(0.5)", "b'.update(0.833333)"}));
}

TEST_F(IntervalTest, RepeatTiming) {
    auto* repeat = CCRepeat::create(Recorder::make(&log, "a", 1), 3);
    EXPECT_FLOAT_EQ(repeat->getDuration(), 3.0f);
    repeat->startWithTarget(node);
    log.clear();
    // Three cycles share t = 0 to 1, so each takes 1/3; here 0.25 * 3 = 0.75 of the first one.
    repeat->update(0.25f);
    EXPECT_EQ(log, (Log{"a.update(0.75)"}));
    log.clear();
    // This crosses the boundary at 1/3, so the first cycle is finished with 1, stopped and started
    // again before the rest is handed on. In that update the inner action gets 0.4 - 1/3, about
    // 0.067; the next one, inside the cycle, gets 1.5 mod 1 = 0.5.
    repeat->update(0.4f);
    std::ostringstream partial;
    partial << "a.update(" << (0.4f - (2.0f / 3.0f - 1.0f / 3.0f)) << ")";
    EXPECT_EQ(log, (Log{"a.update(1)", "a.stop", "a.start", partial.str()}));
    log.clear();
    repeat->update(0.5f);
    std::ostringstream again;
    again << "a.update(" << fmodf(0.5f * 3, 1.0f) << ")";
    EXPECT_EQ(log, (Log{again.str()}));

    // Zero times: done after its first step, the inner action updated with 0.
    log.clear();
    auto* never = CCRepeat::create(Recorder::make(&log, "z", 1), 0);
    auto steps = drive(never, {0});
    EXPECT_EQ(steps[0], (Log{"z.update(0)"}));
    EXPECT_TRUE(never->isDone());
}

TEST_F(IntervalTest, RepeatOfAnInstantActionKeepsItsCountAcrossCopyAndReverse) {
    int hits = 0;
    struct Hit : CCActionInstant {
        int* hits;
        explicit Hit(int* h) : hits(h) {}
        void update(float) override { ++*hits; }
        // Copies count into the same integer, so runs are seen whichever copy of the child a
        // repeat holds.
        CCObject* copyWithZone(CCZone*) override { return new Hit(hits); }
        CCFiniteTimeAction* reverse() override { return static_cast<CCFiniteTimeAction*>(copy()->autorelease()); }
    };
    auto runTimes = [&](CCFiniteTimeAction* action) {
        hits = 0;
        action->startWithTarget(node);
        // The cap of 5 steps ends the loop even if the action does not report done; hits is reset
        // first, so each call counts its own runs.
        for (int i = 0; i < 5 && !action->isDone(); ++i) {
            action->step(0.1f);
        }
        return hits;
    };
    auto* hit = new Hit(&hits);
    hit->autorelease();
    auto* repeat = CCRepeat::create(hit, 3);
    // The count scripts have always seen: n - 1 runs.
    EXPECT_EQ(runTimes(repeat), 2);
    auto* copy = static_cast<CCRepeat*>(repeat->copy()->autorelease());
    EXPECT_EQ(runTimes(copy), 2);
    EXPECT_EQ(runTimes(repeat->reverse()), 2);
    // A count of 0 does not wrap into billions of runs.
    EXPECT_EQ(runTimes(CCRepeat::create(hit, 0)), 0);
}

TEST_F(IntervalTest, RepeatForeverCarriesTheOvershoot) {
    auto* inner = Recorder::make(&log, "a", 1);
    auto* forever = CCRepeatForever::create(inner);
    // The second 0.6 takes the 1 s action 0.2 s past its end. Since the first step after a start
    // counts no time, the restarted action is stepped with 0 first and then with the 0.2;
    // otherwise the overshoot would be swallowed.
    auto steps = drive(forever, {0, 0.6f, 0.6f});
    EXPECT_EQ(steps[2][0], "a.update(1)");
    EXPECT_EQ(steps[2][1], "a.start");
    EXPECT_EQ(steps[2][2], "a.update(0)");
    EXPECT_NEAR(inner->getElapsed(), 0.2f, 1e-6f);
    EXPECT_FALSE(forever->isDone());
}

TEST_F(IntervalTest, ReverseTimeAndTargetedAction) {
    node->setPosition(CCPoint(0, 0));
    auto* rev = CCReverseTime::create(CCMoveBy::create(1, CCPoint(100, 0)));
    rev->startWithTarget(node);
    rev->step(0);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100.0f);
    rev->step(1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0.0f);

    auto* other = new CCNode();
    auto* targeted = CCTargetedAction::create(other, CCMoveBy::create(1, CCPoint(0, 50)));
    targeted->startWithTarget(node);
    // A step of 0 uses up the one that counts no time, so the next step of 1 s covers the full
    // duration.
    targeted->step(0);
    targeted->step(1);
    EXPECT_FLOAT_EQ(other->getPositionY(), 50.0f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 0.0f);
    targeted->stop();
    EXPECT_EQ(targeted->getTarget(), node);
    other->release();
}

TEST_F(IntervalTest, ReverseOnTheBaseAndAmplitudeRateRaiseInsideAScriptCall) {
    // While the scope lives, a failed check in the engine surfaces as a ScriptError that can be
    // caught here. The null arguments are refused at creation, not when the action first runs.
    ScriptCallScope scope;
    EXPECT_THROW(CCActionInterval::create(1)->reverse(), ScriptError);
    EXPECT_THROW(CCActionInterval::create(1)->setAmplitudeRate(1), ScriptError);
    EXPECT_THROW(CCSequence::createWithTwoActions(nullptr, CCDelayTime::create(1)), ScriptError);
    EXPECT_THROW(CCRepeatForever::create(nullptr), ScriptError);
}

TEST_F(IntervalTest, CopiesCarryTagAndDurationAndOwnTheirChildren) {
    auto* seq = CCSequence::createWithTwoActions(CCMoveBy::create(1, CCPoint(10, 0)), CCDelayTime::create(2));
    seq->setTag(7);
    auto* copy = static_cast<CCSequence*>(seq->copy());
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_FLOAT_EQ(copy->getDuration(), 3.0f);
    node->setPosition(CCPoint(0, 0));
    copy->startWithTarget(node);
    copy->step(0);
    copy->step(3);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10.0f);
    copy->release();
}

// --- Transform actions --------------------------------------------------------

struct Sample {
    float t;
    float value;
};

TEST_F(IntervalTest, TransformActionTables) {
    // setup runs before the action starts, because the start is where an action reads the node's
    // values; read picks the one property the samples are compared with.
    struct Case {
        const char* name;
        std::function<void(CCNode*)> setup;
        std::function<CCActionInterval*()> make;
        std::function<float(CCNode*)> read;
        std::vector<Sample> samples;
    };
    // Rotate-to takes the short way round: from 350 to 10 the difference is -340, which becomes
    // +20, so it ends at 370 and not at 10. From -190 to 170 it is 360, which becomes 0. Skew-to
    // folds its x start by 180, so 200 turns into 20, but leaves a y of 200. Scale-by 2
    // multiplies: 1.5 grows by 1.5 to 3 and passes 2.25 half way.
    const std::vector<Case> cases = {
        {"rotate-to 350 -> 10 turns forward",
         [](CCNode* n) { n->setRotation(350); },
         [] { return CCRotateTo::create(1, 10); },
         [](CCNode* n) { return n->getRotationX(); },
         {{0, 350}, {0.5f, 360}, {1, 370}}},
        {"rotate-to -190 -> 170 stays",
         [](CCNode* n) { n->setRotation(-190); },
         [] { return CCRotateTo::create(1, 170); },
         [](CCNode* n) { return n->getRotationX(); },
         {{0, -190}, {1, -190}}},
        {"rotate-by",
         [](CCNode* n) { n->setRotation(30); },
         [] { return CCRotateBy::create(1, 90); },
         [](CCNode* n) { return n->getRotationY(); },
         {{0.5f, 75}, {1, 120}}},
        {"skew-to x from 200 starts at 20",
         [](CCNode* n) { n->setSkewX(200); },
         [] { return CCSkewTo::create(1, 40, 0); },
         [](CCNode* n) { return n->getSkewX(); },
         {{0, 20}, {1, 40}}},
        {"skew-to y from 200 stays 200",
         [](CCNode* n) { n->setSkewY(200); },
         [] { return CCSkewTo::create(1, 0, 210); },
         [](CCNode* n) { return n->getSkewY(); },
         {{0, 200}, {1, 210}}},
        {"skew-by",
         [](CCNode* n) { n->setSkewX(10); },
         [] { return CCSkewBy::create(1, 30, 0); },
         [](CCNode* n) { return n->getSkewX(); },
         {{0.5f, 25}, {1, 40}}},
        {"jump-by 2 jumps height 50",
         [](CCNode* n) { n->setPosition(CCPoint(0, 0)); },
         [] { return CCJumpBy::create(1, CCPoint(100, 0), 50, 2); },
         [](CCNode* n) { return n->getPositionY(); },
         {{0, 0}, {0.25f, 50}, {0.5f, 0}, {0.75f, 50}, {1, 0}}},
        {"scale-by 2 from 1.5",
         [](CCNode* n) { n->setScale(1.5f); },
         [] { return CCScaleBy::create(1, 2); },
         [](CCNode* n) { return n->getScaleX(); },
         {{0, 1.5f}, {0.5f, 2.25f}, {1, 3}}},
        {"scale-to",
         [](CCNode* n) { n->setScale(1); },
         [] { return CCScaleTo::create(1, 1, 3); },
         [](CCNode* n) { return n->getScaleY(); },
         {{0.5f, 2}, {1, 3}}},
        {"move-to",
         [](CCNode* n) { n->setPosition(CCPoint(10, 10)); },
         [] { return CCMoveTo::create(1, CCPoint(30, 50)); },
         [](CCNode* n) { return n->getPositionY(); },
         {{0.5f, 30}, {1, 50}}},
        {"bezier-by",
         [](CCNode* n) { n->setPosition(CCPoint(0, 0)); },
         [] {
             // End point first, then the two control points. At t = 0.5 each control point weighs
             // 3/8, so y = 0.375 * 100 + 0.375 * 100 = 75, while the end adds 0.
             ccBezierConfig c{CCPoint(100, 0), CCPoint(0, 100), CCPoint(100, 100)};
             return CCBezierBy::create(1, c);
         },
         [](CCNode* n) { return n->getPositionY(); },
         {{0, 0}, {0.5f, 75}, {1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* n = new CCNode();
        c.setup(n);
        CCActionInterval* action = c.make();
        action->startWithTarget(n);
        for (const Sample& s : c.samples) {
            action->update(s.t);
            EXPECT_NEAR(c.read(n), s.value, 1e-4f) << "t=" << s.t;
        }
        n->release();
    }
}

TEST_F(IntervalTest, ReversesReturnToTheStart) {
    const std::vector<std::function<CCActionInterval*()>> makers = {
        [] { return CCMoveBy::create(1, CCPoint(30, -20)); },
        [] { return CCJumpBy::create(1, CCPoint(30, 5), 40, 3); },
        [] {
            ccBezierConfig c{CCPoint(50, 20), CCPoint(10, 80), CCPoint(70, -30)};
            return CCBezierBy::create(1, c);
        },
        [] { return CCRotateBy::create(1, 45, 30); },
        [] { return CCSkewBy::create(1, 20, 10); },
        [] { return CCScaleBy::create(1, 2, 4); },
    };
    for (size_t i = 0; i < makers.size(); ++i) {
        SCOPED_TRACE(i);
        auto* n = new CCNode();
        n->setPosition(CCPoint(5, 7));
        n->setScale(1.5f);
        CCActionInterval* forward = makers[i]();
        forward->startWithTarget(n);
        forward->update(1);
        // The reverse is built after the forward run and starts from where that left the node. For
        // the last maker the y scale goes 1.5 * 4 = 6 and back by 1/4 to 1.5.
        auto* back = static_cast<CCActionInterval*>(forward->reverse());
        back->startWithTarget(n);
        back->update(1);
        EXPECT_NEAR(n->getPositionX(), 5, 1e-3f);
        EXPECT_NEAR(n->getPositionY(), 7, 1e-3f);
        EXPECT_NEAR(n->getRotationX(), 0, 1e-3f);
        EXPECT_NEAR(n->getSkewX(), 0, 1e-3f);
        EXPECT_NEAR(n->getScaleY(), 1.5f, 1e-5f);
        n->release();
    }
    // A move-to reversed before any start is a move-by of zero.
    auto* zero = static_cast<CCActionInterval*>(CCMoveTo::create(1, CCPoint(9, 9))->reverse());
    // With the node away from the origin, a move to (0, 0) or to (9, 9) would show; a move by zero
    // leaves x at 1.
    node->setPosition(CCPoint(1, 2));
    zero->startWithTarget(node);
    zero->update(1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 1.0f);
}

TEST_F(IntervalTest, MovesStackAndJumpToInsideARepeatMeasuresFromItsRewrittenDelta) {
    node->setPosition(CCPoint(0, 0));
    auto* spawn =
        CCSpawn::createWithTwoActions(CCMoveBy::create(1, CCPoint(100, 0)), CCMoveBy::create(1, CCPoint(0, 100)));
    spawn->startWithTarget(node);
    spawn->update(0.5f);
    spawn->update(1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100.0f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 100.0f);

    node->setPosition(CCPoint(10, 0));
    // The first start turns the target 30 into the distance 30 - 10 = 20 and keeps it in the
    // target's place. The restart at x = 30 therefore reads 20 as its target, and the second cycle
    // ends at 30 - 10 = 20.
    auto* repeat = CCRepeat::create(CCJumpTo::create(1, CCPoint(30, 0), 10, 1), 2);
    repeat->startWithTarget(node);
    repeat->update(0.6f); // the first cycle ends at 30, the second starts there
    repeat->update(1);
    // The second cycle jumps by (30 - 10) - 30 = -10.
    EXPECT_NEAR(node->getPositionX(), 20.0f, 1e-4f);
}

TEST_F(IntervalTest, BlinkHidesInTheFirstHalfOfEachSliceAndRestoresAtStop) {
    node->setVisible(true);
    auto* blink = CCBlink::create(3, 3);
    blink->startWithTarget(node);
    blink->step(0);
    // Three blinks in 3 s make slices of 1 s, hidden up to the half. The elapsed times are 0.4,
    // 0.6, 1.1, 1.4 and 1.6 s; in their slices that is 0.4, 0.6, 0.1, 0.4 and 0.6, so the second
    // and last are visible.
    const std::vector<std::pair<float, bool>> samples = {
        {0.4f, false}, {0.2f, true}, {0.5f, false}, {0.3f, false}, {0.2f, true}};
    for (auto [dt, visible] : samples) {
        blink->step(dt);
        EXPECT_EQ(node->isVisible(), visible) << blink->getElapsed();
    }
    blink->stop();
    EXPECT_TRUE(node->isVisible());

    auto* never = CCBlink::create(1, 0);
    never->startWithTarget(node);
    never->update(0.7f);
    // The node is hidden when stop comes, so this case proves the restore; after the samples above
    // it was visible already.
    EXPECT_FALSE(node->isVisible());
    never->stop();
    EXPECT_TRUE(node->isVisible());
}

// --- Speed and follow ------------------------------------------------------------------

TEST_F(IntervalTest, SpeedScalesTheInnerStepsAndZeroNeverFinishes) {
    auto* inner = Recorder::make(&log, "a", 1);
    auto* speed = CCSpeed::create(inner, 2);
    // Each delta is doubled before it reaches the inner action: 0.25 s count as 0.5 s, and two of
    // them finish the 1 s recorder.
    auto steps = drive(speed, {0, 0.25f, 0.25f});
    EXPECT_EQ(steps[1], (Log{"a.update(0.5)"}));
    EXPECT_EQ(steps[2], (Log{"a.update(1)"}));
    EXPECT_TRUE(speed->isDone());

    auto* halted = CCSpeed::create(Recorder::make(&log, "b", 1), 0);
    halted->startWithTarget(node);
    for (int i = 0; i < 10; ++i) {
        halted->step(1);
    }
    EXPECT_FALSE(halted->isDone());
    CCSpeed* rev = speed->reverse();
    EXPECT_FLOAT_EQ(rev->getSpeed(), 2.0f);
    auto* copy = static_cast<CCSpeed*>(speed->copy()->autorelease());
    EXPECT_NE(copy->getInnerAction(), inner);
}

TEST_F(IntervalTest, FollowKeepsTheNodeCentredWithinItsBoundary) {
    const CCSize win = director->getWinSize();
    auto* followed = new CCNode();
    followed->onEnter();
    followed->setPosition(CCPoint(10, 20));
    auto* layer = new CCNode();

    auto* free = CCFollow::create(followed);
    free->startWithTarget(layer);
    free->step(0);
    // The layer moves against the followed node: with the layer at width / 2 - 10, a node at x =
    // 10 inside it appears in the middle.
    EXPECT_FLOAT_EQ(layer->getPositionX(), win.width / 2 - 10);
    EXPECT_FLOAT_EQ(layer->getPositionY(), win.height / 2 - 20);

    // A world larger than the screen: the layer clamps to its edges.
    followed->setPosition(CCPoint(win.width / 2 + 500, win.height / 2 - 5));
    auto* wide = CCFollow::create(followed, CCRect(0, 0, win.width + 100, win.height + 50));
    wide->startWithTarget(layer);
    wide->step(0);
    EXPECT_FLOAT_EQ(layer->getPositionX(), -100.0f);
    EXPECT_FLOAT_EQ(layer->getPositionY(), 0.0f);
    followed->setPosition(CCPoint(10, 20));

    // The copy follows the same node; it is done once that node stops running.
    auto* copy = static_cast<CCFollow*>(free->copy()->autorelease());
    // The layer is put back first, so the position checked below must come from the copy's own
    // step.
    layer->setPosition(CCPoint(0, 0));
    copy->startWithTarget(layer);
    copy->step(0);
    EXPECT_FLOAT_EQ(layer->getPositionX(), win.width / 2 - 10);
    EXPECT_FALSE(copy->isDone());
    followed->onExit();
    EXPECT_TRUE(copy->isDone());

    // A bare follow (no followed node) is done and steps harmlessly.
    auto* bare = new CCFollow();
    bare->startWithTarget(layer);
    bare->step(0);
    EXPECT_TRUE(bare->isDone());
    bare->release();
    layer->release();
    followed->release();
}

// --- Through the action manager -------------------------------------------------------

TEST_F(IntervalTest, CompositeIsDeterministicOverFixedFrames) {
    node->setPosition(CCPoint(0, 0));
    // One cycle lasts 0.3 + 0.2 + 0.5 = 1 s, the spawn being as long as its longer child, and
    // moves x by 40 - 10 = 30. Three cycles give 3 s and the x of 90 expected below; the frames
    // run on past the end, so the resting state is hashed too.
    auto* action = CCRepeat::create(
        CCSequence::create(CCMoveBy::create(0.3f, CCPoint(40, 10)), CCJumpBy::create(0.2f, CCPoint(-10, 0), 15, 2),
                           CCSpawn::createWithTwoActions(CCRotateBy::create(0.25f, 90), CCScaleTo::create(0.5f, 2)),
                           nullptr),
        3);
    node->runAction(action);
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&](float v) {
        uint32_t bits;
        // Hashing the bit pattern catches a difference in the last bit, which a tolerance would
        // hide. The shifts take the bytes from low to high, so the result does not depend on the
        // machine's byte order.
        std::memcpy(&bits, &v, 4);
        for (int i = 0; i < 4; ++i) {
            hash = (hash ^ ((bits >> (8 * i)) & 0xff)) * 1099511628211ull;
        }
    };
    for (int i = 0; i < 200; ++i) {
        frame(16667);
        mix(node->getPositionX());
        mix(node->getPositionY());
        mix(node->getRotationX());
        mix(node->getScaleX());
    }
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_NEAR(node->getPositionX(), 90.0f, 1e-3f);
    // The fold of every frame's transform: any change of timing or arithmetic
    // changes it.
    EXPECT_EQ(hash, 0x62f91fb35f19a149ull) << std::hex << hash;
}

TEST_F(IntervalTest, AnActionRemovingItsTargetFromItsOwnStepIsSafe) {
    auto* parent = new CCNode();
    parent->onEnter();
    auto* child = new CCNode();
    parent->addChild(child);
    // From here the parent's reference is what keeps child alive, so its removal may destroy it in
    // the middle of its own action's step. The test must not touch child once the frames run.
    child->release();
    struct Remover : CCActionInterval {
        CCNode* victim;
        explicit Remover(CCNode* v) : victim(v) { initWithDuration(1); }
        void update(float t) override {
            // The first step updates with 0, so the removal waits for the second, when the
            // sequence is under way with the move still to come.
            if (t > 0) {
                victim->removeFromParentAndCleanup(true);
            }
        }
    };
    auto* remover = new Remover(child);
    child->runAction(CCSequence::create(remover, CCMoveBy::create(1, CCPoint(1, 1)), nullptr));
    remover->release();
    // One frame starts at 0, the next removes the child, and the others would step the dropped
    // action if the manager still held it.
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    parent->onExit();
    parent->release();
}

} // namespace

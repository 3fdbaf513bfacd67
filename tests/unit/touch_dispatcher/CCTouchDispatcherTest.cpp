// Touch dispatch: claiming, swallowing, priorities, and changes made from
// inside the delegates' callbacks.
#include "EngineTest.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCSet.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "touch_dispatcher/CCTouchHandler.h"

#include <algorithm>
#include <functional>

using namespace engine;
using namespace engine::test;

namespace {

// Sorts the IDs so that the text does not depend on the order in which the set yields its touches:
// touches 2 and 1 give "[1,2]", and an empty set gives "[]".
std::string ids(CCSet* set) {
    std::vector<int> v;
    // The cast is unchecked, so the set may hold nothing but CCTouch objects.
    for (CCObject* o : *set) {
        v.push_back(static_cast<CCTouch*>(o)->getID());
    }
    std::sort(v.begin(), v.end());
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) {
        s += (i ? "," : "") + std::to_string(v[i]);
    }
    return s + "]";
}

// A delegate of both kinds that writes each callback into a log shared with the others, so that
// one list shows the order across delegates. Single-touch callbacks log as "A.began1", set
// callbacks as "A.Began[1]"; the capital tells the two apart. The log must outlive the delegate,
// which only points to it.
class Delegate : public CCObject, public CCTouchDelegate {
public:
    Delegate(std::vector<std::string>* log, std::string name, bool claimsTouches)
        : m_log(log), m_name(std::move(name)), claims(claimsTouches) {}

    bool ccTouchBegan(CCTouch* t, CCEvent*) override {
        add("began", t);
        // The entry is logged before the hook runs, so whatever the hook changes in the dispatcher
        // comes after it in the log.
        if (onBegan) {
            onBegan();
        }
        // A claimIf that is set decides for each touch and overrides the fixed claims answer.
        return claimIf ? claimIf(t) : claims;
    }
    void ccTouchMoved(CCTouch* t, CCEvent*) override { add("moved", t); }
    void ccTouchEnded(CCTouch* t, CCEvent*) override { add("ended", t); }
    void ccTouchCancelled(CCTouch* t, CCEvent*) override { add("cancelled", t); }
    void ccTouchesBegan(CCSet* s, CCEvent*) override {
        m_log->push_back(m_name + ".Began" + ids(s));
        // Kept without a reference and meant for comparing addresses only; the set may be gone by
        // the time a test reads this.
        lastSet = s;
        if (onBegan) {
            onBegan();
        }
    }
    void ccTouchesMoved(CCSet* s, CCEvent*) override { m_log->push_back(m_name + ".Moved" + ids(s)); }
    void ccTouchesEnded(CCSet* s, CCEvent*) override { m_log->push_back(m_name + ".Ended" + ids(s)); }
    void ccTouchesCancelled(CCSet* s, CCEvent*) override { m_log->push_back(m_name + ".Cancelled" + ids(s)); }

    std::function<void()> onBegan;
    std::function<bool(CCTouch*)> claimIf;
    CCSet* lastSet = nullptr;

private:
    void add(const char* phase, CCTouch* t) { m_log->push_back(m_name + "." + phase + std::to_string(t->getID())); }
    std::vector<std::string>* m_log;
    std::string m_name;

public:
    bool claims;
};

// Gives each test a fresh dispatcher and an empty log. The fixture keeps one reference to each
// delegate it makes, so a retain count of 1 means that nothing else holds the delegate, and 2 that
// one handler does.
class TouchDispatcherTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dispatcher = new CCTouchDispatcher();
        dispatcher->init();
    }
    void TearDown() override {
        // The dispatcher goes first, so the delegates are still alive while it lets its handlers
        // go.
        dispatcher->release();
        for (CCObject* o : owned) {
            o->release();
        }
        EngineTest::TearDown();
    }
    // The reference from new is the one kept in owned; tests must not release the delegate
    // themselves.
    Delegate* make(const std::string& name, bool claims) {
        auto* d = new Delegate(&log, name, claims);
        owned.push_back(d);
        return d;
    }
    CCSet* touchSet(std::initializer_list<int> touchIds) {
        auto* set = CCSet::create();
        for (int id : touchIds) {
            auto* t = new CCTouch();
            t->setTouchInfo(id, 0, 0);
            set->addObject(t);
            // Gives up the creating reference, which leaves the set as the touch's only owner.
            t->release();
        }
        return set;
    }
    // Empties the frame's pool: refused and dropped handlers go.
    void drain() { CCPoolManager::sharedPoolManager()->pop(); }
    // Passes the same set to all three phases, so a touch swallowed in began must still be in it
    // for the claiming delegate to get moved and ended.
    void allPhases(CCSet* set) {
        dispatcher->touchesBegan(set, nullptr);
        dispatcher->touchesMoved(set, nullptr);
        dispatcher->touchesEnded(set, nullptr);
    }

    CCTouchDispatcher* dispatcher = nullptr;
    std::vector<CCObject*> owned;
    std::vector<std::string> log;
};

// One row varies only how A is registered and whether it claims; B, which claims without
// swallowing, and the standard delegate C stay the same.
struct Scenario {
    const char* name;
    bool aSwallows;
    bool aClaims;
    std::vector<std::string> expected;
};

TEST_F(TouchDispatcherTest, ClaimAndSwallowScenarios) {
    const std::vector<Scenario> scenarios = {
        {"A claims and swallows", true, true, {"A.began1", "A.moved1", "A.ended1"}},
        {"A claims, passes on",
         false,
         true,
         {"A.began1", "B.began1", "C.Began[1]", "A.moved1", "B.moved1", "C.Moved[1]", "A.ended1", "B.ended1",
          "C.Ended[1]"}},
        {"A swallows but does not claim",
         true,
         false,
         {"A.began1", "B.began1", "C.Began[1]", "B.moved1", "C.Moved[1]", "B.ended1", "C.Ended[1]"}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        // The delegates of all rows write to one log, so it has to be emptied before each row.
        log.clear();
        Delegate* a = make("A", s.aClaims);
        Delegate* b = make("B", true);
        Delegate* c = make("C", false);
        // A lower number is served earlier: A at -1 comes before B at 0. C shares the number 0
        // with B but is still served after it, as standard delegates follow the targeted ones.
        dispatcher->addTargetedDelegate(a, -1, s.aSwallows);
        dispatcher->addTargetedDelegate(b, 0, false);
        dispatcher->addStandardDelegate(c, 0);
        allPhases(touchSet({1}));
        EXPECT_EQ(log, s.expected);
        // Without this, the delegates of one row would also answer in the next.
        dispatcher->removeAllDelegates();
        drain();
        // Only the fixture's reference is left, so the removed handler has given up its own.
        EXPECT_EQ(a->retainCount(), 1u);
    }
}

TEST_F(TouchDispatcherTest, SwallowedTouchesLeaveTheStandardSetOnly) {
    Delegate* a = make("A", false);
    Delegate* c = make("C", false);
    // A claims touch 2 alone, so one set holds both a swallowed touch and one that passes on.
    a->claimIf = [](CCTouch* t) { return t->getID() == 2; };
    dispatcher->addTargetedDelegate(a, 0, true);
    dispatcher->addStandardDelegate(c, 0);
    CCSet* both = touchSet({1, 2});
    dispatcher->touchesBegan(both, nullptr);
    dispatcher->touchesMoved(both, nullptr);
    // The first two entries are A.began1 and A.began2, whose order follows the set's and is not
    // fixed; the comparison starts after them.
    EXPECT_EQ(std::vector<std::string>(log.begin() + 2, log.end()),
              (std::vector<std::string>{"C.Began[1]", "A.moved2", "C.Moved[1]"}));
    EXPECT_EQ(both->count(), 2); // the GL view's set is untouched
    // C was given a separate set without touch 2, not the caller's set with a touch taken out.
    EXPECT_NE(c->lastSet, both);

    // A set swallowed whole does not reach the standard delegates at all.
    log.clear();
    CCSet* two = touchSet({2});
    dispatcher->touchesBegan(two, nullptr);
    // There is no "C.Began[]" entry: an empty remainder is not delivered.
    EXPECT_EQ(log, (std::vector<std::string>{"A.began2"}));

    // Only standard delegates: they get the very set that was passed.
    dispatcher->removeDelegate(a);
    CCSet* one = touchSet({3});
    dispatcher->touchesBegan(one, nullptr);
    EXPECT_EQ(c->lastSet, one);
}

TEST_F(TouchDispatcherTest, EqualPrioritiesServeTheNewestFirstAndSetPriorityResorts) {
    Delegate* a = make("A", false);
    Delegate* b = make("B", false);
    Delegate* c = make("C", false);
    dispatcher->addTargetedDelegate(a, 0, false);
    dispatcher->addTargetedDelegate(b, 0, false);
    dispatcher->addTargetedDelegate(c, 5, false);
    dispatcher->touchesBegan(touchSet({1}), nullptr);
    // Nobody claims, so every delegate is asked. B was added after A at the same priority 0 and
    // comes first; C at 5 comes last.
    EXPECT_EQ(log, (std::vector<std::string>{"B.began1", "A.began1", "C.began1"}));

    log.clear();
    dispatcher->setPriority(-3, c);
    // B and A share priority 0, so a needless re-sort could swap them; the order B, A expected
    // below would show it.
    dispatcher->setPriority(0, b); // unchanged: no re-sort
    dispatcher->touchesBegan(touchSet({1}), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"C.began1", "B.began1", "A.began1"}));
}

TEST_F(TouchDispatcherTest, ChangesDuringADispatchWaitForItsEnd) {
    Delegate* a = make("A", true);
    Delegate* b = make("B", false);
    Delegate* late = make("Late", false);
    dispatcher->addTargetedDelegate(a, 0, false);
    dispatcher->addTargetedDelegate(b, 1, false);
    // A removes itself and adds Late inside began: A is still served for the
    // rest of the dispatch (both touches), Late is not.
    bool first = true;
    // The hook runs once per touch, and the flag limits the changes to the first run. It captures
    // the test's locals by reference, so it must not run after the test body ends.
    a->onBegan = [&] {
        if (first) {
            dispatcher->removeDelegate(a);
            // At -5 Late would stand ahead of both others, so only the delay keeps it out of this
            // dispatch.
            dispatcher->addTargetedDelegate(late, -5, false);
            first = false;
        }
    };
    CCSet* two = touchSet({1, 2});
    dispatcher->touchesBegan(two, nullptr);
    // Adds up both touches because either may come first: a sum of 2 means A was still asked about
    // the second touch after removing itself.
    EXPECT_EQ(std::count(log.begin(), log.end(), "A.began1") + std::count(log.begin(), log.end(), "A.began2"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Late.began1"), 0);
    // The queued removal has been applied by the time touchesBegan returns.
    EXPECT_EQ(dispatcher->findHandler(a), nullptr);
    drain();
    EXPECT_EQ(a->retainCount(), 1u);

    log.clear();
    dispatcher->touchesBegan(touchSet({7}), nullptr);
    // Late at -5 is now served before B at 1, and A is gone.
    EXPECT_EQ(log, (std::vector<std::string>{"Late.began7", "B.began7"}));
}

TEST_F(TouchDispatcherTest, RemovedAndAddedAgainInOneDispatchKeepsTheFirstHandler) {
    Delegate* a = make("A", true);
    Delegate* b = make("B", false);
    dispatcher->addTargetedDelegate(a, 0, true);
    dispatcher->addTargetedDelegate(b, 1, false);
    a->onBegan = [&] {
        dispatcher->removeDelegate(a);
        dispatcher->addTargetedDelegate(a, 9, false); // cancels the removal only
    };
    dispatcher->touchesBegan(touchSet({1}), nullptr);
    // The cast holds because A was registered as a targeted delegate; the check for null has to
    // come before the handler is used.
    auto* handler = static_cast<CCTargetedTouchHandler*>(dispatcher->findHandler(a));
    ASSERT_NE(handler, nullptr);
    // The handler still has priority 0 and swallows, as first registered; the 9 and false of the
    // second call are not taken over.
    EXPECT_EQ(handler->getPriority(), 0);
    EXPECT_TRUE(handler->isSwallowsTouches());
    // A and B: adding A again did not leave a second handler for it.
    EXPECT_EQ(dispatcher->getTargetedHandlers()->count(), 2u);

    // Added then removed within one dispatch: the queued handler is dropped.
    Delegate* c = make("C", false);
    // Replaces the earlier hook, so A stays registered during this dispatch.
    a->onBegan = [&] {
        dispatcher->addStandardDelegate(c, 0);
        dispatcher->removeDelegate(c);
    };
    dispatcher->touchesBegan(touchSet({2}), nullptr);
    EXPECT_EQ(dispatcher->findHandler(c), nullptr);
    drain();
    // The dropped handler no longer holds C once the pool is emptied.
    EXPECT_EQ(c->retainCount(), 1u);
}

TEST_F(TouchDispatcherTest, RemoveAllDuringADispatchHappensAtItsEnd) {
    Delegate* a = make("A", false);
    Delegate* b = make("B", false);
    dispatcher->addTargetedDelegate(a, 0, false);
    dispatcher->addStandardDelegate(b, 0);
    a->onBegan = [&] { dispatcher->removeAllDelegates(); };
    dispatcher->touchesBegan(touchSet({1}), nullptr);
    // B is still served after A asked for the removal of all delegates, as the lists stay whole
    // until the dispatch ends.
    EXPECT_EQ(log, (std::vector<std::string>{"A.began1", "B.Began[1]"}));
    EXPECT_EQ(dispatcher->getTargetedHandlers()->count() + dispatcher->getStandardHandlers()->count(), 0u);
}

TEST_F(TouchDispatcherTest, DispatchOffDropsTouchesAndClaims) {
    Delegate* a = make("A", true);
    dispatcher->addTargetedDelegate(a, 0, true);
    CCSet* set = touchSet({1});
    dispatcher->setDispatchEvents(false);
    // A is not asked about this touch, so it gets no claim. That is why moved and ended log
    // nothing either, although dispatch is on again by then.
    dispatcher->touchesBegan(set, nullptr);
    dispatcher->setDispatchEvents(true);
    dispatcher->touchesMoved(set, nullptr);
    dispatcher->touchesEnded(set, nullptr);
    EXPECT_TRUE(log.empty());
    // Cancelled removes the claim like ended does.
    dispatcher->touchesBegan(set, nullptr);
    dispatcher->touchesCancelled(set, nullptr);
    // The claim went with the cancel, so this move adds no entry.
    dispatcher->touchesMoved(set, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"A.began1", "A.cancelled1"}));
}

// Inside a ScriptCallScope a misuse throws ScriptError, which the test can catch; the death test
// below covers the same double registration outside one.
TEST_F(TouchDispatcherTest, ScriptReachableMisusesRaiseInsideAScriptCall) {
    Delegate* a = make("A", false);
    Delegate* stranger = make("S", false);
    dispatcher->addTargetedDelegate(a, 0, false);
    {
        ScriptCallScope scope;
        // The other priority and swallow flag do not make this a new registration: one delegate
        // may have only one handler.
        EXPECT_THROW(dispatcher->addTargetedDelegate(a, 3, true), ScriptError);
        EXPECT_THROW(dispatcher->setPriority(4, stranger), ScriptError);
        EXPECT_THROW(dispatcher->addStandardDelegate(nullptr, 0), ScriptError);
    }
    // The same second registration made by a script during a dispatch is
    // refused at once, not when the queue is applied.
    a->onBegan = [&] {
        // The scope above has ended, so the callback needs its own for the refusal to be thrown.
        ScriptCallScope scope;
        EXPECT_THROW(dispatcher->addTargetedDelegate(a, 1, false), ScriptError);
    };
    dispatcher->touchesBegan(touchSet({1}), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"A.began1"}));
    EXPECT_EQ(dispatcher->getTargetedHandlers()->count(), 1u);
    drain();
    // One reference is the fixture's and one the single handler's; the refused registrations hold
    // none after the drain.
    EXPECT_EQ(a->retainCount(), 2u);
}

// The statement runs in a child process that is expected to die at the second registration, so it
// releases nothing and uses no fixture.
TEST(TouchDispatcherDeathTest, DoubleRegistrationOutsideScriptsStops) {
    EXPECT_DEATH(
        {
            auto* dispatcher = new CCTouchDispatcher();
            dispatcher->init();
            std::vector<std::string> log;
            auto* a = new Delegate(&log, "A", false);
            dispatcher->addStandardDelegate(a, 0);
            dispatcher->addStandardDelegate(a, 0);
        },
        "");
}

// Each setTouchInfo moves the current point to the previous one, while the start point is set by
// the first call only.
TEST_F(TouchDispatcherTest, TouchInfoKeepsStartAndPreviousPoints) {
    CCTouch touch;
    touch.setTouchInfo(4, 10, 20);
    // A new touch has had no earlier point, so the first call leaves zero here.
    EXPECT_TRUE(touch.getPreviousLocationInView().equals(CCPointZero));
    EXPECT_TRUE(touch.getStartLocationInView().equals(CCPoint(10, 20)));
    touch.setTouchInfo(4, 15, 25);
    EXPECT_TRUE(touch.getPreviousLocationInView().equals(CCPoint(10, 20)));
    EXPECT_TRUE(touch.getLocationInView().equals(CCPoint(15, 25)));
    // Still the first point, although the touch has since moved to (15, 25).
    EXPECT_TRUE(touch.getStartLocationInView().equals(CCPoint(10, 20)));
    EXPECT_EQ(touch.getID(), 4);
}

} // namespace

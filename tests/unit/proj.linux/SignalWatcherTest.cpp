// The quit's watcher: its rule stepped through orders of events at given
// times (when the interrupt is due, when a held start or a held run ends
// the process),
// and its thread over that rule, woken by a real SIGTERM, with bounds short
// enough that each test waits only for what it asserts.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "SignalWatcher.h"
#include "platform/linux/CCApplication.h"
#include "support/MainPhase.h"

namespace {

using namespace std::chrono_literals;
using Act = QuitRule::Act;
using Clock = QuitRule::Clock;

// quit.grace_seconds at its default and at its least, and the client's
// held start and end slack.
const QuitRule::Bounds kClientBounds{2s, 3s, 2s};
// The three values are the grace, the bound on a held start and the slack added to two graces for
// the end. Here the end's bound is 2 x 100 ms + 2 s = 2200 ms; with the client's bounds it is 2 x
// 2 s + 2 s = 6000 ms.
const QuitRule::Bounds kLeastGrace{100ms, 3s, 2s};

// The first four are reported to the rule as they happen; Due asks it what to do at that moment.
enum class Event { Quit, StartEnded, FrameLoopEnded, ScriptsEnded, Due };

// Times count from one common zero and must not go backwards within a case, since the steps are
// fed to the rule in the order listed.
struct Step {
    int ms;
    Event event;
    // For Due: what is due then, and the next moment (ms) the rule names
    // afterwards (-1: none).
    Act act = Act::Nothing;
    int nextMs = -1;
};

// The steps of a case build on each other, so removing or moving one changes what the later ones
// should expect.
struct RuleCase {
    const char* name;
    QuitRule::Bounds bounds;
    std::vector<Step> steps;
};

// Names the act in a failure message. The return after the switch serves a value outside the enum.
const char* actName(Act act) {
    switch (act) {
    case Act::Nothing: return "nothing";
    case Act::Interrupt: return "interrupt";
    case Act::EndHeldStart: return "end the held start";
    case Act::EndHeldRun: return "end the held run";
    }
    return "?";
}

// The next moment named is the earlier of the next interrupt and the end's bound. In the case
// where the frame loop ends at 2100, the grace restarts and the interrupt comes at 4100; another
// would follow at 6100, but the quit at 0 puts the end's bound at 6000, so 6000 is named.
TEST(QuitRuleTest, InterruptsAGraceAfterTheQuitAndEndsAStartOrARunHeldPastItsBound) {
    const Clock::time_point zero{};
    const RuleCase cases[] = {
        {"no signal: nothing is ever due",
         kClientBounds,
         {{0, Event::StartEnded},
          {10, Event::FrameLoopEnded},
          {100000, Event::Due, Act::Nothing, -1},
          {100001, Event::ScriptsEnded},
          {200000, Event::Due, Act::Nothing, -1}}},
        {"a signal during the start: the held start ends 3 s after it, once",
         kClientBounds,
         {{0, Event::Quit},
          {2999, Event::Due, Act::Nothing, 3000},
          {3000, Event::Due, Act::EndHeldStart, -1},
          {9000, Event::Due, Act::Nothing, -1}}},
        {"the start reaches the frame loop in time: the grace counts from there, again every grace, and the run "
         "held past both graces and 2 s ends",
         kClientBounds,
         {{0, Event::Quit},
          {1000, Event::StartEnded},
          {1000, Event::Due, Act::Nothing, 3000},
          {2999, Event::Due, Act::Nothing, 3000},
          {3000, Event::Due, Act::Interrupt, 5000},
          {4999, Event::Due, Act::Nothing, 5000},
          {5000, Event::Due, Act::Interrupt, 7000},
          {6999, Event::Due, Act::Nothing, 7000},
          {7000, Event::Due, Act::EndHeldRun, -1},
          {9000, Event::Due, Act::Nothing, -1}}},
        {"a signal in the frame loop: the interrupt a grace after it",
         kClientBounds,
         {{0, Event::StartEnded},
          {500, Event::Quit},
          {2499, Event::Due, Act::Nothing, 2500},
          {2500, Event::Due, Act::Interrupt, 4500}}},
        {"the frame loop's end gives the end's scripts a grace of their own, within the end's bound",
         kClientBounds,
         {{0, Event::StartEnded},
          {0, Event::Quit},
          {2000, Event::Due, Act::Interrupt, 4000},
          {2100, Event::FrameLoopEnded},
          {4000, Event::Due, Act::Nothing, 4100},
          {4100, Event::Due, Act::Interrupt, 6000},
          {4200, Event::ScriptsEnded},
          {5999, Event::Due, Act::Nothing, 6000},
          {6000, Event::Due, Act::EndHeldRun, -1}}},
        {"the frame limit's end, then a signal: the grace counts from the signal",
         kClientBounds,
         {{0, Event::StartEnded},
          {100, Event::FrameLoopEnded},
          {1000, Event::Quit},
          {2999, Event::Due, Act::Nothing, 3000},
          {3000, Event::Due, Act::Interrupt, 5000}}},
        {"no interrupt once the end has run its scripts; the end's bound still stands",
         kClientBounds,
         {{0, Event::StartEnded},
          {0, Event::Quit},
          {100, Event::FrameLoopEnded},
          {200, Event::ScriptsEnded},
          {5999, Event::Due, Act::Nothing, 6000},
          {6000, Event::Due, Act::EndHeldRun, -1}}},
        {"a second signal changes nothing",
         kClientBounds,
         {{0, Event::StartEnded},
          {0, Event::Quit},
          {1500, Event::Quit},
          {2000, Event::Due, Act::Interrupt, 4000},
          {6000, Event::Due, Act::EndHeldRun, -1}}},
        {"a start that ends after its bound was already ended",
         kClientBounds,
         {{0, Event::Quit},
          {3000, Event::Due, Act::EndHeldStart, -1},
          {3100, Event::StartEnded},
          {10000, Event::Due, Act::Nothing, -1}}},
        {"a start that reaches the frame loop late: the end's bound counts from there",
         kClientBounds,
         {{0, Event::Quit},
          {2900, Event::StartEnded},
          {2900, Event::Due, Act::Nothing, 4900},
          {8899, Event::Due, Act::Interrupt, 8900},
          {8900, Event::Due, Act::EndHeldRun, -1}}},
        {"the least grace: the end's bound is 2.2 s",
         kLeastGrace,
         {{0, Event::StartEnded},
          {0, Event::Quit},
          {100, Event::Due, Act::Interrupt, 200},
          {2199, Event::Due, Act::Interrupt, 2200},
          {2200, Event::Due, Act::EndHeldRun, -1}}},
    };
    for (const RuleCase& c : cases) {
        // A fresh rule for each case, because a quit or an ended start stays in its state.
        QuitRule rule(c.bounds);
        for (const Step& step : c.steps) {
            const Clock::time_point at = zero + std::chrono::milliseconds(step.ms);
            switch (step.event) {
            case Event::Quit: rule.quit(at); break;
            case Event::StartEnded: rule.startEnded(at); break;
            case Event::FrameLoopEnded: rule.frameLoopEnded(at); break;
            // No time is passed: this stops the interrupts but moves no bound. With the scripts
            // ended at 200, the held run still ends at 6000.
            case Event::ScriptsEnded: rule.scriptsEnded(); break;
            case Event::Due: {
                // Asking changes the rule, so it is done once per step and before next() is read:
                // a held start is reported at 3000 and no more at 9000. A late question gets one
                // interrupt, not one for each grace missed: due since 4900 and asked at 8899, it
                // answers once.
                const Act act = rule.due(at);
                EXPECT_EQ(act, step.act) << c.name << ", at " << step.ms << " ms: " << actName(act) << ", wanted "
                                         << actName(step.act);
                // Empty when the rule waits for nothing more, which the table writes as -1.
                const auto next = rule.next();
                const int nextMs =
                    next ? static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(*next - zero).count())
                         : -1;
                EXPECT_EQ(nextMs, step.nextMs) << c.name << ", after " << step.ms << " ms";
                break;
            }
            }
        }
    }
}

// What the watcher's hooks were asked, waited for under a bound far above
// any the tests set.
class WatcherRecord {
public:
    // losses: what the end at once is told it loses (empty: nothing).
    SignalWatcher::Hooks hooks(const std::string& losses = "") {
        // In order: the interrupt, its cancelling, the end with its line and exit code, and the
        // losses. The first three keep a pointer to this record, so it must outlive the watcher;
        // the tests declare it first for that reason. The losses are copied, so the caller's
        // string may be a temporary.
        return {[this] { note([this] { ++interrupts; }); }, [this] { note([this] { ++cancels; }); },
                [this](const std::string& line, int code) {
                    // Capturing by reference is enough here, because note() runs the change before
                    // it returns.
                    note([&] {
                        ends.push_back(line);
                        endCode = code;
                    });
                },
                [losses] { return losses; }};
    }
    // Waits until done() holds (under the record's lock); false after a minute.
    bool waitUntil(const std::function<bool()>& done) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition runs with the mutex already held, so it must look at the fields directly;
        // calling read() inside it would lock the same mutex twice.
        return m_changed.wait_for(lock, 60s, done);
    }
    // For looking at a field while the watcher's thread may still be changing it. The copy is made
    // before the lock is released.
    template <typename T> T read(const T& field) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return field;
    }

    int interrupts = 0;
    int cancels = 0;
    // A list and not a flag, so that a second end of the process would show up in the comparison.
    std::vector<std::string> ends;
    // Starts at a value no test expects, so an end that was not reported cannot pass for exit code
    // 0.
    int endCode = -1;

private:
    // Every hook that counts or stores goes through here: the change is made under the lock, and
    // then waitUntil is woken to test its condition again.
    void note(const std::function<void()>& change) {
        std::lock_guard<std::mutex> lock(m_mutex);
        change();
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

TEST(SignalWatcherTest, ASigtermDuringAHeldStartEndsTheProcessWithItsLineAndExitZero) {
    WatcherRecord record;
    // Must come before the raise below: by default SIGTERM would end the test process itself.
    SignalWatcher::catchSignals();
    SignalWatcher watcher({10ms, 20ms, 60s}, record.hooks());
    // Before the thread: counted from its start, as a signal during the
    // start's one-thread work is.
    std::raise(SIGTERM);
    EXPECT_TRUE(engine::CCApplication::quitRequested());
    watcher.startWatching();
    ASSERT_TRUE(record.waitUntil([&] { return !record.ends.empty(); }));
    watcher.stopCatching();
    EXPECT_EQ(record.ends, std::vector<std::string>{"velmo: the start did not reach the frame loop within 0.02 s "
                                                    "of the signal: the client ends at once"});
    EXPECT_EQ(record.endCode, 0);
    // The 10 ms grace passes well within the 20 ms bound, yet no interrupt comes, because
    // startEnded was not called and the grace counts only from there.
    EXPECT_EQ(record.interrupts, 0);
}

TEST(SignalWatcherTest, TheRunningScriptIsInterruptedUntilTheEndHasRunItsScripts) {
    WatcherRecord record;
    // Both other bounds are a minute, so that only the 10 ms grace can run out during the test.
    SignalWatcher watcher({10ms, 60s, 60s}, record.hooks());
    watcher.startWatching();
    watcher.startEnded();
    SignalWatcher::quitAsked();
    // Asked again every grace while the frame loop does not end.
    ASSERT_TRUE(record.waitUntil([&] { return record.interrupts >= 2; }));
    watcher.frameLoopEnded();
    // Read without waiting: the cancelling has to be done by the time frameLoopEnded returns, so
    // that an interrupt meant for the frame loop does not hit the end's scripts.
    EXPECT_GE(record.read(record.cancels), 1);
    ASSERT_TRUE(record.waitUntil([&] { return record.interrupts >= 3; }));
    watcher.scriptsEnded();
    // Taken after scriptsEnded has returned; one more interrupt from then on would make the
    // comparison below fail.
    const int atScriptsEnded = record.read(record.interrupts);
    watcher.stopCatching();
    EXPECT_EQ(record.interrupts, atScriptsEnded);
    EXPECT_TRUE(record.ends.empty());
}

// The line names what the main thread was doing and, last, what the end
// loses that was not saved yet.
TEST(SignalWatcherTest, ARunHeldPastTheEndsBoundEndsTheProcessNamingThePhaseAndItsLossesWithExitFour) {
    // The 0.04 s is two graces of 10 ms plus the slack of 20 ms, the bounds given to the watcher
    // below.
    const std::string line = "velmo: the client has not ended within 0.04 s of the quit (quit.grace_seconds twice, "
                             "and 0.02 s): the main thread is held in the scheduler's tick; the client ends at once, "
                             "exit code 4";
    const struct {
        std::string losses;
        std::string line;
    } cases[] = {
        {"", line},
        {"2 changes to the store are lost", line + "; 2 changes to the store are lost"},
    };
    for (const auto& c : cases) {
        WatcherRecord record;
        SignalWatcher watcher({10ms, 60s, 20ms}, record.hooks(c.losses));
        watcher.startWatching();
        watcher.startEnded();
        // Set before the quit, since the watcher puts this text into its line as little as 40 ms
        // later.
        engine::MainPhase::set("the scheduler's tick");
        // The window's close: no signal, the same end.
        SignalWatcher::quitAsked();
        ASSERT_TRUE(record.waitUntil([&] { return !record.ends.empty(); }));
        watcher.stopCatching();
        EXPECT_EQ(record.ends, std::vector<std::string>{c.line});
        EXPECT_EQ(record.endCode, SignalWatcher::kHeldRunExit);
    }
}

TEST(SignalWatcherTest, WithoutAQuitTheWatcherDoesNothingAndStops) {
    WatcherRecord record;
    // With every bound at 1 ms, a rule that counted from anything but a quit would act almost at
    // once.
    SignalWatcher watcher({1ms, 1ms, 1ms}, record.hooks());
    watcher.startWatching();
    watcher.startEnded();
    watcher.frameLoopEnded();
    watcher.scriptsEnded();
    watcher.stopCatching();
    // Stopping a watcher that has already stopped must do no harm.
    watcher.stopCatching();
    EXPECT_EQ(record.interrupts, 0);
    EXPECT_TRUE(record.ends.empty());
}

} // namespace

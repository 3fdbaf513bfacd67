// The start-up milestones: which frame passes stamp the first frame and the
// first frame of the game's own scene, that the GL is finished before each
// stamp, and that the times come from the monotonic clock.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "StartupStamps.h"

namespace {

struct StampPass {
    unsigned framesDrawn;
    int scene; // 0: none; equal numbers stand for the same scene
};

struct StampCase {
    const char* name;
    std::vector<StampPass> passes;
    // What happened, in order: "finish" for each wait on the GL, "<name> <frame>" for each stamp.
    std::vector<std::string> events;
    // The pass (index) after which the stamps are done, or -1 when they never are.
    int lastPass;
};

const void* stampScene(const std::vector<int>& scenes, int id) { return id == 0 ? nullptr : &scenes[id]; }

TEST(StartupStampsTest, StampsTheFirstFrameAndTheFirstFrameOfAnotherScene) {
    const StampCase cases[] = {
        {"the shell's scene, then the game's in the pass after the boot",
         {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}},
         {"finish", "first-frame 1", "finish", "first-scene 4"},
         4},
        {"a transition into the game's scene counts as another scene",
         {{0, 0}, {1, 1}, {2, 3}, {3, 3}},
         {"finish", "first-frame 1", "finish", "first-scene 2"},
         2},
        {"a first frame without a scene: the first scene shown is the shell's",
         {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}},
         {"finish", "first-frame 1", "finish", "first-scene 4"},
         4},
        {"frames drawn outside the passes (a window redraw) count",
         {{0, 0}, {2, 1}, {5, 2}},
         {"finish", "first-frame 2", "finish", "first-scene 5"},
         2},
        {"a game that never shows a scene of its own",
         {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {60, 1}},
         {"finish", "first-frame 1"},
         -1},
        {"nothing drawn yet", {{0, 0}, {0, 0}}, {}, -1},
    };
    const std::vector<int> scenes(4);
    for (const StampCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> events;
        auto write = [&](const char* name, long long, unsigned frame) {
            events.push_back(std::string(name) + " " + std::to_string(frame));
        };
        StartupStamps stamps(write, [&] { events.push_back("finish"); });
        int donePass = -1;
        for (size_t i = 0; i < c.passes.size() && donePass < 0; ++i) {
            if (!stamps.passBegins(c.passes[i].framesDrawn, stampScene(scenes, c.passes[i].scene))) {
                donePass = static_cast<int>(i);
            }
        }
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(donePass, c.lastPass);
    }
}

TEST(StartupStampsTest, TimesAreMicrosecondsOfTheMonotonicClockTakenAfterTheFinish) {
    // The benchmark subtracts its own reading of CLOCK_MONOTONIC, taken
    // before it starts the client.
    timespec before{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    const long long beforeMicros = static_cast<long long>(before.tv_sec) * 1000000 + before.tv_nsec / 1000;
    long long finishedAt = 0;
    std::vector<long long> times;
    const std::vector<int> scenes(3);
    StartupStamps stamps([&](const char*, long long at, unsigned) { times.push_back(at); },
                         [&] {
                             // A slow GL: the stamp is taken once it is done.
                             timespec wait{0, 20 * 1000 * 1000};
                             nanosleep(&wait, nullptr);
                             finishedAt = StartupStamps::micros(StartupStamps::Clock::now());
                         });
    stamps.passBegins(1, &scenes[1]);
    stamps.passBegins(2, &scenes[2]);
    timespec after{};
    clock_gettime(CLOCK_MONOTONIC, &after);
    const long long afterMicros = static_cast<long long>(after.tv_sec) * 1000000 + after.tv_nsec / 1000;
    ASSERT_EQ(times.size(), 2u);
    EXPECT_GE(times[0], beforeMicros + 20000);
    EXPECT_GE(times[1], times[0] + 20000);
    EXPECT_GE(times[1], finishedAt);
    EXPECT_LE(times[1], afterMicros);
}

} // namespace

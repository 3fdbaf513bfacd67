// StartupStamps: the client's start-up milestones for the start-up benchmark
// (bench/startup), written to standard error only while the setting
// bench.startup_stamps is on; nothing else of a run changes with it.
//
//   startup-stamp main <us> 0          main began: the loader and static set-up are done
//   startup-stamp first-frame <us> N   the first frame (N = 1, the shell's scene) is drawn
//   startup-stamp first-scene <us> N   the first frame N showing another scene than the
//                                      shell's first one (the game's own) is drawn
//
// Times are microseconds of the monotonic clock, the clock the benchmark
// reads just before it starts the client, so a difference is the time from
// exec. A frame counts as drawn when the GL has finished it: the frame pass
// after it waits for the GL (glFinish) before it stamps, which only stamped
// runs do, at those two frames.
#pragma once

#include <chrono>
#include <functional>

class StartupStamps {
public:
    using Clock = std::chrono::steady_clock;
    // Writes one milestone: its name, microseconds of the clock, its frame.
    using Writer = std::function<void(const char* name, long long micros, unsigned frame)>;
    // Waits until every frame handed to the GL so far is drawn.
    using Finisher = std::function<void()>;

    StartupStamps(Writer write, Finisher finish);

    // A frame pass begins: framesDrawn frames so far, the last of them
    // showing scene (null for none). Compared, never dereferenced. Returns
    // false once every milestone is written.
    bool passBegins(unsigned framesDrawn, const void* scene);

    // The client: when the setting is on, writes the main milestone (taken
    // at mainBegan) and stamps the frames from a frame hook of the frame
    // driver that removes itself after the last milestone.
    static void install(Clock::time_point mainBegan);

    static long long micros(Clock::time_point at);

private:
    void stamp(const char* name, unsigned frame);

    Writer m_write;
    Finisher m_finish;
    bool m_bFirstFrame = false;
    const void* m_pShellScene = nullptr;
};

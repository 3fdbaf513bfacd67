// CCDirectorCaller: the frame driver, in the display link's role. It calls
// the director's main loop once every n-th refresh of a 60 Hz screen, n being
// the integer part of 60 x the animation interval. The application's frame
// loop asks it when the next pass is due; headless runs advance a virtual
// clock by exactly one interval per pass, so they repeat.
#pragma once

#include <functional>
#include <string>

namespace engine {

class CCDirectorCaller {
public:
    static CCDirectorCaller* sharedDirectorCaller();
    // Ends the frame driver: no further passes. Safe from inside a pass.
    static void destroy();
    // Whether a frame driver exists and runs.
    static bool isRunning();

    // (Re)starts the link at the current interval; the next pass is due at once.
    void startMainLoop();
    // interval := trunc(60 x seconds), then the link restarts.
    void setAnimationInterval(double seconds);
    int getInterval() const { return m_nInterval; }
    void setInterval(int interval) { m_nInterval = interval; }
    // Seconds between passes: interval / 60 (at least one refresh).
    double getFrameSeconds() const;

    // One main-loop pass: the frame hooks, then the director's main loop.
    void doCaller();
    // What a pass runs after the hooks in place of the director's main loop:
    // for tests only (an empty function restores the director). Work of the
    // client's own at a frame's start is a frame hook.
    void setMainLoop(std::function<void()> mainLoop) { m_mainLoop = std::move(mainLoop); }

    // Where a frame hook stands in the frame's start: the services' first
    // (what the audio threads posted, the accelerometer's readings, a kept
    // store's retry, the notifications), then the script host's (its
    // restart, the collection after a scene's end, the promise jobs), which
    // may run scripts that hear what the services delivered.
    enum class FrameStage { Services, Scripts };

    // Work for the main thread at the start of every pass, before the main
    // loop and whether or not the animation runs. Hooks run stage by stage,
    // and within a stage in the order their keys were first set; setting a
    // key again replaces its hook (in its place, or last of its new stage),
    // an empty function removes it, each from the next pass on. They outlive the driver, so a restarted
    // one runs them too. While a hook runs, the main thread's phase
    // (MainPhase.h) names it: the frame hook "key".
    static void setFrameHook(const std::string& key, std::function<void()> hook,
                             FrameStage stage = FrameStage::Services);

    // The fixed-step clock of headless runs: seconds since the process
    // started it, advanced by getFrameSeconds() before each pass. It outlives
    // the caller, so a driver restarted after the director's end goes on.
    static double getVirtualTime() { return s_dVirtualTime; }
    void advanceVirtualTime() { s_dVirtualTime += getFrameSeconds(); }

private:
    CCDirectorCaller() = default;

    int m_nInterval = 1;
    bool m_bLinked = false;
    bool m_bInPass = false;
    bool m_bDestroyPending = false;
    static double s_dVirtualTime;
    std::function<void()> m_mainLoop;
};

} // namespace engine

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

    // One main-loop pass.
    void doCaller();
    // What a pass runs: the director's main loop unless replaced (tests;
    // an empty function restores the director).
    void setMainLoop(std::function<void()> mainLoop) { m_mainLoop = std::move(mainLoop); }

    // Work for the main thread at the start of every pass, before the main
    // loop and whether or not the animation runs (the shell delivers what
    // its audio threads posted). Hooks run in the order their keys were
    // first set; setting a key again replaces its hook, an empty function
    // removes it, each from the next pass on. They outlive the driver, so a
    // restarted one runs them too.
    static void setFrameHook(const std::string& key, std::function<void()> hook);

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

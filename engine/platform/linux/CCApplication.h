// CCApplication: the base of the game's application object, and on Linux the
// owner of the frame loop: run() launches the game and then drives the frame
// driver until the window closes, the driver ends (the director's end), or
// the frame limit of --frames is reached. Between frames it serves the
// memory warnings (MemoryWarnings: SIGUSR1 and the kernel's memory-pressure
// trigger, which is open while frames run).
#pragma once

#include <csignal>
#include <functional>
#include <string>

#include "platform/CCApplicationProtocol.h"

namespace engine {

class CCApplication : public CCApplicationProtocol {
public:
    // Precondition: no other application exists.
    CCApplication();
    ~CCApplication() override;

    // Precondition: an application exists.
    static CCApplication* sharedApplication();
    static bool hasSharedApplication() { return sm_pSharedApplication != nullptr; }

    // applicationDidFinishLaunching; when it answers true, starts the frame
    // driver and runs frames. Always 0.
    int run();
    void setAnimationInterval(double interval) override;
    // From the setting "device.language", else the environment (LANGUAGE,
    // LC_ALL, LC_MESSAGES, LANG); unknown codes give English.
    ccLanguageType getCurrentLanguage() override;
    // Tablet (5) when the setting "device.idiom" is 1, else phone (4).
    TargetPlatform getTargetPlatform() override;

    // Runs once in each run() whose launch answered true, once the frame
    // driver has started and before the first frame (the platform's own
    // start-up steps that follow the launch).
    void setLaunchedHook(std::function<void()> hook) { m_launchedHook = std::move(hook); }
    // Stop after this many frames (negative: no limit).
    void setFrameLimit(int frames) { m_nFrameLimit = frames; }
    // Write the last presented frame here as PNG when the loop ends.
    void setScreenshotPath(const std::string& path) { m_screenshotPath = path; }
    // Ends the frame loop before its next frame (safe from a signal handler).
    static void requestQuit() { s_quitRequested = 1; }
    static bool quitRequested() { return s_quitRequested != 0; }

    // Frames run by the last run().
    int getFramesRun() const { return m_nFramesRun; }
    // Whether the last run() wrote its screenshot.
    bool screenshotWritten() const { return m_bScreenshotWritten; }
    // Whether the last run()'s frames ended with the window's close.
    bool windowClosed() const { return m_bWindowClosed; }

    // The two-letter code's language number; the code may carry a region
    // and encoding ("pt_BR.UTF-8").
    static ccLanguageType languageForCode(const std::string& locale);

protected:
    // The frame loop; returns when the driver ends, the window closes or the
    // frame limit is reached.
    void runFrames();

    static CCApplication* sm_pSharedApplication;
    static volatile std::sig_atomic_t s_quitRequested;
    int m_nFrameLimit = -1;
    std::function<void()> m_launchedHook;
    int m_nFramesRun = 0;
    bool m_bScreenshotWritten = false;
    bool m_bWindowClosed = false;
    std::string m_screenshotPath;
};

} // namespace engine

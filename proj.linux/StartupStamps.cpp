/*
 * Turns the frame driver's passes into timed lines on standard error. install writes the main line
 * itself, then gives a shared StartupStamps to a frame hook, which passes the director's frame
 * count and running scene to passBegins until that returns false. passBegins tells the game's
 * scene from the shell's by pointer alone, so it has to see the passes in order from the start.
 */
#include "StartupStamps.h"

#include "PlatformRegistration.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "CCDirector.h"
#include "platform/CCGL.h"
#include "platform/linux/CCDirectorCaller.h"
#include "support/Settings.h"

namespace {
// Writes the start-up milestones bench/startup/run.py reads.
const engine::FlagSetting kStartupStamps("bench.startup_stamps", false);
} // namespace

StartupStamps::StartupStamps(Writer write, Finisher finish) : m_write(std::move(write)), m_finish(std::move(finish)) {}

long long StartupStamps::micros(Clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
}

void StartupStamps::stamp(const char* name, unsigned frame) {
    // Waiting before the clock is read puts the GL's remaining work on the frame inside the
    // measured time.
    m_finish();
    m_write(name, micros(Clock::now()), frame);
}

bool StartupStamps::passBegins(unsigned framesDrawn, const void* scene) {
    if (framesDrawn == 0) {
        return true;
    }
    if (!m_bFirstFrame) {
        m_bFirstFrame = true;
        stamp("first-frame", framesDrawn);
    }
    if (scene == nullptr) {
        return true;
    }
    // With passes (0, null), (1, A), (2, A), (3, B), A is remembered at 1 and first-scene is
    // written with frame 3.
    if (m_pShellScene == nullptr) {
        m_pShellScene = scene;
        return true;
    }
    if (scene == m_pShellScene) {
        return true;
    }
    // Nothing here records that this stamp was written: a further call with another scene would
    // write it again, so the caller must stop at false.
    stamp("first-scene", framesDrawn);
    return false;
}

void StartupStamps::install(Clock::time_point mainBegan) {
    if (!kStartupStamps.value()) {
        return;
    }
    auto write = [](const char* name, long long at, unsigned frame) {
        std::fprintf(stderr, "startup-stamp %s %lld %u\n", name, at, frame);
        std::fflush(stderr);
    };
    write("main", micros(mainBegan), 0);
    auto stamps = std::make_shared<StartupStamps>(write, [] { glFinish(); });
    // Frame hooks run before the pass draws, so the director still shows
    // what the last frame drew.
    engine::CCDirectorCaller::setFrameHook("startup-stamps", [stamps] {
        engine::CCDirector* director = engine::CCDirector::sharedDirector();
        if (!stamps->passBegins(director->getTotalFrames(), director->getRunningScene())) {
            engine::CCDirectorCaller::setFrameHook("startup-stamps", nullptr);
        }
    });
}

void declareStartupStampSettings() { engine::declareSettings({&kStartupStamps}); }

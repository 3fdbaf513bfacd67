// The frame driver.
#include "platform/linux/CCDirectorCaller.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "platform/Stage.h"
#include "support/MainPhase.h"

namespace engine {

namespace {

CCDirectorCaller* s_caller = nullptr;

struct FrameHook {
    std::string key;
    std::function<void()> run;
    CCDirectorCaller::FrameStage stage;
    const char* phase; // what the quit's watcher says holds the main thread
};

std::vector<FrameHook>& frameHooks() {
    static auto* hooks = new std::vector<FrameHook>();
    return *hooks;
}

// A hook's phase, kept for the process: the watcher may read it from its
// own thread while the hook is removed.
const char* phaseOf(const std::string& key) {
    static auto* phases = new std::set<std::string>();
    return phases->insert("the frame hook \"" + key + "\"").first->c_str();
}

} // namespace

double CCDirectorCaller::s_dVirtualTime = 0;

CCDirectorCaller* CCDirectorCaller::sharedDirectorCaller() {
    if (!s_caller) {
        s_caller = new CCDirectorCaller();
    }
    return s_caller;
}

void CCDirectorCaller::destroy() {
    if (!s_caller) {
        return;
    }
    s_caller->m_bLinked = false;
    if (s_caller->m_bInPass) {
        s_caller->m_bDestroyPending = true; // freed when the pass returns
        return;
    }
    delete s_caller;
    s_caller = nullptr;
}

bool CCDirectorCaller::isRunning() { return s_caller && s_caller->m_bLinked; }

void CCDirectorCaller::startMainLoop() { m_bLinked = true; }

void CCDirectorCaller::setAnimationInterval(double seconds) {
    m_nInterval = static_cast<int>(60.0 * seconds);
    startMainLoop();
}

double CCDirectorCaller::getFrameSeconds() const { return std::max(m_nInterval, 1) / 60.0; }

void CCDirectorCaller::setFrameHook(const std::string& key, std::function<void()> hook, FrameStage stage) {
    auto& hooks = frameHooks();
    auto it = std::find_if(hooks.begin(), hooks.end(), [&](const FrameHook& entry) { return entry.key == key; });
    if (it != hooks.end() && hook && it->stage == stage) {
        it->run = std::move(hook);
        return;
    }
    if (it != hooks.end()) {
        hooks.erase(it);
    }
    if (hook) {
        // Kept in the order a pass runs them: by stage, then as first set.
        auto at = std::find_if(hooks.begin(), hooks.end(), [&](const FrameHook& entry) { return entry.stage > stage; });
        hooks.insert(at, {key, std::move(hook), stage, phaseOf(key)});
    }
}

void CCDirectorCaller::doCaller() {
    m_bInPass = true;
    // A snapshot: a hook that sets or removes hooks changes the next pass.
    auto hooks = frameHooks();
    for (const FrameHook& hook : hooks) {
        MainPhase::set(hook.phase);
        hook.run();
    }
    // The director names its own phases as it goes.
    MainPhase::set("the director's main loop");
    if (m_mainLoop) {
        m_mainLoop();
    } else {
        if (Stage* stage = Stage::current()) {
            stage->mainLoop();
        }
    }
    m_bInPass = false;
    if (m_bDestroyPending) {
        delete this;
        s_caller = nullptr;
    }
}

} // namespace engine

// The frame driver.
#include "platform/linux/CCDirectorCaller.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/Stage.h"
#include "support/MainPhase.h"

namespace engine {

namespace {

CCDirectorCaller* s_caller = nullptr;

std::vector<std::pair<std::string, std::function<void()>>>& frameHooks() {
    static auto* hooks = new std::vector<std::pair<std::string, std::function<void()>>>();
    return *hooks;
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

void CCDirectorCaller::setFrameHook(const std::string& key, std::function<void()> hook) {
    auto& hooks = frameHooks();
    auto it = std::find_if(hooks.begin(), hooks.end(), [&](const auto& entry) { return entry.first == key; });
    if (!hook) {
        if (it != hooks.end()) {
            hooks.erase(it);
        }
    } else if (it != hooks.end()) {
        it->second = std::move(hook);
    } else {
        hooks.emplace_back(key, std::move(hook));
    }
}

void CCDirectorCaller::doCaller() {
    m_bInPass = true;
    MainPhase::set("the frame hooks");
    // A snapshot: a hook that sets or removes hooks changes the next pass.
    const auto hooks = frameHooks();
    for (const auto& entry : hooks) {
        entry.second();
    }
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

// The frame driver.
#include "platform/linux/CCDirectorCaller.h"

#include <algorithm>

#include "CCDirector.h"

namespace engine {

namespace {

CCDirectorCaller* s_caller = nullptr;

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

bool CCDirectorCaller::isRunning() {
    return s_caller && s_caller->m_bLinked;
}

void CCDirectorCaller::startMainLoop() {
    m_bLinked = true;
}

void CCDirectorCaller::setAnimationInterval(double seconds) {
    m_nInterval = static_cast<int>(60.0 * seconds);
    startMainLoop();
}

double CCDirectorCaller::getFrameSeconds() const {
    return std::max(m_nInterval, 1) / 60.0;
}

void CCDirectorCaller::doCaller() {
    m_bInPass = true;
    if (m_mainLoop) {
        m_mainLoop();
    } else {
        CCDirector::sharedDirector()->mainLoop();
    }
    m_bInPass = false;
    if (m_bDestroyPending) {
        delete this;
        s_caller = nullptr;
    }
}

} // namespace engine

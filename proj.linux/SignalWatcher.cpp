// The watcher of the client's quit: its rule and its thread.
#include "SignalWatcher.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <semaphore.h>
#include <unistd.h>

#include "platform/linux/CCApplication.h"
#include "platform/linux/MemoryWarnings.h"
#include "support/MainPhase.h"
#include "support/Numbers.h"

namespace {

// Posted by the handlers (sem_post is async-signal-safe) and by a quit that
// came without a signal; made once, before any handler can post.
sem_t g_quitSignalled;
std::once_flag g_quitSignalledMade;

sem_t& quitSemaphore() {
    std::call_once(g_quitSignalledMade, [] { sem_init(&g_quitSignalled, 0, 0); });
    return g_quitSignalled;
}

void onQuitSignal(int) {
    engine::CCApplication::requestQuit();
    sem_post(&g_quitSignalled);
}

// Seconds as a line gives them: "3", "0.5".
std::string secondsText(QuitRule::Clock::duration d) {
    engine::CLocaleScope cLocale;
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::chrono::duration<double>(d).count());
    return text;
}

} // namespace

void QuitRule::quit(Clock::time_point now) {
    if (m_quitAt) {
        return;
    }
    m_quitAt = now;
    if (m_startEnded && !m_scriptsEnded) {
        m_interruptAt = now + m_bounds.grace;
    }
}

void QuitRule::startEnded(Clock::time_point now) {
    if (m_startEnded) {
        return;
    }
    m_startEnded = true;
    m_startEndedAt = now;
    if (m_quitAt && !m_scriptsEnded) {
        m_interruptAt = now + m_bounds.grace;
    }
}

void QuitRule::frameLoopEnded(Clock::time_point now) {
    if (!m_startEnded) {
        m_startEnded = true;
        m_startEndedAt = now;
    }
    if (m_quitAt && !m_scriptsEnded) {
        m_interruptAt = now + m_bounds.grace;
    }
}

void QuitRule::scriptsEnded() {
    m_scriptsEnded = true;
    m_interruptAt.reset();
}

QuitRule::Clock::time_point QuitRule::endBound() const {
    const Clock::time_point from = m_startEndedAt ? std::max(*m_quitAt, *m_startEndedAt) : *m_quitAt;
    return from + 2 * m_bounds.grace + m_bounds.endSlack;
}

std::optional<QuitRule::Clock::time_point> QuitRule::next() const {
    if (m_ended || !m_quitAt) {
        return std::nullopt;
    }
    if (!m_startEnded) {
        return *m_quitAt + m_bounds.heldStart;
    }
    return m_interruptAt ? std::min(*m_interruptAt, endBound()) : endBound();
}

QuitRule::Act QuitRule::due(Clock::time_point now) {
    if (m_ended || !m_quitAt) {
        return Act::Nothing;
    }
    if (!m_startEnded) {
        if (now < *m_quitAt + m_bounds.heldStart) {
            return Act::Nothing;
        }
        m_ended = true;
        return Act::EndHeldStart;
    }
    if (now >= endBound()) {
        m_ended = true;
        return Act::EndHeldRun;
    }
    if (m_interruptAt && now >= *m_interruptAt) {
        m_interruptAt = now + m_bounds.grace;
        return Act::Interrupt;
    }
    return Act::Nothing;
}

void SignalWatcher::catchSignals() {
    quitSemaphore();
    std::signal(SIGINT, onQuitSignal);
    std::signal(SIGTERM, onQuitSignal);
    // The Linux stand-in for the device's memory warning.
    std::signal(SIGUSR1, [](int) { engine::MemoryWarnings::raiseFromSignal(); });
}

void SignalWatcher::endProcess(const std::string& line, int code) {
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    _exit(code);
}

SignalWatcher::SignalWatcher(QuitRule::Bounds bounds, Hooks hooks)
    : m_rule(bounds), m_hooks(std::move(hooks)), m_bounds(bounds) {
    quitSemaphore();
}

void SignalWatcher::startWatching() {
    m_thread = std::thread([this] { watch(); });
}

void SignalWatcher::quitAsked() { sem_post(&quitSemaphore()); }

void SignalWatcher::startEnded() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rule.startEnded(QuitRule::Clock::now());
    m_changed.notify_one();
}

void SignalWatcher::frameLoopEnded() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hooks.cancelInterrupt();
    m_rule.frameLoopEnded(QuitRule::Clock::now());
    m_changed.notify_one();
}

void SignalWatcher::scriptsEnded() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rule.scriptsEnded();
    m_hooks.cancelInterrupt();
    m_changed.notify_one();
}

void SignalWatcher::stopCatching() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_rule.scriptsEnded();
        m_hooks.cancelInterrupt();
        m_changed.notify_one();
    }
    sem_post(&quitSemaphore());
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // What was posted and never waited for (the wake above, later signals)
    // means nothing now; a later watcher of this process starts clean.
    while (sem_trywait(&quitSemaphore()) == 0) {
    }
}

bool SignalWatcher::waitForSignal() {
    // Later signals find the loop ending already; the first one counts.
    while (sem_wait(&quitSemaphore()) != 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_stopping;
}

std::string SignalWatcher::heldStartLine() const {
    return "velmo: the start did not reach the frame loop within " + secondsText(m_bounds.heldStart) +
           " s of the signal: the client ends at once";
}

std::string SignalWatcher::heldRunLine() const {
    return "velmo: the client has not ended within " + secondsText(2 * m_bounds.grace + m_bounds.endSlack) +
           " s of the quit (quit.grace_seconds twice, and " + secondsText(m_bounds.endSlack) +
           " s): the main thread is held in " + engine::MainPhase::current() + "; the client ends at once, exit code " +
           std::to_string(kHeldRunExit) + lossesText();
}

std::string SignalWatcher::lossesText() const {
    const std::string losses = m_hooks.losses ? m_hooks.losses() : std::string();
    return losses.empty() ? losses : "; " + losses;
}

void SignalWatcher::watch() {
    if (!waitForSignal()) {
        return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_rule.quit(QuitRule::Clock::now());
    while (!m_stopping) {
        switch (m_rule.due(QuitRule::Clock::now())) {
        case QuitRule::Act::Interrupt: m_hooks.interruptScripts(); break;
        case QuitRule::Act::EndHeldStart:
            // The main thread is held in the start (in a call that does not
            // return): its stack is left as it is and the process ends as a
            // quit does.
            m_hooks.end(heldStartLine(), 0);
            return;
        case QuitRule::Act::EndHeldRun:
            // Held in native code, which no interrupt reaches: the stores
            // are whole at any moment, so the process ends where it is.
            m_hooks.end(heldRunLine(), kHeldRunExit);
            return;
        case QuitRule::Act::Nothing: break;
        }
        if (const auto next = m_rule.next()) {
            m_changed.wait_until(lock, *next);
        } else {
            m_changed.wait(lock);
        }
    }
}

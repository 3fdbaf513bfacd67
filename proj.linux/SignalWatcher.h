// SignalWatcher: the client's way from SIGINT and SIGTERM to its end.
//
// SIGINT and SIGTERM end the frame loop between two frames, as the window's
// close does. A script that never returns (a loop in main.js or in a
// scheduled callback) is ended through the script engine's interrupt once
// the grace (quit.grace_seconds) has passed; the interrupt cannot be asked
// for inside a signal handler: the handler wakes the watcher's thread, which
// waits out the grace and asks, then asks again every grace until the end
// has run its scripts. A signal that comes during the start ends the process
// from that thread, with exit code 0, when the start has not reached the
// frame loop heldStart later: only a start held in a library call (a display
// that never answers) takes that long, and before the frame loop no game
// script has run and nothing of the game's is open, so ending it loses
// nothing.
//
// After the start the watcher watches the run too: a main thread that has
// not ended the client within the grace twice and endSlack after the quit
// (a signal or the window's close) is held in native code, which no
// interrupt ends (a call into a library that does not return, a native
// loop). The process then ends from the watcher's thread with one line
// naming what the main thread was doing (MainPhase.h) and exit code
// kHeldRunExit. That loses nothing that was saved: the stores are whole at
// any moment (SQLite commits each change or none of it, and the files the
// client writes whole are written beside and renamed over). What was not
// saved yet (the local store's changes kept while another process held its
// file) the line names as lost: the watcher writes nothing itself, since
// the stores are the main thread's and whatever holds the main thread (a
// file system that does not answer) could hold a write too, and then
// nothing would end the client.
//
// The handlers are installed as main begins (catchSignals) and the thread
// started later (startWatching), so the start's work that must run while
// the process has one thread heeds a signal too: a signal that came
// meanwhile is counted from the thread's start.
//
// QuitRule is what the thread does and when, given the times of what
// happened; it reads no clock, so a test steps it through any order of
// events.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/linux/ExitCodes.h"

class QuitRule {
public:
    using Clock = std::chrono::steady_clock;

    struct Bounds {
        // How long scripts have to return after the quit, and again after
        // the frame loop's end.
        Clock::duration grace;
        // How long the start may go on after the quit.
        Clock::duration heldStart;
        // How long the end may go on after the two graces.
        Clock::duration endSlack;
    };

    enum class Act {
        Nothing,
        // The running script is to be interrupted.
        Interrupt,
        // The start did not reach the frame loop within heldStart.
        EndHeldStart,
        // The client did not end within the two graces and endSlack.
        EndHeldRun,
    };

    explicit QuitRule(Bounds bounds) : m_bounds(bounds) {}

    // A signal came, or the window was closed (later ones are nothing).
    void quit(Clock::time_point now);
    // The start has reached the frame loop.
    void startEnded(Clock::time_point now);
    // The frame loop has ended: the scripts of the director's end get a
    // grace of their own.
    void frameLoopEnded(Clock::time_point now);
    // The director's end has run its scripts: no interrupt from here on.
    void scriptsEnded();

    bool quitting() const { return m_quitAt.has_value(); }
    // When something may next be due; none while nothing can be.
    std::optional<Clock::time_point> next() const;
    // What is due at now; each act once (an interrupt again a grace later).
    Act due(Clock::time_point now);

private:
    const Bounds m_bounds;
    // The end's bound counts from the later of the quit and the start's end.
    Clock::time_point endBound() const;

    std::optional<Clock::time_point> m_quitAt;
    std::optional<Clock::time_point> m_startEndedAt;
    bool m_startEnded = false;
    bool m_scriptsEnded = false;
    bool m_ended = false;
    std::optional<Clock::time_point> m_interruptAt;
};

class SignalWatcher {
public:
    // The exit code of a run whose main thread did not come back.
    static constexpr int kHeldRunExit = engine::kExitHeldRun;

    struct Hooks {
        // Ends the running script (any thread but a signal handler's).
        std::function<void()> interruptScripts;
        // Withdraws an interrupt asked for and not served.
        std::function<void()> cancelInterrupt;
        // Ends the process: the line (with its line end) on standard error,
        // then the exit code; the client's never returns (endProcess).
        std::function<void(const std::string& line, int code)> end;
        // What an end at once loses that is not saved yet, as the last part
        // of its line ("2 changes ... are lost"); empty when nothing. Asked
        // on the watcher's thread.
        std::function<std::string()> losses = nullptr;
    };

    // Installs the handlers of SIGINT, SIGTERM (the quit) and SIGUSR1 (the
    // memory warning).
    static void catchSignals();
    // The process's end for Hooks::end: writes the line and _exits.
    [[noreturn]] static void endProcess(const std::string& line, int code);

    SignalWatcher(QuitRule::Bounds bounds, Hooks hooks);
    ~SignalWatcher() { stopCatching(); }
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    void startWatching();
    // A quit that came without a signal (the window's close), heard as one.
    static void quitAsked();

    // The start has reached the frame loop.
    void startEnded();
    // The frame loop has ended: every script it ran returned or was
    // interrupted. An interrupt asked for but not served is withdrawn, so it
    // cannot end a script of the director's end, and those scripts get a
    // grace of their own.
    void frameLoopEnded();
    // The director's end has run its scripts: no interrupt from here on.
    void scriptsEnded();
    // From here on a signal ends the process as it would any other: an end
    // that hangs stays killable. The thread is joined; called again, nothing.
    void stopCatching();

private:
    void watch();
    bool waitForSignal();
    std::string heldStartLine() const;
    std::string heldRunLine() const;
    std::string lossesText() const;

    QuitRule m_rule;
    const Hooks m_hooks;
    const QuitRule::Bounds m_bounds;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::thread m_thread;
};

// NotificationService: the desktop side of the helper's local notifications.
// Each one goes to the freedesktop notification server
// (org.freedesktop.Notifications on the session D-Bus) once its delay has
// passed on the wall clock, while the client runs, with the game's name as the
// summary, the alert text as the body and the sound named by
// "notification.sound_name" (default "message-new-instant") where the server
// offers sounds. A worker thread, started by the first notification, owns the
// waiting and the bus's client (NotificationBus.h, which says each thing on
// the bus); every call on the bus waits at most
// "notification.call_timeout_seconds" (default 5).
//
// Its list is not a WorkerQueue: the worker sleeps until the earliest
// deadline of what waits, not until the next message in order, and clear()
// takes back what is not yet due; a queue hands over in order, at once.
//
// The application badge goes to the game's launcher (docks and task managers
// show it) as the launcher-entry signal com.canonical.Unity.LauncherEntry
// Update for "application://" and the desktop file id
// "notification.desktop_id" (default "velmo.desktop"), on the same
// connection and worker: count 1, visible, when a notification fires;
// count 0, hidden, at clear().
//
// With no session bus (DBUS_SESSION_BUS_ADDRESS unset and no
// $XDG_RUNTIME_DIR/bus) or one that cannot be reached, one log line says so
// and nothing is sent: the helper's records stand alone. With no
// notification server on the bus, one line too, and only the badge is sent.
//
// clear() drops what has not been sent and closes what this run has shown
// (CloseNotification): the badge going to 0 empties a device's notification
// centre of the game's notifications, and a game clears them when the player
// is back. What is shown when the client ends stays on the desktop.
//
// A session bus that did not greet the client's start in time
// (sessionBusSilent) is never asked: the records stand alone for the whole
// run, with one line.
//
// shutdown() does not wait for a call in flight: the worker's waits on the
// bus end as soon as the client ends.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class NotificationService {
public:
    static NotificationService& shared();

    // Sends text seconds from now (0 or less: at once).
    void schedule(const std::string& text, int seconds);
    // Drops every notification not sent yet and closes the ones shown.
    void clear();
    // Ends the worker and joins it; what was not sent is dropped. The next
    // schedule starts afresh.
    void shutdown();

    // The start found the session bus silent (why) and kept the client
    // away from it: from here on nothing is sent, not even after a shutdown.
    void sessionBusSilent(const std::string& why);

    // For tests: whether a worker thread has been started and not joined.
    bool running() const;

private:
    NotificationService() = default;

    using Clock = std::chrono::system_clock;
    struct Pending {
        Clock::time_point due;
        uint64_t order;
        std::string text;
    };

    // Starts the worker unless there is no bus (logged once); the caller
    // holds the mutex. False when nothing can be sent.
    bool startLocked();
    void run(std::string address);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    std::vector<Pending> m_pending;
    // Shown this run and not closed yet, and those to close.
    std::vector<uint32_t> m_shown;
    std::vector<uint32_t> m_toClose;
    uint64_t m_nextOrder = 0;
    // Counts clear()s, so a notification being sent during one is closed
    // once its server has numbered it.
    uint64_t m_clears = 0;
    bool m_stopping = false;
    // Set by shutdown(): the worker's waits on the bus end at once.
    std::atomic<bool> m_ending{false};
    // The badge number to send, when one is to be.
    std::optional<int> m_badge;
    // No bus or no server: nothing more is sent until shutdown.
    bool m_unavailable = false;
    // Why the start kept the client away from the session bus, if it did.
    std::string m_silentBus;
};

// The desktop notifications' timed list, on a worker thread that hands each
// one to the notification server when it is due.
#include "NotificationService.h"

#include "BusConnection.h"
#include "NotificationBus.h"
#include "platform/CCCommon.h"

#include <algorithm>
#include <optional>
#include <utility>

NotificationService& NotificationService::shared() {
    // Never destroyed: shutdown() ends the worker before the process does.
    static NotificationService* service = new NotificationService();
    return *service;
}

bool NotificationService::startLocked() {
    if (m_unavailable) {
        return false;
    }
    if (!m_silentBus.empty()) {
        engine::CCPlatformLog("notifications: the session bus did not answer at start (%s): they are only recorded",
                              m_silentBus.c_str());
        m_unavailable = true;
        return false;
    }
    if (!m_thread.joinable()) {
        // Read here, on the main thread, where the environment is changed.
        std::string address = sessionBusAddress();
        if (address.empty()) {
            engine::CCPlatformLog("notifications: no session bus (DBUS_SESSION_BUS_ADDRESS is not set): they are "
                                  "only recorded");
            m_unavailable = true;
            return false;
        }
        m_thread = std::thread(&NotificationService::run, this, std::move(address));
    }
    return true;
}

void NotificationService::schedule(const std::string& text, int seconds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!startLocked()) {
        return;
    }
    m_pending.push_back({Clock::now() + std::chrono::seconds(std::max(seconds, 0)), m_nextOrder++, text});
    m_wake.notify_one();
}

void NotificationService::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.clear();
    ++m_clears;
    m_toClose.insert(m_toClose.end(), m_shown.begin(), m_shown.end());
    m_shown.clear();
    // The badge goes to 0 whether or not this run showed it: a launcher may
    // still show the one of an earlier run.
    if (startLocked()) {
        m_badge = 0;
    }
    m_wake.notify_one();
}

void NotificationService::shutdown() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        // A call in flight is not waited for.
        m_ending.store(true);
        m_wake.notify_one();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.clear();
    m_shown.clear();
    m_toClose.clear();
    m_badge.reset();
    m_stopping = false;
    m_ending.store(false);
    m_unavailable = false;
}

void NotificationService::sessionBusSilent(const std::string& why) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silentBus = why;
}

bool NotificationService::running() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread.joinable();
}

void NotificationService::run(std::string address) {
    NotificationBus bus(&m_ending);
    std::string why;
    const bool opened = bus.open(address, &why);
    // A bus without a notification server still carries the badge.
    const bool server = opened && bus.askServer(&why);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!opened) {
        engine::CCPlatformLog("notifications: %s: they are only recorded", why.c_str());
        m_unavailable = true;
        m_pending.clear();
        m_badge.reset();
        return;
    }
    if (!server && !m_ending.load()) {
        engine::CCPlatformLog("notifications: %s: they are only recorded", why.c_str());
    }
    bool failureLogged = false;
    while (true) {
        // Closes and the badge asked for before a shutdown still go out: a
        // game that clears and then quits expects its shown notifications
        // gone.
        if (!m_toClose.empty() || m_badge) {
            std::vector<uint32_t> ids;
            ids.swap(m_toClose);
            const std::optional<int> badge = m_badge;
            m_badge.reset();
            lock.unlock();
            for (uint32_t id : ids) {
                bus.close(id);
            }
            if (badge) {
                bus.badge(*badge, *badge != 0);
            }
            lock.lock();
            continue;
        }
        if (m_stopping) {
            return;
        }
        auto next = std::min_element(m_pending.begin(), m_pending.end(), [](const Pending& a, const Pending& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_pending.end()) {
            m_wake.wait(lock);
            continue;
        }
        const Clock::time_point due = next->due; // the list may grow while waiting
        if (due > Clock::now()) {
            // The wall clock's own deadline: a changed clock or a suspend
            // counts as the time a device would count.
            m_wake.wait_until(lock, due);
            continue;
        }
        const std::string text = std::move(next->text);
        m_pending.erase(next);
        const uint64_t clears = m_clears;
        lock.unlock();
        // The notification fires: the launcher shows its badge number.
        bus.badge(1, true);
        std::optional<uint32_t> id;
        if (server) {
            id = bus.notify(text, &why);
        }
        const bool connected = bus.connected();
        lock.lock();
        if (id) {
            // Sent while a clear ran: it goes with the others.
            (clears == m_clears ? m_shown : m_toClose).push_back(*id);
        } else if (!connected) {
            engine::CCPlatformLog("notifications: the session bus went away: later ones are only recorded");
            m_unavailable = true;
            m_pending.clear();
            return;
        } else if (server && !failureLogged && !m_ending.load()) {
            engine::CCPlatformLog("notifications: the notification server refused one (%s)", why.c_str());
            failureLogged = true;
        }
    }
}

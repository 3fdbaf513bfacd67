/*
 * Keeps the registered observers in one mutex-guarded list and runs those whose name matches a
 * post, in the order they were added. Also owns the main-thread task queue, created on first use.
 */
#include "linux/CDNotifications.h"

#include <algorithm>

namespace audio {

CDNotificationCenter& CDNotificationCenter::shared() {
    static CDNotificationCenter center;
    return center;
}

void CDNotificationCenter::addObserver(const void* owner, const std::string& name, std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back({owner, name, std::move(fn)});
}

void CDNotificationCenter::removeObserver(const void* owner) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.erase(
        std::remove_if(m_entries.begin(), m_entries.end(), [owner](const Entry& e) { return e.owner == owner; }),
        m_entries.end());
}

void CDNotificationCenter::post(const std::string& name) {
    // The callbacks are copied first because the mutex is not recursive: an observer may add,
    // remove or post from its callback. A removal made during a post takes effect from the next
    // one.
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Entry& e : m_entries) {
            if (e.name == name) {
                calls.push_back(e.fn);
            }
        }
    }
    for (auto& fn : calls) {
        fn();
    }
}

engine::MainThreadQueue<>& mainThreadQueue() {
    static engine::MainThreadQueue<> queue;
    return queue;
}

} // namespace audio

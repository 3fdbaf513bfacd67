// MainThreadQueue: how background threads hand work to the main thread.
// Worker threads (the socket's, the HTTP client's, the music players', every
// loader's) never call engine or script code themselves: they post here, and
// the main thread drains the queue once a frame, everything waiting or at
// most a given count, oldest first.
//
// The items are tasks by default. A user whose results stay data of its own
// until the main thread asks for them (texts the scripts fetch one at a time,
// responses a dispatcher hands on one a frame) makes a queue of its own item
// type and drains or takes those.
//
// What one thread posts comes out in the order it was posted. A drain hands
// over only what was waiting when it began, so work posted while it runs (by
// a task itself, say) waits for the next drain. The first thread that drains
// or takes is the queue's main thread; doing so on any other thread is a
// programming error.
#pragma once

#include "support/Checks.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace engine {

template <typename T = std::function<void()>> class MainThreadQueue {
public:
    // A drain limit: everything waiting.
    static constexpr size_t kAll = std::numeric_limits<size_t>::max();

    MainThreadQueue() = default;
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // Any thread.
    void post(T item) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(std::move(item));
        m_size.store(m_items.size(), std::memory_order_release);
    }

    // Main thread: hands the items waiting when the call began, oldest first
    // and at most limit of them, to fn (as an rvalue). Returns how many.
    template <typename F> size_t drain(F&& fn, size_t limit = kAll) {
        checkDrainingThread();
        const size_t count = std::min(limit, size());
        size_t done = 0;
        // One item at a time, outside the lock: fn may post, and a producer
        // never waits for the main thread's work.
        for (; done < count; ++done) {
            std::optional<T> item = pop();
            if (!item) {
                break;
            }
            fn(std::move(*item));
        }
        return done;
    }

    // Main thread: runs the tasks waiting when the call began, at most limit
    // of them. Returns how many ran.
    size_t run(size_t limit = kAll) requires std::is_invocable_v<T&> {
        return drain([](T&& task) { task(); }, limit);
    }

    // Main thread: the oldest item, or none.
    std::optional<T> take() {
        checkDrainingThread();
        return pop();
    }

    // Items waiting; any thread, without taking the lock (a hint there, exact
    // on the main thread for what was posted before).
    size_t size() const { return m_size.load(std::memory_order_acquire); }
    bool empty() const { return size() == 0; }

private:
    std::optional<T> pop() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_items.empty()) {
            return std::nullopt;
        }
        std::optional<T> item(std::move(m_items.front()));
        m_items.pop_front();
        m_size.store(m_items.size(), std::memory_order_release);
        return item;
    }

    void checkDrainingThread() {
        const std::thread::id self = std::this_thread::get_id();
        std::thread::id first;
        if (!m_drainingThread.compare_exchange_strong(first, self)) {
            CCAssert(first == self, "a main-thread queue is drained on its main thread only");
        }
    }

    std::mutex m_mutex;
    std::deque<T> m_items;
    std::atomic<size_t> m_size{0};
    std::atomic<std::thread::id> m_drainingThread{};
};

} // namespace engine

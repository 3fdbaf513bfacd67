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
//
// A queue made with a capacity is how a producer that runs ahead of the main
// thread (the movie's decoder) is held back: postWait() waits while that many
// items wait, until the main thread takes one or the queue is closed. A
// main thread that must have the next item before it goes on (a headless
// frame) waits for it with waitFor(). close() refuses every later post and
// ends every wait; what was posted before stays to be drained.
#pragma once

#include "support/Checks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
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

    // A capacity: no bound on what waits.
    static constexpr size_t kUnbounded = std::numeric_limits<size_t>::max();

    explicit MainThreadQueue(size_t capacity = kUnbounded) : m_capacity(capacity) {
        CCAssert(capacity > 0, "a main-thread queue holds at least one item");
    }
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // Any thread; never waits, whatever the capacity. Once the queue is
    // closed the item is let go.
    void post(T item) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_closed) {
                return;
            }
            m_items.push_back(std::move(item));
            m_size.store(m_items.size(), std::memory_order_release);
        }
        m_arrived.notify_all();
    }

    // Any thread but the main one: as post(), but waits while the queue holds
    // its capacity. False once the queue is closed (before or during the
    // wait): the item is let go.
    bool postWait(T item) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_room.wait(lock, [this] { return m_closed || m_items.size() < m_capacity; });
            if (m_closed) {
                return false;
            }
            m_items.push_back(std::move(item));
            m_size.store(m_items.size(), std::memory_order_release);
        }
        m_arrived.notify_all();
        return true;
    }

    // Main thread: waits until an item waits or the queue is closed (true),
    // or the time has passed (false).
    template <typename Rep, typename Period> bool waitFor(const std::chrono::duration<Rep, Period>& timeout) {
        checkDrainingThread();
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_arrived.wait_for(lock, timeout, [this] { return m_closed || !m_items.empty(); });
    }

    // Any thread: later posts are refused and every wait ends.
    void close() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
        }
        m_room.notify_all();
        m_arrived.notify_all();
    }

    bool closed() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_closed;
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
        std::optional<T> item;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_items.empty()) {
                return std::nullopt;
            }
            item.emplace(std::move(m_items.front()));
            m_items.pop_front();
            m_size.store(m_items.size(), std::memory_order_release);
        }
        if (m_capacity != kUnbounded) {
            m_room.notify_all();
        }
        return item;
    }

    void checkDrainingThread() {
        const std::thread::id self = std::this_thread::get_id();
        std::thread::id first;
        if (!m_drainingThread.compare_exchange_strong(first, self)) {
            CCAssert(first == self, "a main-thread queue is drained on its main thread only");
        }
    }

    const size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_room;    // postWait's: an item taken, or the close
    std::condition_variable m_arrived; // waitFor's: an item posted, or the close
    std::deque<T> m_items;
    bool m_closed = false;
    std::atomic<size_t> m_size{0};
    std::atomic<std::thread::id> m_drainingThread{};
};

} // namespace engine

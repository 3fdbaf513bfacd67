// WorkerQueue: how the main thread hands requests to a worker thread (the
// HTTP client's transfers, a socket's sends, the armature loader's files, the
// music players' calls). It is the way in, as MainThreadQueue is the way
// back: the worker waits on it, and closing it is how the worker is told to
// stop.
//
// Each message is owned: pushed and popped as a std::unique_ptr (with the
// deleter a reference-counted record needs), so whatever the queue refuses or
// still holds when it is cleared or destroyed is let go exactly once, on the
// thread that does it. A pop hands over the oldest message, or the newest for
// a queue made NewestFirst (a loader that serves what was asked for last).
//
// close() wakes every waiting pop, which then returns null, as every pop does
// from then on, and refuses further pushes (the message is destroyed in the
// push). What was queued stays until clear() or the queue's end, so the owner
// lets it go on its own thread once the worker is joined; reopen() takes
// pushes again for a worker started afresh.
//
// A caller that needs what its message did (a call carried out on the
// worker's thread, whose answer it reads) pushes it with pushAndWait(): the
// worker says done() once it has handled each message it popped, and the
// wait ends there, or at a close.
#pragma once

#include "support/Checks.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

enum class WorkerQueueOrder { OldestFirst, NewestFirst };

template <typename T, typename Deleter = std::default_delete<T>> class WorkerQueue {
public:
    using Message = std::unique_ptr<T, Deleter>;

    explicit WorkerQueue(WorkerQueueOrder order = WorkerQueueOrder::OldestFirst) : m_order(order) {}
    WorkerQueue(const WorkerQueue&) = delete;
    WorkerQueue& operator=(const WorkerQueue&) = delete;

    // Any thread. False once the queue is closed: the message is destroyed
    // here, outside the lock.
    bool push(Message message) {
        CCAssert(message != nullptr, "a worker queue takes no null message");
        bool queued = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_closed) {
                m_messages.push_back(std::move(message));
                ++m_pushed;
                queued = true;
            }
        }
        if (!queued) {
            message.reset();
            return false;
        }
        m_wake.notify_one();
        return true;
    }

    // Any thread but the worker's: pushes, then waits until the worker has
    // said done() for this message. False when it was not handled: the queue
    // was closed before the push or before the worker got to it. Only for an
    // oldest-first queue with one worker, which says done() after every
    // message it pops.
    bool pushAndWait(Message message) {
        CCAssert(m_order == WorkerQueueOrder::OldestFirst, "a worker queue waited on hands over oldest first");
        CCAssert(message != nullptr, "a worker queue takes no null message");
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_closed) {
            lock.unlock();
            message.reset();
            return false;
        }
        m_messages.push_back(std::move(message));
        const uint64_t ticket = ++m_pushed;
        m_wake.notify_one();
        m_handled.wait(lock, [&] { return m_done >= ticket || m_closed; });
        return m_done >= ticket;
    }

    // Worker: the message it popped last has been handled; ends its
    // pushAndWait().
    void done() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_done;
        }
        m_handled.notify_all();
    }

    // Worker: waits for a message; null once the queue is closed.
    Message pop() {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        m_wake.wait(lock, [this] { return ready(); });
        --m_waiting;
        return takeLocked();
    }

    // Worker: as pop(), but null also once the deadline has passed (on the
    // deadline's own clock).
    template <typename Clock, typename Duration>
    Message popUntil(const std::chrono::time_point<Clock, Duration>& deadline) {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        m_wake.wait_until(lock, deadline, [this] { return ready(); });
        --m_waiting;
        return takeLocked();
    }

    // Any thread: a waiting message, or null (none, held or closed); never waits.
    Message tryPop() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return takeLocked();
    }

    // Any thread: every pop waiting returns null, and so does every later
    // one; pushes are refused.
    void close() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
        }
        m_wake.notify_all();
        m_handled.notify_all();
    }

    // Once the workers have ended: pushes are taken again.
    void reopen() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = false;
    }

    bool closed() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_closed;
    }

    // Any thread: takes out every waiting message, oldest first (whatever the
    // queue's order), for the caller to let go.
    std::vector<Message> clear() {
        std::deque<Message> taken;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            taken.swap(m_messages);
        }
        return std::vector<Message>(std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
    }

    // Any thread: while held, pops wait (and tryPop() gives nothing) though
    // messages wait; close() still ends them. A test's hold on what is queued.
    void hold(bool held) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_held = held;
        }
        m_wake.notify_all();
    }

    // Messages waiting (a hint while other threads push or pop).
    size_t size() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages.size();
    }
    bool empty() const { return size() == 0; }

    // Pops waiting now; lets a test close on a worker known to be asleep.
    size_t waiting() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_waiting;
    }

private:
    bool ready() const { return m_closed || (!m_held && !m_messages.empty()); }

    Message takeLocked() {
        if (m_closed || m_held || m_messages.empty()) {
            return nullptr;
        }
        Message message;
        if (m_order == WorkerQueueOrder::NewestFirst) {
            message = std::move(m_messages.back());
            m_messages.pop_back();
        } else {
            message = std::move(m_messages.front());
            m_messages.pop_front();
        }
        return message;
    }

    const WorkerQueueOrder m_order;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_handled; // a done(), or the close
    std::deque<Message> m_messages;
    uint64_t m_pushed = 0; // messages taken by push and pushAndWait
    uint64_t m_done = 0;   // done() said by the worker
    size_t m_waiting = 0;
    bool m_closed = false;
    bool m_held = false;
};

} // namespace engine

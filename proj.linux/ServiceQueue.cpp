// The platform services' run loop on the director's scheduler.
#include "ServiceQueue.h"

#include "CCDirector.h"
#include "CCScheduler.h"

#include <algorithm>
#include <utility>

using engine::CCDirector;

ServiceQueue* ServiceQueue::shared() {
    // Never released: the scheduler retains and releases it like any target.
    static ServiceQueue* queue = new ServiceQueue();
    return queue;
}

void ServiceQueue::ensureTicking() {
    engine::CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    // A scheduler holds a reference to each target it ticks: more than the
    // queue's own means the tick is still registered (a director's purge
    // drops it, a destroyed scheduler releases it).
    if (scheduler == m_scheduler && retainCount() > 1) {
        return;
    }
    m_scheduler = scheduler;
    // An update registration runs from the next tick on (a timer would wait
    // one tick more); it stays, as a registration removed during a tick
    // could not take a task posted later in that tick.
    scheduler->scheduleUpdateForTarget(this, 0, false);
}

void ServiceQueue::post(std::function<void()> task) {
    m_tasks.push_back(std::move(task));
    ensureTicking();
}

void ServiceQueue::after(double seconds, const std::string& group, std::function<void()> task) {
    m_timers.push_back({m_elapsed + std::max(seconds, 0.0), m_nextOrder++, group, std::move(task)});
    ensureTicking();
}

void ServiceQueue::cancelAll(const std::string& group) {
    std::erase_if(m_timers, [&](const Timer& timer) { return timer.group == group; });
}

void ServiceQueue::update(float dt) {
    m_elapsed += dt;
    // Only what waited when the tick began: a command issued by a reply's
    // callback runs on the next tick.
    std::deque<std::function<void()>> ready;
    ready.swap(m_tasks);
    for (auto& task : ready) {
        task();
    }
    std::vector<Timer> due;
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->due <= m_elapsed) {
            due.push_back(std::move(*it));
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(due.begin(), due.end(),
              [](const Timer& a, const Timer& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    for (auto& timer : due) {
        timer.task();
    }
}

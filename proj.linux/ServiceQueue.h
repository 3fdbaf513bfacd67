// ServiceQueue: the main-thread run loop of the platform services. Work
// posted here runs on a later tick of the director's scheduler, never inside
// the call that posts it, so a script that issues a command has returned
// before the command runs; delayed work runs once its delay has passed on
// the frame clock (the deltas the scheduler hands over), which makes headless
// runs repeat.
#pragma once

#include "cocoa/CCObject.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class ServiceQueue : public engine::CCObject {
public:
    static ServiceQueue* shared();

    // Runs task on the next tick, after every task posted before it.
    void post(std::function<void()> task);
    // Runs task once the frame clock has moved on by seconds (0 or less:
    // the next tick). The group names the task for cancelAll.
    void after(double seconds, const std::string& group, std::function<void()> task);
    // Drops every delayed task of the group that has not run.
    void cancelAll(const std::string& group);

    // One tick of the scheduler: the tasks posted before it began, in order, then the
    // delayed ones that are due, soonest first. Work they post waits for
    // the next tick.
    void update(float dt) override;

    size_t waitingCount() const { return m_tasks.size() + m_timers.size(); }
    // Seconds of frame clock this queue has seen.
    double elapsed() const { return m_elapsed; }

private:
    ServiceQueue() = default;
    // Registers the tick with the director standing now, once; a director
    // made since gets it afresh.
    void ensureTicking();

    struct Timer {
        double due;
        uint64_t order;
        std::string group;
        std::function<void()> task;
    };
    // Where the tick was last scheduled; compared, never dereferenced.
    const void* m_scheduler = nullptr;
    std::deque<std::function<void()>> m_tasks;
    std::vector<Timer> m_timers;
    double m_elapsed = 0;
    uint64_t m_nextOrder = 0;
};

/*
 * Steps the shared director's scheduler by hand at a fixed 1/60 s, either a set number of times or
 * until a condition holds within a real-time limit.
 */
#include "FramePump.h"

#include "CCDirector.h"
#include "CCScheduler.h"

#include <chrono>
#include <thread>

namespace engine::test {

void pumpFrames(int n) {
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    for (int i = 0; i < n; ++i) {
        scheduler->update(1.0f / 60);
    }
}

bool pumpUntil(const std::function<bool()>& done, double limitSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    // The condition is checked before the deadline, so one already true succeeds without a tick.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        pumpFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace engine::test

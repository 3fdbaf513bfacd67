// CCThread: what a worker thread that makes engine objects holds for the
// platform's per-thread autorelease pool. Linux has no such pool: engine
// objects made on a worker belong to whoever posts them to the main thread.
#pragma once

namespace engine {

class CCThread {
public:
    CCThread() = default;
    ~CCThread() = default;
    // Nothing to create on Linux.
    void createAutoreleasePool() {}
};

} // namespace engine

// MainPhase: what the main thread is doing, in the few words a line gives
// ("the scheduler's tick"). The frame loop, the director and the client's
// end set it as each phase of theirs begins; the quit's watcher reads it
// from its own thread to say where a main thread that does not come back
// is held. A phase is a string literal, kept as a pointer.
#pragma once

#include <atomic>

namespace engine {

class MainPhase {
public:
    static void set(const char* phase) noexcept { s_phase.store(phase, std::memory_order_release); }
    static const char* current() noexcept { return s_phase.load(std::memory_order_acquire); }

private:
    static inline std::atomic<const char*> s_phase{"the start"};
};

// Sets a phase while it lives, and the one before it again after.
class MainPhaseScope {
public:
    explicit MainPhaseScope(const char* phase) noexcept : m_previous(MainPhase::current()) { MainPhase::set(phase); }
    ~MainPhaseScope() { MainPhase::set(m_previous); }
    MainPhaseScope(const MainPhaseScope&) = delete;
    MainPhaseScope& operator=(const MainPhaseScope&) = delete;

private:
    const char* m_previous;
};

} // namespace engine

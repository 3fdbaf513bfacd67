// State a binding keeps for the script host's lifetime (its registries of
// records that hold script values, its open stores): made at first use and
// ended by the host, never a static. C++ destroys statics at exit in the
// reverse order they were made, which the order of first use decides, so a
// static registry could be gone before the host's clean-up walks it.
//
// The host ends all of it when its context goes (ScriptingCore::
// destroyContext): first every state drops the script values it holds
// (release), while the context still runs; then the context's last
// collection finalizes what is left, and finalizers may still reach the
// states, now empty of script values; then the states are destroyed, in the
// reverse order they were made. A state asked for again later is made anew.
// Main thread only.
#pragma once

#include <cstddef>
#include <memory>

namespace jsb {

class HostState {
public:
    HostState() = default;
    virtual ~HostState() = default;
    HostState(const HostState&) = delete;
    HostState& operator=(const HostState&) = delete;
    // The context is about to go: drop every script value held (JS::Heap
    // members must be empty before the runtime ends).
    virtual void release() {}
};

namespace host_state_detail {
size_t newSlot();
HostState* find(size_t slot);
HostState* keep(size_t slot, std::unique_ptr<HostState> state);
} // namespace host_state_detail

// The host's state of kind T (a HostState with a default constructor),
// made at its first use.
template <class T> T& hostState() {
    // A plain number: nothing here is destroyed at exit.
    static const size_t slot = host_state_detail::newSlot();
    HostState* state = host_state_detail::find(slot);
    if (!state) {
        state = host_state_detail::keep(slot, std::make_unique<T>());
    }
    return *static_cast<T*>(state);
}

} // namespace jsb

namespace jsb_internal {
// The host's context is about to go: every state releases its script values.
void releaseHostStates();
// The context is gone: the states are destroyed, last made first.
void destroyHostStates();
} // namespace jsb_internal

// The host's binding states (jsb_host_state.h).
#include "jsb_host_state.h"

#include <atomic>
#include <vector>

namespace {

struct HostStates {
    // By slot; null where a kind has none now.
    std::vector<std::unique_ptr<jsb::HostState>> bySlot;
    // Slots in the order their states were made.
    std::vector<size_t> made;
};

// Made with the first state and destroyed with the last: no destructor of
// its own runs at exit.
HostStates* s_states = nullptr;
std::atomic<size_t> s_nextSlot{0};

} // namespace

namespace jsb::host_state_detail {

size_t newSlot() { return s_nextSlot.fetch_add(1); }

HostState* find(size_t slot) {
    if (!s_states || slot >= s_states->bySlot.size()) {
        return nullptr;
    }
    return s_states->bySlot[slot].get();
}

HostState* keep(size_t slot, std::unique_ptr<HostState> state) {
    if (!s_states) {
        s_states = new HostStates();
    }
    if (slot >= s_states->bySlot.size()) {
        s_states->bySlot.resize(slot + 1);
    }
    s_states->bySlot[slot] = std::move(state);
    s_states->made.push_back(slot);
    return s_states->bySlot[slot].get();
}

} // namespace jsb::host_state_detail

namespace jsb_internal {

void releaseHostStates() {
    if (!s_states) {
        return;
    }
    // Last made first; a state made meanwhile holds no script value yet.
    for (size_t i = s_states->made.size(); i-- > 0;) {
        if (jsb::HostState* state = s_states->bySlot[s_states->made[i]].get()) {
            state->release();
        }
    }
}

void destroyHostStates() {
    while (s_states && !s_states->made.empty()) {
        const size_t slot = s_states->made.back();
        s_states->made.pop_back();
        // Out of the table before its destructor runs, which may look again.
        std::unique_ptr<jsb::HostState> state = std::move(s_states->bySlot[slot]);
        state.reset();
    }
    delete s_states;
    s_states = nullptr;
}

} // namespace jsb_internal

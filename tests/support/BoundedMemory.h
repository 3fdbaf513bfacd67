// Runs a piece of code in a child process whose memory is held to a budget,
// so a test can show that hostile input is refused without the reader
// allocating by what the input claims. In a sanitizer build the child counts
// every allocation through the sanitizer's allocation hooks (the sanitizers'
// own shadow memory makes an address-space limit meaningless) and ends at
// once when the live total passes the budget; in a plain build the child runs
// under an address-space limit of its current size plus the budget.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace engine::test {

struct BoundedRun {
    bool finished = false;   // the code returned and the child exited normally
    bool overBudget = false; // the child was ended for passing the budget
    bool result = false;     // what the code returned
    std::string how;         // for messages: how the child ended
    size_t peakBytes = 0;    // most bytes live at once (counted builds only)
};

// Runs body in a child process held to budgetBytes beyond what was live when
// the child started. The parent's state is untouched.
BoundedRun runWithMemoryBudget(size_t budgetBytes, const std::function<bool()>& body);

// True when allocations are counted (a sanitizer build), so peakBytes means
// something.
bool allocationsCounted();

} // namespace engine::test

// A test binary run again as a child of itself to play a role before any
// test runs (a second process over the same file, a restart): the child
// gets this process's environment and the given extra entries, and a
// static object of the test file reads them and exits with its verdict.
#pragma once

#include <string>
#include <vector>

namespace engine::test {

// Runs /proc/self/exe with the environment plus extra ("NAME=value" each)
// and waits for it: its exit code, -1 when it cannot be started, -2 when a
// signal ended it.
int rerunSelf(const std::vector<std::string>& extra);

// Starts the child as rerunSelf does and returns at once (a test that ends
// it at a moment of its choosing): its pid, or -1 when it cannot be started.
// It inherits the descriptors that are not close-on-exec.
int startSelf(const std::vector<std::string>& extra);
// Waits for a child of startSelf: rerunSelf's answer.
int waitForChild(int pid);

} // namespace engine::test

// Runs the director's scheduler frame by frame, as the main loop would, for
// tests of work that finishes on other threads and is picked up per frame.
#pragma once

#include <functional>

namespace engine::test {

// Ticks the scheduler (1/60 s a frame, sleeping 2 ms between frames) until
// done() is true or the real-time limit passes; returns done().
bool pumpUntil(const std::function<bool()>& done, double limitSeconds = 10.0);
// Ticks the scheduler exactly n frames.
void pumpFrames(int n);

} // namespace engine::test

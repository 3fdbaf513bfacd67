// Wall-clock readings for frame timing: seconds and microseconds of a
// monotonic clock (deltas are all the engine takes of it).
#pragma once

namespace engine {

struct cc_timeval {
    long tv_sec;
    long tv_usec;
};

class CCTime {
public:
    // Always 0.
    static int gettimeofdayEngine(cc_timeval* tp, void* tzp);
    // Milliseconds from start to end.
    static double timersubEngine(const cc_timeval* start, const cc_timeval* end);
};

} // namespace engine

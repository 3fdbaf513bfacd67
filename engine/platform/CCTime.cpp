/*
 * Splits a clock reading into whole seconds and leftover microseconds, and subtracts two such
 * pairs as fractional milliseconds.
 */
#include "platform/CCTime.h"

#include <chrono>

namespace engine {

int CCTime::gettimeofdayEngine(cc_timeval* tp, void* tzp) {
    (void)tzp;
    if (tp) {
        auto now = std::chrono::steady_clock::now().time_since_epoch();
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
        tp->tv_sec = static_cast<long>(us / 1000000);
        tp->tv_usec = static_cast<long>(us % 1000000);
    }
    return 0;
}

double CCTime::timersubEngine(const cc_timeval* start, const cc_timeval* end) {
    // A missing reading gives 0, the same as two equal readings.
    if (!start || !end) {
        return 0;
    }
    // Both sides become milliseconds first, so no borrow is needed: 1 s 900000 us to 2 s 100000 us
    // is 2100 - 1900 = 200; swapped arguments give a negative.
    return (static_cast<double>(end->tv_sec) * 1000.0 + static_cast<double>(end->tv_usec) / 1000.0) -
           (static_cast<double>(start->tv_sec) * 1000.0 + static_cast<double>(start->tv_usec) / 1000.0);
}

} // namespace engine

// The fixed-step clock that tests and the script test runner give the
// director: it stands still until the test advances it, so frame deltas
// are exact and every run repeats.
#pragma once

#include "CCDirector.h"

namespace engine::test {

class FixedClock {
public:
    // Makes the shared director read its time from this clock alone; the
    // clock must outlive the director's use of it.
    void install() {
        CCDirector::sharedDirector()->setTimeSource([this](cc_timeval* now) {
            now->tv_sec = static_cast<long>(m_micros / 1000000);
            now->tv_usec = static_cast<long>(m_micros % 1000000);
        });
    }
    void advance(long long micros) { m_micros += micros; }

private:
    long long m_micros = 1000000000LL;
};

} // namespace engine::test

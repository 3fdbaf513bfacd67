// Fixture for scene-graph tests: a fresh director whose clock is a fixed-step
// clock the test advances, purged again (through end() and one main-loop
// pass) when the test ends.
#pragma once

#include "EngineTest.h"

#include "CCDirector.h"

namespace engine::test {

class DirectorTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        director = CCDirector::sharedDirector();
        director->setTimeSource([this](cc_timeval* now) {
            now->tv_sec = static_cast<long>(clockMicros / 1000000);
            now->tv_usec = static_cast<long>(clockMicros % 1000000);
        });
    }
    void TearDown() override {
        // The test may have ended the director itself: purge whichever runs.
        CCDirector::sharedDirector()->end();
        CCDirector::sharedDirector()->mainLoop();
        EngineTest::TearDown();
    }
    // Advances the clock, then runs one main-loop pass.
    void frame(long long micros = 16667) {
        clockMicros += micros;
        director->mainLoop();
    }

    CCDirector* director = nullptr;
    long long clockMicros = 1000000000LL;
};

} // namespace engine::test

// The director fixture of every test that runs the main loop: over any test
// base (the engine base here, the render base in GLTestContext.h) a fresh
// director on a fixed-step clock the test advances, purged again (through
// end() and one main-loop pass) when the test ends, with the platform's
// frame caller gone too.
#pragma once

#include "EngineTest.h"
#include "FixedClock.h"

#include "CCDirector.h"
#include "platform/linux/CCDirectorCaller.h"

namespace engine::test {

template <typename Base> class DirectorFixture : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        if (this->HasFatalFailure()) {
            return;
        }
        director = CCDirector::sharedDirector();
        clock.install();
    }
    void TearDown() override {
        // The test may have ended the director itself: purge whichever runs.
        CCDirector::sharedDirector()->end();
        CCDirector::sharedDirector()->mainLoop();
        CCDirectorCaller::destroy();
        Base::TearDown();
    }
    // Advances the clock by micros (frameMicros when not given), then runs
    // one main-loop pass.
    void frame() { frame(frameMicros); }
    void frame(long long micros) {
        clock.advance(micros);
        director->mainLoop();
    }

    CCDirector* director = nullptr;
    FixedClock clock;
    long long frameMicros = 16667;
};

using DirectorTest = DirectorFixture<EngineTest>;

} // namespace engine::test

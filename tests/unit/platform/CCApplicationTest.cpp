// The application shell: the frame driver's interval, the run loop with its
// frame limit and fixed step, launch refusal, languages, the accelerometer's
// orientation turn, density and the message box.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GLTestContext.h"
#include "platform/CCCommon.h"
#include "platform/linux/CCAccelerometer.h"
#include "platform/linux/CCApplication.h"
#include "platform/linux/CCDevice.h"
#include "platform/linux/CCDirectorCaller.h"
#include "platform/linux/CCEGLView.h"
#include "support/Checks.h"
#include "support/MainPhase.h"

using namespace engine;
using namespace engine::test;

namespace {

// An interval in seconds becomes whole refreshes at 60 a second, with the fraction cut off and not
// rounded: 0.25 s gives 15, while 0.02 s (1.2 refreshes) and 1/45 s (1.33) both give 1.
TEST(DirectorCallerTest, IntervalIsTheTruncatedNumberOfRefreshes) {
    struct Case {
        double seconds;
        int interval;
    } cases[] = {{1.0 / 60, 1}, {1.0 / 30, 2}, {0.25, 15}, {0.02, 1}, {1.0 / 45, 1}};
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
    for (const Case& c : cases) {
        caller->setAnimationInterval(c.seconds);
        EXPECT_EQ(caller->getInterval(), c.interval) << c.seconds;
        EXPECT_TRUE(CCDirectorCaller::isRunning());
    }
    // The driver is one shared object that keeps its interval, so it is destroyed here for the
    // next test to start with a new one; isRunning() tells whether it exists without creating it.
    CCDirectorCaller::destroy();
    EXPECT_FALSE(CCDirectorCaller::isRunning());
}

// Hooks are set through static calls and are kept apart from the driver, while the main loop is
// set on the driver itself. The steps below follow one set of keys through adding, replacing,
// removing and a change of driver.
TEST(DirectorCallerTest, FrameHooksRunBeforeEachPassInKeyOrderAndOutliveTheDriver) {
    std::string log;
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
    caller->setMainLoop([&] { log += "loop;"; });
    CCDirectorCaller::setFrameHook("a", [&] { log += "a;"; });
    // This hook sets "c" again on each pass it runs in. In the first pass "c" is new and must
    // wait; in the second it replaces itself and still runs just once.
    CCDirectorCaller::setFrameHook("b", [&] {
        log += "b;";
        // Set from inside a pass: from the next pass on.
        CCDirectorCaller::setFrameHook("c", [&] { log += "c;"; });
    });
    caller->doCaller();
    EXPECT_EQ(log, "a;b;loop;");

    log.clear();
    CCDirectorCaller::setFrameHook("a", [&] { log += "A;"; }); // replaced, keeps its place
    caller->doCaller();
    EXPECT_EQ(log, "A;b;c;loop;");

    log.clear();
    // A null function removes the hook under that key; for a key that was never set it does
    // nothing.
    CCDirectorCaller::setFrameHook("b", nullptr);
    CCDirectorCaller::setFrameHook("missing", nullptr);
    CCDirectorCaller::destroy();
    // The new driver needs its main loop set again, but the hooks "a" and "c" run on it without
    // being set a second time.
    caller = CCDirectorCaller::sharedDirectorCaller();
    caller->setMainLoop([&] { log += "loop;"; });
    caller->doCaller();
    EXPECT_EQ(log, "A;c;loop;") << "a new driver runs the hooks that are left";

    // The hooks outlive the driver and hold a reference to the local log, so they must be removed
    // before this test returns, or a later test's pass would write to a string that is gone.
    CCDirectorCaller::setFrameHook("a", nullptr);
    CCDirectorCaller::setFrameHook("c", nullptr);
    log.clear();
    caller->doCaller();
    EXPECT_EQ(log, "loop;");
    caller->setMainLoop(nullptr);
    CCDirectorCaller::destroy();
}

// Order within a pass goes by stage first, then by when a key was first set, and the main loop
// comes last. Each function logs the phase it sees, so one string checks both the order and the
// phase name.
TEST(DirectorCallerTest, ScriptHooksRunAfterEveryServiceHookAndEachHookIsTheMainPhaseWhileItRuns) {
    std::string log;
    auto noting = [&log](const char* name) {
        // The phase is read when the hook runs, not when it is set. The log is held by reference,
        // so these hooks must not outlive the test.
        return [&log, name] { log += std::string(name) + " in " + MainPhase::current() + ";"; };
    };
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
    caller->setMainLoop([&] { log += std::string("loop in ") + MainPhase::current() + ";"; });
    // The script host attaches first; the services' hooks come at start-up
    // and at run time, and still run before it.
    CCDirectorCaller::setFrameHook("scripts", noting("scripts"), CCDirectorCaller::FrameStage::Scripts);
    CCDirectorCaller::setFrameHook("audio", noting("audio"));
    // This pass runs before "sensor" exists, and its log is cleared unchecked; it makes "sensor" a
    // hook that is added between passes.
    caller->doCaller();
    CCDirectorCaller::setFrameHook("sensor", noting("sensor"));
    log.clear();
    caller->doCaller();
    EXPECT_EQ(log, "audio in the frame hook \"audio\";sensor in the frame hook \"sensor\";"
                   "scripts in the frame hook \"scripts\";loop in the director's main loop;");

    // The same key moves to the scripts' stage. Keys were first set in the order scripts, audio,
    // sensor, so "AUDIO" now runs after both "sensor" and "scripts".
    CCDirectorCaller::setFrameHook("audio", noting("AUDIO"), CCDirectorCaller::FrameStage::Scripts);
    log.clear();
    caller->doCaller();
    EXPECT_EQ(log, "sensor in the frame hook \"sensor\";scripts in the frame hook \"scripts\";"
                   "AUDIO in the frame hook \"audio\";loop in the director's main loop;")
        << "a hook set again takes its new stage, in the order its key was first set";

    for (const char* key : {"scripts", "audio", "sensor"}) {
        CCDirectorCaller::setFrameHook(key, nullptr);
    }
    caller->setMainLoop(nullptr);
    CCDirectorCaller::destroy();
}

// A game whose launch decides whether frames run; each pass is counted and
// the virtual clock read.
class CountingApp : public CCApplication {
public:
    explicit CountingApp(bool launch) : m_launch(launch) {}
    bool applicationDidFinishLaunching() override {
        // The main loop is installed even when the launch is then refused, so a refused run with
        // no recorded times shows that the loop was never called, not that it was missing.
        CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
        setAnimationInterval(1.0 / 30);
        caller->setMainLoop([this, caller] {
            times.push_back(caller->getVirtualTime());
            glClearColor(0, 1, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            CCEGLView::sharedOpenGLView()->swapBuffers();
            // The time is pushed first, so the size is the number of this pass, counted from 1:
            // with endAfter 3 the third pass ends the view from inside itself.
            if (endAfter > 0 && static_cast<int>(times.size()) == endAfter) {
                CCEGLView::sharedOpenGLView()->end(); // the director's purge does this
            }
        });
        return m_launch;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    // The virtual time in seconds that each pass saw, one entry a pass.
    std::vector<double> times;
    // Zero means that no pass ends the view; the run then needs a frame limit to stop.
    int endAfter = 0;

private:
    bool m_launch;
};

class ApplicationRenderTest : public RenderTest {
protected:
    void TearDown() override {
        // The driver's main loop captures the test's local app, which is gone by now, so the
        // driver goes before the base class takes down its own part.
        CCDirectorCaller::destroy();
        RenderTest::TearDown();
    }
};

TEST_F(ApplicationRenderTest, HeadlessRunTakesFixedStepsUpToTheFrameLimitAndWritesTheScreenshot) {
    CountingApp app(true);
    app.setFrameLimit(5);
    std::string shot = (std::filesystem::temp_directory_path() / "velmo-app-shot.png").string();
    // A picture left by an earlier run would satisfy the exists() check below, so it is removed
    // first.
    std::remove(shot.c_str());
    app.setScreenshotPath(shot);
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.getFramesRun(), 5);
    ASSERT_EQ(app.times.size(), 5u);
    for (size_t i = 0; i < app.times.size(); ++i) {
        // The clock has moved on before the loop is called: the first pass reads 2/60 s, not 0,
        // and the fifth reads 10/60 s.
        EXPECT_DOUBLE_EQ(app.times[i], (i + 1) * 2 / 60.0); // interval 2 refreshes
    }
    EXPECT_TRUE(app.screenshotWritten());
    EXPECT_TRUE(std::filesystem::exists(shot));
    std::remove(shot.c_str());
    EXPECT_EQ(CCApplication::sharedApplication(), &app);
}

// No frame limit is set, so the end has to come from the third pass. That pass still counts as
// run, and the exit code stays 0.
TEST_F(ApplicationRenderTest, EndingTheDriverInsideAPassStopsTheLoop) {
    CountingApp app(true);
    app.endAfter = 3;
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.getFramesRun(), 3);
    EXPECT_FALSE(CCDirectorCaller::isRunning());
}

// A refused launch still returns 0 from run(); only the frame count and the empty times tell it
// from a normal run.
TEST_F(ApplicationRenderTest, RefusedLaunchRunsNoFrames) {
    CountingApp app(false);
    app.setFrameLimit(5);
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.getFramesRun(), 0);
    EXPECT_TRUE(app.times.empty());
}

TEST(ApplicationTest, SecondApplicationIsRefused) {
    // The first application has to stay alive here, as its existence is what gets the second one
    // refused.
    CountingApp first(false);
    ScriptCallScope scope;
    EXPECT_THROW(CountingApp second(false), ScriptError);
}

// Only the language part decides: region, encoding and modifier are ignored, and both "_" and "-"
// end it. A language without a number of its own, such as "sv", falls back to English, as does
// "C".
TEST(ApplicationTest, LanguageCodesMapToTheirNumbers) {
    struct Case {
        const char* locale;
        ccLanguageType language;
    } cases[] = {
        {"pt_BR.UTF-8", kLanguagePortuguese},
        {"pt-BR", kLanguagePortuguese},
        {"sv_SE", kLanguageEnglish},
        {"zh_CN.UTF-8", kLanguageChinese},
        {"ja", kLanguageJapanese},
        {"ar_EG@latin", kLanguageArabic},
        {"C", kLanguageEnglish},
        {"", kLanguageEnglish},
        {"de_DE.UTF-8", kLanguageGerman},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CCApplication::languageForCode(c.locale), c.language) << c.locale;
    }
    CountingApp app(false);
    // LANGUAGE may list several languages, and the first one, "ko_KR", wins. It is set after the
    // app was built, so it must be read at the call; it is unset again because the environment is
    // shared by the whole process.
    setenv("LANGUAGE", "ko_KR:en", 1);
    EXPECT_EQ(app.getCurrentLanguage(), kLanguageKorean);
    unsetenv("LANGUAGE");
    EXPECT_EQ(app.getTargetPlatform(), kTargetIphone);
}

class RecordingAccelerometerDelegate : public CCAccelerometerDelegate {
public:
    // The reading is copied because the dispatcher hands out the same record each time; kept
    // pointers would all show the last values.
    void didAccelerate(CCAcceleration* a) override { readings.push_back(*a); }
    std::vector<CCAcceleration> readings;
};

// With the raw reading (x, y) = (0.1, 0.2), upside down gives (-y, -x), landscape right (-y, x)
// and landscape left (y, -x). Portrait and the unknown orientation 7 leave it as it is, and z and
// the timestamp are never turned.
TEST(AccelerometerTest, ReadingsTurnToTheOrientationAndFlowOnlyWithADelegate) {
    AccelerometerDispatcher* dispatcher = AccelerometerDispatcher::sharedAccelerometerDispather();
    RecordingAccelerometerDelegate delegate;
    // This reading must be dropped, not kept for later: the count checked below equals the number
    // of cases, so one late delivery would fail it.
    dispatcher->didAccelerate(0.1, 0.2, 0.3, 1); // no delegate yet
    CCAccelerometer accelerometer;
    accelerometer.setDelegate(&delegate);
    accelerometer.setAccelerometerInterval(0.5f);
    EXPECT_FLOAT_EQ(dispatcher->getAccelerometerInterval(), 0.5f);
    struct Case {
        int orientation;
        double x, y;
    } cases[] = {
        {kCCInterfaceOrientationPortrait, 0.1, 0.2},
        {kCCInterfaceOrientationPortraitUpsideDown, -0.2, -0.1},
        {kCCInterfaceOrientationLandscapeRight, -0.2, 0.1},
        {kCCInterfaceOrientationLandscapeLeft, 0.2, -0.1},
        {7, 0.1, 0.2},
    };
    for (const Case& c : cases) {
        // The turn is applied as a reading is delivered, so the orientation is set before each
        // one.
        dispatcher->setOrientation(c.orientation);
        dispatcher->didAccelerate(0.1, 0.2, 0.3, 42);
    }
    ASSERT_EQ(delegate.readings.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_DOUBLE_EQ(delegate.readings[i].x, cases[i].x) << cases[i].orientation;
        EXPECT_DOUBLE_EQ(delegate.readings[i].y, cases[i].y) << cases[i].orientation;
        EXPECT_DOUBLE_EQ(delegate.readings[i].z, 0.3);
        EXPECT_DOUBLE_EQ(delegate.readings[i].timestamp, 42);
    }
    accelerometer.setDelegate(nullptr);
    dispatcher->didAccelerate(1, 1, 1, 43);
    EXPECT_EQ(delegate.readings.size(), std::size(cases));
    AccelerometerDispatcher::destroy();
}

// The title is the second argument but is logged first. Null title and text are both logged as
// empty, which leaves only the separators.
TEST(DeviceTest, PhoneDensityAtScaleOneIsCachedAndTheMessageBoxLogs) {
    EXPECT_EQ(CCDevice::getDPI(), 163);
    EXPECT_EQ(CCDevice::getDPI(), 163);
    std::string out = captureStdout([] {
        CCMessageBox("Network lost", "Error");
        CCMessageBox(nullptr, nullptr);
    });
    EXPECT_EQ(out, "Engine: message box: Error: Network lost\nEngine: message box: : \n");
}

} // namespace

// The three kinds of precondition check and the log line format.
#include "EngineTest.h"
#include "RecordingScriptEngine.h"

#include "platform/CCCommon.h"

using namespace engine;
using namespace engine::test;

namespace {

class ChecksTest : public EngineTest {};

TEST(ChecksDeathTest, AssertOutsideAScriptCallLogsAndStops) {
    EXPECT_DEATH(CCAssert(1 + 1 == 3, "arithmetic broke"), "1 \\+ 1 == 3");
    // The log line reaches standard output before the stop.
    EXPECT_EXIT({ CCAssert(false, "stop here"); }, ::testing::KilledBySignal(SIGABRT), "");
}

TEST_F(ChecksTest, AssertInsideAScriptCallRaisesScriptError) {
    std::string out = captureStdout([] {
        ScriptCallScope outer;
        {
            ScriptCallScope inner;
            EXPECT_THROW(CCAssert(false, "bad argument"), ScriptError);
        }
        EXPECT_TRUE(ScriptCallScope::active());
    });
    EXPECT_FALSE(ScriptCallScope::active());
    EXPECT_EQ(out, "Engine: Assert failed: bad argument\n");
}

// A failed check never returns, so a function with a result may end in one:
// this compiles only because the failure path is [[noreturn]].
int refusedLookup() { CCAssert(false, "no such entry"); }

TEST_F(ChecksTest, AFailedAssertNeverReturnsToItsCaller) {
    ScriptCallScope scope;
    captureStdout([] { EXPECT_THROW(refusedLookup(), ScriptError); });
}

TEST_F(ChecksTest, ResourceCheckLogsAndGoesOn) {
    bool ok = true;
    std::string out = captureStdout([&] { ok = CCCheck(2 > 3, "page count must be 1"); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(out, "Engine: Assert failed: page count must be 1\n");
    out = captureStdout([&] { ok = CCCheck(true, "never shown"); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, "");
}

TEST_F(ChecksTest, HandledOrEmptyMessagesAreNotLogged) {
    auto* engine = RecordingScriptEngine::install();
    engine->handleAssertResult = true;
    std::string out = captureStdout([] { CCCheck(false, "handled"); });
    EXPECT_EQ(out, "");
    engine->handleAssertResult = false;
    out = captureStdout([] { CCCheck(false, ""); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(engine->callsStartingWith("assert").size(), 2u);
}

TEST_F(ChecksTest, LogCutsLongMessages) {
    std::string longText(20000, 'x');
    std::string out = captureStdout([&] { CCLog("%s", longText.c_str()); });
    EXPECT_EQ(out, "Engine: " + std::string(kMaxLogLength, 'x') + "\n");
}

} // namespace

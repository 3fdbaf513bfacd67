// The script engine manager and the handler-entry records.
#include "EngineTest.h"
#include "RecordingScriptEngine.h"

using namespace engine;
using namespace engine::test;

namespace {

// Exercises the manager's ownership of its script engine and the entries that hold script handler
// numbers. RecordingScriptEngine stands in for a real engine: it logs calls as text, which the
// tests read back by prefix, and sets a flag when destroyed.
class ScriptSupportTest : public EngineTest {};

TEST_F(ScriptSupportTest, NoEngineMeansNoHandlingAndNothingToRemove) {
    EXPECT_EQ(CCScriptEngineManager::sharedManager()->getScriptEngine(), nullptr);
    EXPECT_FALSE(cc_assert_script_compatible("x"));
    CCScriptEngineManager::sharedManager()->removeScriptEngine(); // nothing
    CCNotificationCenter::purgeNotificationCenter();              // nothing
    // After a purge the getter answers null and does not create a new center.
    EXPECT_EQ(CCNotificationCenter::sharedNotificationCenter(), nullptr);
}

TEST_F(ScriptSupportTest, SettingAnEngineDeletesThePreviousOne) {
    bool firstGone = false;
    bool secondGone = false;
    auto* first = RecordingScriptEngine::install();
    first->destroyedFlag = &firstGone;
    auto* second = new RecordingScriptEngine();
    second->destroyedFlag = &secondGone;
    // The manager owns what it is given: this call deletes first, so that pointer must not be used
    // afterwards. Purging the manager deletes second.
    CCScriptEngineManager::sharedManager()->setScriptEngine(second);
    EXPECT_TRUE(firstGone);
    EXPECT_FALSE(secondGone);
    EXPECT_EQ(CCScriptEngineManager::sharedManager()->getScriptEngine(), second);
    CCScriptEngineManager::purgeSharedManager();
    EXPECT_TRUE(secondGone);
}

TEST_F(ScriptSupportTest, AssertionsAreOfferedToTheEngine) {
    auto* engine = RecordingScriptEngine::install();
    // The recording engine declines by default, and the manager's answer follows the engine's;
    // both offers are logged either way.
    EXPECT_FALSE(cc_assert_script_compatible("declined"));
    engine->handleAssertResult = true;
    EXPECT_TRUE(cc_assert_script_compatible("taken"));
    EXPECT_EQ(engine->callsStartingWith("assert"), (std::vector<std::string>{"assert declined", "assert taken"}));
}

TEST_F(ScriptSupportTest, EntriesShareOneIdCounterAndGiveTheirHandlerBackOnce) {
    auto* engine = RecordingScriptEngine::install();
    CCScriptHandlerEntry* plain = CCScriptHandlerEntry::create(3);
    CCTouchScriptHandlerEntry* touch = CCTouchScriptHandlerEntry::create(7, true, -5, true);
    CCScriptHandlerEntry* none = CCScriptHandlerEntry::create(0);
    EXPECT_EQ(touch->getEntryId(), plain->getEntryId() + 1);
    EXPECT_EQ(none->getEntryId(), touch->getEntryId() + 1);
    EXPECT_TRUE(touch->isMultiTouches());
    EXPECT_EQ(touch->getPriority(), -5);
    EXPECT_TRUE(touch->getSwallowsTouches());
    EXPECT_EQ(plain->getHandler(), 3);

    // create() leaves the entries to the autorelease pool, so popping it destroys them, and that
    // is when handlers are given back. Handler 0 means none and gives no removal.
    CCPoolManager::sharedPoolManager()->pop();
    std::vector<std::string> removed = engine->callsStartingWith("removeHandler");
    // Sorting keeps the check independent of the order in which the pool releases entries.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{"removeHandler 3", "removeHandler 7"}));
}

} // namespace

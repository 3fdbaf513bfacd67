// Background armature loads frame by frame: requests parsed newest first on
// the loader thread and finished one a frame with the loaded fraction or the
// scripts' callback; records registered only by the completion step; loads
// of loaded files answered at once; cancelling; purging while loads are
// pending; failed loads; the sprite sheets a completion adds. The suite runs
// under ThreadSanitizer too (tools/test.sh).
#include "ArmatureTestSupport.h"

#include "CCScheduler.h"
#include "RecordingScriptEngine.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace engine::test {
namespace {

using namespace engine::extension;

// A requester that records the fractions it is told, and the frame of each.
class Requester : public CCObject {
public:
    void progress(float fraction) {
        fractions.push_back(fraction);
        frames.push_back(*frameCounter);
    }
    std::vector<float> fractions;
    std::vector<int> frames;
    const int* frameCounter = nullptr;
};

// Blocks the loader thread in its hook until released.
class Gate {
public:
    void enter() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    bool waitEntered() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_entered; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};

std::string armatureFile(const std::string& name) {
    return "<skeleton><armatures><armature name=\"" + name +
           "\"><b name=\"b\"/></armature></armatures><animations><animation name=\"" + name +
           "\"><mov name=\"m\"><b name=\"b\"><f dr=\"2\"/></b></mov></animation></animations></skeleton>";
}

class DataReaderAsyncTest : public ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        requester = new Requester();
        requester->frameCounter = &frames;
        for (const char* name : {"a", "b", "c", "d"}) {
            writeFile(std::string(name) + ".xml", armatureFile(name));
        }
    }
    void TearDown() override {
        requester->release();
        ArmatureFixture::TearDown();
    }
    static CCDataReaderHelper* helper() { return CCDataReaderHelper::sharedDataReaderHelper(); }
    static CCArmatureDataManager* manager() { return CCArmatureDataManager::sharedArmatureDataManager(); }
    void request(const char* path) {
        manager()->addArmatureFileInfoAsync(path, requester, schedule_selector(Requester::progress));
    }
    void step() {
        ++frames;
        frame();
    }
    // Waits (on the loader thread's time) until count files are decoded.
    static bool waitForResults(CCDataReaderHelper* reader, size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (reader->resultsWaiting() < count) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Runs frames until done holds, at most frames of them (a timer's first
    // frame after scheduling only starts it). False when it never held.
    bool stepUntil(const std::function<bool()>& done, int limit = 4) {
        for (int i = 0; i < limit && !done(); ++i) {
            step();
        }
        return done();
    }
    bool stepUntilFractions(size_t count) {
        return stepUntil([&] { return requester->fractions.size() >= count; });
    }
    // Whether the completion step holds the reader (the scheduler retains it).
    static bool completionScheduled(CCDataReaderHelper* reader) { return reader->retainCount() > 1; }

    Requester* requester = nullptr;
    int frames = 0;
};

TEST_F(DataReaderAsyncTest, ThreeRequestsParseNewestFirstAndReportOneFileAFrame) {
    std::vector<std::string> taken;
    helper()->setLoaderPaused(true);
    // The hook runs on the loader thread; the test reads the list only after
    // the results are in, which the queue's lock orders.
    helper()->setLoaderHook([&taken](const std::string& file) { taken.push_back(file); });
    request("a.xml");
    request("b.xml");
    request("c.xml");
    EXPECT_TRUE(completionScheduled(helper()));
    // Nothing is read before the frames pass: the loader holds.
    step();
    EXPECT_TRUE(requester->fractions.empty());
    helper()->setLoaderPaused(false);
    ASSERT_TRUE(waitForResults(helper(), 3));
    EXPECT_EQ(taken, (std::vector<std::string>{"c.xml", "b.xml", "a.xml"}));
    // Decoded, but registered only by the completion step.
    EXPECT_EQ(manager()->getArmatureData("a"), nullptr);
    EXPECT_EQ(manager()->getArmatureData("c"), nullptr);

    step();
    EXPECT_NE(manager()->getArmatureData("c"), nullptr);
    EXPECT_EQ(manager()->getArmatureData("b"), nullptr);
    step();
    step();
    EXPECT_NE(manager()->getArmatureData("a"), nullptr);
    EXPECT_EQ(requester->fractions, (std::vector<float>{1.0f / 3, 2.0f / 3, 1.0f}));
    EXPECT_EQ(requester->frames, (std::vector<int>{2, 3, 4}));
    // Done: the step is off and the total is back at 0, so a request for a
    // loaded file is told 1 at once.
    EXPECT_FALSE(completionScheduled(helper()));
    request("a.xml");
    EXPECT_EQ(requester->fractions.back(), 1.0f);
    EXPECT_EQ(requester->fractions.size(), 4u);
    EXPECT_FALSE(completionScheduled(helper()));
    // What each file registered is recorded under its path.
    EXPECT_EQ(manager()->getRelativeData("b.xml")->armatures, std::vector<std::string>{"b"});
    EXPECT_EQ(CCDataReaderHelper::loaderThreadCount(), 1);
    helper()->setLoaderHook(nullptr);
}

TEST_F(DataReaderAsyncTest, ALoadedFileAnswersWithTheFractionOfThePendingLoads) {
    CCDataReaderHelper::addDataFromFile("d.xml");
    helper()->setLoaderPaused(true);
    request("a.xml");
    request("b.xml");
    // Two pending of two: nothing is loaded yet of this burst.
    request("d.xml");
    EXPECT_EQ(requester->fractions, std::vector<float>{0.0f});
    helper()->setLoaderPaused(false);
    ASSERT_TRUE(waitForResults(helper(), 2));
    ASSERT_TRUE(stepUntilFractions(2));
    request("d.xml");
    EXPECT_EQ(requester->fractions, (std::vector<float>{0.0f, 0.5f, 0.5f}));
}

TEST_F(DataReaderAsyncTest, ATaggedLoadCallsTheScriptsOnceWithTheTagAsWritten) {
    RecordingScriptEngine* engine = RecordingScriptEngine::install();
    writeFile("hero.ExportJson", R"({"armature_data": [{"name": "hero"}]})");
    manager()->addArmatureFileInfoAsyncWithTag("", "", "hero.ExportJson", "'hero'", requester,
                                               schedule_selector(Requester::progress));
    ASSERT_TRUE(waitForResults(helper(), 1));
    EXPECT_TRUE(engine->callsStartingWith("string").empty());
    ASSERT_TRUE(stepUntil([&] { return !engine->callsStartingWith("string").empty(); }));
    // Once: later frames call nothing more.
    step();
    step();
    EXPECT_EQ(engine->callsStartingWith("string"),
              std::vector<std::string>{"string VCharacterUtil.jsbingdingCallBack('hero');"});
    // The JSON reader read it (the extension is ExportJson), and no fraction
    // is told for a tag.
    EXPECT_NE(manager()->getArmatureData("hero"), nullptr);
    EXPECT_TRUE(requester->fractions.empty());

    // Loaded now: the same request calls back during the call itself.
    manager()->addArmatureFileInfoAsyncWithTag("", "", "hero.ExportJson", "'hero'", requester,
                                               schedule_selector(Requester::progress));
    EXPECT_EQ(engine->callsStartingWith("string").size(), 2u);
    EXPECT_FALSE(completionScheduled(helper()));
    // Without a target or selector there is no callback at all.
    manager()->addArmatureFileInfoAsyncWithTag("", "", "hero.ExportJson", "'hero'", nullptr, nullptr);
    EXPECT_EQ(engine->callsStartingWith("string").size(), 2u);
    // The engine's requester was let go again.
    EXPECT_EQ(requester->retainCount(), 1u);
}

TEST_F(DataReaderAsyncTest, ATaggedLoadIsListedOnlyOnceItCompletes) {
    RecordingScriptEngine* engine = RecordingScriptEngine::install();
    helper()->setLoaderPaused(true);
    manager()->addArmatureFileInfoAsyncWithTag("", "", "a.xml", "7", requester, schedule_selector(Requester::progress));
    // Not listed yet: a second tagged request is queued too.
    manager()->addArmatureFileInfoAsyncWithTag("", "", "a.xml", "8", requester, schedule_selector(Requester::progress));
    EXPECT_TRUE(engine->callsStartingWith("string").empty());
    helper()->setLoaderPaused(false);
    ASSERT_TRUE(waitForResults(helper(), 2));
    ASSERT_TRUE(stepUntil([&] { return engine->callsStartingWith("string").size() == 2; }));
    EXPECT_EQ(engine->callsStartingWith("string"),
              (std::vector<std::string>{"string VCharacterUtil.jsbingdingCallBack(8);",
                                        "string VCharacterUtil.jsbingdingCallBack(7);"}));
}

TEST_F(DataReaderAsyncTest, WithoutAScriptEngineATaggedLoadStillCompletes) {
    manager()->addArmatureFileInfoAsyncWithTag("", "", "a.xml", "'a'", requester,
                                               schedule_selector(Requester::progress));
    EXPECT_EQ(requester->retainCount(), 2u);
    ASSERT_TRUE(waitForResults(helper(), 1));
    ASSERT_TRUE(stepUntil([&] { return manager()->getArmatureData("a") != nullptr; }));
    EXPECT_EQ(requester->retainCount(), 1u);
    EXPECT_FALSE(completionScheduled(helper()));
}

TEST_F(DataReaderAsyncTest, CancellingForgetsQueuedRequestsAndStopsTheCompletionStep) {
    helper()->setLoaderPaused(true);
    request("a.xml");
    request("b.xml");
    EXPECT_EQ(requester->retainCount(), 3u);
    EXPECT_EQ(helper()->getAllAsyncConfigAndRemoveAll(), (std::vector<std::string>{"b.xml", "a.xml"}));
    // Released, uncounted, unscheduled, and no longer listed as loaded.
    EXPECT_EQ(requester->retainCount(), 1u);
    EXPECT_FALSE(completionScheduled(helper()));
    helper()->setLoaderPaused(false);
    for (int i = 0; i < 5; ++i) {
        step();
    }
    EXPECT_TRUE(requester->fractions.empty());
    EXPECT_EQ(manager()->getArmatureData("a"), nullptr);
    // Nothing is queued any more.
    EXPECT_TRUE(helper()->getAllAsyncConfigAndRemoveAll().empty());

    // The paths load again, with a fresh total.
    request("a.xml");
    ASSERT_TRUE(waitForResults(helper(), 1));
    ASSERT_TRUE(stepUntilFractions(1));
    EXPECT_EQ(requester->fractions, std::vector<float>{1.0f});
    EXPECT_NE(manager()->getArmatureData("a"), nullptr);
}

TEST_F(DataReaderAsyncTest, CancellingDuringAParseLeavesTheParsedFileToComplete) {
    Gate gate;
    helper()->setLoaderHook([&gate](const std::string& file) {
        if (file == "a.xml") {
            gate.enter();
        }
    });
    request("a.xml");
    ASSERT_TRUE(gate.waitEntered());
    request("b.xml");
    request("c.xml");
    manager()->removeAllAsyncArmatureFileInfo();
    EXPECT_TRUE(completionScheduled(helper()));
    gate.open();
    ASSERT_TRUE(waitForResults(helper(), 1));
    ASSERT_TRUE(stepUntilFractions(1));
    EXPECT_EQ(requester->fractions, std::vector<float>{1.0f});
    EXPECT_NE(manager()->getArmatureData("a"), nullptr);
    EXPECT_EQ(manager()->getArmatureData("b"), nullptr);
    EXPECT_FALSE(completionScheduled(helper()));
    // b and c left the loaded-file list: they load again.
    request("b.xml");
    ASSERT_TRUE(waitForResults(helper(), 1));
    ASSERT_TRUE(stepUntilFractions(2));
    EXPECT_NE(manager()->getArmatureData("b"), nullptr);
    helper()->setLoaderHook(nullptr);
}

TEST_F(DataReaderAsyncTest, PurgingWithLoadsPendingCompletesThemThenJoinsTheThread) {
    CCDataReaderHelper* old = helper();
    old->setLoaderPaused(true);
    request("a.xml");
    request("b.xml");
    CCArmatureDataManager::purge();
    // The scheduler keeps the purged reader while its loads are pending.
    EXPECT_EQ(old->retainCount(), 1u);
    EXPECT_EQ(CCDataReaderHelper::loaderThreadCount(), 1);
    old->setLoaderPaused(false);
    ASSERT_TRUE(waitForResults(old, 2));
    ASSERT_TRUE(stepUntilFractions(1));
    EXPECT_EQ(requester->fractions, std::vector<float>{0.5f});
    EXPECT_EQ(CCDataReaderHelper::loaderThreadCount(), 1);
    step();
    EXPECT_EQ(requester->fractions, (std::vector<float>{0.5f, 1.0f}));
    // The last completion let it go: it is gone and its thread joined.
    EXPECT_EQ(CCDataReaderHelper::loaderThreadCount(), 0);
    EXPECT_NE(manager()->getArmatureData("a"), nullptr);
    EXPECT_EQ(requester->retainCount(), 1u);
}

TEST_F(DataReaderAsyncTest, ABackgroundLoadUnloadedLoadsAgain) {
    request("a.xml");
    ASSERT_TRUE(waitForResults(helper(), 1));
    ASSERT_TRUE(stepUntilFractions(1));
    ASSERT_NE(manager()->getArmatureData("a"), nullptr);
    manager()->removeArmatureFileInfo("a.xml");
    EXPECT_EQ(manager()->getArmatureData("a"), nullptr);
    EXPECT_EQ(manager()->getAnimationData("a"), nullptr);
    request("a.xml");
    // Queued, not answered as loaded.
    EXPECT_EQ(requester->fractions, std::vector<float>{1.0f});
    ASSERT_TRUE(waitForResults(helper(), 1));
    ASSERT_TRUE(stepUntilFractions(2));
    EXPECT_EQ(requester->fractions, (std::vector<float>{1.0f, 1.0f}));
    EXPECT_NE(manager()->getArmatureData("a"), nullptr);
}

TEST_F(DataReaderAsyncTest, AFailedBackgroundLoadStillCompletesAndStaysUnlisted) {
    std::string out = captureStdout([&] {
        request("missing.xml");
        request("a.xml");
        ASSERT_TRUE(waitForResults(helper(), 2));
        ASSERT_TRUE(stepUntilFractions(2));
    });
    EXPECT_EQ(requester->fractions, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_NE(out.find("armature file missing.xml could not be loaded"), std::string::npos) << out;
    // Once the file is there it loads.
    writeFile("missing.xml", armatureFile("m"));
    request("missing.xml");
    ASSERT_TRUE(waitForResults(helper(), 1));
    ASSERT_TRUE(stepUntilFractions(3));
    EXPECT_NE(manager()->getArmatureData("m"), nullptr);
}

TEST_F(DataReaderAsyncTest, CompletionsRecordTheirSheetsUnderTheEmptyPath) {
    writeFile("dir/hero.json",
              R"({"armature_data": [{"name": "hero"}], "config_file_path": ["hero0.plist", "hero1"]})");
    helper()->setLoaderPaused(true);
    // Automatic loading on: the file's sheets, with the file's directory.
    manager()->addArmatureFileInfoAsync("dir/hero.json", requester, schedule_selector(Requester::progress));
    // Automatic loading off, with a sheet of its own.
    manager()->addArmatureFileInfoAsync("own.png", "own.plist", "a.xml", requester,
                                        schedule_selector(Requester::progress));
    // Served newest first: the XML file's sheet is recorded first.
    helper()->setLoaderPaused(false);
    ASSERT_TRUE(waitForResults(helper(), 2));
    captureStdout([&] { ASSERT_TRUE(stepUntilFractions(2)); });
    EXPECT_EQ(manager()->getRelativeData("")->plistFiles,
              (std::vector<std::string>{"own.plist", "dir/hero0.plist", "dir/hero1.plist"}));
    EXPECT_TRUE(manager()->getRelativeData("dir/hero.json")->plistFiles.empty());
    EXPECT_TRUE(manager()->getRelativeData("a.xml")->plistFiles.empty());
}

TEST_F(DataReaderAsyncTest, ARequestTakesTheAutomaticSheetFlagWhenItIsMade) {
    writeFile("hero.json", R"({"armature_data": [{"name": "hero"}], "config_file_path": ["hero0.plist"]})");
    // The three-path form turns automatic loading off before it queues.
    manager()->addArmatureFileInfoAsync("", "", "hero.json", requester, schedule_selector(Requester::progress));
    EXPECT_FALSE(manager()->isAutoLoadSpriteFile());
    // Turning it on afterwards does not change the queued request.
    manager()->addArmatureFileInfo("b.xml");
    EXPECT_TRUE(manager()->isAutoLoadSpriteFile());
    ASSERT_TRUE(waitForResults(helper(), 1));
    ASSERT_TRUE(stepUntilFractions(1));
    EXPECT_NE(manager()->getArmatureData("hero"), nullptr);
    EXPECT_TRUE(manager()->getRelativeData("")->plistFiles.empty());
}

} // namespace
} // namespace engine::test

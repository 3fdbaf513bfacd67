// The director's two purges: the closed list its own purge runs after end(),
// step by step and in order, and the memory-warning list (purgeCachedData),
// its three entries first and then whatever registered; with what the steps
// really empty (bitmap-font configurations, the file-path cache).
#include "DirectorTest.h"

#include "label_nodes/CCLabelBMFont.h"
#include "platform/CCFileUtils.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::test;

namespace {

// The smallest font text these tests need: one glyph, id 65 with xadvance 8, which the last test
// reads back under key 65. No test here writes the page image probe.png, as only the configuration
// gets loaded.
const char* const kFont = "info face=\"Probe\" size=8\n"
                          "common lineHeight=8 base=7 scaleW=32 scaleH=16 pages=1\n"
                          "page id=0 file=\"probe.png\"\n"
                          "char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0\n";

// Gives each test a scratch directory and a list of the purge steps seen. The observer, the
// registered purges and the font cache outlive a single test, so TearDown has to undo them.
class DirectorPurgeTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        // The process id and the test name both go into the directory name, so tests running in
        // parallel processes do not write into or delete each other's files.
        dir =
            std::filesystem::temp_directory_path() / ("director-purge-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        // The observer holds this fixture's address and the registered callbacks hold references
        // to locals of a test body that has already returned. Both must go before anything can run
        // a purge again. Removing a name the test never registered is harmless.
        CCDirector::setPurgeStepObserver(nullptr);
        CCDirector::removeCachedDataPurge("test.first");
        CCDirector::removeCachedDataPurge("test.second");
        FNTConfigRemoveCache();
        DirectorTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    void record() {
        // Appends without clearing, so a test that purges twice clears steps in between to see the
        // second run alone.
        CCDirector::setPurgeStepObserver([this](const char* name) { steps.push_back(name); });
    }
    std::string write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = dir / name;
        // Lets a name carry a subdirectory, such as fonts/probe.fnt.
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    std::filesystem::path dir;
    std::vector<std::string> steps;
};

const std::vector<std::string> kMemoryWarningSteps = {
    "CCLabelBMFont::purgeCachedData",
    "CCTextureCache::removeUnusedTextures",
    "CCFileUtils::purgeCachedEntries",
};

TEST_F(DirectorPurgeTest, EndingTheDirectorRunsEveryPurgeStepOnceInOrder) {
    record();
    director->end();
    frame();
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "CCLabelBMFont::purgeCachedData",
                         "ccDrawFree",
                         "CCAnimationCache::purgeSharedAnimationCache",
                         "CCSpriteFrameCache::purgeSharedSpriteFrameCache",
                         "CCTextureCache::purgeSharedTextureCache",
                         "CCShaderCache::purgeSharedShaderCache",
                         "CCFileUtils::purgeFileUtils",
                         "CCConfiguration::purgeConfiguration",
                         "CCUserDefault::purgeSharedUserDefault",
                         "CCNotificationCenter::purgeNotificationCenter",
                         "ccGLInvalidateStateCache",
                     }));
    // A registration for memory warnings does not reach the director's purge.
    steps.clear();
    bool ran = false;
    CCDirector::addCachedDataPurge("test.first", [&] { ran = true; });
    // The first director has ended, so the pointer is fetched again. The observer is not set
    // again: the count of 11 below also shows that it outlasts the director.
    director = CCDirector::sharedDirector();
    director->end();
    frame();
    EXPECT_EQ(steps.size(), 11u);
    EXPECT_FALSE(ran);
}

TEST_F(DirectorPurgeTest, EndingTheDirectorEmptiesTheBitmapFontConfigurations) {
    const std::string font = write("fonts/probe.fnt", kFont);
    CCBMFontConfiguration* before = FNTConfigLoadFile(font.c_str());
    ASSERT_NE(before, nullptr);
    // Without this check the inequality below would prove nothing, since a loader that never
    // cached would also return a new pointer.
    ASSERT_EQ(FNTConfigLoadFile(font.c_str()), before) << "cached";
    // The extra reference also keeps the old address occupied. Were the object freed, the new
    // configuration could land at the same address and compare equal.
    before->retain(); // as a label would hold it
    director->end();
    frame();
    CCBMFontConfiguration* after = FNTConfigLoadFile(font.c_str());
    EXPECT_NE(after, nullptr);
    EXPECT_NE(after, before) << "the purge let the cached configuration go";
    before->release();
}

TEST_F(DirectorPurgeTest, MemoryWarningsRunTheDirectorsThreeThenTheRegisteredInOrder) {
    // The callbacks fill ran while the observer fills steps, so the test checks both the names
    // reported and the functions really called.
    std::vector<std::string> ran;
    CCDirector::addCachedDataPurge("test.first", [&] { ran.push_back("first"); });
    CCDirector::addCachedDataPurge("test.second", [&] { ran.push_back("second"); });
    record();
    director->purgeCachedData();
    std::vector<std::string> expected = kMemoryWarningSteps;
    // Five entries in all: the fixed three, then the two names in the order they were registered.
    expected.insert(expected.end(), {"test.first", "test.second"});
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));

    // Registering a name again keeps its place; a removed one is gone.
    steps.clear();
    ran.clear();
    // The new callback replaces the old one in the first slot, so ran starts with "first again"
    // and the step names are unchanged.
    CCDirector::addCachedDataPurge("test.first", [&] { ran.push_back("first again"); });
    director->purgeCachedData();
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(ran, (std::vector<std::string>{"first again", "second"}));
    steps.clear();
    ran.clear();
    CCDirector::removeCachedDataPurge("test.first");
    // An unknown name is ignored: the list below lacks test.first and nothing else, which leaves
    // four steps.
    CCDirector::removeCachedDataPurge("test.unknown");
    director->purgeCachedData();
    expected = kMemoryWarningSteps;
    expected.push_back("test.second");
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(ran, (std::vector<std::string>{"second"}));

    // The registrations belong to the process, not to one director.
    steps.clear();
    director->end();
    frame();
    director = CCDirector::sharedDirector();
    // Drops the steps recorded while the director ended, so that only the new director's
    // memory-warning run is compared. The expected list still ends with test.second, registered
    // under the old director.
    steps.clear();
    director->purgeCachedData();
    EXPECT_EQ(steps, expected);
}

TEST_F(DirectorPurgeTest, MemoryWarningsEmptyTheBitmapFontConfigurationsAndThePathCache) {
    const std::string font = write("fonts/probe.fnt", kFont);
    CCBMFontConfiguration* before = FNTConfigLoadFile(font.c_str());
    ASSERT_NE(before, nullptr);
    before->retain();

    // A name resolved through the first directory stays resolved there while
    // cached, even after the file moved to a directory searched later.
    const std::string first = (dir / "first").string() + "/";
    // Both directories end in a slash because the expected paths below are plain concatenations,
    // such as second + "probe.txt".
    const std::string second = (dir / "second").string() + "/";
    write("first/probe.txt", "1");
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    files->setSearchPaths({first});
    ASSERT_EQ(files->fullPathForFilename("probe.txt"), first + "probe.txt");
    // With the file gone from the first directory, a fresh search could only find the copy in the
    // second. An answer that still names the first must come from the cache.
    std::filesystem::remove(first + "probe.txt");
    write("second/probe.txt", "2");
    files->addSearchPath(second.c_str());
    ASSERT_EQ(files->fullPathForFilename("probe.txt"), first + "probe.txt") << "cached";

    director->purgeCachedData();
    // The same lookup now searches again, misses in the first directory and finds the file in the
    // second.
    EXPECT_EQ(files->fullPathForFilename("probe.txt"), second + "probe.txt");
    CCBMFontConfiguration* after = FNTConfigLoadFile(font.c_str());
    EXPECT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(before->m_pFontDefDictionary.at(65).xAdvance, 8) << "a held configuration stays whole";
    before->release();
}

} // namespace

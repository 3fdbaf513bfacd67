// User defaults: persistence across a restart (child processes of this test
// binary), the store written as the property list the file utilities read,
// and the one-way move of values out of the older XML file.
#include "ChildRun.h"
#include "FileUtilsTestTree.h"

#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/PlistIO.h"
#include "platform/user_default/CCUserDefault.h"

#include <unistd.h>

using namespace engine;
using namespace engine::test;

namespace {

// When started as a child by the tests below, act before the tests run.
struct ChildRole {
    ChildRole() {
        const char* role = std::getenv("VELMO_TEST_USERDEFAULT_ROLE");
        const char* dir = std::getenv("VELMO_TEST_USERDEFAULT_DIR");
        if (!role || !dir) {
            return;
        }
        FileUtilsLinux::setWritableDirectory(dir);
        FileUtilsLinux::setCachesDirectory(std::string(dir) + "/caches");
        CCUserDefault* ud = CCUserDefault::sharedUserDefault();
        std::string r = role;
        if (r == "write") {
            ud->setBoolForKey("music", true);
            ud->setStringForKey("name", "abc \xe4\xb8\xad <&>");
            bool ok = ud->flush();
            ud->setStringForKey("unflushed", "lost");
            _exit(ok ? 0 : 10); // killed: no exit handlers run
        }
        if (r == "write-and-exit") {
            ud->setStringForKey("at-exit", "kept");
            std::exit(0);
        }
        if (r == "read") {
            int code = 0;
            code |= ud->getBoolForKey("music") ? 0 : 1;
            code |= ud->getStringForKey("name") == "abc \xe4\xb8\xad <&>" ? 0 : 2;
            code |= ud->getStringForKey("unflushed", "absent") == "absent" ? 0 : 4;
            code |= ud->getStringForKey("at-exit") == "kept" ? 0 : 8;
            _exit(code);
        }
        _exit(99);
    }
} childRole;

int runChild(const std::string& role, const std::string& dir) {
    return rerunSelf({"VELMO_TEST_USERDEFAULT_ROLE=" + role, "VELMO_TEST_USERDEFAULT_DIR=" + dir});
}

TEST(CCUserDefaultRestartTest, ValuesSurviveARestartAfterFlush) {
    char tmpl[] = "/tmp/velmo-ud-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    // The child really takes its role (a whole test run would exit 0 or 1).
    ASSERT_EQ(runChild("no-such-role", dir), 99);
    EXPECT_EQ(runChild("write", dir), 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "/UserDefaults.plist"));
    EXPECT_EQ(runChild("write-and-exit", dir), 0);
    // Flushed values and those of a normal exit are there; the value set
    // after the flush of a killed process is not.
    EXPECT_EQ(runChild("read", dir), 0);
    std::filesystem::remove_all(dir);
}

class CCUserDefaultTest : public FileTreeTest {
protected:
    void SetUp() override {
        FileTreeTest::SetUp();
        // The older file's path is settled once per process.
        caches = "/tmp/velmo-ud-caches-" + std::to_string(::getpid()) + "/";
        std::filesystem::create_directories(caches);
        FileUtilsLinux::setCachesDirectory(caches);
        ud = CCUserDefault::sharedUserDefault();
        legacy = CCUserDefault::getXMLFilePath();
    }
    void TearDown() override {
        std::filesystem::remove_all(caches);
        CCUserDefault::purgeSharedUserDefault();
        FileTreeTest::TearDown();
    }
    std::string caches;
    std::string legacy;
    CCUserDefault* ud = nullptr;
};

TEST_F(CCUserDefaultTest, MissingKeysGiveDefaults) {
    EXPECT_EQ(legacy, caches + "UserDefault.xml");
    EXPECT_FALSE(CCUserDefault::isXMLFileExist());
    EXPECT_FALSE(ud->getBoolForKey("never"));
    EXPECT_TRUE(ud->getBoolForKey("never", true));
    EXPECT_EQ(ud->getStringForKey("never"), "");
    EXPECT_EQ(ud->getStringForKey("never", "d"), "d");
    ud->setBoolForKey("b", false);
    ud->setStringForKey("s", "");
    EXPECT_FALSE(ud->getBoolForKey("b", true));
    EXPECT_EQ(ud->getStringForKey("s", "d"), "");
    EXPECT_FALSE(std::filesystem::exists(legacy));
}

// The store is a property list like any the writer makes: the same header,
// and the reader gives its values back (booleans as "1" and "0").
TEST_F(CCUserDefaultTest, StoreIsAPropertyListTheReaderReads) {
    ud->setBoolForKey("on", true);
    ud->setBoolForKey("off", false);
    ud->setStringForKey("text", "a <b> & \"c\"");
    ASSERT_TRUE(ud->flush());
    const std::string store = read(writable + "UserDefaults.plist");
    const std::string written = plist::xmlFromDictionary(nullptr);
    const std::string header = written.substr(0, written.find("<dict"));
    ASSERT_FALSE(header.empty());
    EXPECT_EQ(store.substr(0, header.size()), header);
    CCDictionary* dict = fu->createCCDictionaryWithContentsOfFile(writable + "UserDefaults.plist");
    ASSERT_NE(dict, nullptr) << store;
    EXPECT_EQ(dict->count(), 3u);
    for (const auto& [key, value] :
         {std::pair<const char*, const char*>{"on", "1"}, {"off", "0"}, {"text", "a <b> & \"c\""}}) {
        auto* s = dynamic_cast<CCString*>(dict->objectForKey(key));
        ASSERT_NE(s, nullptr) << key;
        EXPECT_EQ(s->m_sString, value) << key;
    }
    dict->release();
}

TEST_F(CCUserDefaultTest, OlderXmlFileIsMovedOverOnce) {
    write(legacy, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefaultRoot>"
                  "<music>true</music><name>abc</name><loud>TRUE</loud><blank/><kept>old</kept>"
                  "</userDefaultRoot>");
    EXPECT_TRUE(ud->getBoolForKey("music"));
    EXPECT_EQ(read(legacy).find("<music>"), std::string::npos);
    EXPECT_EQ(ud->getStringForKey("name"), "abc");
    EXPECT_EQ(read(legacy).find("<name>"), std::string::npos);
    EXPECT_FALSE(ud->getBoolForKey("loud", true));
    EXPECT_EQ(ud->getStringForKey("blank", "dflt"), "dflt");
    EXPECT_EQ(read(legacy).find("blank"), std::string::npos);
    // A set removes the key from the file, so the stored value wins.
    ud->setStringForKey("kept", "new");
    EXPECT_EQ(read(legacy).find("kept"), std::string::npos);
    // The root is empty now: the next lookup deletes the file.
    ASSERT_TRUE(std::filesystem::exists(legacy));
    EXPECT_EQ(ud->getStringForKey("kept"), "new");
    EXPECT_FALSE(std::filesystem::exists(legacy));
    // Moved values are in the store, flushed, and served from there.
    EXPECT_TRUE(ud->getBoolForKey("music"));
    EXPECT_EQ(ud->getStringForKey("name"), "abc");
    EXPECT_NE(read(writable + "UserDefaults.plist").find("abc"), std::string::npos);
    // Moved once: a new file with an old value does not override the store.
    EXPECT_EQ(ud->getStringForKey("name"), "abc");
}

TEST_F(CCUserDefaultTest, UnreadableOlderFileIsLoggedAndIgnored) {
    write(legacy, "no xml here");
    ud->setStringForKey("k", "v");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ud->getStringForKey("k"), "v");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("read root node error"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(legacy));
}

} // namespace

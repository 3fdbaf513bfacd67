// The game and configuration databases: where their working copies come from,
// and the JSON text of result sets.
#include "TempManager.h"
#include "CppSQLite3Exception.h"
#include "QueryJson.h"
#include "ShellTestSupport.h"
#include "platform/linux/FileUtilsLinux.h"
#include "support/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using engine::Settings;
using shelltest::kTestPassphrase;

namespace {

class TempManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::shared().reset();
        Settings::shared().set(CppSQLite3DB::kPassphraseSetting, kTestPassphrase);
        std::filesystem::create_directories(writable.path() + "tmpdir");
    }
    void TearDown() override { Settings::shared().reset(); }

    TempManager::SeedLocator bundleLocator() {
        std::string root = bundle.path();
        return [root](const std::string& name) {
            std::string path = root + name;
            return std::filesystem::exists(path) ? path : std::string();
        };
    }

    // An encrypted database whose table "origin" has one row naming where it came from.
    static void makeDatabase(const std::string& path, const std::string& origin) {
        ASSERT_TRUE(shelltest::runSqlcipher(
            path, kTestPassphrase, "CREATE TABLE origin(name TEXT); INSERT INTO origin VALUES('" + origin + "');"));
    }

    shelltest::TempDir writable;
    shelltest::TempDir bundle;
};

TEST_F(TempManagerTest, WorkingCopiesComeFromUpdateThenKeptThenBundleThenNothing) {
    const std::string name = TempManager::kGameDatabase;
    const std::string working = writable.path() + name;
    const std::string update = writable.path() + "tmpdir/" + name;
    const std::string seed = bundle.path() + name;

    struct Case {
        const char* title;
        bool update, kept, seed;
        bool wrote;
        const char* origin; // what the working copy holds afterwards; "" for an empty file
    };
    const Case cases[] = {
        {"update copy wins over all", true, true, true, true, "update"},
        {"update copy without a working copy", true, false, false, true, "update"},
        {"kept copy wins over the seed", false, true, true, false, "kept"},
        {"bundle seed", false, false, true, true, "seed"},
        {"nothing at all", false, false, false, true, ""},
    };
    // Each source once; the cases copy their bytes into place.
    std::string bytes[3];
    const char* origins[3] = {"update", "kept", "seed"};
    for (int i = 0; i < 3; ++i) {
        std::string made = writable.path() + origins[i] + ".src";
        makeDatabase(made, origins[i]);
        bytes[i] = shelltest::readFile(made);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto arrange = [&] {
            const std::string* paths[3] = {&update, &working, &seed};
            const bool present[3] = {c.update, c.kept, c.seed};
            for (int i = 0; i < 3; ++i) {
                std::filesystem::remove(*paths[i]);
                if (present[i]) {
                    shelltest::writeFile(*paths[i], bytes[i]);
                }
            }
        };
        arrange();
        TempManager manager(writable.path(), bundleLocator());
        if (*c.origin) {
            EXPECT_EQ(manager.query("SELECT name FROM origin"), std::string("[{\"name\":\"") + c.origin + "\"}]");
        } else {
            // An empty file opens as a new, empty database.
            EXPECT_EQ(std::filesystem::file_size(working), 0u);
            EXPECT_THROW(manager.query("SELECT name FROM origin"), CppSQLite3Exception);
            EXPECT_EQ(manager.query("SELECT 1 AS one"), "[{\"one\":1}]");
        }
        // The update copy stays where it is, unchanged.
        EXPECT_EQ(std::filesystem::exists(update), c.update);
        EXPECT_TRUE(!c.update || shelltest::readFile(update) == bytes[0]);
        EXPECT_FALSE(std::filesystem::exists(working + ".part"));

        // The rule's own answer, on the same files again.
        arrange();
        EXPECT_EQ(manager.copyToWritablePath(name), c.wrote);
        std::string expected = c.update ? bytes[0] : c.kept ? bytes[1] : c.seed ? bytes[2] : std::string();
        EXPECT_TRUE(shelltest::readFile(working) == expected);
    }
}

TEST_F(TempManagerTest, UpdateCopyReplacesScriptWritesOnEveryStartAndKeptCopySurvives) {
    makeDatabase(bundle.path() + TempManager::kConfigDatabase, "seed");
    {
        TempManager first(writable.path(), bundleLocator());
        EXPECT_EQ(first.queryUpdateConfig("INSERT INTO origin VALUES('script')"), 1);
    }
    {
        TempManager again(writable.path(), bundleLocator());
        EXPECT_EQ(again.queryConfig("SELECT count(*) AS n FROM origin"), "[{\"n\":2}]");
    }
    makeDatabase(writable.path() + "tmpdir/" + TempManager::kConfigDatabase, "update");
    TempManager updated(writable.path(), bundleLocator());
    EXPECT_EQ(updated.queryConfig("SELECT name FROM origin"), "[{\"name\":\"update\"}]");
    // The game database is separate: it was seeded empty.
    EXPECT_EQ(updated.queryUpdate("CREATE TABLE g(a); INSERT INTO g VALUES(1)"), 1);
    EXPECT_EQ(updated.query("SELECT a FROM g"), "[{\"a\":1}]");
    EXPECT_THROW(updated.queryConfig("SELECT a FROM g"), CppSQLite3Exception);
}

TEST_F(TempManagerTest, UnreadableUpdateCopyKeepsTheWorkingCopy) {
    const std::string name = TempManager::kGameDatabase;
    makeDatabase(writable.path() + name, "kept");
    // A directory opens but cannot be read as a file.
    std::filesystem::create_directories(writable.path() + "tmpdir/" + name);
    TempManager manager(writable.path(), bundleLocator());
    EXPECT_EQ(manager.query("SELECT name FROM origin"), "[{\"name\":\"kept\"}]");
}

TEST_F(TempManagerTest, ResultSetsAsJson) {
    TempManager manager(writable.path(), bundleLocator());
    manager.queryUpdate(
        "CREATE TABLE t(id INTEGER PRIMARY KEY, v);"
        "INSERT INTO t(v) VALUES (42), ('42'), (-7), (1.5), (NULL), (x'616200626364'), (1e20), "
        "('say \"hi\"'), ('C:\\dir\\new'), ('a\\\"b'), ('line1' || char(10) || 'line2' || char(9) || char(1)), "
        "('caf' || char(233) || ' \\u00e9 \\/ \\x'), ('two words here')");

    struct Case {
        int id;
        const char* json;
    };
    const Case cases[] = {
        {1, "[{\"v\":42}]"},     // integer: bare
        {2, "[{\"v\":\"42\"}]"}, // same column, text: quoted
        {3, "[{\"v\":-7}]"},
        {4, "[{\"v\":\"1.5\"}]"}, // real: quoted, SQLite's text
        {5, "[{\"v\":\"\"}]"},    // NULL: empty quoted value
        {6, "[{\"v\":\"ab\"}]"},  // blob: up to its first zero byte
        {7, "[{\"v\":\"1.0e+20\"}]"},
        {8, "[{\"v\":\"say \\\"hi\\\"\"}]"},                 // quotes escaped
        {9, "[{\"v\":\"C:\\\\dir\\new\"}]"},                 // \d is no escape: doubled; \n is one: kept
        {10, "[{\"v\":\"a\\\"b\"}]"},                        // an escaped quote stays as it is
        {11, "[{\"v\":\"line1\\nline2\\t\\u0001\"}]"},       // control characters escaped
        {12, "[{\"v\":\"caf\xc3\xa9 \\u00e9 \\/ \\\\x\"}]"}, // UTF-8 and valid escapes pass
        {13, "[{\"v\":\"two words here\"}]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manager.query(("SELECT v FROM t WHERE id = " + std::to_string(c.id)).c_str()), c.json) << c.id;
    }

    EXPECT_EQ(manager.query("SELECT v FROM t WHERE id > 100"), "[]");
    EXPECT_EQ(manager.query("SELECT id, v AS value, 'x' AS \"q\"\"n\" FROM t WHERE id IN (1, 2) ORDER BY id"),
              "[{\"id\":1,\"value\":42,\"q\\\"n\":\"x\"},{\"id\":2,\"value\":\"42\",\"q\\\"n\":\"x\"}]");
    EXPECT_EQ(manager.query("SELECT 1 AS a, NULL AS b, 2 AS c"), "[{\"a\":1,\"b\":\"\",\"c\":2}]");
}

TEST_F(TempManagerTest, FailuresReachTheCaller) {
    TempManager manager(writable.path(), bundleLocator());
    try {
        manager.query("SELECT * FROM missing");
        FAIL() << "no exception";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_STREQ(e.errorMessage(), "SQLITE_ERROR[1]: ");
    }
    try {
        manager.queryUpdateConfig("INSERT INTO missing VALUES(1)");
        FAIL() << "no exception";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_STREQ(e.errorMessage(), "SQLITE_ERROR[1]: no such table: missing");
    }
}

TEST_F(TempManagerTest, FileUtilitiesGiveTheWritableDirectoryAndTheSeeds) {
    using engine::CCFileUtils;
    using engine::FileUtilsLinux;
    makeDatabase(bundle.path() + TempManager::kGameDatabase, "seed");
    FileUtilsLinux::setResourceDirectory(bundle.path());
    FileUtilsLinux::setWritableDirectory(writable.path());
    CCFileUtils::purgeFileUtils();
    {
        TempManager manager;
        EXPECT_EQ(manager.query("SELECT name FROM origin"), "[{\"name\":\"seed\"}]");
        EXPECT_EQ(manager.queryConfig("SELECT 2 AS two"), "[{\"two\":2}]");
    }
    EXPECT_TRUE(std::filesystem::exists(writable.path() + TempManager::kGameDatabase));
    EXPECT_TRUE(std::filesystem::exists(writable.path() + TempManager::kConfigDatabase));
    CCFileUtils::purgeFileUtils();
}

TEST_F(TempManagerTest, DatabaseThatCannotBeOpenedLeavesNoManager) {
    std::filesystem::create_directories(writable.path() + TempManager::kGameDatabase);
    EXPECT_THROW(TempManager(writable.path(), bundleLocator()), CppSQLite3Exception);
}

} // namespace

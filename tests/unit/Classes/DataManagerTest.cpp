// The hero-data database: its file name against Python's MD5, seeding from
// the search paths, the second key K, the state before init, JSON values that
// stay valid JSON, failures with the wrapper's texts, and re-init.
#include "DataManager.h"
#include "CppSQLite3Exception.h"
#include "ShellTestSupport.h"
#include "support/Settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>

using engine::Settings;
using shelltest::kTestPassphrase;

namespace {

// Tests the manager that keeps hero data in an encrypted database, with Python's MD5 as the
// independent reference for names and keys. The fixture stores the passphrase and these three key
// parts in the shared settings and works out the expected key from them. It holds two directories:
// bundle, where seeds are placed, and documents, where the manager keeps its working files. A
// typical test makes a seed or leaves it out, calls init with three numbers and then queries. The
// last two numbers choose the seed, and all three choose the working file.
const char* const kHeroParts[3] = {"ab3De7G", "h1Jk5Mn", "pQ9rSt2"};

// md5 computed by Python, upper-cased: an independent check of the name and K.
std::string pythonUpperMd5(const std::string& text) {
    // The text travels as a quoted argument, not as part of the Python source, so its characters
    // cannot change the script.
    std::string command =
        "python3 -c 'import hashlib,sys; print(hashlib.md5(sys.argv[1].encode()).hexdigest().upper())' " +
        shelltest::shellQuote(text);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return {};
    }
    // 32 digits, a newline and the terminator need 34 bytes, so one read takes the whole line.
    char line[64] = {};
    std::string out = std::fgets(line, sizeof line, pipe) ? line : "";
    pclose(pipe);
    if (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

class DataManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::shared().reset();
        Settings::shared().set(CppSQLite3DB::kPassphraseSetting, kTestPassphrase);
        for (int i = 0; i < 3; ++i) {
            Settings::shared().set(DataManager::kKeyPartSettings[i], kHeroParts[i]);
        }
        // The parts are joined in order with nothing between them, so swapping two would give
        // another key.
        key = pythonUpperMd5(std::string(kHeroParts[0]) + kHeroParts[1] + kHeroParts[2]);
        // Without a working python3 the helper returns an empty string; stopping here keeps that
        // from looking like a wrong key.
        ASSERT_EQ(key.size(), 32u);
    }
    void TearDown() override { Settings::shared().reset(); }

    DataManager::SeedLocator bundleLocator() {
        std::string root = bundle.path();
        // The root is captured by value, so the locator does not depend on the fixture. An empty
        // result means that there is no such seed.
        return [root](const std::string& name) {
            std::string path = root + name;
            return std::filesystem::exists(path) ? path : std::string();
        };
    }

    // A seed keyed with K only, holding the table hero(name, level).
    void makeSeed(const std::string& name, const std::string& sql, const std::string& seedKey) {
        // A failed assertion leaves only this helper; the test is marked as failed but its body
        // goes on.
        ASSERT_TRUE(shelltest::runSqlcipher(bundle.path() + name, seedKey, sql));
    }

    shelltest::TempDir documents;
    shelltest::TempDir bundle;
    std::string key;
};

TEST_F(DataManagerTest, FileNamesMatchPythonForOrdinaryAndExtremeNumbers) {
    // Negative numbers keep their sign, as in HERO_DATA_-1_-20_7. Three times INT_MIN gives the
    // longest text, 45 characters.
    const int cases[][3] = {
        {1, 2, 3}, {0, 0, 0}, {-1, -20, 7}, {INT_MAX, INT_MIN, INT_MAX}, {INT_MIN, INT_MIN, INT_MIN}};
    for (const auto& c : cases) {
        std::string text =
            "HERO_DATA_" + std::to_string(c[0]) + "_" + std::to_string(c[1]) + "_" + std::to_string(c[2]);
        EXPECT_EQ(DataManager::databaseName(c[0], c[1], c[2]), pythonUpperMd5(text)) << text;
    }
    EXPECT_EQ(DataManager::seedName(INT_MIN, INT_MAX), "data_-2147483648_2147483647.velmo");
    EXPECT_EQ(DataManager::derivedKey(), key);
}

TEST_F(DataManagerTest, BeforeInitQueriesAnswerEmptyAndUpdatesZero) {
    DataManager manager(documents.path(), bundleLocator());
    testing::internal::CaptureStdout();
    EXPECT_EQ(manager.query("SELECT * FROM nothing"), "[]");
    EXPECT_EQ(manager.queryUpdate("DELETE FROM nothing"), 0);
    // Each refused call prints its own line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Data Not Inited\nData Not Inited\n");
    EXPECT_FALSE(manager.isInitialised());
}

TEST_F(DataManagerTest, SeedKeyedWithKOpensAndRowsSurviveARestart) {
    makeSeed(DataManager::seedName(2, 3),
             "CREATE TABLE hero(name TEXT, level INTEGER); INSERT INTO hero VALUES('a\"b\\q', 7);", key);
    // The working file's name depends on all three numbers, the seed's name only on 2 and 3.
    const std::string file = documents.path() + DataManager::databaseName(1, 2, 3);
    {
        // The scope ends the first manager, so the later one has to find the rows in the file.
        DataManager manager(documents.path(), bundleLocator());
        testing::internal::CaptureStdout();
        manager.init(1, 2, 3);
        // init prints this line when it copies a seed; the restart below expects no output, which
        // shows that nothing was copied.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Copy DB File:" + bundle.path() + DataManager::seedName(2, 3) + "\n");
        ASSERT_TRUE(manager.isInitialised());
        // A quote is escaped and a stray backslash doubled: valid JSON.
        EXPECT_EQ(manager.query("SELECT * FROM hero"), R"([{"name":"a\"b\\q","level":7}])");
        EXPECT_EQ(manager.queryUpdate("INSERT INTO hero VALUES('new', 1)"), 1);
    }
    ASSERT_TRUE(std::filesystem::exists(file));
    // A newer seed never replaces the file that is there.
    std::filesystem::remove(bundle.path() + DataManager::seedName(2, 3));
    // The old seed had to go first, since CREATE TABLE would fail where hero already exists. This
    // one has no rows, so a replaced working file would count 0 and not 2.
    makeSeed(DataManager::seedName(2, 3), "CREATE TABLE hero(name TEXT, level INTEGER);", key);
    DataManager restarted(documents.path(), bundleLocator());
    testing::internal::CaptureStdout();
    restarted.init(1, 2, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // One row came from the seed and one from the INSERT before the restart.
    EXPECT_EQ(restarted.query("SELECT count(*) AS n FROM hero"), R"([{"n":2}])");
    // Another first number: the same seed, another file.
    restarted.init(9, 2, 3);
    EXPECT_EQ(restarted.query("SELECT count(*) AS n FROM hero"), R"([{"n":0}])");
    EXPECT_TRUE(std::filesystem::exists(documents.path() + DataManager::databaseName(9, 2, 3)));
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(DataManagerTest, SeedKeyedWithThePassphraseOnlyFailsAtItsFirstStatement) {
    makeSeed(DataManager::seedName(4, 5), "CREATE TABLE hero(name TEXT);", kTestPassphrase);
    DataManager manager(documents.path(), bundleLocator());
    testing::internal::CaptureStdout();
    // init does not throw although the key does not fit: the mismatch shows when a statement first
    // reads the file.
    manager.init(1, 4, 5);
    testing::internal::GetCapturedStdout();
    try {
        manager.query("SELECT * FROM hero");
        FAIL() << "a database keyed otherwise opened";
    } catch (const CppSQLite3Exception& e) {
        // 26 is SQLITE_NOTADB, SQLite's answer when the file cannot be read with the given key.
        EXPECT_EQ(e.errorCode(), 26) << e.errorMessage();
    }
}

TEST_F(DataManagerTest, FailuresCarryTheWrapperTexts) {
    DataManager manager(documents.path(), bundleLocator());
    testing::internal::CaptureStdout();
    manager.init(1, 6, 6); // no seed: an empty, new database
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(manager.isInitialised());
    struct Case {
        bool update;
        const char* sql;
        const char* message;
    };
    // The same missing table gives two texts: query fails while preparing, without a detail, and
    // queryUpdate carries SQLite's own message.
    const Case cases[] = {
        {false, "SELECT * FROM t", "SQLITE_ERROR[1]: "},
        {true, "DELETE FROM t", "SQLITE_ERROR[1]: no such table: t"},
    };
    for (const Case& c : cases) {
        try {
            // The casts to void give both branches one type, as the calls return a number and a
            // string.
            c.update ? (void)manager.queryUpdate(c.sql) : (void)manager.query(c.sql);
            // Unlike FAIL, this lets the remaining case run.
            ADD_FAILURE() << c.sql;
        } catch (const CppSQLite3Exception& e) {
            EXPECT_STREQ(e.errorMessage(), c.message) << c.sql;
        }
    }
}

TEST_F(DataManagerTest, MissingKeyPartRefusesInitAndLeavesItUninitialised) {
    // The other two parts could still be joined and hashed, so init has to notice the empty one
    // itself.
    Settings::shared().set(DataManager::kKeyPartSettings[1], "");
    DataManager manager(documents.path(), bundleLocator());
    testing::internal::CaptureStdout();
    EXPECT_THROW(manager.init(1, 2, 3), CppSQLite3Exception);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(manager.isInitialised());
    // After the failed init the manager answers as it did before any init.
    EXPECT_EQ(manager.queryUpdate("DELETE FROM t"), 0);
}

TEST_F(DataManagerTest, ReInitClosesTheEarlierConnection) {
    DataManager manager(documents.path(), bundleLocator());
    testing::internal::CaptureStdout();
    manager.init(1, 7, 7);
    testing::internal::GetCapturedStdout();
    // Taken after the first init, so the count already includes one open connection.
    const int before = shelltest::openDescriptorCount();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 5; ++i) {
        // If the earlier connection stayed open, each round would add at least one descriptor.
        manager.init(1, 7, 7);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(shelltest::openDescriptorCount(), before);
    EXPECT_EQ(manager.query("SELECT 1 AS one"), R"([{"one":1}])");
}

} // namespace

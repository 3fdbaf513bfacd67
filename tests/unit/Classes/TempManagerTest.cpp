// The game and configuration databases: where their working copies come from
// (an update copy put in place once, then kept with what the scripts wrote),
// what a kill during the copy leaves, and the JSON text of result sets.
#include "TempManager.h"
#include "ChildRun.h"
#include "CppSQLite3Exception.h"
#include "QueryJson.h"
#include "ShellTestSupport.h"
#include "md5.h"
#include "platform/linux/FileUtilsLinux.h"
#include "support/Settings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

using engine::Settings;

namespace {

namespace fs = std::filesystem;

// The databases' key here: a raw key, which SQLCipher takes as it is. A
// passphrase would be stretched into a key at every open, a tenth of a
// second in the sanitizer tree, and these tests open databases by the
// hundred; the passphrase's own path is CppSQLite3Test's.
const std::string kRawKey = "x'2DD29CA851E7B56E4697B0E1F08507293D761A05CE4D1B628663F411A8086D99'";

// Started as a child by the kill tests below: a start's copy of the game
// database in the directory given, which writes one byte to the descriptor
// given as it begins and, given a step, ends itself by SIGKILL once the copy
// has done that step.
struct CopyChild {
    CopyChild() {
        const char* dir = std::getenv("VELMO_TEST_TEMPMANAGER_DIR");
        if (!dir) {
            return;
        }
        Settings::shared().set(CppSQLite3DB::kPassphraseSetting, kRawKey);
        static std::string killAt;
        if (const char* step = std::getenv("VELMO_TEST_TEMPMANAGER_KILL_AT")) {
            killAt = step;
            TempManager::setCopyStepHookForTesting([](const char* done) {
                if (killAt == done) {
                    ::raise(SIGKILL);
                }
            });
        }
        if (const char* ready = std::getenv("VELMO_TEST_TEMPMANAGER_READY_FD")) {
            const char byte = 1;
            (void)!::write(std::atoi(ready), &byte, 1);
        }
        try {
            TempManager manager(dir, nullptr);
        } catch (const CppSQLite3Exception&) {
            _exit(2);
        }
        _exit(0); // no test of this binary runs in the child
    }
} copyChild;

// The record a working copy keeps of the update copy it came from: the
// digest of its bytes, one line. Stored, so a format change would put every
// player's update copy in place again.
std::string recordOf(const std::string& bytes) { return md5(bytes) + "\n"; }

class TempManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::shared().reset();
        Settings::shared().set(CppSQLite3DB::kPassphraseSetting, kRawKey);
        fs::create_directories(writable.path() + "tmpdir");
    }
    void TearDown() override { Settings::shared().reset(); }

    TempManager::SeedLocator bundleLocator() {
        std::string root = bundle.path();
        return [root](const std::string& name) {
            std::string path = root + name;
            return fs::exists(path) ? path : std::string();
        };
    }

    // An encrypted database whose table "origin" has one row naming where it
    // came from, and fillerRows rows of 1000 random bytes after it.
    static void makeDatabase(const std::string& path, const std::string& origin, int fillerRows = 0) {
        std::string sql = "CREATE TABLE origin(name TEXT); INSERT INTO origin VALUES('" + origin + "');";
        if (fillerRows > 0) {
            sql += "CREATE TABLE filler(b BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                   "WHERE i < " +
                   std::to_string(fillerRows) + ") INSERT INTO filler SELECT randomblob(1000) FROM n;";
        }
        ASSERT_TRUE(shelltest::runSqlcipher(path, "", "PRAGMA key = \"" + kRawKey + "\"; " + sql));
    }
    // Such a database's bytes, its file gone.
    static std::string madeBytes(const std::string& path, const std::string& origin, int fillerRows = 0) {
        makeDatabase(path, origin, fillerRows);
        std::string bytes = shelltest::readFile(path);
        fs::remove(path);
        return bytes;
    }

    std::string working(const char* name = TempManager::kGameDatabase) const { return writable.path() + name; }
    std::string update(const char* name = TempManager::kGameDatabase) const {
        return writable.path() + "tmpdir/" + name;
    }
    std::string record(const char* name = TempManager::kGameDatabase) const {
        return working(name) + TempManager::kUpdateRecordSuffix;
    }

    shelltest::TempDir writable;
    shelltest::TempDir bundle;
};

// What a database file holds as a start that keeps it would open it: its
// origin row, "" when it has none, or why it does not open whole.
std::string originOf(const std::string& path) {
    try {
        CppSQLite3DB db;
        db.open(path.c_str());
        CppSQLite3Query check = db.execQuery("PRAGMA integrity_check");
        const std::string verdict = check.fieldValue(0);
        if (verdict != "ok") {
            return "not whole: " + verdict;
        }
        CppSQLite3Query origin = db.execQuery("SELECT name FROM origin");
        return origin.eof() ? std::string() : std::string(origin.fieldValue(0));
    } catch (const CppSQLite3Exception& e) {
        return std::string("does not open: ") + e.errorMessage();
    }
}

TEST_F(TempManagerTest, AnUpdateCopyIsPutInPlaceWhenTheWorkingCopyDidNotComeFromIt) {
    const std::string update0 = madeBytes(writable.path() + "u.src", "update");
    const std::string other = madeBytes(writable.path() + "o.src", "other update");
    const std::string kept = madeBytes(writable.path() + "k.src", "kept");
    const std::string seed = madeBytes(writable.path() + "s.src", "seed");

    enum Source { kNone, kUpdate, kOther, kKept, kSeed, kEmpty };
    struct Case {
        const char* title;
        bool update, kept, seed;
        const char* record; // the record beside the working copy: nullptr for none
        bool wrote;
        Source after;       // what the working copy holds afterwards
        Source recordAfter; // the update copy the record names afterwards
    };
    const std::string updateRecord = recordOf(update0), otherRecord = recordOf(other);
    const Case cases[] = {
        {"first start after an update (or after a client that kept no record)", true, true, true, nullptr, true,
         kUpdate, kUpdate},
        {"the update copy is in place: the scripts' copy stays", true, true, true, updateRecord.c_str(), false, kKept,
         kUpdate},
        {"a new update copy", true, true, false, otherRecord.c_str(), true, kUpdate, kUpdate},
        {"a record of another shape", true, true, false, "not a digest\n", true, kUpdate, kUpdate},
        {"a record without its working copy", true, false, false, updateRecord.c_str(), true, kUpdate, kUpdate},
        {"an update copy without a working copy", true, false, true, nullptr, true, kUpdate, kUpdate},
        {"no update copy: the kept copy wins over the seed", false, true, true, updateRecord.c_str(), false, kKept,
         kUpdate},
        // A record of an update copy the seed is not: gone, so that copy is
        // put in place should it come back.
        {"the bundle seed", false, false, true, updateRecord.c_str(), true, kSeed, kNone},
        {"nothing at all", false, false, false, nullptr, true, kEmpty, kNone},
    };
    auto bytesOf = [&](Source source) {
        switch (source) {
        case kUpdate: return update0;
        case kOther: return other;
        case kKept: return kept;
        case kSeed: return seed;
        default: return std::string();
        }
    };
    const std::string name = TempManager::kGameDatabase;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto arrange = [&] {
            for (const std::string& path : {update(), working(), bundle.path() + name, record()}) {
                fs::remove(path);
            }
            if (c.update) {
                shelltest::writeFile(update(), update0);
            }
            if (c.kept) {
                shelltest::writeFile(working(), kept);
            }
            if (c.seed) {
                shelltest::writeFile(bundle.path() + name, seed);
            }
            if (c.record) {
                shelltest::writeFile(record(), c.record);
            }
        };
        auto holds = [&] {
            EXPECT_TRUE(shelltest::readFile(working()) == bytesOf(c.after));
            EXPECT_EQ(fs::exists(record()), c.recordAfter != kNone);
            if (c.recordAfter != kNone) {
                EXPECT_EQ(shelltest::readFile(record()), recordOf(bytesOf(c.recordAfter)));
            }
            // The update copy stays where it is, unchanged; no temporary is left.
            EXPECT_TRUE(!c.update || shelltest::readFile(update()) == update0);
            for (const auto& entry : fs::directory_iterator(writable.path())) {
                EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
            }
        };
        arrange();
        TempManager manager(writable.path(), bundleLocator());
        holds();
        // The rule's own answer, on the same files again.
        arrange();
        EXPECT_EQ(manager.copyToWritablePath(name), c.wrote);
        holds();
    }
    // What was put in place opens: the seed's rows, and an empty file as a
    // new, empty database.
    shelltest::writeFile(bundle.path() + name, seed);
    fs::remove(working());
    fs::remove(update());
    EXPECT_EQ(TempManager(writable.path(), bundleLocator()).query("SELECT name FROM origin"), "[{\"name\":\"seed\"}]");
    fs::remove(working());
    fs::remove(bundle.path() + name);
    TempManager empty(writable.path(), bundleLocator());
    EXPECT_EQ(fs::file_size(working()), 0u);
    EXPECT_THROW(empty.query("SELECT name FROM origin"), CppSQLite3Exception);
    EXPECT_EQ(empty.query("SELECT 1 AS one"), "[{\"one\":1}]");
}

// A game that ships its databases in an update, played over many starts:
// each start after the first keeps what the scripts wrote, for the game and
// the configuration database alike, until an update ships another copy,
// which replaces it once. A download directory wiped (a new application
// version) keeps the working copies; refilled with the copy already in
// place, it still does.
TEST_F(TempManagerTest, ScriptWritesSurviveLaterStartsUntilAnUpdateShipsAnotherCopy) {
    struct Database {
        const char* name;
        std::string (TempManager::*query)(const char*);
        int (TempManager::*update)(const char*);
    };
    const Database databases[] = {
        {TempManager::kGameDatabase, &TempManager::query, &TempManager::queryUpdate},
        {TempManager::kConfigDatabase, &TempManager::queryConfig, &TempManager::queryUpdateConfig}};
    auto ship = [&](const std::string& origin) {
        for (const Database& db : databases) {
            fs::remove(update(db.name));
            makeDatabase(update(db.name), origin);
        }
    };
    // One start: where each database came from and how many rows the
    // scripts wrote into it, then (play) one row more.
    auto start = [&](const std::string& step, const std::string& origin, int rows, bool play) {
        SCOPED_TRACE(step);
        TempManager manager(writable.path(), bundleLocator());
        for (const Database& db : databases) {
            EXPECT_EQ((manager.*db.query)("SELECT (SELECT name FROM origin WHERE name <> '+') AS origin, "
                                          "(SELECT count(*) FROM origin WHERE name = '+') AS rows"),
                      "[{\"origin\":\"" + origin + "\",\"rows\":" + std::to_string(rows) + "}]")
                << db.name;
            if (play) {
                EXPECT_EQ((manager.*db.update)("INSERT INTO origin VALUES('+')"), 1);
            }
        }
    };
    for (const Database& db : databases) {
        makeDatabase(bundle.path() + db.name, "seed");
    }
    start("the bundle seed", "seed", 0, true);
    start("a start keeps the seed's copy", "seed", 1, false);

    ship("1.0.1");
    start("the first start after the update", "1.0.1", 0, true);
    for (int later = 1; later <= 3; ++later) {
        start("start " + std::to_string(later) + " after the update", "1.0.1", later, true);
    }

    ship("1.0.2");
    std::vector<std::string> shipped;
    for (const Database& db : databases) {
        shipped.push_back(shelltest::readFile(update(db.name)));
    }
    start("the first start after the second update", "1.0.2", 0, true);
    start("the next start keeps it", "1.0.2", 1, false);

    fs::remove_all(writable.path() + "tmpdir");
    start("the download directory wiped", "1.0.2", 1, false);
    fs::create_directories(writable.path() + "tmpdir");
    for (size_t i = 0; i < shipped.size(); ++i) {
        shelltest::writeFile(update(databases[i].name), shipped[i]);
    }
    start("refilled with the copy in place", "1.0.2", 1, false);
    ship("1.0.3");
    start("refilled with another copy", "1.0.3", 0, false);
}

// The old copy's rollback journal (a run killed while it committed) or
// write-ahead log (a run killed before the log was moved into the file)
// belongs to it: beside the new copy SQLite would play it into the new file.
TEST_F(TempManagerTest, TheOldCopysJournalOrLogNeverReachesTheNewCopy) {
    const std::string fresh = madeBytes(writable.path() + "n.src", "new", 20);
    struct Case {
        const char* title;
        const char* sql; // run on the old copy with the files copied in its midst
        std::vector<const char*> sideFiles;
    };
    const Case cases[] = {
        {"a hot rollback journal",
         "PRAGMA cache_size = 10; BEGIN; UPDATE origin SET name = 'torn'; UPDATE filler SET b = randomblob(1000);",
         {"-journal"}},
        {"a write-ahead log",
         "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; UPDATE origin SET name = 'logged'; "
         "UPDATE filler SET b = randomblob(1000);",
         {"-wal", "-shm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove_all(writable.path());
        fs::create_directories(writable.path() + "tmpdir");
        const std::string crashed = writable.path() + "crashed.db";
        makeDatabase(crashed, "old", 200);
        {
            // The files as a kill in the midst of the change leaves them.
            CppSQLite3DB db;
            db.open(crashed.c_str());
            db.execDML(c.sql);
            fs::copy_file(crashed, working());
            for (const char* side : c.sideFiles) {
                fs::copy_file(crashed + side, working() + side);
            }
        }
        // The side files are the old copy's own: the old file opens to
        // something else without them.
        const std::string alone = writable.path() + "alone.db", with = writable.path() + "with.db";
        fs::copy_file(working(), alone);
        fs::copy_file(working(), with);
        for (const char* side : c.sideFiles) {
            fs::copy_file(working() + side, with + side);
        }
        EXPECT_NE(originOf(alone), originOf(with));
        // Left beside a new copy, SQLite plays them into it.
        const std::string bare = writable.path() + "bare.db";
        shelltest::writeFile(bare, fresh);
        for (const char* side : c.sideFiles) {
            fs::copy_file(working() + side, bare + side);
        }
        EXPECT_NE(originOf(bare), "new");

        shelltest::writeFile(update(), fresh);
        {
            TempManager manager(writable.path(), bundleLocator());
            EXPECT_EQ(manager.query("SELECT name FROM origin"), "[{\"name\":\"new\"}]");
            EXPECT_EQ(manager.query("PRAGMA integrity_check"), "[{\"integrity_check\":\"ok\"}]");
        }
        for (const char* side : {"-journal", "-wal", "-shm"}) {
            EXPECT_FALSE(fs::exists(working() + side)) << side;
        }
        EXPECT_EQ(shelltest::readFile(record()), recordOf(fresh));
    }
}

// The kill tests' start: an old working copy put in place from an earlier
// update copy, with a hot journal a killed run left beside it, and a new
// update copy large enough that its copy takes a while.
class TempManagerKillTest : public TempManagerTest {
protected:
    void SetUp() override {
        TempManagerTest::SetUp();
        makeDatabase(update(), "old", 200);
        TempManager(writable.path(), nullptr);
        fs::remove(update());
        const std::string crashed = writable.path() + "crashed.db";
        fs::copy_file(working(), crashed);
        {
            CppSQLite3DB db;
            db.open(crashed.c_str());
            db.execDML("PRAGMA cache_size = 10; BEGIN; UPDATE origin SET name = 'torn'; "
                       "UPDATE filler SET b = randomblob(1000);");
            fs::copy_file(crashed, working(), fs::copy_options::overwrite_existing);
            fs::copy_file(crashed + "-journal", working() + "-journal");
        }
        fs::remove(crashed);
        fs::remove(crashed + "-journal");
        oldRecord = shelltest::readFile(record());
        ASSERT_FALSE(oldRecord.empty());
        makeDatabase(update(), "new", 1000);
        fresh = shelltest::readFile(update());
        for (const auto& entry : fs::directory_iterator(writable.path())) {
            if (entry.is_regular_file()) {
                saved.emplace_back(entry.path().filename().string(), shelltest::readFile(entry.path().string()));
            }
        }
    }

    // The writable directory as SetUp left it.
    void restore() {
        for (const auto& entry : fs::directory_iterator(writable.path())) {
            if (entry.is_regular_file()) {
                fs::remove(entry.path());
            }
        }
        for (const auto& [name, bytes] : saved) {
            shelltest::writeFile(writable.path() + name, bytes);
        }
    }

    // A start's copy in a child, which says on a pipe when it begins; once it
    // has, waitThenKill decides when it ends. The child's verdict.
    template <typename WaitThenKill> int copyInChild(const std::string& killAt, WaitThenKill waitThenKill) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        ::fcntl(ready[0], F_SETFD, FD_CLOEXEC);
        std::vector<std::string> extra = {"VELMO_TEST_TEMPMANAGER_DIR=" + writable.path(),
                                          "VELMO_TEST_TEMPMANAGER_READY_FD=" + std::to_string(ready[1])};
        if (!killAt.empty()) {
            extra.push_back("VELMO_TEST_TEMPMANAGER_KILL_AT=" + killAt);
        }
        const int pid = engine::test::startSelf(extra);
        ::close(ready[1]);
        char byte = 0;
        const bool began = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        EXPECT_TRUE(began) << "the child never began its copy";
        if (began) {
            waitThenKill(pid);
        }
        return engine::test::waitForChild(pid);
    }

    // What a kill left: a database that opens whole with either copy, and a
    // record only beside the copy it names; the next start then puts the new
    // copy in place (or finds it there) and records it. Which copy it was.
    std::string holdsEitherCopy(bool renamed) {
        bool sideFiles = false;
        for (const char* side : {"-journal", "-wal", "-shm"}) {
            sideFiles = sideFiles || fs::exists(working() + side);
        }
        // The new copy's very bytes with nothing beside them open as it
        // does (the first run's check); anything else is opened.
        const bool copied = shelltest::readFile(working()) == fresh;
        const std::string found = copied && !sideFiles ? "new" : originOf(working());
        EXPECT_TRUE(found == "old" || found == "new") << found;
        if (renamed) {
            EXPECT_EQ(found, "new");
        }
        // The record names the copy beside it: the new one, or the old one
        // while it is there whole.
        if (fs::exists(record())) {
            const std::string names = shelltest::readFile(record());
            EXPECT_TRUE(names == recordOf(fresh) ? copied && !sideFiles : names == oldRecord && found == "old")
                << "a record beside a copy it does not name: " << names;
        }
        TempManager(writable.path(), nullptr);
        EXPECT_TRUE(shelltest::readFile(working()) == fresh);
        EXPECT_EQ(shelltest::readFile(record()), recordOf(fresh));
        EXPECT_FALSE(fs::exists(working() + "-journal"));
        return found;
    }

    std::string fresh, oldRecord;
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(TempManagerKillTest, AKillAfterAnyStepOfTheCopyLeavesAWholeDatabase) {
    // The fixture's old copy comes back whole through its journal, and the
    // new copy opens whole.
    EXPECT_EQ(originOf(working()), "old");
    EXPECT_EQ(originOf(update()), "new");
    struct Case {
        const char* step;
        bool renamed;
    };
    const Case cases[] = {
        {"record removed", false}, {"side files settled", false}, {"copy renamed", true}, {"record written", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        restore();
        EXPECT_EQ(copyInChild(c.step, [](int) {}), -2) << "the child was not killed there";
        holdsEitherCopy(c.renamed);
    }
}

TEST_F(TempManagerKillTest, ASigkillAtRandomMomentsOfTheCopyLeavesAWholeDatabase) {
    // How long the copy takes here, from its beginning to the child's end.
    restore();
    auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(copyInChild("", [&](int) { began = std::chrono::steady_clock::now(); }), 0);
    const auto length = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
    holdsEitherCopy(true);

    int old = 0;
    std::mt19937 random(20240611);
    std::uniform_int_distribution<long> moment(0, static_cast<long>(length.count()));
    for (int attempt = 0; attempt < 20; ++attempt) {
        const long micros = moment(random);
        SCOPED_TRACE("killed " + std::to_string(micros) + " us into a copy of " + std::to_string(length.count()) +
                     " us");
        restore();
        copyInChild("", [&](int pid) {
            std::this_thread::sleep_for(std::chrono::microseconds(micros));
            ::kill(pid, SIGKILL);
        });
        old += holdsEitherCopy(false) == "old";
    }
    // Where the kills came: how often before the rename.
    std::printf("20 kills in a copy of %ld us: the old copy left %d times, the new one %d times\n",
                static_cast<long>(length.count()), old, 20 - old);
}

TEST_F(TempManagerTest, UnreadableUpdateCopyKeepsTheWorkingCopy) {
    const std::string name = TempManager::kGameDatabase;
    makeDatabase(writable.path() + name, "kept");
    // A directory opens but cannot be read as a file.
    fs::create_directories(writable.path() + "tmpdir/" + name);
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
    EXPECT_TRUE(fs::exists(writable.path() + TempManager::kGameDatabase));
    EXPECT_TRUE(fs::exists(writable.path() + TempManager::kConfigDatabase));
    CCFileUtils::purgeFileUtils();
}

TEST_F(TempManagerTest, DatabaseThatCannotBeOpenedLeavesNoManager) {
    fs::create_directories(writable.path() + TempManager::kGameDatabase);
    EXPECT_THROW(TempManager(writable.path(), bundleLocator()), CppSQLite3Exception);
}

} // namespace

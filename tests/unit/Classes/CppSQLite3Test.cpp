// The database layer over files made by the sqlcipher tool: keying, the
// exception texts, and the walk of a result set.
#include "CppSQLite3DB.h"
#include "CppSQLite3Exception.h"
#include "ShellTestSupport.h"
#include "support/Settings.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>

using engine::Settings;
using shelltest::kTestPassphrase;

namespace {

// Runs the database wrapper on real files in a temporary directory, some made by the sqlcipher
// tool and some by the wrapper. The fixture puts the passphrase into the process-wide settings
// before each test and clears them afterwards; a test that needs another state changes the
// settings before it calls open. Failures are compared as whole texts: thrown runs a call and
// returns its exception's message, which reads as a code name, the number in brackets and a
// detail.
class CppSQLite3Test : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::shared().reset();
        Settings::shared().set(CppSQLite3DB::kPassphraseSetting, kTestPassphrase);
        // Only the name is fixed here. The file appears when the tool or the wrapper writes to it.
        path = dir.path() + "t.db";
    }
    void TearDown() override { Settings::shared().reset(); }

    // The message the call throws, or "no exception".
    template <typename Fn> static std::string thrown(Fn&& fn) {
        try {
            // Only the wrapper's own exception becomes text; another type passes through and fails
            // the test. The message is copied into the returned string before the exception is
            // destroyed.
            fn();
        } catch (const CppSQLite3Exception& e) {
            return e.errorMessage();
        }
        return "no exception";
    }

    // gtest builds a new fixture for each test, so no test finds a database that an earlier one
    // left behind.
    shelltest::TempDir dir;
    std::string path;
};

TEST_F(CppSQLite3Test, MessagesNameTheCode) {
    struct Case {
        int code;
        const char* detail;
        const char* message;
    };
    // The name is looked up by the exact code. 2067 is SQLite's extended code for a UNIQUE failure
    // (19 + 8 * 256), yet it is not reduced to 19 and stays unknown. 1000 is the wrapper's own
    // code, and a null detail gives the same empty ending as "".
    const Case cases[] = {
        {0, "not an error", "SQLITE_OK[0]: not an error"},
        {1, nullptr, "SQLITE_ERROR[1]: "},
        {19, "UNIQUE constraint failed: t.a", "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: t.a"},
        {25, "x", "SQLITE_RANGE[25]: x"},
        {26, "file is not a database", "UNKNOWN_ERROR[26]: file is not a database"},
        {100, "", "SQLITE_ROW[100]: "},
        {101, "", "SQLITE_DONE[101]: "},
        {1000, "Database not open", "CPPSQLITE_ERROR[1000]: Database not open"},
        {-1, "", "UNKNOWN_ERROR[-1]: "},
        {2067, "", "UNKNOWN_ERROR[2067]: "},
    };
    for (const Case& c : cases) {
        CppSQLite3Exception e(c.code, c.detail);
        EXPECT_EQ(e.errorCode(), c.code);
        EXPECT_STREQ(e.errorMessage(), c.message) << c.code;
        // Original and copy are both destroyed at the end of each round, so a text owned by both
        // would be freed twice.
        CppSQLite3Exception copy(e);
        EXPECT_STREQ(copy.errorMessage(), c.message);
    }
    // A detail made by SQLite is taken over and freed with the exception
    // (the leak checker sees it otherwise).
    CppSQLite3Exception owned(1, sqlite3_mprintf("near \"%s\": syntax error", "SELEC"), true);
    EXPECT_STREQ(owned.errorMessage(), "SQLITE_ERROR[1]: near \"SELEC\": syntax error");
}

TEST_F(CppSQLite3Test, NeverOpenedDatabaseRefusesEveryStatement) {
    CppSQLite3DB db;
    // Each entry point has to check for the missing handle itself; the answer is the wrapper's
    // code 1000, not one of SQLite's.
    const std::string expected = "CPPSQLITE_ERROR[1000]: Database not open";
    EXPECT_EQ(thrown([&] { db.execDML("CREATE TABLE t(a)"); }), expected);
    EXPECT_EQ(thrown([&] { db.execQuery("SELECT 1"); }), expected);
    EXPECT_EQ(thrown([&] { db.compile("SELECT 1"); }), expected);
}

TEST_F(CppSQLite3Test, FileMadeByTheToolOpensWithThePassphrase) {
    // The assertion ends the test here because open would otherwise create a new, empty file and
    // the checks below would fail for a misleading reason.
    ASSERT_TRUE(shelltest::runSqlcipher(path, kTestPassphrase,
                                        "CREATE TABLE hero(id INTEGER, name TEXT);"
                                        "INSERT INTO hero VALUES(1, 'Ayla'), (2, 'Brom');"));
    // The file is encrypted: the plain header of an SQLite file is not there.
    EXPECT_EQ(shelltest::readFile(path).find("SQLite format 3"), std::string::npos);

    CppSQLite3DB db;
    db.open(path.c_str());
    // execQuery has already taken the first step, so the first row can be read before nextRow is
    // called.
    CppSQLite3Query q = db.execQuery("SELECT id, name AS who FROM hero ORDER BY id");
    ASSERT_EQ(q.eof(), 0);
    EXPECT_EQ(q.numFields(), 2);
    EXPECT_STREQ(q.fieldName(0), "id");
    EXPECT_STREQ(q.fieldName(1), "who");
    // These are SQLite's type codes: 1 is SQLITE_INTEGER and 3 is SQLITE_TEXT.
    EXPECT_EQ(q.fieldDataType(0), 1);
    EXPECT_EQ(q.fieldDataType(1), 3);
    EXPECT_STREQ(q.fieldValue(1), "Ayla");
    q.nextRow();
    ASSERT_EQ(q.eof(), 0);
    EXPECT_STREQ(q.fieldValue(0), "2");
    q.nextRow();
    EXPECT_NE(q.eof(), 0);

    // What this layer writes, the tool reads with the same passphrase.
    EXPECT_EQ(db.execDML("INSERT INTO hero VALUES(3, 'Cato')"), 1);
    EXPECT_TRUE(shelltest::runSqlcipher(path, kTestPassphrase, "SELECT name FROM hero WHERE id = 3;"));
}

TEST_F(CppSQLite3Test, WrongPassphraseFailsAtTheFirstStatementWithoutShowingIt) {
    // The key keeps its length; just the first three characters are replaced.
    const std::string otherKey = "Zz9" + kTestPassphrase.substr(3);
    ASSERT_TRUE(shelltest::runSqlcipher(path, otherKey, "CREATE TABLE t(a); INSERT INTO t VALUES(1);"));

    std::string messages;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        // The inner scope closes the database before the captured output is collected, so whatever
        // closing prints is searched for the keys too.
        CppSQLite3DB db;
        db.open(path.c_str()); // the key only shows at the first statement
        messages += thrown([&] { db.execQuery("SELECT a FROM t"); }) + "\n";
        messages += thrown([&] { db.execDML("INSERT INTO t VALUES(2)"); }) + "\n";
    }
    std::string logged = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    // Both calls fail with code 26, which has no name in the wrapper's table. execQuery throws
    // with an empty detail, while execDML passes on SQLite's text.
    EXPECT_EQ(messages, "UNKNOWN_ERROR[26]: \n"
                        "UNKNOWN_ERROR[26]: file is encrypted or is not a database\n");
    for (const std::string& key : {kTestPassphrase, otherKey}) {
        EXPECT_EQ(messages.find(key), std::string::npos);
        EXPECT_EQ(logged.find(key), std::string::npos);
    }
}

TEST_F(CppSQLite3Test, MissingPassphraseOpensNothing) {
    // Takes back the passphrase that SetUp stored.
    Settings::shared().reset();
    CppSQLite3DB db;
    EXPECT_EQ(thrown([&] { db.open(path.c_str()); }), "CPPSQLITE_ERROR[1000]: Database passphrase not set");
    // The refusal comes before SQLite touches the path, so not even an empty file is left.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(thrown([&] { db.execQuery("SELECT 1"); }), "CPPSQLITE_ERROR[1000]: Database not open");
}

TEST_F(CppSQLite3Test, OpenFailureCarriesSQLiteText) {
    CppSQLite3DB db;
    // SQLite creates a missing file but not missing directories.
    std::string missingDir = dir.path() + "no/such/dir/t.db";
    EXPECT_EQ(thrown([&] { db.open(missingDir.c_str()); }), "SQLITE_CANTOPEN[14]: unable to open database file");
    // The failed handle stays until the object goes; statements on it fail.
    EXPECT_NE(thrown([&] { db.execQuery("SELECT 1"); }), "no exception");
    EXPECT_NE(thrown([&] { db.execDML("CREATE TABLE t(a)"); }), "no exception");
}

TEST_F(CppSQLite3Test, StatementsAndTheirResults) {
    CppSQLite3DB db;
    db.open(path.c_str());
    // Creating a table changes no rows, so the count on this new connection is still 0.
    EXPECT_EQ(db.execDML("CREATE TABLE t(a INTEGER PRIMARY KEY, b)"), 0);
    // Every statement runs; the count is that of the last data-changing one.
    EXPECT_EQ(db.execDML("INSERT INTO t(b) VALUES(1); INSERT INTO t(b) VALUES(2); UPDATE t SET b = b + 1"), 2);
    EXPECT_EQ(db.execDML("PRAGMA user_version = 3"), 2) << "sqlite3_changes keeps the last count";

    // An empty result still gives the column count.
    CppSQLite3Query none = db.execQuery("SELECT a, b, 7 FROM t WHERE a > 100");
    // The column count belongs to the prepared statement, not to a row.
    EXPECT_NE(none.eof(), 0);
    EXPECT_EQ(none.numFields(), 3);

    // Only the first statement of a query text runs.
    CppSQLite3Query first = db.execQuery("SELECT count(*) FROM t; INSERT INTO t(b) VALUES(9)");
    EXPECT_STREQ(first.fieldValue(0), "2");
    // The count would be 3 if the INSERT after the semicolon had run.
    EXPECT_STREQ(db.execQuery("SELECT count(*) FROM t").fieldValue(0), "2");

    // The two inserts above left out a, so SQLite numbered them 1 and 2, and 1 is taken.
    EXPECT_EQ(thrown([&] { db.execDML("INSERT INTO t VALUES(1, 0)"); }),
              "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: t.a");
    EXPECT_EQ(thrown([&] { db.execDML("SELEC 1"); }), "SQLITE_ERROR[1]: near \"SELEC\": syntax error");
    // Preparing failures carry no detail.
    EXPECT_EQ(thrown([&] { db.execQuery("SELECT * FROM missing"); }), "SQLITE_ERROR[1]: ");
    // compile throws before sqlite3_finalize is reached; the call is there so that a statement
    // returned after all would not leak.
    EXPECT_EQ(thrown([&] { sqlite3_finalize(db.compile("SELECT nope FROM t")); }), "SQLITE_ERROR[1]: ");
    sqlite3_stmt* vm = db.compile("SELECT 1; SELECT 2");
    EXPECT_NE(vm, nullptr);
    // compile returns a bare statement, which the caller must finalise.
    sqlite3_finalize(vm);
}

TEST_F(CppSQLite3Test, FieldIndexAndDeadStatementAreRefused) {
    CppSQLite3DB db;
    db.open(path.c_str());
    CppSQLite3Query q = db.execQuery("SELECT 1, 2");
    const std::string badIndex = "CPPSQLITE_ERROR[1000]: Invalid field index requested";
    // Two columns make 0 and 1 valid; these are the nearest indexes on either side.
    for (int index : {-1, 2}) {
        EXPECT_EQ(thrown([&] { q.fieldValue(index); }), badIndex) << index;
        EXPECT_EQ(thrown([&] { q.fieldName(index); }), badIndex) << index;
        EXPECT_EQ(thrown([&] { q.fieldDataType(index); }), badIndex) << index;
    }

    // A failure while stepping: the statement is finalised at once and the
    // code is the specific one finalize gives.
    db.execDML("CREATE TABLE n(v INTEGER); INSERT INTO n VALUES(1), (-9223372036854775807 - 1)");
    // Ordering by rowid puts the value 1 first, so execQuery succeeds. The second row holds the
    // smallest 64-bit integer, which has no positive counterpart, so abs fails in nextRow.
    CppSQLite3Query failing = db.execQuery("SELECT abs(v) FROM n ORDER BY rowid");
    EXPECT_STREQ(failing.fieldValue(0), "1");
    EXPECT_EQ(thrown([&] { failing.nextRow(); }), "SQLITE_ERROR[1]: integer overflow");
    const std::string dead = "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer";
    EXPECT_EQ(thrown([&] { failing.eof(); }), dead);
    EXPECT_EQ(thrown([&] { failing.numFields(); }), dead);
    EXPECT_EQ(thrown([&] { failing.fieldValue(0); }), dead);
    EXPECT_EQ(thrown([&] { failing.nextRow(); }), dead);

    // The failure of the first step is thrown by execQuery itself.
    EXPECT_EQ(thrown([&] { db.execQuery("SELECT abs(v) FROM n ORDER BY rowid DESC"); }),
              "SQLITE_ERROR[1]: integer overflow");

    // A moved-from query holds nothing.
    CppSQLite3Query moved = std::move(q);
    // The open statement moves along with its columns; q is left with a null one and answers as a
    // failed query does.
    EXPECT_EQ(moved.numFields(), 2);
    EXPECT_EQ(thrown([&] { q.eof(); }), dead);
}

TEST_F(CppSQLite3Test, BusyTimeoutIsASetting) {
    // With no wait the locked-out INSERT fails at once. A longer timeout could not help, because
    // the same thread holds the lock.
    Settings::shared().set(CppSQLite3DB::kBusyTimeoutSetting, "0");
    CppSQLite3DB writer;
    writer.open(path.c_str());
    // The transaction stays open after execDML returns, so the writer keeps its exclusive lock
    // until the COMMIT below.
    writer.execDML("CREATE TABLE t(a); BEGIN EXCLUSIVE; INSERT INTO t VALUES(1)");
    CppSQLite3DB reader;
    reader.open(path.c_str());
    EXPECT_EQ(thrown([&] { reader.execDML("INSERT INTO t VALUES(2)"); }), "SQLITE_BUSY[5]: database is locked");
    writer.execDML("COMMIT");
    EXPECT_EQ(reader.execDML("INSERT INTO t VALUES(2)"), 1);
}

} // namespace

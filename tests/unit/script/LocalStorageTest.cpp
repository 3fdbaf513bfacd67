// sys.localStorage over "jsb.sqlite" in the writable directory: the script
// functions' table, UTF-8 text both ways, the store closed and opened again
// by a host reset, and the file as other processes see and write it: the
// sqlcipher tool without a key, and a second process of this binary through
// the store module while the first keeps its connection; and SQLCipher as
// the one SQLite library in the process.
#include "ChildRun.h"
#include "LocalStorageTestSupport.h"
#include "ScriptTestSupport.h"

#include "storage/LocalStorage.h"

#include "platform/linux/CCDirectorCaller.h"
#include "support/Settings.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace engine::test {
namespace {

using engine::extension::localStorageIsOpen;

// Started as the second process by the tests below: acts on the store
// before any test runs and exits with a code that says what it found.
struct ChildRole {
    ChildRole() {
        const char* role = std::getenv("VELMO_TEST_LOCALSTORAGE_ROLE");
        const char* file = std::getenv("VELMO_TEST_LOCALSTORAGE_FILE");
        if (!role || !file) {
            return;
        }
        if (std::strcmp(role, "read-and-write") != 0) {
            _exit(99);
        }
        using namespace engine::extension;
        localStorageInit(file);
        int code = 0;
        const char* kept = localStorageGetItem("kept");
        code |= kept && std::strcmp(kept, "by the first process") == 0 ? 0 : 1;
        localStorageSetItem("from the second", "\xc3\xa9");
        const char* written = localStorageGetItem("from the second");
        code |= written && std::strcmp(written, "\xc3\xa9") == 0 ? 0 : 2;
        localStorageFree();
        _exit(code); // no test of this binary runs in the child
    }
} childRole;

int runChild(const std::string& role, const std::string& file) {
    return rerunSelf({"VELMO_TEST_LOCALSTORAGE_ROLE=" + role, "VELMO_TEST_LOCALSTORAGE_FILE=" + file});
}

class LocalStorageTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        registerEngine();
    }
    std::string file() const { return writableDirectory + "jsb.sqlite"; }
    // A fresh global with the client's registrations, as a reset makes it.
    void resetHost() {
        core->cleanup();
        EXPECT_FALSE(localStorageIsOpen()) << "the clean-up closes the store";
        core->createGlobalContext();
        cx = core->getGlobalContext();
        registerEngine();
        EXPECT_TRUE(localStorageIsOpen());
    }
};

TEST_F(LocalStorageTest, SetReplaceRemoveAndMissingKeys) {
    EXPECT_TRUE(std::filesystem::exists(file()));
    struct Step {
        const char* statement;
        const char* result;
    } steps[] = {
        {"sys.localStorage.getItem('a')", ""},
        {"sys.localStorage.setItem('a', 1), sys.localStorage.getItem('a')", "1"},
        {"sys.localStorage.setItem('a', 2), sys.localStorage.getItem('a')", "2"},
        {"sys.localStorage.removeItem('a'), sys.localStorage.getItem('a')", ""},
        {"sys.localStorage.removeItem('never'), typeof sys.localStorage.getItem('never')", "string"},
        // Numbers and other values are stored under, and as, their string forms.
        {"sys.localStorage.setItem(1, 5), sys.localStorage.getItem('1')", "5"},
        {"sys.localStorage.getItem(1)", "5"},
        {"sys.localStorage.setItem(true, null), sys.localStorage.getItem('true')", "null"},
        {"sys.localStorage.setItem(undefined, {}), sys.localStorage.getItem('undefined')", "[object Object]"},
        {"sys.localStorage.setItem('empty', ''), sys.localStorage.getItem('empty')", ""},
        {"String(sys.localStorage.setItem('k', 'v'))", "undefined"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(evalString(s.statement), s.result) << s.statement;
    }
}

TEST_F(LocalStorageTest, AnyOtherArgumentCountIsRefused) {
    const MessageCase cases[] = {
        {"sys.localStorage.getItem()", "Invalid number of arguments", "JSB_localStorageGetItem"},
        {"sys.localStorage.getItem('a', 'b')", "Invalid number of arguments", "JSB_localStorageGetItem"},
        {"sys.localStorage.setItem('a')", "Invalid number of arguments", "JSB_localStorageSetItem"},
        {"sys.localStorage.setItem('a', 'b', 'c')", "Invalid number of arguments", "JSB_localStorageSetItem"},
        {"sys.localStorage.removeItem()", "Invalid number of arguments", "JSB_localStorageRemoveItem"},
    };
    for (const MessageCase& c : cases) {
        expectMessage(c);
    }
    EXPECT_EQ(outcome("sys.localStorage.setItem('a', {toString: function () { throw new Error('no text'); }})"),
              "no text");
}

TEST_F(LocalStorageTest, TextIsStoredAndReadAsUtf8) {
    EXPECT_TRUE(evalBool("sys.localStorage.setItem('k', '\\u00e9'), sys.localStorage.getItem('k') === '\\u00e9'"));
    EXPECT_EQ(evalNumber("sys.localStorage.getItem('k').length"), 1);
    EXPECT_TRUE(evalBool("var t = 'h\\u00e9llo \\u4e16\\u754c \\ud83d\\ude00'; sys.localStorage.setItem(t, t), "
                         "sys.localStorage.getItem(t) === t"));
    EXPECT_EQ(sqlcipher(file(), "SELECT hex(value) FROM data WHERE key='k';"), "C3A9\n");
}

TEST_F(LocalStorageTest, ValuesSurviveAHostResetThatClosesAndReopensTheStore) {
    run("sys.localStorage.setItem('kept', 'across the reset')");
    resetHost();
    EXPECT_EQ(evalString("sys.localStorage.getItem('kept')"), "across the reset");
    // Opening an open store keeps its connection.
    engine::extension::localStorageInit((writableDirectory + "other.sqlite").c_str());
    EXPECT_EQ(evalString("sys.localStorage.getItem('kept')"), "across the reset");
    EXPECT_FALSE(std::filesystem::exists(writableDirectory + "other.sqlite"));
}

TEST_F(LocalStorageTest, AnotherProcessReadsAndWritesTheUnkeyedFile) {
    run("sys.localStorage.setItem('from script', 'written by the host')");
    EXPECT_EQ(sqlcipher(file(), ".tables"), "data\n");
    EXPECT_EQ(sqlcipher(file(), "SELECT value FROM data WHERE key='from script';"), "written by the host\n");
    EXPECT_EQ(sqlcipher(file(), "INSERT INTO data VALUES ('from the tool', 'caf\xc3\xa9');"), "");
    EXPECT_EQ(evalString("sys.localStorage.getItem('from the tool')"), "caf\xc3\xa9");
}

TEST_F(LocalStorageTest, ASecondProcessReadsAndWritesWhileTheFirstKeepsItsConnection) {
    // The child really takes its role (a whole test run would exit 0 or 1).
    ASSERT_EQ(runChild("no-such-role", file()), 99);
    run("sys.localStorage.setItem('kept', 'by the first process')");
    // A read that found its row holds no lock on the file afterwards.
    EXPECT_EQ(evalString("sys.localStorage.getItem('kept')"), "by the first process");
    EXPECT_EQ(runChild("read-and-write", file()), 0) << "1: the value was not read, 2: the write was lost";
    EXPECT_TRUE(evalBool("sys.localStorage.getItem('from the second') === '\\u00e9'"));
    EXPECT_EQ(evalString("sys.localStorage.getItem('kept')"), "by the first process");
}

// A read the store cannot do raises a script error naming the store, never
// the empty string of a missing key; once the file is free it answers.
TEST_F(LocalStorageTest, AReadThatCannotBeDoneRaisesAScriptErrorNamingTheStore) {
    run("sys.localStorage.setItem('kept', 'saved')");
    engine::extension::localStorageFree();
    {
        SettingForTest busyWait("local_storage.busy_timeout_ms", "0", "8");
        SettingForTest longestWait("local_storage.longest_wait_ms", "0", "2000");
        FileHolder holder(file());
        engine::extension::localStorageInit(file().c_str());
        const std::string message = "Error in localStorage.getItem(): " + file() + ": database is locked";
        expectMessage({"sys.localStorage.getItem('kept')", message.c_str(), "JSB_localStorageGetItem"});
        expectMessage({"sys.localStorage.getItem('never')", message.c_str(), "JSB_localStorageGetItem"});
    }
    EXPECT_EQ(evalString("sys.localStorage.getItem('kept')"), "saved");
}

// The store module alone on a file another process holds at times.
class LocalStorageSharedFileTest : public LocalStorageFileTest {};

TEST_F(LocalStorageSharedFileTest, AChangeTheFileIsHeldForIsKeptReadBackAndWrittenOnceItIsFree) {
    using namespace engine::extension;
    const std::string printed = captureStdout([&] {
        localStorageInit(file.c_str());
        localStorageSetItem("before", "0");
        localStorageSetItem("gone", "0");
        FileHolder holder(file);
        localStorageSetItem("a", "1");
        localStorageSetItem("a", "2"); // the last change of a key is the one written
        localStorageRemoveItem("gone");
        const char* a = localStorageGetItem("a");
        EXPECT_STREQ(a ? a : "(null)", "2") << "a kept change reads as written";
        EXPECT_EQ(localStorageGetItem("gone"), nullptr) << "a kept removal reads as removed";
        holder.release();
        EXPECT_EQ(rows(), "before=0;gone=0\n") << "nothing of the kept changes is written while they are kept";
        localStorageSetItem("b", "3");
    });
    EXPECT_EQ(printed, "") << "a held file is no failure";
    EXPECT_EQ(rows(), "a=2;b=3;before=0\n");
}

TEST_F(LocalStorageSharedFileTest, KeptChangesAreWrittenAtTheNextFrameWithoutAnotherCall) {
    using namespace engine::extension;
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
    caller->setMainLoop([] {});
    localStorageInit(file.c_str());
    {
        FileHolder holder(file);
        localStorageSetItem("level", "7");
        caller->doCaller();
    }
    EXPECT_EQ(rows(), "\n") << "written while held";
    caller->doCaller();
    EXPECT_EQ(rows(), "level=7\n");
    caller->setMainLoop(nullptr);
    CCDirectorCaller::destroy();
}

TEST_F(LocalStorageSharedFileTest, AnOpenRefusedWhileTheFileIsHeldOpensAtTheNextCall) {
    using namespace engine::extension;
    std::string printed = captureStdout([&] {
        FileHolder holder(file); // before the store ever opened it: no table yet
        localStorageInit(file.c_str());
        EXPECT_TRUE(localStorageIsOpen());
        localStorageSetItem("k", "v");
        const char* kept = localStorageGetItem("k");
        EXPECT_STREQ(kept ? kept : "(null)", "v");
        holder.release();
        localStorageSetItem("k2", "v2");
        const char* read = localStorageGetItem("k2");
        EXPECT_STREQ(read ? read : "(null)", "v2");
    });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(rows(), "k=v;k2=v2\n");
}

// A read while another process writes the file, its write lock taken and
// changes made but not committed: the last committed value at once, with
// no wait, and no missing key where the store holds one.
TEST_F(LocalStorageSharedFileTest, AReadGivesTheLastCommittedValueAtOnceWhileAnotherProcessWrites) {
    using namespace engine::extension;
    localStorageInit(file.c_str());
    localStorageSetItem("saved", "1");
    localStorageSetItem("other", "caf\xc3\xa9");
    FileHolder holder(file, "BEGIN EXCLUSIVE;UPDATE data SET value='uncommitted' WHERE key='saved';"
                            "INSERT INTO data VALUES('new', 'uncommitted')");
    const struct {
        const char* key;
        const char* value; // null: none
    } reads[] = {{"saved", "1"}, {"other", "caf\xc3\xa9"}, {"new", nullptr}, {"never", nullptr}};
    const std::string printed = captureStdout([&] {
        for (const auto& r : reads) {
            const LocalStorageRead read = localStorageRead(r.key);
            EXPECT_EQ(read.failure, "") << r.key;
            EXPECT_STREQ(read.value ? read.value : "(none)", r.value ? r.value : "(none)") << r.key;
        }
    });
    EXPECT_EQ(printed, "");
}

// A read that cannot be done (the file held, with every reader kept out,
// before the store could open it) says so, naming the store's file and
// SQLite's error: never a missing key. The native read prints it once while
// it lasts; the close names the changes it could not write.
TEST_F(LocalStorageSharedFileTest, AReadThatCannotBeDoneSaysSoAndTheCloseNamesWhatItLoses) {
    using namespace engine::extension;
    localStorageInit(file.c_str());
    localStorageSetItem("saved", "1");
    localStorageFree();
    // At rest the file has its rollback journal, where an exclusive
    // transaction keeps every reader out.
    FileHolder holder(file);
    const std::string locked = "Error in localStorage.getItem(): " + file + ": database is locked";
    std::string printed = captureStdout([&] {
        localStorageInit(file.c_str());
        const LocalStorageRead read = localStorageRead("saved");
        EXPECT_EQ(read.value, nullptr);
        EXPECT_EQ(read.failure, locked);
        EXPECT_EQ(localStorageRead("never").failure, locked);
        EXPECT_EQ(localStorageGetItem("saved"), nullptr);
        EXPECT_EQ(localStorageGetItem("other"), nullptr);
    });
    EXPECT_EQ(printed, locked + "\n");
    printed = captureStdout([&] {
        localStorageSetItem("x", "1");
        localStorageRemoveItem("saved");
        EXPECT_EQ(localStorageKeptChanges(), 2u);
        localStorageFree();
    });
    EXPECT_EQ(printed, "Error in localStorage.setItem(): " + file + ": database is locked; 2 changes not saved\n");
    EXPECT_EQ(localStorageKeptChanges(), 0u);
    holder.release();
    EXPECT_EQ(rows(), "saved=1\n");
}

// A file that is no database, or holds a table of another shape: one line
// when the store opens, none for each later call that tries again; a read
// of the file says it could not be done (the native read gives null).
TEST_F(LocalStorageSharedFileTest, AFileTheStoreCannotUseIsNamedOnce) {
    using namespace engine::extension;
    const struct {
        const char* name;
        const char* sql;
        const char* line;
    } cases[] = {
        {"no database", nullptr,
         "^Error in CREATE TABLE: .*: file is (encrypted or is )?not a database; the store opens again"},
        {"another shape", "CREATE TABLE data(k TEXT);",
         "^Error initializing DB: .*: no such column: value; the store opens again"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(file);
        if (c.sql) {
            sqlcipher(file, c.sql);
        } else {
            std::ofstream(file) << std::string(4096, 'x');
        }
        const std::string printed = captureStdout([&] {
            localStorageInit(file.c_str());
            localStorageSetItem("a", "1");
            EXPECT_STREQ(localStorageGetItem("a"), "1") << c.name;
            EXPECT_EQ(localStorageGetItem("b"), nullptr) << c.name;
            EXPECT_EQ(localStorageRead("b").failure.rfind("Error in localStorage.getItem(): " + file + ": ", 0), 0u)
                << c.name << ": " << localStorageRead("b").failure;
            localStorageRemoveItem("a");
            localStorageFree();
        });
        const std::vector<std::string> lines = [&] {
            std::vector<std::string> out;
            std::istringstream in(printed);
            for (std::string line; std::getline(in, line);) {
                out.push_back(line);
            }
            return out;
        }();
        ASSERT_EQ(lines.size(), 2u) << c.name << ": " << printed;
        EXPECT_TRUE(std::regex_search(lines[0], std::regex(c.line))) << c.name << ": " << lines[0];
        EXPECT_TRUE(
            std::regex_search(lines[1], std::regex("^Error in localStorage.setItem\\(\\): .*; 1 change not saved$")))
            << c.name << ": " << lines[1];
    }
}

TEST(LocalStorageLibraryTest, OnlySqlcipherProvidesTheSqliteFunctions) {
    // A second SQLite library exports the same names, and which one a call
    // reaches would depend on the load order.
    std::ifstream maps("/proc/self/maps");
    std::string text((std::istreambuf_iterator<char>(maps)), {});
    EXPECT_NE(text.find("libsqlcipher.so"), std::string::npos);
    EXPECT_EQ(text.find("libsqlite3.so"), std::string::npos);
}

TEST_F(LocalStorageTest, SysAndLocalStorageAreFreshPlainObjects) {
    EXPECT_TRUE(evalBool("Object.getPrototypeOf(sys) === Object.prototype && "
                         "Object.getPrototypeOf(sys.localStorage) === Object.prototype"));
    EXPECT_TRUE(evalBool("var d = Object.getOwnPropertyDescriptor(globalThis, 'sys'); "
                         "d.enumerable && d.writable && d.configurable"));
}

} // namespace
} // namespace engine::test

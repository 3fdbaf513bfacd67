// sys.localStorage over "jsb.sqlite" in the writable directory: the script
// functions' table, UTF-8 text both ways, the store closed and opened again
// by a host reset, and the file as other processes see and write it: the
// sqlcipher tool without a key, and a second process of this binary through
// the store module while the first keeps its connection; and SQLCipher as
// the one SQLite library in the process.
#include "ChildRun.h"
#include "ScriptTestSupport.h"

#include "storage/LocalStorage.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// What the sqlcipher tool prints for sql on file, opened without a key.
std::string sqlcipher(const std::string& file, const std::string& sql) {
    std::string command = "sqlcipher -bail '" + file + "' \"" + sql + "\" 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) {
            out.append(buffer, n);
        }
        pclose(pipe);
    }
    return out;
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

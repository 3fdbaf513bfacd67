// What the local store's tests share: the sqlcipher tool's view of a file,
// another process holding the file (Python's SQLite in a transaction), a
// setting set for one test, and the store module alone on a file of its own
// with its waits at 0.
#pragma once

#include "EngineTest.h"

#include "storage/LocalStorage.h"

#include "support/Settings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace engine::test {

// What a shell command prints (its standard output and error), and its
// status in *status.
inline std::string commandOutput(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        return "no shell";
    }
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) {
        out.append(buffer, n);
    }
    const int ended = pclose(pipe);
    if (status) {
        *status = ended;
    }
    return out;
}

// What the sqlcipher tool prints for sql on file, opened without a key.
inline std::string sqlcipher(const std::string& file, const std::string& sql) {
    return commandOutput("sqlcipher -bail '" + file + "' \"" + sql + "\"");
}

// The journal mode a database file's header gives: 1 a rollback journal,
// 2 a write-ahead log (bytes 18 and 19), 0 when there is no header.
inline int journalVersion(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    char header[20] = {};
    if (!in.read(header, sizeof header)) {
        return 0;
    }
    return header[18] == header[19] ? header[18] : -1;
}

// Another process holding the store's file: Python's SQLite running the
// statements (by default an exclusive transaction: in the rollback
// journal's mode no other process reads or writes the file, in the
// write-ahead log's only writes wait), until release().
class FileHolder {
public:
    explicit FileHolder(const std::string& file, const std::string& statements = "BEGIN EXCLUSIVE") {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0) {
            ADD_FAILURE() << "no pipes";
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            for (int fd : {in[0], in[1], out[0], out[1]}) {
                close(fd);
            }
            execlp("python3", "python3", "-c",
                   "import sqlite3, sys\n"
                   "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                   "for s in sys.argv[2].split(';'):\n"
                   "    c.execute(s)\n"
                   "print('held', flush=True)\n"
                   "sys.stdin.read()\n"
                   "c.execute('ROLLBACK')\n",
                   file.c_str(), statements.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
        // The line may come in more than one piece.
        std::string said;
        char c = 0;
        while (said.size() < 16 && read(m_out, &c, 1) == 1 && c != '\n') {
            said += c;
        }
        EXPECT_EQ(said, "held") << "the file is not held: " << statements;
    }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;
    ~FileHolder() { release(); }
    // Ends the transaction and the process: the file is free again.
    void release() {
        if (m_pid <= 0) {
            return;
        }
        close(m_in);
        int status = 0;
        waitpid(m_pid, &status, 0);
        close(m_out);
        m_pid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the holder failed: " << status;
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
};

// A setting for one test, back to its default afterwards.
class SettingForTest {
public:
    SettingForTest(std::string key, const std::string& value, std::string fallback)
        : m_key(std::move(key)), m_fallback(std::move(fallback)) {
        Settings::shared().set(m_key, value);
    }
    SettingForTest(const SettingForTest&) = delete;
    SettingForTest& operator=(const SettingForTest&) = delete;
    ~SettingForTest() { Settings::shared().set(m_key, m_fallback); }

private:
    std::string m_key;
    std::string m_fallback;
};

// The store module alone on a file of its own, which another process holds
// at times. The waits are 0: a held file refuses at once, so what follows
// never depends on how long anything takes.
class LocalStorageFileTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_FALSE(engine::extension::localStorageIsOpen());
        std::string pattern = (std::filesystem::temp_directory_path() / "velmo-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        file = directory + "/jsb.sqlite";
    }
    void TearDown() override {
        engine::extension::localStorageFree();
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }
    // The rows of the file as "key=value;", in key order, as another
    // program reads them.
    std::string rows() const {
        return sqlcipher(
            file, "SELECT group_concat(row, ';') FROM (SELECT key || '=' || value AS row FROM data ORDER BY key);");
    }
    // The names beside the store's file ("jsb.sqlite-wal", ...).
    std::string besideTheFile() const {
        std::string names;
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            const std::string name = entry.path().filename().string();
            if (name != "jsb.sqlite") {
                names += (names.empty() ? "" : " ") + name;
            }
        }
        return names;
    }

    SettingForTest busyWait{"local_storage.busy_timeout_ms", "0", "8"};
    SettingForTest longestWait{"local_storage.longest_wait_ms", "0", "2000"};
    std::string directory;
    std::string file;
};

} // namespace engine::test

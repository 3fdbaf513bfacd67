// The local store's file in its journal modes: an earlier version's file
// (one with the rollback journal, also one a writer killed mid-write left
// with its journal hot) is left as it is by a session that only reads,
// keeps a write-ahead log once the store writes, is read meanwhile by
// another SQLite, and has its rollback journal back, whole and alone, after
// the close; processes of this binary opening one such
// file at once all read and write it; and where no log can be kept (a file
// system without shared memory, a directory where no file can be made) the
// store goes on with the rollback journal and one line, and a read it
// cannot do says so.
#include "ChildRun.h"
#include "LocalStorageTestSupport.h"

#include "storage/LocalStorage.h"

#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <sys/file.h>
#include <sys/mman.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace engine::test {
namespace {

using namespace engine::extension;

constexpr int kAtOnce = 6;

// Python's SQLite (another library than the client's) running a script
// over the file given as sys.argv[1]; its output, and "exit N" on failure.
std::string python(const std::string& file, const std::string& script) {
    const std::string path = file + ".py";
    std::ofstream(path) << "import os, sqlite3, sys\n" << script;
    int status = 0;
    const std::string out = commandOutput("python3 '" + path + "' '" + file + "'", &status);
    std::filesystem::remove(path);
    return status == 0 ? out : out + "exit " + std::to_string(status);
}

// An earlier version's store: the rollback journal's file with a save and
// 200 rows of filler (more pages than a writer with a one-page cache holds).
const char* const kEarlierStore = "c = sqlite3.connect(sys.argv[1])\n"
                                  "c.execute('CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT)')\n"
                                  "c.execute(\"INSERT INTO data VALUES ('save', 'level 3')\")\n"
                                  "c.executemany('INSERT INTO data VALUES (?, ?)',\n"
                                  "              [('f%03d' % i, 'x' * 200) for i in range(200)])\n"
                                  "c.commit()\n"
                                  "c.close()\n";

// A writer of the earlier version killed while it changed every row: its
// one-page cache spilled the change into the file, and its journal, hot,
// holds what the file had.
const char* const kKilledWriter = "c = sqlite3.connect(sys.argv[1])\n"
                                  "c.execute('PRAGMA cache_size=1')\n"
                                  "c.execute(\"UPDATE data SET value = 'never committed'\")\n"
                                  "assert os.path.exists(sys.argv[1] + '-journal')\n"
                                  "os._exit(0)\n";

// A client that kept the file's write-ahead log and was killed after a
// commit: the save's new value is in the log beside the file alone.
const char* const kKilledLogWriter = "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                     "assert c.execute('PRAGMA journal_mode=WAL').fetchone()[0] == 'wal'\n"
                                     "c.execute(\"UPDATE data SET value = 'level 4' WHERE key = 'save'\")\n"
                                     "assert os.path.getsize(sys.argv[1] + '-wal') > 0\n"
                                     "os._exit(0)\n";

// A file given its log by a client that closed it cleanly: the log's mark
// in the header, no log beside it.
const char* const kLogMarked = "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                               "assert c.execute('PRAGMA journal_mode=WAL').fetchone()[0] == 'wal'\n"
                               "c.close()\n";

const char* const kSaveAndNew = "c = sqlite3.connect(sys.argv[1])\n"
                                "print(c.execute(\"SELECT group_concat(key || '=' || value) FROM data \"\n"
                                "                \"WHERE key IN ('save', 'new') ORDER BY key\").fetchone()[0])\n";

class LocalStorageJournalTest : public LocalStorageFileTest {
protected:
    // Every row but the filler, and how many filler rows are as written.
    std::string saves() const {
        return sqlcipher(file, "SELECT group_concat(key || '=' || value, ';') FROM (SELECT * FROM data WHERE key "
                               "NOT LIKE 'f%' ORDER BY key);"
                               "SELECT count(*) FROM data WHERE key LIKE 'f%' AND value = printf('%.*c', 200, 'x');");
    }
};

// The bytes of a file.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(LocalStorageJournalTest, AnEarlierVersionsFileKeepsALogOnceWrittenAndIsWholeAndAloneAfterTheClose) {
    const struct {
        const char* name;
        const char* after; // what happened to the file after it was written
        bool readLeavesIt; // whether a session that only reads leaves the file byte for byte
    } files[] = {{"closed cleanly", nullptr, true},
                 // The first read rolls the killed writer's change back.
                 {"left with a hot journal", kKilledWriter, false}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        std::filesystem::remove(file);
        ASSERT_EQ(python(file, kEarlierStore), "");
        if (f.after) {
            ASSERT_EQ(python(file, f.after), "");
        }
        ASSERT_EQ(journalVersion(file), 1);
        const std::string before = bytesOf(file);
        const std::string printed = captureStdout([&] {
            localStorageInit(file.c_str());
            const LocalStorageRead read = localStorageRead("save");
            EXPECT_STREQ(read.value ? read.value : read.failure.c_str(), "level 3");
            localStorageFree();
            EXPECT_EQ(bytesOf(file) == before, f.readLeavesIt);
            EXPECT_EQ(besideTheFile(), "");
            localStorageInit(file.c_str());
            localStorageSetItem("new", "written");
            EXPECT_EQ(journalVersion(file), 2) << "the log is kept once the store writes";
            // Another SQLite reads the file, its log beside it, meanwhile.
            EXPECT_EQ(python(file, kSaveAndNew), "new=written,save=level 3\n");
            localStorageFree();
        });
        EXPECT_EQ(printed, "");
        EXPECT_EQ(journalVersion(file), 1) << "the rollback journal back at rest";
        EXPECT_EQ(besideTheFile(), "") << "the file alone holds everything";
        EXPECT_EQ(saves(), "new=written;save=level 3\n200\n");
    }
}

// Started by the test below as one of the processes that open the store at
// once: waits at the gate (a shared flock the test holds exclusively until
// every process waits), then opens, reads the earlier save, writes a key of
// its own, reads it back and closes; what it prints goes to a file of its
// own. Exits with what it found.
struct AtOnceRole {
    AtOnceRole() {
        const char* file = std::getenv("VELMO_TEST_STORE_AT_ONCE_FILE");
        const char* index = std::getenv("VELMO_TEST_STORE_AT_ONCE_INDEX");
        if (!file || !index) {
            return;
        }
        const std::string base = std::string(file) + ".at-once-" + index;
        const int out = open((base + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int gate = open((std::string(file) + ".gate").c_str(), O_RDONLY);
        if (out < 0 || gate < 0) {
            _exit(90);
        }
        dup2(out, 1);
        std::ofstream(base + ".ready") << "waiting\n";
        if (flock(gate, LOCK_SH) != 0) {
            _exit(91);
        }
        localStorageInit(file);
        int code = 0;
        const LocalStorageRead save = localStorageRead("save");
        code |= save.value && std::strcmp(save.value, "level 3") == 0 ? 0 : 1;
        const std::string key = std::string("process ") + index;
        localStorageSetItem(key.c_str(), index);
        const LocalStorageRead own = localStorageRead(key.c_str());
        code |= own.value && std::strcmp(own.value, index) == 0 ? 0 : 2;
        localStorageFree();
        std::fflush(stdout);
        _exit(code); // no test of this binary runs in the child
    }
} atOnceRole;

TEST_F(LocalStorageJournalTest, ProcessesOpeningAnEarlierVersionsFileAtOnceAllReadAndWriteIt) {
    ASSERT_EQ(python(file, kEarlierStore), "");
    const std::string gatePath = file + ".gate";
    std::ofstream(gatePath) << "gate\n";
    const int gate = open(gatePath.c_str(), O_RDONLY);
    ASSERT_GE(gate, 0);
    ASSERT_EQ(flock(gate, LOCK_EX), 0);
    std::vector<std::future<int>> processes;
    for (int i = 0; i < kAtOnce; ++i) {
        processes.push_back(std::async(std::launch::async, [&, i] {
            return rerunSelf(
                {"VELMO_TEST_STORE_AT_ONCE_FILE=" + file, "VELMO_TEST_STORE_AT_ONCE_INDEX=" + std::to_string(i)});
        }));
    }
    // Every process waits at the gate, then all go at once.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto allWaiting = [&] {
        for (int i = 0; i < kAtOnce; ++i) {
            if (!std::filesystem::exists(file + ".at-once-" + std::to_string(i) + ".ready")) {
                return false;
            }
        }
        return true;
    };
    while (!allWaiting() && std::chrono::steady_clock::now() < bound) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(allWaiting()) << "the processes never reached the gate";
    flock(gate, LOCK_UN);
    close(gate);
    std::string expected = "save=level 3";
    for (int i = 0; i < kAtOnce; ++i) {
        EXPECT_EQ(processes[static_cast<size_t>(i)].get(), 0)
            << "process " << i << " (1: the earlier save was not read, 2: its own write was lost)";
        std::ifstream printed(file + ".at-once-" + std::to_string(i) + ".out");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(printed), {}), "") << "process " << i;
        expected =
            "process " + std::to_string(kAtOnce - 1 - i) + "=" + std::to_string(kAtOnce - 1 - i) + ";" + expected;
    }
    // Whatever the order of the closes, any SQLite reads it all.
    EXPECT_EQ(saves(), expected + "\n200\n");
}

// A file system where no write-ahead log can be kept, as SQLite's own file
// system meets it through the system calls it makes: one that refuses
// shared mappings (mmap of the log's index fails with ENODEV), or a
// directory where no new file can be made (open with O_CREAT of a file not
// there fails with EACCES: the journal, the log and the index). SQLite's
// calls are its own again at the end.
class RefusingFileSystem {
public:
    enum class Refused { SharedMemory, NewFiles };

    explicit RefusingFileSystem(Refused refused) : m_vfs(sqlite3_vfs_find(nullptr)) {
        m_call = refused == Refused::SharedMemory ? "mmap" : "open";
        const sqlite3_syscall_ptr call = refused == Refused::SharedMemory
                                             ? reinterpret_cast<sqlite3_syscall_ptr>(&RefusingFileSystem::mapPrivate)
                                             : reinterpret_cast<sqlite3_syscall_ptr>(&RefusingFileSystem::openOld);
        EXPECT_EQ(m_vfs->xSetSystemCall(m_vfs, m_call, call), SQLITE_OK) << m_call;
    }
    RefusingFileSystem(const RefusingFileSystem&) = delete;
    RefusingFileSystem& operator=(const RefusingFileSystem&) = delete;
    ~RefusingFileSystem() { m_vfs->xSetSystemCall(m_vfs, m_call, nullptr); }

private:
    static void* mapPrivate(void* at, size_t length, int protection, int flags, int fd, off_t offset) {
        if (flags & MAP_SHARED) {
            errno = ENODEV;
            return MAP_FAILED;
        }
        return mmap(at, length, protection, flags, fd, offset);
    }
    static int openOld(const char* path, int flags, int mode) {
        if ((flags & O_CREAT) && access(path, F_OK) != 0) {
            errno = EACCES;
            return -1;
        }
        return open(path, flags, mode);
    }

    sqlite3_vfs* m_vfs;
    const char* m_call = nullptr;
};

// Where no log can be kept, one line says so and the store goes on with the
// rollback journal: what the file holds is read, a log another client left
// is taken into the file; a write that cannot be made is kept and named,
// and a read that cannot be done says so, never a missing key.
TEST_F(LocalStorageJournalTest, WhereNoLogCanBeKeptTheStoreGoesOnWithTheRollbackJournalAndOneLine) {
    const std::string noLog = "localStorage without a write-ahead log: ";
    const std::string again = "; the file has its rollback journal again, and a read waits while another process "
                              "writes the file";
    const std::string without = "; with the rollback journal, a read waits while another process writes the file";
    const struct {
        const char* name;
        RefusingFileSystem::Refused refused;
        const char* after; // what happened to the earlier version's file
        const char* save;  // what a read of the save gives; null: it cannot be done
        size_t kept;       // the changes kept after a write
        std::string lines; // what the store prints, each {} the file's name
        const char* rows;  // what the file holds after the close
    } cases[] = {
        {"no shared memory", RefusingFileSystem::Refused::SharedMemory, nullptr, "level 3", 0,
         noLog + "{}: disk I/O error" + again + "\n", "new=written;save=level 3\n200\n"},
        {"no shared memory, a log left beside the file", RefusingFileSystem::Refused::SharedMemory, kKilledLogWriter,
         "level 4", 0, noLog + "{}: disk I/O error" + again + "\n", "new=written;save=level 4\n200\n"},
        {"no new file", RefusingFileSystem::Refused::NewFiles, nullptr, "level 3", 1,
         noLog + "{}: unable to open database file" + without +
             "\nError in localStorage.setItem(): {}: unable to open database file; kept, and written at a later call"
             "\nError in localStorage.setItem(): {}: unable to open database file; 1 change not saved\n",
         "save=level 3\n200\n"},
        {"no new file, the log's mark in the header", RefusingFileSystem::Refused::NewFiles, kLogMarked, nullptr, 1,
         "Error in CREATE TABLE: {}: unable to open database file; the store opens again at the next call"
         "\nError in localStorage.setItem(): {}: unable to open database file; 1 change not saved\n",
         "save=level 3\n200\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"", "-wal", "-shm", "-journal"}) {
            std::filesystem::remove(file + name);
        }
        ASSERT_EQ(python(file, kEarlierStore), "");
        if (c.after) {
            ASSERT_EQ(python(file, c.after), "");
        }
        const std::string printed = captureStdout([&] {
            RefusingFileSystem refusing(c.refused);
            localStorageInit(file.c_str());
            const LocalStorageRead read = localStorageRead("save");
            if (c.save) {
                EXPECT_STREQ(read.value ? read.value : read.failure.c_str(), c.save);
                EXPECT_EQ(journalVersion(file), 1);
            } else {
                EXPECT_EQ(read.value, nullptr);
                EXPECT_EQ(read.failure, "Error in localStorage.getItem(): " + file + ": unable to open database file");
            }
            localStorageSetItem("new", "written");
            EXPECT_EQ(localStorageKeptChanges(), c.kept);
            localStorageFree();
        });
        std::string lines = c.lines;
        for (size_t at; (at = lines.find("{}")) != std::string::npos;) {
            lines.replace(at, 2, file);
        }
        EXPECT_EQ(printed, lines);
        EXPECT_EQ(saves(), c.rows);
    }
}

} // namespace
} // namespace engine::test

// Whole files the engine keeps: what the quiet reader takes and refuses (no
// file, a directory, a FIFO, a device, a file past the limit), bytes written
// atomically read back whole, and the temporaries that ended writers left:
// which the sweep removes (unheld regular files of the writer's name form)
// and which it leaves (one a writer holds, links, anything else), and a
// sweep running beside a writer never taking its temporary.
#include "platform/AtomicFile.h"

#include "EngineTest.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

using engine::ccReadWholeFile;
using engine::ccRemoveStaleTemporaries;
using engine::ccWriteFileAtomically;
using engine::test::captureStdout;
namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = (std::filesystem::temp_directory_path() / "velmo-wholefile-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string makeFifo(const std::string& name = "fifo") const {
        const std::string path = dir + "/" + name;
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }
    // The names in dir.
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) {
            out.insert(e.path().filename().string());
        }
        return out;
    }

    std::string dir;
};

// A file held as a running writer holds its temporary: an exclusive flock
// on an open file of its own (flock locks of two opens exclude each other,
// also within one process).
class HeldFile {
public:
    explicit HeldFile(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_GE(m_fd, 0) << path;
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0) << path;
    }
    ~HeldFile() { ::close(m_fd); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

private:
    int m_fd;
};

TEST_F(AtomicFileTest, ReadsARegularFileWithinItsLimitAndNothingElse) {
    const std::string bytes("ab\0cd", 5);
    struct Case {
        const char* what;
        std::string path;
        size_t limit;
        bool read;
        std::string content;
        std::string log; // quiet but for a name that holds no regular file
    };
    const std::string fifo = makeFifo();
    const Case cases[] = {
        {"a file", write("five", bytes), SIZE_MAX, true, bytes, ""},
        {"a file exactly at its limit", write("five", bytes), 5, true, bytes, ""},
        {"a file a byte past its limit", write("five", bytes), 4, false, "", ""},
        {"an empty file", write("empty", ""), 0, true, "", ""},
        {"no file", dir + "/missing", SIZE_MAX, false, "", ""},
        {"a directory", dir, SIZE_MAX, false, "", dir + " is a directory"},
        // Refused at once: reading them would wait for a writer, or never end.
        {"a FIFO", fifo, SIZE_MAX, false, "", fifo + " is a FIFO"},
        {"/dev/zero", "/dev/zero", SIZE_MAX, false, "", "/dev/zero is a device"},
    };
    for (const Case& c : cases) {
        std::string out = "left over";
        bool read = false;
        const std::string log = captureStdout([&] { read = ccReadWholeFile(c.path, &out, c.limit); });
        EXPECT_EQ(read, c.read) << c.what;
        EXPECT_EQ(out, c.content) << c.what;
        EXPECT_EQ(log, c.log.empty() ? "" : "Engine: " + c.log + ", not a regular file; not read\n") << c.what;
    }
}

TEST_F(AtomicFileTest, WrittenBytesReadBackWholeAndReplaceTheOldFile) {
    const std::string path = write("kept", "an older and longer content");
    const std::string bytes("new\0bytes", 9);
    ASSERT_TRUE(ccWriteFileAtomically(path, bytes.data(), bytes.size()));
    std::string out;
    ASSERT_TRUE(ccReadWholeFile(path, &out));
    EXPECT_EQ(out, bytes);
    // Only the target is left: the temporary was renamed over it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
    EXPECT_FALSE(ccWriteFileAtomically(dir + "/missing/file", bytes.data(), bytes.size()));
}

} // namespace

namespace {

TEST_F(AtomicFileTest, TheSweepRemovesWhatEndedWritersLeftAndNothingElse) {
    const std::string outside =
        (fs::path(dir).parent_path() / (fs::path(dir).filename().string() + "-outside")).string();
    std::ofstream(outside) << "keep";
    fs::create_directory(dir + "/sub.tmp1.2");
    fs::create_directory(dir + "/nested");
    write("nested/deeper.plist.tmp7.0", "below the directory");
    fs::create_symlink(outside, dir + "/link.plist.tmp9.0");
    makeFifo("fifo.plist.tmp8.0");
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {"UserDefaults.plist.tmp4000000.0", true},
        {"shot.png.tmp12.34", true},
        {"held.plist.tmp77.1", false}, // a running writer's
        {"UserDefaults.plist", false},
        {"notes.tmp", false},
        {"notes.tmp12", false},
        {"notes.tmp.1", false},
        {"notes.tmp1.x", false},
        {"notes.tmpx.1", false},
        {".tmp1.2", false},
        {"sub.tmp1.2", false},        // a directory
        {"link.plist.tmp9.0", false}, // a link, not followed
        {"fifo.plist.tmp8.0", false}, // no regular file, never waited on
        {"nested", false},
    };
    for (const auto& c : cases) {
        if (!fs::exists(fs::symlink_status(dir + "/" + c.name))) {
            write(c.name, "half written");
        }
    }
    int removed = 0;
    std::string log;
    {
        HeldFile running(dir + "/held.plist.tmp77.1");
        log = captureStdout([&] { removed = ccRemoveStaleTemporaries(dir); });
    }
    EXPECT_EQ(removed, 2);
    const std::set<std::string> left = names();
    for (const auto& c : cases) {
        EXPECT_EQ(left.count(c.name), c.removed ? 0u : 1u) << c.name;
    }
    // One line for each, in the directory's order.
    std::set<std::string> lines;
    for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.insert(log.substr(at, end - at));
    }
    const std::string ended = ": removed, a temporary file that no write holds";
    EXPECT_EQ(lines, (std::set<std::string>{"Engine: " + dir + "/UserDefaults.plist.tmp4000000.0" + ended,
                                            "Engine: " + dir + "/shot.png.tmp12.34" + ended}))
        << log;
    EXPECT_TRUE(fs::exists(dir + "/nested/deeper.plist.tmp7.0"));
    std::string kept;
    EXPECT_TRUE(ccReadWholeFile(outside, &kept));
    EXPECT_EQ(kept, "keep");
    fs::remove(outside);

    // Once the writer has ended, its temporary goes too.
    EXPECT_EQ(ccRemoveStaleTemporaries(dir), 1);
    EXPECT_EQ(names().count("held.plist.tmp77.1"), 0u);
}

TEST_F(AtomicFileTest, AWriteRemovesWhatEndedWritersOfTheSameFileLeft) {
    const std::string path = write("UserDefaults.plist", "old");
    write("UserDefaults.plist.tmp4000000.0", "ended");
    write("UserDefaults.plist.tmp4000001.3", "held");
    write("other.plist.tmp4000000.0", "another file's");
    {
        HeldFile running(dir + "/UserDefaults.plist.tmp4000001.3");
        ASSERT_TRUE(ccWriteFileAtomically(path, "new", 3));
    }
    EXPECT_EQ(names(), (std::set<std::string>{"UserDefaults.plist", "UserDefaults.plist.tmp4000001.3",
                                              "other.plist.tmp4000000.0"}));
    std::string out;
    ASSERT_TRUE(ccReadWholeFile(path, &out));
    EXPECT_EQ(out, "new");
}

// A sweep running all the while never takes a temporary a write still uses:
// every write renames its own, whole.
TEST_F(AtomicFileTest, ASweepBesideAWriterNeverTakesItsTemporary) {
    const std::string path = dir + "/store.plist";
    std::atomic<bool> writing{true};
    std::thread sweeper([&] {
        while (writing.load()) {
            ccRemoveStaleTemporaries(dir);
        }
    });
    int failed = 0;
    for (int i = 0; i < 60; ++i) {
        const std::string bytes = "content " + std::to_string(i);
        failed += !ccWriteFileAtomically(path, bytes.data(), bytes.size());
    }
    writing.store(false);
    sweeper.join();
    EXPECT_EQ(failed, 0);
    std::string out;
    ASSERT_TRUE(ccReadWholeFile(path, &out));
    EXPECT_EQ(out, "content 59");
    EXPECT_EQ(names(), std::set<std::string>{"store.plist"});
}

} // namespace

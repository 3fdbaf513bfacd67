// Whole files the engine keeps: what the quiet reader takes and refuses (no
// file, a directory, a FIFO, a device, a file past the limit), and bytes written atomically
// read back whole.
#include "platform/AtomicFile.h"

#include "EngineTest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using engine::ccReadWholeFile;
using engine::ccWriteFileAtomically;
using engine::test::captureStdout;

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

    std::string makeFifo() const {
        const std::string path = dir + "/fifo";
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }

    std::string dir;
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

// The script engine's built-in code kept between runs: the saved copy's
// header refuses every cut, damaged or foreign copy, a start decodes a good
// copy and parses (and saves) otherwise, and the decoded code works.
#include "ScriptTestSupport.h"

#include "jsb_selfhosted_cache.h"

#include "platform/linux/FileUtilsLinux.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::test;
using jsb_internal::SelfHostedStart;

namespace {

// The cache is checked at two levels. The first test builds a saved copy in memory with
// selfHostedFile, alters one part at a time and asks selfHostedPayload whether it is still taken.
// The fixture tests restart the script host over a temporary caches directory and compare what
// lastSelfHostedStart reports with the file left there. That directory is set after the base SetUp
// has run, so a test restarts the host before it looks at the copy or the kind of start.
std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The offset and length are thrown away, so this answers just whether the copy is taken. A file
// fileBytes could not open arrives here as an empty vector and is refused like the "empty" case.
bool isCopyFor(const std::vector<uint8_t>& bytes, const std::string& build) {
    size_t offset = 0;
    size_t length = 0;
    return jsb_internal::selfHostedPayload(bytes.data(), bytes.size(), build, &offset, &length);
}

TEST(SelfHostedCopyTest, OnlyAWholeUndamagedCopyOfTheSameBuildIsTaken) {
    const std::string build = "velmo-jsc-1-JavaScript-C102.15.1/0123abcd";
    const std::vector<uint8_t> payload = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    const std::vector<uint8_t> good = jsb_internal::selfHostedFile(payload.data(), payload.size(), build);
    size_t offset = 0;
    size_t length = 0;
    ASSERT_TRUE(jsb_internal::selfHostedPayload(good.data(), good.size(), build, &offset, &length));
    EXPECT_EQ(std::vector<uint8_t>(good.begin() + static_cast<long>(offset), good.end()), payload);
    EXPECT_EQ(length, payload.size());

    // XOR with a nonzero value makes the byte differ whatever it held. The change is made on a
    // copy, so good stays whole for the next case.
    auto changed = [&](size_t at, uint8_t by) {
        std::vector<uint8_t> bytes = good;
        bytes[at] ^= by;
        return bytes;
    };
    // The build name makes the header's size vary, so its last fields are reached from its end:
    // the eight-byte payload length at header - 12 and the CRC at header - 4.
    const size_t header = good.size() - payload.size();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string build;
    };
    std::vector<Case> refused = {
        {"empty", {}, build},
        {"another magic", changed(0, 1), build},
        {"another format version", changed(4, 1), build},
        {"a build name of another length", changed(8, 1), build},
        {"another build", changed(12, 0x20), build},
        {"a longer payload length", changed(header - 12, 1), build},
        {"another CRC", changed(header - 4, 0x80), build},
        {"a damaged payload", changed(header + 5, 0x10), build},
        {"a byte more", good, build},
        {"read for another build", good, build + "x"},
        {"read without a build", good, ""},
    };
    // Index 8 is the "a byte more" row, so a row inserted above it would move the extra byte to
    // another case.
    refused[8].bytes.push_back(0);
    // The cuts end inside the first field, inside the name length, one byte before the header's
    // end, right after the header and one byte before the payload's end.
    for (size_t cut : {size_t{3}, size_t{11}, header - 1, header, good.size() - 1}) {
        refused.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)), build});
    }
    for (const Case& c : refused) {
        EXPECT_FALSE(isCopyFor(c.bytes, c.build)) << c.what << " (" << c.bytes.size() << " bytes)";
    }
    // A payload length that would run past the buffer is refused, not read.
    std::vector<uint8_t> huge = good;
    // All ones is the largest 64-bit length. Added to the payload's offset it wraps round to a
    // small number, so a plain check of the sum against the size would pass.
    for (int i = 0; i < 8; ++i) {
        huge[header - 12 + static_cast<size_t>(i)] = 0xff;
    }
    EXPECT_FALSE(isCopyFor(huge, build));
}

class SelfHostedStartTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        caches = (std::filesystem::temp_directory_path() / "velmo-builtins-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters in place, so caches holds the real
        // path afterwards.
        ASSERT_NE(mkdtemp(caches.data()), nullptr);
        FileUtilsLinux::setCachesDirectory(caches);
    }
    void TearDown() override {
        ScriptHostTest::TearDown();
        FileUtilsLinux::setCachesDirectory("");
        std::error_code ignored;
        std::filesystem::remove_all(caches, ignored);
    }
    // A fresh context for the host, as a script-VM restart makes.
    void restartHost() {
        // The old cx dies with its context and must be read again before any script is evaluated.
        core->destroyContext();
        core->createGlobalContext();
        cx = core->getGlobalContext();
        ASSERT_NE(cx, nullptr);
    }
    std::string copyPath() const { return caches + "/script-builtins.bin"; }

    std::string caches;
};

TEST_F(SelfHostedStartTest, AStartSavesTheCopyTheNextOneDecodes) {
    // A copy is refused without a build name, so with an empty one the second start could never
    // decode.
    ASSERT_FALSE(jsb_internal::selfHostedBuild().empty()) << "the engine library carries no build id";
    // The caches directory is new and empty, so this start has nothing to decode.
    restartHost();
    EXPECT_EQ(jsb_internal::lastSelfHostedStart(), SelfHostedStart::Parsed);
    EXPECT_TRUE(isCopyFor(fileBytes(copyPath()), jsb_internal::selfHostedBuild()));

    restartHost();
    EXPECT_EQ(jsb_internal::lastSelfHostedStart(), SelfHostedStart::Decoded);
    // Array.prototype.map, String.prototype.padStart and the sort are
    // built-in code the engine writes in script.
    EXPECT_EQ(evalString("[3, 1, 2].sort().map(function (x) { return String(x * 2).padStart(2, '0'); }).join()"),
              "02,04,06");
}

TEST_F(SelfHostedStartTest, ADamagedCopyIsPassedOverAndSavedAgain) {
    // Damaged before this process reads it: cut to half.
    restartHost();
    std::vector<uint8_t> bytes = fileBytes(copyPath());
    ASSERT_TRUE(isCopyFor(bytes, jsb_internal::selfHostedBuild()));
    const std::string other = caches + "/other";
    std::filesystem::create_directory(other);
    FileUtilsLinux::setCachesDirectory(other);
    // Half the file cannot hold the payload length its header states.
    bytes.resize(bytes.size() / 2);
    writeBytes(other + "/script-builtins.bin", bytes);

    restartHost();
    EXPECT_EQ(jsb_internal::lastSelfHostedStart(), SelfHostedStart::Parsed);
    EXPECT_TRUE(isCopyFor(fileBytes(other + "/script-builtins.bin"), jsb_internal::selfHostedBuild()));
    EXPECT_EQ(evalNumber("[1, 2, 3].reduce(function (a, b) { return a + b; }, 0)"), 6);
}

} // namespace

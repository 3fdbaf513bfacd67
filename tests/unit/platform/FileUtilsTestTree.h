// A temporary bundle, download and writable directory for file-utility tests;
// the file utilities are rebuilt over it for each test and purged afterwards.
#pragma once

#include "EngineTest.h"

#include "platform/CCFileUtils.h"
#include "platform/linux/FileUtilsLinux.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace engine::test {

// Builds a fresh directory tree under /tmp for each test and points the Linux file utilities at it
// before fetching their shared instance into fu. Tests then use write and read to set up and
// inspect files directly, without going through the code under test.
class FileTreeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        char tmpl[] = "/tmp/velmo-files-XXXXXX";
        // mkdtemp replaces the X characters in place, so tmpl must be a writable array.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        bundle = root + "/bundle/";
        download = root + "/download/";
        writable = root + "/writable/";
        std::filesystem::create_directories(bundle);
        std::filesystem::create_directories(download);
        FileUtilsLinux::setResourceDirectory(bundle);
        FileUtilsLinux::setWritableDirectory(writable);
        FileUtilsLinux::setCachesDirectory(root + "/caches/");
        // Drops any instance left from earlier, so fu starts with default paths and an empty
        // cache.
        CCFileUtils::purgeFileUtils();
        fu = CCFileUtils::sharedFileUtils();
    }
    void TearDown() override {
        CCFileUtils::purgeFileUtils();
        std::filesystem::remove_all(root);
        EngineTest::TearDown();
    }

    static void write(const std::string& path, const std::string& content) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream closes at the end of this statement, so the content is on file
        // before the caller looks it up.
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool exists(const std::string& path) { return std::filesystem::exists(path); }

    std::string root, bundle, download, writable;
    CCFileUtils* fu = nullptr;
};

} // namespace engine::test

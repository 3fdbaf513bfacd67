// The native utilities: fixed answers, folder removal that stays inside its
// tree, and the records the platform services leave.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ShellTestSupport.h"
#include "VNativeUtils.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/FileUtilsLinux.h"

namespace fs = std::filesystem;

namespace {

void touch(const fs::path& p) { std::ofstream(p) << "x"; }

TEST(VNativeUtilsTest, FixedAnswers) {
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(VNativeUtils::getShellVersion(), 101);
        EXPECT_EQ(VNativeUtils::exitSdk(), 0);
        EXPECT_EQ(VNativeUtils::exit47Sdk(), 0);
    }
}

TEST(VNativeUtilsTest, RemoveFolderDeletesTheTreeButNotWhatLinksPointAt) {
    shelltest::TempDir tmp;
    const fs::path root = fs::path(tmp.path()) / "tree";
    const fs::path outside = fs::path(tmp.path()) / "outside";
    fs::create_directories(root / "a" / "b");
    fs::create_directories(outside / "keep");
    touch(root / "f");
    touch(root / "a" / "b" / "g");
    touch(outside / "keep" / "precious");
    fs::create_directory_symlink(outside, root / "a" / "link");
    fs::create_symlink(outside / "keep" / "precious", root / "filelink");

    VNativeUtils::removeFolder(root.string());
    EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
    EXPECT_TRUE(fs::exists(outside / "keep" / "precious"));
}

TEST(VNativeUtilsTest, RemoveFolderIgnoresRelativeEmptyMissingAndLinkedRoots) {
    shelltest::TempDir tmp;
    const fs::path target = fs::path(tmp.path()) / "target";
    fs::create_directories(target);
    touch(target / "f");
    const fs::path link = fs::path(tmp.path()) / "link";
    fs::create_directory_symlink(target, link);

    const fs::path cwd = fs::current_path();
    fs::current_path(tmp.path());
    VNativeUtils::removeFolder("target");
    VNativeUtils::removeFolder("");
    fs::current_path(cwd);
    VNativeUtils::removeFolder((fs::path(tmp.path()) / "missing").string());
    VNativeUtils::removeFolder(link.string());
    EXPECT_TRUE(fs::exists(target / "f"));
}

TEST(VNativeUtilsTest, ServicesRecordJsonLinesWithoutTheKey) {
    shelltest::TempDir tmp;
    engine::FileUtilsLinux::setWritableDirectory(tmp.path());
    engine::CCFileUtils::purgeFileUtils();
    VStats::startSession("SECRETKEY0123456789X");
    VStats::logEvent("a \"quoted\"\nevent");
    VStats::logError("e", "m");
    EXPECT_EQ(VNativeUtils::command("{\"func\":\"showCenter\",\"key\":\"SECRETKEY\"}"), 0);
    std::ifstream in(platform_services::recordPath());
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    EXPECT_EQ(text.find("SECRETKEY"), std::string::npos);
    EXPECT_EQ(text, "{\"service\":\"analytics\",\"call\":\"startSession\",\"keyed\":\"true\"}\n"
                    "{\"service\":\"analytics\",\"call\":\"logEvent\",\"name\":\"a \\\"quoted\\\"\\nevent\"}\n"
                    "{\"service\":\"analytics\",\"call\":\"logError\",\"name\":\"e\",\"message\":\"m\"}\n"
                    "{\"service\":\"util\",\"call\":\"command\",\"func\":\"showCenter\"}\n");
    EXPECT_EQ(VNativeUtils::getDocumentPath(), tmp.path());
}

} // namespace

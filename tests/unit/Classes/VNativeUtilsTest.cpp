// The native utilities: fixed answers, folder removal that stays inside its
// tree, and the hardware address handed on from the platform layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "DeviceAddress.h"
#include "ShellTestSupport.h"
#include "VNativeUtils.h"
#include "support/Settings.h"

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

// The facade hands on the platform layer's address: the first interface
// that is not the loopback, or the one named, or "" for one that is not there.
TEST(VNativeUtilsTest, MacIsThePlatformsAddressOfTheNamedInterface) {
    const std::regex shape("([0-9a-f]{2}:){5}[0-9a-f]{2}");
    const std::string first = platform_services::macAddress();
    EXPECT_TRUE(first.empty() || std::regex_match(first, shape)) << first;
    EXPECT_EQ(VNativeUtils::mac(), first);
    engine::Settings::shared().set("device.mac_interface", "no-such-interface0");
    EXPECT_EQ(VNativeUtils::mac(), "");
    EXPECT_EQ(platform_services::macAddress(), "");
    engine::Settings::shared().reset();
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

} // namespace

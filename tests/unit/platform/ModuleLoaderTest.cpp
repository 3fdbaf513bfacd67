// Modules: the media module loads from the modules' directory the install's
// layout gives (lib/velmo beside the test binaries' directory by default), as
// the client's load from beside bin/; a missing module or
// entry point gives nullptr and a log line, and asking again does not retry
// the load; a module of another API version, or a caller of another, is
// refused with one line before any entry of it is called.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AudioApi.h"
#include "EngineTest.h"
#include "MediaApi.h"
#include "platform/linux/ModuleLoader.h"
#include "support/Settings.h"

using namespace engine;

namespace {

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(ModuleLoaderTest, TheMediaModuleLoadsFromBesideTheExecutable) {
    const std::filesystem::path beside = std::filesystem::canonical(
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / VELMO_MODULES_FROM_PROGRAMS);
    EXPECT_EQ(moduleDirectory(), beside.string());
    EXPECT_NE(moduleSymbol("velmo_media", VELMO_MEDIA_API_VERSION, VELMO_MEDIA_AUDIO_API_ENTRY), nullptr)
        << "looked in " << moduleDirectory();
    EXPECT_TRUE(moduleLoaded("velmo_media"));
}

TEST(ModuleLoaderTest, AMissingModuleOrEntryPointGivesNullAndOneLogLine) {
    const std::string out = engine::test::captureStdout([] {
        EXPECT_EQ(moduleSymbol("velmo_no_such_module", 1, "entry"), nullptr);
        EXPECT_EQ(moduleSymbol("velmo_no_such_module", 1, "entry"), nullptr);
        EXPECT_EQ(moduleSymbol("velmo_media", VELMO_MEDIA_API_VERSION, "velmo_no_such_entry"), nullptr);
    });
    EXPECT_EQ(countOf(out, "module velmo_no_such_module: cannot be loaded"), 1u) << out;
    EXPECT_NE(out.find("module velmo_media: has no entry point velmo_no_such_entry"), std::string::npos) << out;
}

// A process of its own: the module named velmo_media there is the test's
// module of another version (tests/modules/OtherVersionModule.cpp), whose
// every entry ends the process.
TEST(ModuleVersionTest, AModuleOfAnotherVersionIsRefusedWithOneLineBeforeAnyEntryIsCalled) {
    const std::string other =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "other-version-modules").string();
    Settings::shared().set("module.directory", other);
    const std::string out = engine::test::captureStdout([] {
        EXPECT_EQ(moduleSymbol("velmo_media", VELMO_MEDIA_API_VERSION, VELMO_MEDIA_SET_MAX_ALLOC_ENTRY), nullptr);
        EXPECT_EQ(moduleSymbol("velmo_media", VELMO_MEDIA_API_VERSION, VELMO_MEDIA_AUDIO_API_ENTRY), nullptr);
    });
    Settings::shared().set("module.directory", "");
    EXPECT_FALSE(moduleLoaded("velmo_media"));
    const std::string refused = "module velmo_media: refused (" + other + "/libvelmo_media.so is API version " +
                                std::to_string(VELMO_MEDIA_API_VERSION + 1) + ", the client needs " +
                                std::to_string(VELMO_MEDIA_API_VERSION) + ")";
    EXPECT_EQ(countOf(out, refused), 1u) << out;
    EXPECT_EQ(countOf(out, "\n"), 1u) << "one line in all: " << out;
}

TEST(ModuleLoaderTest, ACallerOfAnotherVersionIsRefusedWithOneLine) {
    ASSERT_NE(moduleSymbol("velmo_media", VELMO_MEDIA_API_VERSION, VELMO_MEDIA_AUDIO_API_ENTRY), nullptr);
    const std::string out = engine::test::captureStdout([] {
        EXPECT_EQ(moduleSymbol("velmo_media", VELMO_MEDIA_API_VERSION + 1, VELMO_MEDIA_AUDIO_API_ENTRY), nullptr);
    });
    EXPECT_EQ(countOf(out, "module velmo_media: refused to a caller of API version"), 1u) << out;
}

} // namespace

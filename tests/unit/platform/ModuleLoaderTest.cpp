// Modules: the media module loads from the build tree and answers its
// version; a missing module or entry point gives nullptr and a log line, and
// asking again does not retry the load.
#include <gtest/gtest.h>

#include <string>

#include "EngineTest.h"
#include "MediaApi.h"
#include "platform/linux/ModuleLoader.h"

using namespace engine;

namespace {

TEST(ModuleLoaderTest, TheMediaModuleLoadsAndAnswersItsVersion) {
    auto version = reinterpret_cast<VelmoMediaApiVersionFn>(moduleSymbol("velmo_media", "velmo_media_api_version"));
    ASSERT_NE(version, nullptr) << "looked in " << moduleDirectory();
    EXPECT_EQ(version(), VELMO_MEDIA_API_VERSION);
}

TEST(ModuleLoaderTest, AMissingModuleOrEntryPointGivesNullAndOneLogLine) {
    const std::string out = engine::test::captureStdout([] {
        EXPECT_EQ(moduleSymbol("velmo_no_such_module", "entry"), nullptr);
        EXPECT_EQ(moduleSymbol("velmo_no_such_module", "entry"), nullptr);
        EXPECT_EQ(moduleSymbol("velmo_media", "velmo_no_such_entry"), nullptr);
    });
    size_t loads = 0;
    for (size_t at = out.find("module velmo_no_such_module: cannot be loaded"); at != std::string::npos;
         at = out.find("module velmo_no_such_module: cannot be loaded", at + 1)) {
        ++loads;
    }
    EXPECT_EQ(loads, 1u) << out;
    EXPECT_NE(out.find("module velmo_media: has no entry point velmo_no_such_entry"), std::string::npos) << out;
}

} // namespace

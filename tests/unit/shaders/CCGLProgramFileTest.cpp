// Shader programs built from source files that the file utilities resolve.
#include <gtest/gtest.h>

#include "GLTestContext.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "shaders/CCGLProgram.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccShaders.h"

#include <filesystem>
#include <fstream>

using namespace engine;
using namespace engine::test;

namespace {

// Writes the built-in position-colour sources into a temporary resource directory, then builds a
// program from them by relative file name, and checks that a missing or null name fails.
class GLProgramFileTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // mkdtemp replaces the X characters in place, so this must be a writable array.
        char tmpl[] = "/tmp/velmo-shaders-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        bundle = std::string(tmpl) + "/";
        std::filesystem::create_directories(bundle + "shaders");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything reads it.
        std::ofstream(bundle + "shaders/pc.vsh") << ccPositionColor_vert;
        std::ofstream(bundle + "shaders/pc.fsh") << ccPositionColor_frag;
        FileUtilsLinux::setResourceDirectory(bundle);
        // Drops the shared instance so that the next use starts with the new directory.
        CCFileUtils::purgeFileUtils();
    }
    void TearDown() override {
        CCFileUtils::purgeFileUtils();
        std::filesystem::remove_all(bundle);
        RenderTest::TearDown();
    }
    std::string bundle;
};

TEST_F(GLProgramFileTest, SourcesAreReadThroughTheFileUtilities) {
    auto* program = new CCGLProgram();
    ASSERT_TRUE(program->initWithVertexShaderFilename("shaders/pc.vsh", "shaders/pc.fsh"));
    // Attribute locations take effect at link time, so they are bound before link().
    program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    program->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
    EXPECT_TRUE(program->link());
    EXPECT_NE(program->getProgram(), 0u);
    program->release();

    auto* missing = new CCGLProgram();
    captureStdout([&] { EXPECT_FALSE(missing->initWithVertexShaderFilename("shaders/pc.vsh", "shaders/none.fsh")); });
    EXPECT_FALSE(missing->initWithVertexShaderFilename(nullptr, "shaders/pc.fsh"));
    missing->release();
}

} // namespace

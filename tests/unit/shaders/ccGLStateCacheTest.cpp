// The GL state cache on a counting shim: repeated requests cost no GL call,
// and every kind of state reaches GL again after invalidation.
#include <gtest/gtest.h>

#include "GLCallCounter.h"
#include "GLTestContext.h"
#include "kazmath/GL/matrix.h"
#include "shaders/ccGLStateCache.h"
#include "support/Checks.h"

using namespace engine;
using namespace engine::test;

namespace {

class StateCacheRenderTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        GLCallCounter::installVertexArrayCounter();
        GLCallCounter::reset();
    }
    void TearDown() override {
        GLCallCounter::removeVertexArrayCounter();
        RenderTest::TearDown();
    }
    static int calls(const char* name) { return GLCallCounter::count(name); }
};

TEST_F(StateCacheRenderTest, ProgramIsMadeCurrentOnceUntilDeleted) {
    GLuint program = glCreateProgram();
    ccGLUseProgram(program);
    ccGLUseProgram(program);
    EXPECT_EQ(calls("glUseProgram"), 1);
    ccGLDeleteProgram(program);
    EXPECT_EQ(calls("glDeleteProgram"), 1);
    // GL may hand out the same name again: it must be made current again.
    ccGLUseProgram(program);
    EXPECT_EQ(calls("glUseProgram"), 2);
    // Deleting another program leaves the cached one alone.
    GLuint other = glCreateProgram();
    ccGLUseProgram(0);
    ccGLDeleteProgram(other);
    ccGLUseProgram(0);
    EXPECT_EQ(calls("glUseProgram"), 3);
}

TEST_F(StateCacheRenderTest, OneZeroDisablesBlendingAndOtherPairsEnableIt) {
    ccGLBlendFunc(GL_ONE, GL_ZERO); // the first request always reaches GL
    EXPECT_EQ(calls("glDisable"), 1);
    EXPECT_EQ(calls("glBlendFunc"), 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(calls("glDisable"), 1);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(calls("glEnable"), 1);
    EXPECT_EQ(calls("glBlendFunc"), 1);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    EXPECT_EQ(src, GL_SRC_ALPHA);
}

TEST_F(StateCacheRenderTest, TexturesAreCachedPerUnitAndLeaveTheirUnitActive) {
    GLuint textures[2];
    glGenTextures(2, textures);
    GLCallCounter::reset();
    ccGLBindTexture2DN(1, textures[0]);
    ccGLBindTexture2DN(1, textures[0]);
    EXPECT_EQ(calls("glBindTexture"), 1);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE1);
    // Unit 0 has its own entry: the same texture is bound there too.
    ccGLBindTexture2D(textures[0]);
    EXPECT_EQ(calls("glBindTexture"), 2);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    // A cached bind does not touch the active unit.
    ccGLBindTexture2DN(1, textures[0]);
    EXPECT_EQ(calls("glActiveTexture"), 2);

    // Deleting forgets only unit 0's entry.
    ccGLDeleteTexture(textures[0]);
    EXPECT_EQ(calls("glDeleteTextures"), 1);
    ccGLBindTexture2D(textures[0]);
    ccGLBindTexture2DN(1, textures[0]);
    EXPECT_EQ(calls("glBindTexture"), 3);
    ccGLDeleteTextureN(1, textures[1]);
    ccGLBindTexture2DN(15, textures[1]);
    EXPECT_EQ(calls("glBindTexture"), 4);
}

TEST_F(StateCacheRenderTest, UnitSixteenIsRefused) {
    ScriptCallScope scope; // the failed check raises instead of stopping
    EXPECT_THROW(ccGLBindTexture2DN(16, 1), ScriptError);
    EXPECT_EQ(calls("glBindTexture"), 0);
    // Deleting on an out-of-range unit still deletes, without touching the table.
    ccGLDeleteTextureN(99, 0);
    EXPECT_EQ(calls("glDeleteTextures"), 1);
}

TEST_F(StateCacheRenderTest, AttributeArraysFollowTheFlagsOnTheDefaultVertexState) {
    GLuint vao = 0;
    ccglGenVertexArrays(1, &vao);
    ccGLBindVAO(vao);
    ccGLBindVAO(vao);
    EXPECT_EQ(calls("glBindVertexArray"), 1);

    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    // The vertex array object was unbound first, so the enables apply to VAO 0.
    EXPECT_EQ(calls("glBindVertexArray"), 2);
    EXPECT_EQ(GLCallCounter::lastBoundVertexArray, 0u);
    EXPECT_EQ(calls("glEnableVertexAttribArray"), 3);

    GLCallCounter::reset();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    EXPECT_EQ(calls("glEnableVertexAttribArray"), 0);
    EXPECT_EQ(calls("glDisableVertexAttribArray"), 2);
    EXPECT_EQ(calls("glBindVertexArray"), 0);
    GLint enabled = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_TRUE);
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_FALSE);

    ccGLEnableVertexAttribs(kCCVertexAttribFlag_None);
    EXPECT_EQ(calls("glDisableVertexAttribArray"), 3);
    ccglDeleteVertexArrays(1, &vao);
}

TEST_F(StateCacheRenderTest, InvalidationMakesEveryKindReachGLAgainAndFreesTheStacks) {
    GLuint program = glCreateProgram();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GLuint vao = 0;
    ccglGenVertexArrays(1, &vao);
    auto requestAll = [&] {
        ccGLUseProgram(program);
        ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        ccGLBindTexture2D(texture);
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
        ccGLBindVAO(vao);
    };
    requestAll();
    GLCallCounter::reset();
    requestAll();
    // Only the VAO round trip (attribs unbind it, then it is bound again) costs calls.
    EXPECT_EQ(calls("glUseProgram"), 0);
    EXPECT_EQ(calls("glBlendFunc"), 0);
    EXPECT_EQ(calls("glBindTexture"), 0);
    EXPECT_EQ(calls("glEnableVertexAttribArray"), 0);

    kmGLTranslatef(3, 0, 0);
    ccGLInvalidateStateCache();
    kmMat4 top;
    kmGLGetMatrix(KM_GL_MODELVIEW, &top);
    EXPECT_EQ(top.mat[12], 0.0f);
    GLCallCounter::reset();
    ccGLBindVAO(0); // the cache believes VAO 0 is bound after invalidation
    EXPECT_EQ(calls("glBindVertexArray"), 0);
    requestAll();
    EXPECT_EQ(calls("glUseProgram"), 1);
    EXPECT_EQ(calls("glBlendFunc"), 1);
    EXPECT_EQ(calls("glBindTexture"), 1);
    EXPECT_EQ(calls("glEnableVertexAttribArray"), 1);
    ccGLDeleteProgram(program);
    ccGLDeleteTexture(texture);
    ccglBindVertexArray(0);
    ccglDeleteVertexArrays(1, &vao);
}

} // namespace

// The GL state cache on a counting shim: repeated requests cost no GL call,
// every kind of state reaches GL again after invalidation or after code
// outside the engine said it changed one, and buffers bound outside the
// engine are gone before it draws. On a view with stencil bits: the bound
// framebuffer's stencil bits, asked of GL once a binding, as the window, a
// grid's framebuffer and render textures of each depth-stencil kind have
// them.
#include <gtest/gtest.h>

#include "GLCallCounter.h"
#include "GLTestContext.h"
#include "effects/CCGrabber.h"
#include "kazmath/GL/matrix.h"
#include "misc_nodes/CCRenderTexture.h"
#include "shaders/ccGLStateCache.h"
#include "support/Checks.h"
#include "unit/effects/GridTestSupport.h"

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

// A linked program, so GL makes it current.
GLuint linkedProgram() {
    const char* sources[2] = {"void main() { gl_Position = vec4(0.0); }",
                              "precision mediump float; void main() { gl_FragColor = vec4(1.0); }"};
    GLuint program = glCreateProgram();
    GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    for (int i = 0; i < 2; ++i) {
        GLuint shader = glCreateShader(kinds[i]);
        glShaderSource(shader, 1, &sources[i], nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    return program;
}

TEST_F(StateCacheRenderTest, ForgottenEntriesReachGLAgainAndNothingElseDoes) {
    GLuint program = linkedProgram();
    GLuint textures[2];
    glGenTextures(2, textures);
    ccGLUseProgram(program);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ccGLBindTexture2DN(1, textures[1]);
    ccGLBindTexture2D(textures[0]);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    GLCallCounter::reset();

    // What a script would do behind the cache's back.
    glUseProgram(0);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisableVertexAttribArray(kCCVertexAttrib_Color);
    ccGLForgetProgram();
    ccGLForgetBlendFunc();
    ccGLForgetTextures();
    ccGLForgetVertexAttrib(kCCVertexAttrib_Color);
    ccGLForgetVertexAttrib(7); // not an entry of the cache: ignored
    GLCallCounter::reset();

    ccGLUseProgram(program);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ccGLBindTexture2D(textures[0]);
    ccGLBindTexture2DN(1, textures[1]);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    EXPECT_EQ(calls("glUseProgram"), 1);
    EXPECT_EQ(calls("glEnable"), 1);
    EXPECT_EQ(calls("glBlendFunc"), 1);
    EXPECT_EQ(calls("glBindTexture"), 2);
    EXPECT_EQ(calls("glEnableVertexAttribArray"), 1); // only the forgotten one
    GLint value = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(value, static_cast<GLint>(program));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(value, static_cast<GLint>(textures[1]));
    glGetVertexAttribiv(kCCVertexAttrib_Color, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &value);
    EXPECT_EQ(value, GL_TRUE);

    // Disabling through the cache keeps its entry right: asked again, the
    // array is enabled again, once.
    GLCallCounter::reset();
    ccGLDisableVertexAttrib(kCCVertexAttrib_TexCoords);
    ccGLDisableVertexAttrib(9); // beyond the cache: GL alone
    glGetVertexAttribiv(kCCVertexAttrib_TexCoords, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &value);
    EXPECT_EQ(value, GL_FALSE);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    EXPECT_EQ(calls("glEnableVertexAttribArray"), 1);
    EXPECT_EQ(calls("glDisableVertexAttribArray"), 2);

    ccGLDeleteProgram(program);
    ccGLDeleteTexture(textures[0]);
    ccGLDeleteTextureN(1, textures[1]);
}

TEST_F(StateCacheRenderTest, ForeignBuffersAreUnboundOnTheDefaultVertexArrayBeforeTheEngineDraws) {
    GLuint buffers[3];
    glGenBuffers(3, buffers);
    GLuint vao = 0;
    ccglGenVertexArrays(1, &vao);
    // The engine's vertex array keeps an element buffer of its own.
    ccGLBindVAO(vao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[2]);
    ccGLBindVAO(0);
    auto bound = [](GLenum binding) {
        GLint value = -1;
        glGetIntegerv(binding, &value);
        return value;
    };

    // Bindings the engine makes itself are left alone.
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    EXPECT_EQ(bound(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffers[0]));

    // Reported ones go before the next draw of either kind.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    ccGLForeignBuffersBound();
    ccGLBindVAO(0); // no draw yet
    EXPECT_EQ(bound(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffers[1]));
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    EXPECT_EQ(bound(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(bound(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);

    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    ccGLForeignBuffersBound();
    ccGLBindVAO(vao);
    EXPECT_EQ(bound(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(bound(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffers[2]))
        << "the engine's vertex array keeps its own";
    ccGLBindVAO(0);
    EXPECT_EQ(bound(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0) << "unbound on the default vertex array";

    // Invalidation leaves GL where the cache believes it is.
    ccGLBindVAO(vao);
    ccGLInvalidateStateCache();
    EXPECT_EQ(bound(GL_VERTEX_ARRAY_BINDING_OES), 0);
    ccglDeleteVertexArrays(1, &vao);
    glDeleteBuffers(3, buffers);
}

class FramebufferStencilRenderTest : public GridRenderTest {
protected:
    void SetUp() override {
        requireStencilView(true);
        GridRenderTest::SetUp();
        GLCallCounter::reset();
    }
    static int asked() { return GLCallCounter::count("glGetIntegerv(GL_STENCIL_BITS)"); }
};

TEST_F(FramebufferStencilRenderTest, TheBoundFramebuffersStencilBitsAreAskedOnceABinding) {
    ASSERT_TRUE(view->hasStencil());
    ccGLBindFramebuffer(0);
    GLCallCounter::reset();
    EXPECT_EQ(ccGLStencilBits(), 8);
    EXPECT_EQ(ccGLStencilBits(), 8);
    EXPECT_EQ(asked(), 1);

    struct Row {
        const char* name;
        GLuint depthStencilFormat;
        GLint bits;
    };
    for (const Row& row : {Row{"no depth-stencil buffer", 0, 0}, Row{"a depth buffer", GL_DEPTH_COMPONENT16, 0},
                           Row{"GL_DEPTH24_STENCIL8", GL_DEPTH24_STENCIL8_OES, 8}}) {
        CCRenderTexture* texture =
            CCRenderTexture::create(64, 64, kCCTexture2DPixelFormat_RGBA8888, row.depthStencilFormat);
        ASSERT_NE(texture, nullptr) << row.name;
        GLCallCounter::reset();
        // Made, it binds the window's framebuffer again.
        EXPECT_EQ(ccGLStencilBits(), 8) << row.name;
        texture->begin();
        EXPECT_EQ(ccGLStencilBits(), row.bits) << row.name;
        EXPECT_EQ(ccGLStencilBits(), row.bits) << row.name;
        texture->end();
        EXPECT_EQ(ccGLStencilBits(), 8) << row.name;
        EXPECT_EQ(asked(), 3) << row.name;
    }

    // A grid's framebuffer has a colour texture only.
    auto* grabber = new CCGrabber();
    CCTexture2D* texture = blankTexture(64, 64, 64, 64);
    ASSERT_TRUE(grabber->grab(texture));
    grabber->beforeRender(texture);
    EXPECT_EQ(ccGLStencilBits(), 0);
    grabber->afterRender(texture);
    EXPECT_EQ(ccGLStencilBits(), 8);
    // Deleted while bound, its framebuffer leaves the window's bound.
    grabber->beforeRender(texture);
    EXPECT_EQ(ccGLStencilBits(), 0);
    grabber->release();
    EXPECT_EQ(ccGLStencilBits(), 8);

    // Bound behind the cache's back, it is right again once told.
    CCRenderTexture* plain = CCRenderTexture::create(64, 64);
    plain->begin();
    EXPECT_EQ(ccGLStencilBits(), 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ccGLForgetFramebuffer();
    EXPECT_EQ(ccGLStencilBits(), 8);
    plain->end();
    GLCallCounter::reset();
    ccGLInvalidateStateCache();
    EXPECT_EQ(ccGLStencilBits(), 8);
    EXPECT_EQ(asked(), 1);
}

} // namespace

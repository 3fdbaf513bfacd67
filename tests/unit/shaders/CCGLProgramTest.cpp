// Each built-in program draws a full-target quad into a 4x4 framebuffer with
// known inputs; the pixels show the fragment arithmetic. Also the compile and
// link failure paths, the uniform-value cache and the shader cache's keys.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "GLCallCounter.h"
#include "GLTestContext.h"
#include "kazmath/GL/matrix.h"
#include "platform/linux/ShaderPrecision.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccShaders.h"

using namespace engine;
using namespace engine::test;

namespace {

// Tolerance for colour products on llvmpipe: one step of 8-bit rounding.
constexpr int kProductTolerance = 1;

GLuint makeTexture(int width, int height, GLenum format, const std::vector<uint8_t>& data) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, format, GL_UNSIGNED_BYTE, data.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// A projection that maps (0..4, 0..4) to the target, and an identity
// model-view.
void projectOnto4x4() {
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, 0, 4, 0, 4, -1, 1);
    kmGLMultMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
}

// A strip of four vertices with a position and a colour each, drawn with p.
void drawColouredStrip(CCGLProgram* p, const float (&positions)[8], const float (&colors)[16]) {
    p->use();
    p->setUniformsForBuiltins();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, colors);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

class ProgramRenderTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ccGLBlendFunc(GL_ONE, GL_ZERO);
        glClearColor(0, 0, 1, 1);
    }

    CCGLProgram* program(const char* key) {
        CCGLProgram* p = CCShaderCache::sharedShaderCache()->programForKey(key);
        EXPECT_NE(p, nullptr) << key;
        if (p) {
            EXPECT_NE(p->getProgram(), 0u) << key << " did not link";
        }
        return p;
    }

    // A quad over the whole target in clip space (identity matrices), with a
    // colour per vertex and texture coordinates from (u0, v0) to (u1, v1).
    void drawQuad(CCGLProgram* p, std::array<float, 4> color, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
        const float positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        const float colors[] = {color[0], color[1], color[2], color[3], color[0], color[1], color[2], color[3],
                                color[0], color[1], color[2], color[3], color[0], color[1], color[2], color[3]};
        const float texCoords[] = {u0, v0, u1, v0, u0, v1, u1, v1};
        p->use();
        p->setUniformsForBuiltins();
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, colors);
        glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    void expectEverywhere(const OffscreenTarget& target, Pixel expected, int tolerance, const char* name) {
        bool ok = true;
        for (int y = 0; y < target.height(); ++y) {
            for (int x = 0; x < target.width(); ++x) {
                auto result = pixelNear(target.pixel(x, y), expected, tolerance);
                if (!result) {
                    ADD_FAILURE() << name << " at (" << x << ", " << y << "): " << result.message();
                    ok = false;
                }
            }
        }
        if (!ok) {
            ADD_FAILURE() << "image written to " << target.save(name);
        }
    }
};

TEST_F(ProgramRenderTest, ColourAndTextureProgramsMultiplyTheirInputs) {
    OffscreenTarget target(4, 4);
    ASSERT_TRUE(target.complete());
    const GLuint texture = makeTexture(1, 1, GL_RGBA, {200, 100, 50, 255});
    ccGLBindTexture2D(texture);
    const std::array<float, 4> half = {128 / 255.0f, 1, 64 / 255.0f, 1};

    struct Case {
        const char* key;
        std::array<float, 4> color;
        Pixel expected;
    } cases[] = {
        // vertex colour x texture sample
        {kCCShader_PositionTextureColor, half, {100, 100, 13, 255}},
        // the vertex colour alone
        {kCCShader_PositionColor, {1, 0, 0, 1}, {255, 0, 0, 255}},
        // the texture sample alone
        {kCCShader_PositionTexture, half, {200, 100, 50, 255}},
        // the vertex rgb with alpha = vertex alpha x sample alpha (A8 texture below)
    };
    for (const Case& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        CCGLProgram* p = program(c.key);
        ASSERT_NE(p, nullptr);
        drawQuad(p, c.color);
        expectEverywhere(target, c.expected, kProductTolerance, c.key);
    }

    // u_color instead of a vertex colour.
    glClear(GL_COLOR_BUFFER_BIT);
    CCGLProgram* uColor = program(kCCShader_PositionTexture_uColor);
    ASSERT_NE(uColor, nullptr);
    uColor->use();
    uColor->setUniformLocationWith4f(uColor->getUniformLocationForName("u_color"), 0.5f, 1, 1, 1);
    drawQuad(uColor, {0, 0, 0, 0});
    expectEverywhere(target, {100, 100, 50, 255}, kProductTolerance, kCCShader_PositionTexture_uColor);

    glClear(GL_COLOR_BUFFER_BIT);
    CCGLProgram* position = program(kCCShader_Position_uColor);
    ASSERT_NE(position, nullptr);
    position->use();
    position->setUniformLocationWith4f(position->getUniformLocationForName("u_color"), 0, 1, 0, 1);
    position->setUniformLocationWith1f(position->getUniformLocationForName("u_pointSize"), 1);
    drawQuad(position, {1, 0, 0, 1});
    expectEverywhere(target, {0, 255, 0, 255}, 0, kCCShader_Position_uColor);
    ccGLDeleteTexture(texture);
}

TEST_F(ProgramRenderTest, AlphaEightProgramTakesOnlyAlphaFromTheTexture) {
    OffscreenTarget target(4, 4);
    ASSERT_TRUE(target.complete());
    const GLuint texture = makeTexture(1, 1, GL_ALPHA, {128});
    ccGLBindTexture2D(texture);
    glClear(GL_COLOR_BUFFER_BIT);
    CCGLProgram* p = program(kCCShader_PositionTextureA8Color);
    ASSERT_NE(p, nullptr);
    drawQuad(p, {1, 0.5f, 0, 1});
    expectEverywhere(target, {255, 128, 0, 128}, kProductTolerance, kCCShader_PositionTextureA8Color);
    ccGLDeleteTexture(texture);
}

TEST_F(ProgramRenderTest, AlphaTestDiscardsSamplesAtOrBelowTheThreshold) {
    OffscreenTarget target(4, 4);
    ASSERT_TRUE(target.complete());
    // Left texel alpha 0.2, right texel alpha 1 (mapped onto the left and
    // right halves of the target).
    const GLuint texture = makeTexture(2, 1, GL_RGBA, {255, 255, 255, 51, 255, 255, 255, 255});
    ccGLBindTexture2D(texture);
    glClear(GL_COLOR_BUFFER_BIT);
    CCGLProgram* p = program(kCCShader_PositionTextureColorAlphaTest);
    ASSERT_NE(p, nullptr);
    p->use();
    p->setUniformLocationWith1f(p->getUniformLocationForName(kCCUniformAlphaTestValue), 0.5f);
    drawQuad(p, {1, 0, 0, 1});
    for (int y = 0; y < 4; ++y) {
        EXPECT_TRUE(pixelNear(target.pixel(0, y), {0, 0, 255, 255}, 0)) << "discarded, clear colour stays";
        EXPECT_TRUE(pixelNear(target.pixel(1, y), {0, 0, 255, 255}, 0));
        EXPECT_TRUE(pixelNear(target.pixel(2, y), {255, 0, 0, 255}, kProductTolerance));
        EXPECT_TRUE(pixelNear(target.pixel(3, y), {255, 0, 0, 255}, kProductTolerance));
    }
    // Exactly at the threshold is discarded too. The texel is opaque: 1 is
    // read exactly at any precision, where this GL's highp fetch of 204
    // lands a unit in the last place above 204 / 255.0f.
    glClear(GL_COLOR_BUFFER_BIT);
    p->setUniformLocationWith1f(p->getUniformLocationForName(kCCUniformAlphaTestValue), 1.0f);
    drawQuad(p, {1, 0, 0, 1});
    EXPECT_TRUE(pixelNear(target.pixel(3, 0), {0, 0, 255, 255}, 0));
    ccGLDeleteTexture(texture);
}

TEST_F(ProgramRenderTest, LengthTextureProgramCutsAPremultipliedDisc) {
    OffscreenTarget target(4, 4);
    ASSERT_TRUE(target.complete());
    glClear(GL_COLOR_BUFFER_BIT);
    CCGLProgram* p = program(kCCShader_PositionLengthTexureColor);
    ASSERT_NE(p, nullptr);
    // Texture coordinates from -1 to 1: pixel centres sit at +-0.25 and +-0.75.
    drawQuad(p, {1, 0.5f, 0, 0.5f}, -1, -1, 1, 1);
    const Pixel inside = {128, 64, 0, 128};
    const Pixel outside = {0, 0, 0, 0};
    struct Case {
        int x, y;
        Pixel expected;
    } cases[] = {
        {1, 1, inside},  {2, 2, inside},  {0, 1, inside},  {3, 2, inside},  // length 0.35 / 0.79
        {0, 0, outside}, {3, 3, outside}, {0, 3, outside}, {3, 0, outside}, // length 1.06
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(pixelNear(target.pixel(c.x, c.y), c.expected, kProductTolerance))
            << "(" << c.x << ", " << c.y << ")";
    }
}

TEST_F(ProgramRenderTest, SwitchMaskProgramTakesAlphaFromTheMask) {
    OffscreenTarget target(4, 4);
    ASSERT_TRUE(target.complete());
    const GLuint texture = makeTexture(1, 1, GL_RGBA, {200, 100, 50, 255});
    const GLuint mask = makeTexture(1, 1, GL_RGBA, {0, 0, 0, 102});
    glClear(GL_COLOR_BUFFER_BIT);
    CCGLProgram* p = program(kCCShader_ControlSwitch);
    ASSERT_NE(p, nullptr);
    p->use();
    p->setUniformLocationWith1i(p->getUniformLocationForName("u_texture"), 0);
    p->setUniformLocationWith1i(p->getUniformLocationForName("u_mask"), 1);
    ccGLBindTexture2DN(1, mask);
    ccGLBindTexture2DN(0, texture);
    drawQuad(p, {1, 1, 1, 1});
    expectEverywhere(target, {200, 100, 50, 102}, kProductTolerance, kCCShader_ControlSwitch);
    ccGLDeleteTextureN(1, mask);
    ccGLDeleteTexture(texture);
}

TEST_F(ProgramRenderTest, BuiltinsUploadTheMatrixStacksProduct) {
    OffscreenTarget target(4, 4);
    ASSERT_TRUE(target.complete());
    CCGLProgram* p = program(kCCShader_PositionColor);
    ASSERT_NE(p, nullptr);
    // A projection that maps (0..4, 0..4) to the target and a model-view that
    // moves the unit quad by (2, 2) into the top-right quarter, scaled by 2.
    projectOnto4x4();
    kmGLTranslatef(2, 2, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    const float positions[] = {0, 0, 2, 0, 0, 2, 2, 2};
    const float colors[] = {1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1};
    drawColouredStrip(p, positions, colors);
    EXPECT_TRUE(pixelNear(target.pixel(3, 3), {255, 255, 0, 255}, 0));
    EXPECT_TRUE(pixelNear(target.pixel(2, 2), {255, 255, 0, 255}, 0));
    EXPECT_TRUE(pixelNear(target.pixel(1, 1), {0, 0, 255, 255}, 0));
    EXPECT_TRUE(pixelNear(target.pixel(1, 3), {0, 0, 255, 255}, 0));
}

class GLProgramRenderTest : public RenderTest {};

// At high precision a program's own lowp and mediump name highp: a source
// that tells the two apart draws green only when its qualifiers were raised.
TEST_F(GLProgramRenderTest, HighPrecisionRaisesTheSourcesQualifiers) {
    const char* fragment = "#ifdef GL_ES\nprecision lowp float;\n#endif\n"
                           "varying mediump vec4 v_fragmentColor;\n"
                           "void main() {\n"
                           "#if defined(lowp) && defined(mediump)\n"
                           "    gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0);\n"
                           "#else\n"
                           "    gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);\n"
                           "#endif\n"
                           "}\n";
    for (bool raised : {false, true}) {
        OffscreenTarget target(4, 4);
        projectOnto4x4();
        auto* p = new CCGLProgram();
        p->setCompiledAtHighPrecision(raised);
        ASSERT_TRUE(p->initWithVertexShaderByteArray(ccPositionColor_vert, fragment));
        p->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
        p->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
        ASSERT_TRUE(p->link());
        p->updateUniforms();
        glClear(GL_COLOR_BUFFER_BIT);
        const float positions[] = {0, 0, 4, 0, 0, 4, 4, 4};
        const float colors[16] = {};
        drawColouredStrip(p, positions, colors);
        const Pixel expected = raised ? Pixel{0, 255, 0, 255} : Pixel{255, 0, 0, 255};
        EXPECT_TRUE(pixelNear(target.pixel(2, 2), expected, 0)) << "raised " << raised;
        p->release();
    }
}

// At high precision a program's samplers are highp too, whatever its source
// declares, as its floats are; compiled as written (a game's program, or any
// where the fragment stage has no highp) they keep GLSL's lowp default or
// what the source declares. GLSL ES links a uniform that both stages use only
// when its two precisions agree, so a vertex stage that samples the same
// sampler at highp links exactly when the fragment stage's sampler is highp.
TEST_F(GLProgramRenderTest, HighPrecisionRaisesTheSamplersAsItsFloats) {
    struct Kind {
        const char* sampler;
        const char* fetch;
    };
    const Kind kinds[] = {{"sampler2D", "texture2D(u_texture, vec2(0.5))"},
                          {"samplerCube", "textureCube(u_texture, vec3(1.0))"}};
    for (const Kind& kind : kinds) {
        const std::string sampler = kind.sampler;
        const std::string fetch = kind.fetch;
        const std::string vertex = "attribute vec4 a_position;\n"
                                   "uniform highp " +
                                   sampler +
                                   " u_texture;\n"
                                   "void main() {\n"
                                   "    gl_Position = CC_MVPMatrix * a_position;\n"
                                   "    gl_PointSize = " +
                                   fetch + ".r;\n}\n";
        for (const std::string declared : {"", "lowp", "highp"}) {
            const std::string statement = declared.empty() ? "" : "precision " + declared + " " + sampler + ";\n";
            const std::string fragment = "#ifdef GL_ES\n" + statement + "#endif\nuniform " + sampler +
                                         " u_texture;\nvoid main() {\n    gl_FragColor = " + fetch + ";\n}\n";
            for (bool raised : {false, true}) {
                const bool highp = raised || declared == "highp";
                auto* p = new CCGLProgram();
                p->setCompiledAtHighPrecision(raised);
                bool linked = false;
                const std::string out = captureStdout([&] {
                    ASSERT_TRUE(p->initWithVertexShaderByteArray(vertex.c_str(), fragment.c_str()));
                    p->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
                    linked = p->link();
                });
                EXPECT_EQ(linked, highp) << sampler << ", declared \"" << declared << "\", raised " << raised << ":\n"
                                         << out;
                p->release();
            }
        }
    }
}

// This GL's fragment stage has high precision, so every built-in program is
// compiled at it; a program a game makes is compiled as written.
TEST_F(GLProgramRenderTest, BuiltinProgramsAreCompiledAtHighPrecisionWhereTheGLHasIt) {
    ASSERT_TRUE(builtinProgramsAtHighPrecision());
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    for (const char* key : {kCCShader_PositionTextureColor, kCCShader_PositionColor, kCCShader_Position_uColor,
                            kCCShader_PositionLengthTexureColor, kCCShader_ControlSwitch}) {
        CCGLProgram* program = cache->programForKey(key);
        ASSERT_NE(program, nullptr) << key;
        EXPECT_TRUE(program->isCompiledAtHighPrecision()) << key;
    }
    cache->reloadDefaultShaders();
    EXPECT_TRUE(cache->programForKey(kCCShader_PositionTextureColor)->isCompiledAtHighPrecision());
    auto* own = new CCGLProgram();
    EXPECT_FALSE(own->isCompiledAtHighPrecision());
    own->release();
}

TEST_F(GLProgramRenderTest, CompileAndLinkFailuresAreLoggedAndReported) {
    auto* broken = new CCGLProgram();
    std::string out = captureStdout([&] {
        EXPECT_FALSE(broken->initWithVertexShaderByteArray(ccPositionColor_vert, "void main() { nonsense; }"));
    });
    EXPECT_NE(out.find("Engine: engine: ERROR: Failed to compile shader:\nprecision mediump float;\n"
                       "uniform mat4 CC_PMatrix;\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Engine: engine: ERROR: Failed to compile fragment shader\n"), std::string::npos);
    // The compiled vertex stage is given back to GL when the program goes.
    broken->release();

    // A vertex stage alone compiles; linking without a fragment stage fails.
    auto* vertexOnly = new CCGLProgram();
    EXPECT_TRUE(vertexOnly->initWithVertexShaderByteArray(ccPositionColor_vert, nullptr));
    out = captureStdout([&] { EXPECT_FALSE(vertexOnly->link()); });
    EXPECT_NE(out.find("Engine: engine: ERROR: Failed to link program: "), std::string::npos) << out;
    EXPECT_EQ(vertexOnly->getProgram(), 0u);
    vertexOnly->updateUniforms(); // finds nothing, raises no GL error
    EXPECT_EQ(vertexOnly->getUniformLocation(kCCUniformMVPMatrix), -1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    vertexOnly->release();

    // A fragment stage alone is accepted too.
    auto* fragmentOnly = new CCGLProgram();
    EXPECT_TRUE(fragmentOnly->initWithVertexShaderByteArray(nullptr, ccPositionColor_frag));
    fragmentOnly->release();
}

TEST_F(GLProgramRenderTest, UniformUploadsSkipUnchangedBytesPerProgram) {
    GLCallCounter::reset();
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    CCGLProgram* a = cache->programForKey(kCCShader_PositionColor);
    CCGLProgram* b = cache->programForKey(kCCShader_PositionTextureColor);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    GLCallCounter::reset();
    a->use();
    a->setUniformsForBuiltins();
    a->setUniformsForBuiltins();
    // The built-in sources use CC_MVPMatrix only (the other two have location
    // -1): one upload, then none for the same matrix.
    ASSERT_EQ(a->getUniformLocation(kCCUniformPMatrix), -1);
    ASSERT_NE(a->getUniformLocation(kCCUniformMVPMatrix), -1);
    EXPECT_EQ(GLCallCounter::count("glUniformMatrix4fv"), 1);
    // Another program has its own cache.
    b->use();
    b->setUniformsForBuiltins();
    EXPECT_EQ(GLCallCounter::count("glUniformMatrix4fv"), 2);
    kmGLTranslatef(1, 0, 0);
    a->use();
    a->setUniformsForBuiltins();
    a->setUniformsForBuiltins();
    EXPECT_EQ(GLCallCounter::count("glUniformMatrix4fv"), 3);

    // Location -1 never reaches GL and stores nothing.
    a->setUniformLocationWith4f(-1, 1, 2, 3, 4);
    EXPECT_EQ(GLCallCounter::count("glUniform4f"), 0);

    // After reset every location reaches GL again, even with the same value.
    CCGLProgram* reloaded = cache->programForKey(kCCShader_PositionTexture);
    ASSERT_NE(reloaded, nullptr);
    reloaded->use();
    reloaded->setUniformsForBuiltins();
    cache->reloadDefaultShaders();
    EXPECT_EQ(cache->programForKey(kCCShader_PositionTexture), reloaded);
    GLCallCounter::reset();
    reloaded->use();
    reloaded->setUniformsForBuiltins();
    EXPECT_EQ(GLCallCounter::count("glUniformMatrix4fv"), 1);
    CCShaderCache::purgeSharedShaderCache();
}

TEST_F(GLProgramRenderTest, ALongerArrayUploadToTheSameLocationIsComparedWhole) {
    const char* vert = "attribute vec4 a_position;\n"
                       "uniform vec4 u_values[2];\n"
                       "void main() { gl_Position = a_position + u_values[0] + u_values[1]; }\n";
    const char* frag = "void main() { gl_FragColor = vec4(1.0); }\n";
    auto* p = new CCGLProgram();
    ASSERT_TRUE(p->initWithVertexShaderByteArray(vert, frag));
    p->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    ASSERT_TRUE(p->link());
    p->updateUniforms();
    p->use();
    GLint location = p->getUniformLocationForName("u_values");
    ASSERT_GE(location, 0);
    GLfloat values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    GLCallCounter::reset();
    p->setUniformLocationWith4fv(location, values, 1);
    p->setUniformLocationWith4fv(location, values, 2); // same first vec4, one more
    p->setUniformLocationWith4fv(location, values, 2);
    EXPECT_EQ(GLCallCounter::count("glUniform4fv"), 2);
    values[7] = 9;
    p->setUniformLocationWith4fv(location, values, 2);
    p->setUniformLocationWith4fv(location, values, 1); // shorter again: not the same upload
    EXPECT_EQ(GLCallCounter::count("glUniform4fv"), 4);
    GLfloat read[4] = {0, 0, 0, 0};
    glGetUniformfv(p->getProgram(), glGetUniformLocation(p->getProgram(), "u_values[1]"), read);
    EXPECT_EQ(read[3], 9.0f);
    p->release();
}

TEST_F(GLProgramRenderTest, CacheHoldsNineProgramsByKeyAndReplacesOnAdd) {
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    for (int type = 0; type < kCCShaderType_MAX; ++type) {
        CCGLProgram* p = cache->programForKey(ccShaderKeyForType(type));
        ASSERT_NE(p, nullptr) << ccShaderKeyForType(type);
        EXPECT_NE(p->getProgram(), 0u) << ccShaderKeyForType(type);
        GLint linked = GL_FALSE;
        glGetProgramiv(p->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
    }
    EXPECT_EQ(cache->programForKey("ShaderNeverAdded"), nullptr);
    // Attribute bindings: the length-texture program's coordinate is a_texcoord.
    GLuint lengthProgram = cache->programForKey(kCCShader_PositionLengthTexureColor)->getProgram();
    EXPECT_EQ(glGetAttribLocation(lengthProgram, "a_texcoord"), kCCVertexAttrib_TexCoords);
    EXPECT_EQ(glGetAttribLocation(lengthProgram, "a_color"), kCCVertexAttrib_Color);

    CCGLProgram* switchProgram = cache->programForKey(kCCShader_ControlSwitch);
    GLuint switchName = switchProgram->getProgram();
    cache->reloadDefaultShaders();
    EXPECT_EQ(cache->programForKey(kCCShader_ControlSwitch)->getProgram(), switchName);

    auto* mine = new CCGLProgram();
    cache->addProgram(mine, kCCShader_PositionColor);
    EXPECT_EQ(mine->retainCount(), 2u);
    EXPECT_EQ(cache->programForKey(kCCShader_PositionColor), mine);
    mine->release();
    CCShaderCache::purgeSharedShaderCache();
    // A fresh cache builds everything again.
    EXPECT_NE(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor), nullptr);
    CCShaderCache::purgeSharedShaderCache();
}

} // namespace

// CCGLProgram: one GL ES 2.0 program. Each stage is compiled behind a fixed
// prefix declaring the built-in uniforms; attributes are bound to the engine's
// fixed indexes before linking; uniform uploads go through a per-program cache
// that skips an upload whose bytes equal the last one at that location.
// Main thread only, with the GL context current.
#pragma once

#include "cocoa/CCObject.h"
#include "platform/CCGL.h"

struct kmMat4;

struct _hashUniformEntry;

namespace engine {

enum {
    kCCUniformPMatrix,
    kCCUniformMVMatrix,
    kCCUniformMVPMatrix,
    kCCUniformTime,
    kCCUniformSinTime,
    kCCUniformCosTime,
    kCCUniformRandom01,
    kCCUniformSampler,
    kCCUniform_MAX,
};

#define kCCShader_PositionTextureColor "ShaderPositionTextureColor"
#define kCCShader_PositionTextureColorAlphaTest "ShaderPositionTextureColorAlphaTest"
#define kCCShader_PositionColor "ShaderPositionColor"
#define kCCShader_PositionTexture "ShaderPositionTexture"
#define kCCShader_PositionTexture_uColor "ShaderPositionTexture_uColor"
#define kCCShader_PositionTextureA8Color "ShaderPositionTextureA8Color"
#define kCCShader_Position_uColor "ShaderPosition_uColor"
#define kCCShader_PositionLengthTexureColor "ShaderPositionLengthTextureColor"
#define kCCShader_ControlSwitch "Shader_ControlSwitch"

#define kCCUniformPMatrix_s "CC_PMatrix"
#define kCCUniformMVMatrix_s "CC_MVMatrix"
#define kCCUniformMVPMatrix_s "CC_MVPMatrix"
#define kCCUniformTime_s "CC_Time"
#define kCCUniformSinTime_s "CC_SinTime"
#define kCCUniformCosTime_s "CC_CosTime"
#define kCCUniformRandom01_s "CC_Random01"
#define kCCUniformSampler_s "CC_Texture0"
#define kCCUniformAlphaTestValue "CC_alpha_value"

#define kCCAttributeNameColor "a_color"
#define kCCAttributeNamePosition "a_position"
#define kCCAttributeNameTexCoord "a_texCoord"

class CCGLProgram : public CCObject {
public:
    CCGLProgram();
    // Deletes the GL program (through the state cache). A program whose
    // stages were compiled but never linked gives them back to GL first.
    ~CCGLProgram() override;

    // Creates the GL program and compiles each stage whose source is not
    // null; false when a given stage does not compile.
    bool initWithVertexShaderByteArray(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    // Compiles the stages of the next init at high precision: the sources'
    // lowp and mediump, the fixed prefix's default and the samplers'
    // default become highp. The
    // shader cache asks it for the built-in programs where the platform
    // chooses so (platform/linux/ShaderPrecision.h).
    void setCompiledAtHighPrecision(bool highPrecision) { m_bHighPrecision = highPrecision; }
    bool isCompiledAtHighPrecision() const { return m_bHighPrecision; }
    // Reads both sources through the file utilities, then as above; false
    // when either file cannot be read.
    bool initWithVertexShaderFilename(const char* vShaderFilename, const char* fShaderFilename);
    // Binds the attribute name to the index; takes effect at the next link.
    void addAttribute(const char* attributeName, GLuint index);
    // Links and deletes the stage objects; a failed link deletes the program.
    // Without a program it reports "Cannot link invalid program" and fails.
    bool link();
    // Finds the built-in uniforms and points CC_Texture0 at unit 0.
    void updateUniforms();
    // -1 when the program has no such uniform, or no program exists.
    GLint getUniformLocationForName(const char* name);
    void use();

    // Uploads go to the current program and only when the bytes changed.
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith2i(GLint location, GLint i1, GLint i2);
    void setUniformLocationWith3i(GLint location, GLint i1, GLint i2, GLint i3);
    void setUniformLocationWith4i(GLint location, GLint i1, GLint i2, GLint i3, GLint i4);
    void setUniformLocationWith2iv(GLint location, GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith3iv(GLint location, GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith4iv(GLint location, GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith4fv(GLint location, GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix4fv(GLint location, GLfloat* matrixArray, unsigned int numberOfMatrices);

    // The projection, model-view and their product from the matrix stacks,
    // the time values when the program uses them, and CC_Random01.
    void setUniformsForBuiltins();
    // The matrices setUniformsForBuiltins sends: the projection and the
    // model-view from the matrix stacks, and their product.
    static void builtinMatrices(kmMat4* projection, kmMat4* modelview, kmMat4* mvp);

    // Info logs as text owned by the current autorelease pool; null when GL
    // reports no log.
    const char* vertexShaderLog();
    const char* fragmentShaderLog();
    const char* programLog();

    // Forgets every GL object without deleting it, so the object can be
    // initialised again.
    void reset();

    GLuint getProgram() const { return m_uProgram; }
    GLint getUniformLocation(int builtin) const { return m_uUniforms[builtin]; }

private:
    bool updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes);
    bool compileShader(GLuint* shader, GLenum type, const GLchar* source);
    const char* logForOpenGLObject(GLuint object, bool isProgram);
    void clearUniformCache();

    GLuint m_uProgram;
    GLuint m_uVertShader;
    GLuint m_uFragShader;
    GLint m_uUniforms[kCCUniform_MAX];
    struct _hashUniformEntry* m_pHashForUniforms;
    bool m_bUsesTime;
    bool m_bHighPrecision = false;
};

} // namespace engine

// The GL state cache. Start values mark "unknown" (all bits set) so the first
// request of each kind always reaches GL.
#include "shaders/ccGLStateCache.h"

#include "kazmath/GL/matrix.h"
#include "support/Checks.h"

namespace engine {

namespace {

constexpr GLuint kUnknown = static_cast<GLuint>(-1);

GLuint s_uCurrentShaderProgram = kUnknown;
GLuint s_uCurrentBoundTexture[kCCMaxActiveTexture] = {
    kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown,
    kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown,
};
GLenum s_eBlendingSource = kUnknown;
GLenum s_eBlendingDest = kUnknown;
GLuint s_uVAO = 0;
bool s_bVertexAttribPosition = false;
bool s_bVertexAttribColor = false;
bool s_bVertexAttribTexCoords = false;
unsigned int s_uCurrentProjectionMatrix = kUnknown;

void setAttribArray(GLuint index, bool wanted, bool& cached) {
    if (wanted == cached) {
        return;
    }
    if (wanted) {
        glEnableVertexAttribArray(index);
    } else {
        glDisableVertexAttribArray(index);
    }
    cached = wanted;
}

} // namespace

void ccGLInvalidateStateCache() {
    kmGLFreeAll();
    s_uCurrentProjectionMatrix = kUnknown;
    s_bVertexAttribPosition = false;
    s_bVertexAttribColor = false;
    s_bVertexAttribTexCoords = false;
    s_uCurrentShaderProgram = kUnknown;
    for (GLuint& texture : s_uCurrentBoundTexture) {
        texture = kUnknown;
    }
    s_eBlendingSource = kUnknown;
    s_eBlendingDest = kUnknown;
    s_uVAO = 0;
}

void ccGLUseProgram(GLuint program) {
    if (program != s_uCurrentShaderProgram) {
        s_uCurrentShaderProgram = program;
        glUseProgram(program);
    }
}

void ccGLDeleteProgram(GLuint program) {
    if (program == s_uCurrentShaderProgram) {
        s_uCurrentShaderProgram = kUnknown;
    }
    glDeleteProgram(program);
}

void ccGLBlendFunc(GLenum sfactor, GLenum dfactor) {
    if (sfactor == s_eBlendingSource && dfactor == s_eBlendingDest) {
        return;
    }
    s_eBlendingSource = sfactor;
    s_eBlendingDest = dfactor;
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

void ccSetProjectionMatrixDirty() { s_uCurrentProjectionMatrix = kUnknown; }

void ccGLEnableVertexAttribs(unsigned int flags) {
    ccGLBindVAO(0);
    setAttribArray(kCCVertexAttrib_Position, (flags & kCCVertexAttribFlag_Position) != 0, s_bVertexAttribPosition);
    setAttribArray(kCCVertexAttrib_Color, (flags & kCCVertexAttribFlag_Color) != 0, s_bVertexAttribColor);
    setAttribArray(kCCVertexAttrib_TexCoords, (flags & kCCVertexAttribFlag_TexCoords) != 0, s_bVertexAttribTexCoords);
}

void ccGLBindTexture2D(GLuint textureId) { ccGLBindTexture2DN(0, textureId); }

void ccGLBindTexture2DN(GLuint textureUnit, GLuint textureId) {
    CCAssert(textureUnit < kCCMaxActiveTexture, "textureUnit is too big");
    if (s_uCurrentBoundTexture[textureUnit] != textureId) {
        s_uCurrentBoundTexture[textureUnit] = textureId;
        glActiveTexture(GL_TEXTURE0 + textureUnit);
        glBindTexture(GL_TEXTURE_2D, textureId);
    }
}

void ccGLDeleteTexture(GLuint textureId) { ccGLDeleteTextureN(0, textureId); }

void ccGLDeleteTextureN(GLuint textureUnit, GLuint textureId) {
    if (textureUnit < kCCMaxActiveTexture && s_uCurrentBoundTexture[textureUnit] == textureId) {
        s_uCurrentBoundTexture[textureUnit] = kUnknown;
    }
    glDeleteTextures(1, &textureId);
}

void ccGLBindVAO(GLuint vaoId) {
    if (s_uVAO != vaoId) {
        s_uVAO = vaoId;
        if (ccglBindVertexArray) {
            ccglBindVertexArray(vaoId);
        }
    }
}

void ccGLEnable(ccGLServerState flags) { (void)flags; }

} // namespace engine

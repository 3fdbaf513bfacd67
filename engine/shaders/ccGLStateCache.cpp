// The GL state cache. Start values mark "unknown" (all bits set) so the first
// request of each kind always reaches GL.
#include "shaders/ccGLStateCache.h"

#include "kazmath/GL/matrix.h"
#include "support/Checks.h"

namespace engine {

namespace {

constexpr GLuint kUnset = static_cast<GLuint>(-1);

GLuint s_uCurrentShaderProgram = kUnset;
GLuint s_uCurrentBoundTexture[kCCMaxActiveTexture] = {
    kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset,
    kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset,
};
GLenum s_eBlendingSource = kUnset;
GLenum s_eBlendingDest = kUnset;
GLuint s_uVAO = 0;
// The engine's attribute arrays: enabled, disabled, or unknown (changed
// outside the engine).
enum class AttribState : signed char { Disabled, Enabled, Unknown };
AttribState s_eVertexAttrib[kCCVertexAttrib_MAX] = {AttribState::Disabled, AttribState::Disabled,
                                                    AttribState::Disabled};
// Reset to kUnset by ccSetProjectionMatrixDirty and by ccGLInvalidateStateCache.
unsigned int s_uCurrentProjectionMatrix = kUnset;
bool s_bForeignBuffers = false;
// The bound framebuffer's stencil bits; -1 until asked after a binding.
GLint s_nFramebufferStencilBits = -1;

// Brings one attribute array to the wanted state, with a GL call only on a change. Unknown equals
// neither wanted state, so after ccGLForgetVertexAttrib the next request reaches GL whichever way
// it goes.
void setAttribArray(GLuint index, bool wanted) {
    AttribState state = wanted ? AttribState::Enabled : AttribState::Disabled;
    if (s_eVertexAttrib[index] == state) {
        return;
    }
    if (wanted) {
        glEnableVertexAttribArray(index);
    } else {
        glDisableVertexAttribArray(index);
    }
    s_eVertexAttrib[index] = state;
}

// Called with the default vertex array bound: both of its targets go back
// to client memory.
void unbindForeignBuffers() {
    // The element array binding belongs to the bound vertex array object. With an engine vertex
    // array bound, these calls would take away that array's index buffer and leave the default
    // one's in place.
    if (s_bForeignBuffers) {
        s_bForeignBuffers = false;
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

} // namespace

// The foreign-buffer flag is not touched here, so an unbind still owed is carried out before the
// next draw.
void ccGLInvalidateStateCache() {
    kmGLFreeAll();
    s_uCurrentProjectionMatrix = kUnset;
    for (AttribState& state : s_eVertexAttrib) {
        state = AttribState::Disabled;
    }
    s_uCurrentShaderProgram = kUnset;
    for (GLuint& texture : s_uCurrentBoundTexture) {
        texture = kUnset;
    }
    s_eBlendingSource = kUnset;
    s_eBlendingDest = kUnset;
    s_nFramebufferStencilBits = -1;
    // The cache now believes vertex array 0 is bound: make it so, or calls
    // meant for the default vertex array would change an engine one.
    s_uVAO = 0;
    // The entry point is tested before use because it may be null; then only the cached id
    // changes.
    if (ccglBindVertexArray) {
        ccglBindVertexArray(0);
    }
}

void ccGLUseProgram(GLuint program) {
    if (program != s_uCurrentShaderProgram) {
        s_uCurrentShaderProgram = program;
        glUseProgram(program);
    }
}

void ccGLDeleteProgram(GLuint program) {
    // GL may give a deleted name to a later program. If the old name stayed cached, ccGLUseProgram
    // would take the new program for the current one and skip the call.
    if (program == s_uCurrentShaderProgram) {
        s_uCurrentShaderProgram = kUnset;
    }
    glDeleteProgram(program);
}

void ccGLBlendFunc(GLenum sfactor, GLenum dfactor) {
    if (sfactor == s_eBlendingSource && dfactor == s_eBlendingDest) {
        return;
    }
    s_eBlendingSource = sfactor;
    s_eBlendingDest = dfactor;
    // One times the source plus zero times the destination is the source itself, so blending can
    // be off. GL then keeps its older factors, which does no harm: any other pair differs from the
    // cached one and sets them again.
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

void ccSetProjectionMatrixDirty() { s_uCurrentProjectionMatrix = kUnset; }

void ccGLEnableVertexAttribs(unsigned int flags) {
    // Vertex array 0 has to be bound first, since the enabled flags and the element buffer set
    // below belong to the bound vertex array. With flags 5 (position 1 + texture coordinates 4),
    // arrays 0 and 2 end up enabled and array 1 disabled.
    ccGLBindVAO(0);
    unbindForeignBuffers();
    setAttribArray(kCCVertexAttrib_Position, (flags & kCCVertexAttribFlag_Position) != 0);
    setAttribArray(kCCVertexAttrib_Color, (flags & kCCVertexAttribFlag_Color) != 0);
    setAttribArray(kCCVertexAttrib_TexCoords, (flags & kCCVertexAttribFlag_TexCoords) != 0);
}

void ccGLBindTexture2D(GLuint textureId) { ccGLBindTexture2DN(0, textureId); }

void ccGLBindTexture2DN(GLuint textureUnit, GLuint textureId) {
    CCAssert(textureUnit < kCCMaxActiveTexture, "textureUnit is too big");
    if (s_uCurrentBoundTexture[textureUnit] != textureId) {
        s_uCurrentBoundTexture[textureUnit] = textureId;
        // The unit must be selected first, because glBindTexture acts on the active unit.
        glActiveTexture(GL_TEXTURE0 + textureUnit);
        glBindTexture(GL_TEXTURE_2D, textureId);
    }
}

void ccGLDeleteTexture(GLuint textureId) { ccGLDeleteTextureN(0, textureId); }

void ccGLDeleteTextureN(GLuint textureUnit, GLuint textureId) {
    // The range test comes first so that a unit past 15 never indexes the array; the texture is
    // deleted in either case.
    if (textureUnit < kCCMaxActiveTexture && s_uCurrentBoundTexture[textureUnit] == textureId) {
        s_uCurrentBoundTexture[textureUnit] = kUnset;
    }
    glDeleteTextures(1, &textureId);
}

void ccGLBindVAO(GLuint vaoId) {
    // Must run before the switch below, while vertex array 0 is still bound. Going from one engine
    // vertex array to another skips it.
    if (vaoId != 0 && s_uVAO == 0) {
        unbindForeignBuffers();
    }
    if (s_uVAO != vaoId) {
        s_uVAO = vaoId;
        if (ccglBindVertexArray) {
            ccglBindVertexArray(vaoId);
        }
    }
}

void ccGLEnable(ccGLServerState flags) { (void)flags; }

void ccGLBindFramebuffer(GLuint framebuffer) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    s_nFramebufferStencilBits = -1;
}

GLint ccGLStencilBits() {
    // Having no stencil buffer is stored as 0, not -1, so such a framebuffer is also asked only
    // once per binding.
    if (s_nFramebufferStencilBits < 0) {
        GLint bits = 0;
        glGetIntegerv(GL_STENCIL_BITS, &bits);
        s_nFramebufferStencilBits = bits > 0 ? bits : 0;
    }
    return s_nFramebufferStencilBits;
}

void ccGLForgetProgram() { s_uCurrentShaderProgram = kUnset; }

void ccGLForgetTextures() {
    for (GLuint& texture : s_uCurrentBoundTexture) {
        texture = kUnset;
    }
}

void ccGLForgetBlendFunc() {
    s_eBlendingSource = kUnset;
    s_eBlendingDest = kUnset;
}

void ccGLForgetVertexAttrib(GLuint index) {
    if (index < kCCVertexAttrib_MAX) {
        s_eVertexAttrib[index] = AttribState::Unknown;
    }
}

// Reaches GL without a look at the cache, as an index past the engine's three has no entry to
// compare with.
void ccGLDisableVertexAttrib(GLuint index) {
    glDisableVertexAttribArray(index);
    if (index < kCCVertexAttrib_MAX) {
        s_eVertexAttrib[index] = AttribState::Disabled;
    }
}

// Only notes the fact; the unbinding waits until vertex array 0 is known to be bound.
void ccGLForeignBuffersBound() { s_bForeignBuffers = true; }

void ccGLForgetFramebuffer() { s_nFramebufferStencilBits = -1; }

} // namespace engine

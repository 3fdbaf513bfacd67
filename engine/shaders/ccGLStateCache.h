// The GL state cache: the program, blend function, per-unit 2D textures,
// vertex array object and the three engine attribute arrays, each set through
// here so that asking again for the value GL already has costs no GL call;
// and the stencil bits of the bound framebuffer, asked of GL once a binding.
// Code outside the engine that changes these states (the scripts' gl
// functions) says so through the forget functions, which make one entry
// unknown; ccGLInvalidateStateCache forgets everything (and frees the matrix
// stacks). Main thread only.
#pragma once

#include "platform/CCGL.h"

namespace engine {

// Attribute indexes every program binds and every drawing code feeds.
enum {
    kCCVertexAttrib_Position,
    kCCVertexAttrib_Color,
    kCCVertexAttrib_TexCoords,
    kCCVertexAttrib_MAX,
};

// Flags of ccGLEnableVertexAttribs.
enum {
    kCCVertexAttribFlag_None = 0,
    kCCVertexAttribFlag_Position = 1 << 0,
    kCCVertexAttribFlag_Color = 1 << 1,
    kCCVertexAttribFlag_TexCoords = 1 << 2,
    kCCVertexAttribFlag_PosColorTex =
        kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color | kCCVertexAttribFlag_TexCoords,
};

// Server-state flags kept on nodes; accepted and ignored by ccGLEnable.
typedef enum {
    CC_GL_ALL = 0,
} ccGLServerState;

constexpr int kCCMaxActiveTexture = 16;

void ccGLInvalidateStateCache();
void ccGLUseProgram(GLuint program);
// Also forgets the program when it is the current one.
void ccGLDeleteProgram(GLuint program);
// (GL_ONE, GL_ZERO) disables blending; any other pair enables it.
void ccGLBlendFunc(GLenum sfactor, GLenum dfactor);
void ccSetProjectionMatrixDirty();
void ccGLEnableVertexAttribs(unsigned int flags);
void ccGLBindTexture2D(GLuint textureId);
// Precondition: unit <= 15 ("textureUnit is too big"). Leaves the unit active.
void ccGLBindTexture2DN(GLuint textureUnit, GLuint textureId);
void ccGLDeleteTexture(GLuint textureId);
void ccGLDeleteTextureN(GLuint textureUnit, GLuint textureId);
// Binding a vertex array object other than 0 first unbinds the buffers
// ccGLForeignBuffersBound reported, on the default vertex array.
void ccGLBindVAO(GLuint vaoId);
void ccGLEnable(ccGLServerState flags);
// Binds a framebuffer (GL_FRAMEBUFFER); its stencil bits are asked of GL
// at the next ccGLStencilBits.
void ccGLBindFramebuffer(GLuint framebuffer);
// The stencil bits of the framebuffer bound now: the window's, or an
// off-screen one's (none for a grid's or a render texture's made without a
// depth-stencil buffer), so that stencil clipping can tell where it works.
GLint ccGLStencilBits();

// For GL calls made outside the engine: the entry is unknown, so the next
// request of any value reaches GL. The matrix stacks are left alone.
void ccGLForgetProgram();
// Every unit's texture, and so also which unit is active.
void ccGLForgetTextures();
void ccGLForgetBlendFunc();
// One attribute array's enabled state (indexes past the engine's three are
// not cached and are ignored).
void ccGLForgetVertexAttrib(GLuint index);
// Disables an attribute array of the bound vertex array, keeping the
// cache's entry right for the engine's three.
void ccGLDisableVertexAttrib(GLuint index);
// Array or element buffers were bound outside the engine, on the default
// vertex array. The engine draws from client memory, which a bound buffer
// would turn into offsets, so both are unbound before its next draw:
// ccGLEnableVertexAttribs, or ccGLBindVAO of an engine vertex array.
void ccGLForeignBuffersBound();
// A framebuffer was bound, deleted or given other attachments outside
// ccGLBindFramebuffer: its stencil bits are asked of GL again.
void ccGLForgetFramebuffer();

} // namespace engine

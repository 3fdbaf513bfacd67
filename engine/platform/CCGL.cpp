// Extension entry points and the GL error check.
#include "platform/CCGL.h"

#include <EGL/egl.h>

#include "platform/CCCommon.h"

namespace engine {

// Holds the vertex array entry points, null until ccGLLoadExtensions fills them through EGL, and
// logs pending GL errors.
PFNGLGENVERTEXARRAYSOESPROC ccglGenVertexArrays = nullptr;
PFNGLBINDVERTEXARRAYOESPROC ccglBindVertexArray = nullptr;
PFNGLDELETEVERTEXARRAYSOESPROC ccglDeleteVertexArrays = nullptr;

namespace {

// The core name is tried only when the extension name gives null; if both do, the result is null.
template <typename Proc> Proc resolve(const char* extensionName, const char* coreName) {
    auto proc = reinterpret_cast<Proc>(eglGetProcAddress(extensionName));
    if (!proc) {
        proc = reinterpret_cast<Proc>(eglGetProcAddress(coreName));
    }
    return proc;
}

} // namespace

bool ccGLLoadExtensions() {
    ccglGenVertexArrays = resolve<PFNGLGENVERTEXARRAYSOESPROC>("glGenVertexArraysOES", "glGenVertexArrays");
    ccglBindVertexArray = resolve<PFNGLBINDVERTEXARRAYOESPROC>("glBindVertexArrayOES", "glBindVertexArray");
    ccglDeleteVertexArrays = resolve<PFNGLDELETEVERTEXARRAYSOESPROC>("glDeleteVertexArraysOES", "glDeleteVertexArrays");
    // True needs all three. After false, some pointers may still be set, so the result decides,
    // not a single pointer.
    return ccglGenVertexArrays && ccglBindVertexArray && ccglDeleteVertexArrays;
}

void ccCheckGLError(const char* file, const char* function, int line) {
    // glGetError also clears the flag it returns, so an error is logged once.
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        CCLog("OpenGL error 0x%04X in %s %s %d\n", error, file, function, line);
    }
}

} // namespace engine

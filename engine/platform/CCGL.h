// The engine's view of OpenGL ES 2.0: the GL headers, the vertex-array-object
// entry points (an extension on ES 2, core on ES 3; resolved once a context
// exists) and the GL error check that drawing code runs after its calls.
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace engine {

// Vertex-array-object entry points; null until ccGLLoadExtensions found them
// (the OES names first, then the ES 3 core names).
extern PFNGLGENVERTEXARRAYSOESPROC ccglGenVertexArrays;
extern PFNGLBINDVERTEXARRAYOESPROC ccglBindVertexArray;
extern PFNGLDELETEVERTEXARRAYSOESPROC ccglDeleteVertexArrays;

// Resolves the extension entry points; needs a current context. Returns false
// when vertex array objects are not available.
bool ccGLLoadExtensions();

// Logs a pending GL error as "OpenGL error 0x%04X in %s %s %d\n" with the
// error, the source file, the operation and the line; changes nothing else.
void ccCheckGLError(const char* file, const char* function, int line);

} // namespace engine

#define CHECK_GL_ERROR_DEBUG() ::engine::ccCheckGLError(__FILE__, __func__, __LINE__)

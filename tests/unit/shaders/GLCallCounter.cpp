// The counting shim: each function counts its call and forwards to the next
// definition of the same name, the GL library's.
#include "GLCallCounter.h"

#include <dlfcn.h>

#include "platform/CCGL.h"

namespace engine::test {

// The table is built on the first call, so a GL call made during another file's static
// initialization still finds it ready. Every counter here adds to it.
std::map<std::string, int>& GLCallCounter::counts() {
    static std::map<std::string, int> table;
    return table;
}

// Holds the array from the latest counted bind; reset() clears the counts but leaves this value.
unsigned int GLCallCounter::lastBoundVertexArray = 0;

namespace {

// What ccglBindVertexArray held before the swap, which may be null; the counter then counts the
// bind and forwards nothing.
PFNGLBINDVERTEXARRAYOESPROC s_realBindVertexArray = nullptr;

void GL_APIENTRY countingBindVertexArray(GLuint array) {
    ++GLCallCounter::counts()["glBindVertexArray"];
    GLCallCounter::lastBoundVertexArray = array;
    if (s_realBindVertexArray) {
        s_realBindVertexArray(array);
    }
}

// RTLD_NEXT starts the search after the object holding this code, so the lookup skips the
// definitions below; finding one of them would make it call itself forever.
template <typename Fn> Fn next(const char* name) { return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name)); }

} // namespace

void GLCallCounter::installVertexArrayCounter() {
    // A second install must not save the counting function as the real one, or each bind would
    // recurse without end.
    if (ccglBindVertexArray != countingBindVertexArray) {
        s_realBindVertexArray = ccglBindVertexArray;
        ccglBindVertexArray = countingBindVertexArray;
    }
}

void GLCallCounter::removeVertexArrayCounter() {
    // Restores only while the counter is in place, so removing without installing changes nothing.
    if (ccglBindVertexArray == countingBindVertexArray) {
        ccglBindVertexArray = s_realBindVertexArray;
    }
}

} // namespace engine::test

using engine::test::GLCallCounter;

// The name serves as both table key and symbol to look up, and the lookup runs once, on the first
// call. For glEnable, args is (cap), so the last line becomes return real(cap) and the key is
// "glEnable".
#define COUNTED(ret, name, params, args)                                                                               \
    extern "C" ret GL_APIENTRY name params {                                                                           \
        ++GLCallCounter::counts()[#name];                                                                              \
        static auto real = engine::test::next<ret(GL_APIENTRY*) params>(#name);                                        \
        return real args;                                                                                              \
    }

COUNTED(void, glUseProgram, (GLuint program), (program))
COUNTED(void, glDeleteProgram, (GLuint program), (program))
COUNTED(void, glEnable, (GLenum cap), (cap))
COUNTED(void, glDisable, (GLenum cap), (cap))
COUNTED(void, glBlendFunc, (GLenum s, GLenum d), (s, d))
COUNTED(void, glActiveTexture, (GLenum unit), (unit))
COUNTED(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))
COUNTED(void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))
COUNTED(void, glEnableVertexAttribArray, (GLuint index), (index))
COUNTED(void, glDisableVertexAttribArray, (GLuint index), (index))
COUNTED(void, glUniform1i, (GLint location, GLint v), (location, v))
COUNTED(void, glUniform4f, (GLint location, GLfloat a, GLfloat b, GLfloat c, GLfloat d), (location, a, b, c, d))
COUNTED(void, glUniform4fv, (GLint location, GLsizei count, const GLfloat* v), (location, count, v))
COUNTED(void, glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* v),
        (location, count, transpose, v))

// Only the stencil-bits query is counted: the cache asks it once a binding.
extern "C" void GL_APIENTRY glGetIntegerv(GLenum pname, GLint* data) {
    if (pname == GL_STENCIL_BITS) {
        // The key includes the query, so count("glGetIntegerv") stays 0; other queries, such as
        // GL_ACTIVE_TEXTURE, are forwarded uncounted.
        ++GLCallCounter::counts()["glGetIntegerv(GL_STENCIL_BITS)"];
    }
    static auto real = engine::test::next<void(GL_APIENTRY*)(GLenum, GLint*)>("glGetIntegerv");
    real(pname, data);
}

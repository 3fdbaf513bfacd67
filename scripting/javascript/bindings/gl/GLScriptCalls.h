// What the gl functions call: the GL entry points, and the three matrix
// uniforms in the form scripts use (one matrix a call, the count 1 given
// here).
#pragma once

#include "platform/CCGL.h"

namespace jsb_gl {

inline void glUniformMatrix2fv(GLint location, GLboolean transpose, const GLfloat* value) {
    ::glUniformMatrix2fv(location, 1, transpose, value);
}
inline void glUniformMatrix3fv(GLint location, GLboolean transpose, const GLfloat* value) {
    ::glUniformMatrix3fv(location, 1, transpose, value);
}
inline void glUniformMatrix4fv(GLint location, GLboolean transpose, const GLfloat* value) {
    ::glUniformMatrix4fv(location, 1, transpose, value);
}

} // namespace jsb_gl

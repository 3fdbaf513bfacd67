/*
 * Queries the current GL context afresh on each call, caching nothing.
 */
#include "platform/linux/ShaderPrecision.h"

#include "platform/CCGL.h"

namespace engine {

// A query that fails with a GL error leaves precision at zero, giving false.
bool builtinProgramsAtHighPrecision() {
    GLint range[2] = {0, 0};
    GLint precision = 0;
    glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
    return precision > 0;
}

} // namespace engine

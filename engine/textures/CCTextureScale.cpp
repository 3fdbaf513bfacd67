/*
 * Gives a fixed scale of 1 and GL's texture size limit, queried anew on each call.
 */
#include "textures/CCTextureScale.h"

#include "platform/CCGL.h"

namespace engine {

float ccContentScaleFactor() { return 1.0f; }

int ccMaxTextureSize() {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

} // namespace engine

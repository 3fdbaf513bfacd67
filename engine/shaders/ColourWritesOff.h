// ColourWritesOff: colour writes turned off while a stencil mask is drawn,
// and given back as they were (a script may have masked channels itself).
// A mask must leave no colour whatever the framebuffer: where it has no
// stencil buffer no stencil test runs, and a mask drawn under GL_NEVER
// would reach the colour buffer. The GL state cache keeps no colour mask,
// so this is the whole of it.
#pragma once

#include "platform/CCGL.h"

namespace engine {

class ColourWritesOff {
public:
    ColourWritesOff() {
        glGetBooleanv(GL_COLOR_WRITEMASK, m_saved);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    }
    ~ColourWritesOff() { restore(); }
    ColourWritesOff(const ColourWritesOff&) = delete;
    ColourWritesOff& operator=(const ColourWritesOff&) = delete;

    // Gives the saved colour mask back now; the end of the scope then does nothing.
    void restore() {
        if (m_off) {
            glColorMask(m_saved[0], m_saved[1], m_saved[2], m_saved[3]);
            m_off = false;
        }
    }

private:
    GLboolean m_saved[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    bool m_off = true;
};

} // namespace engine

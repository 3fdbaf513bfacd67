// The doubled viewport of one draw and the state it puts back.
#include "textures/ViewportMargin.h"

#include <algorithm>

#include "kazmath/mat4.h"
#include "platform/CCGL.h"
#include "shaders/CCGLProgram.h"

namespace engine {

namespace {

struct MarginState {
    bool enabled = true;
    bool inDraw = false;
    unsigned int widened = 0;
    CCGLProgram* program = nullptr;
    GLint viewport[4] = {0, 0, 0, 0};
    GLboolean scissorWasOn = GL_FALSE;
    GLint scissor[4] = {0, 0, 0, 0};
    kmMat4 mvp;
};

MarginState g_margin;

} // namespace

bool ViewportMargin::begin(CCGLProgram* program) {
    if (!g_margin.enabled || g_margin.inDraw || !program) {
        return false;
    }
    const GLint location = program->getUniformLocation(kCCUniformMVPMatrix);
    if (location == -1) {
        return false;
    }
    GLint* vp = g_margin.viewport;
    glGetIntegerv(GL_VIEWPORT, vp);
    // The doubled viewport must start on a whole pixel and keep the centre.
    if (vp[2] <= 0 || vp[3] <= 0 || vp[2] % 2 != 0 || vp[3] % 2 != 0) {
        return false;
    }
    GLint largest[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
    if (vp[2] > largest[0] / 2 || vp[3] > largest[1] / 2) {
        return false;
    }

    // Nothing outside the old viewport may be drawn: the scissor box becomes
    // the old viewport, or its overlap with the box already in force.
    g_margin.scissorWasOn = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, g_margin.scissor);
    GLint box[4] = {vp[0], vp[1], vp[2], vp[3]};
    if (g_margin.scissorWasOn) {
        const GLint* s = g_margin.scissor;
        const GLint left = std::max(s[0], vp[0]);
        const GLint bottom = std::max(s[1], vp[1]);
        const GLint right = std::min(s[0] + s[2], vp[0] + vp[2]);
        const GLint top = std::min(s[1] + s[3], vp[1] + vp[3]);
        box[0] = left;
        box[1] = bottom;
        box[2] = std::max(0, right - left);
        box[3] = std::max(0, top - bottom);
    } else {
        glEnable(GL_SCISSOR_TEST);
    }
    glScissor(box[0], box[1], box[2], box[3]);
    glViewport(vp[0] - vp[2] / 2, vp[1] - vp[3] / 2, vp[2] * 2, vp[3] * 2);

    // The matrix setUniformsForBuiltins sent, with x and y halved: the clip
    // coordinates halve exactly and the doubled viewport scale undoes it.
    kmMat4 projection;
    kmMat4 modelview;
    CCGLProgram::builtinMatrices(&projection, &modelview, &g_margin.mvp);
    kmMat4 halved = g_margin.mvp;
    for (int column = 0; column < 4; ++column) {
        halved.mat[column * 4 + 0] *= 0.5f;
        halved.mat[column * 4 + 1] *= 0.5f;
    }
    program->setUniformLocationWithMatrix4fv(location, halved.mat, 1);
    g_margin.program = program;
    g_margin.inDraw = true;
    ++g_margin.widened;
    return true;
}

void ViewportMargin::end() {
    if (!g_margin.inDraw) {
        return;
    }
    const GLint* vp = g_margin.viewport;
    glViewport(vp[0], vp[1], vp[2], vp[3]);
    const GLint* s = g_margin.scissor;
    glScissor(s[0], s[1], s[2], s[3]);
    if (!g_margin.scissorWasOn) {
        glDisable(GL_SCISSOR_TEST);
    }
    g_margin.program->setUniformLocationWithMatrix4fv(g_margin.program->getUniformLocation(kCCUniformMVPMatrix),
                                                      g_margin.mvp.mat, 1);
    g_margin.program = nullptr;
    g_margin.inDraw = false;
}

void ViewportMargin::setEnabled(bool enabled) { g_margin.enabled = enabled; }

bool ViewportMargin::isEnabled() { return g_margin.enabled; }

unsigned int ViewportMargin::widenedDraws() { return g_margin.widened; }

} // namespace engine

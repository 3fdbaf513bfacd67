// The frame's depth budget and the depth state of one front-to-back batch.
#include "textures/DepthOrder.h"

#include <algorithm>

#include "platform/CCGL.h"

namespace engine {

namespace {

struct FrameState {
    bool enabled = true;
    bool active = false;
    GLint target = 0;
    float clearDepth = 1.0f;
    float step = 0.0f;
    unsigned int left = 0;
    unsigned int taken = 0;
    // What beginBatch changed, for endBatch.
    bool inBatch = false;
    GLint savedFunc = GL_LESS;
    GLfloat savedRange[2] = {0.0f, 1.0f};
};

FrameState g_frame;

} // namespace

void DepthOrder::beginFrame() {
    g_frame.active = false;
    g_frame.taken = 0;
    g_frame.left = 0;
    if (!g_frame.enabled) {
        return;
    }
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    if (bits <= 0) {
        return;
    }
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &g_frame.target);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &g_frame.clearDepth);
    // Two steps of the buffer's resolution apart, so that rounding to it
    // never gives two batches one depth; past 24 bits a float cannot tell
    // the steps apart.
    const int usable = std::min<int>(bits, 24);
    const double levels = static_cast<double>((1u << usable) - 1);
    g_frame.step = static_cast<float>(2.0 / levels);
    const double room = g_frame.clearDepth / g_frame.step;
    g_frame.left = room > 1 ? static_cast<unsigned int>(room) - 1 : 0;
    g_frame.active = g_frame.left > 0;
}

void DepthOrder::endFrame() { g_frame.active = false; }

bool DepthOrder::beginBatch() {
    if (!g_frame.active || g_frame.inBatch || g_frame.left == 0) {
        return false;
    }
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    if (bound != g_frame.target || glIsEnabled(GL_DEPTH_TEST)) {
        return false;
    }
    GLboolean writes = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    if (!writes) {
        return false;
    }
    ++g_frame.taken;
    --g_frame.left;
    const float depth = g_frame.clearDepth - g_frame.step * static_cast<float>(g_frame.taken);
    glGetIntegerv(GL_DEPTH_FUNC, &g_frame.savedFunc);
    glGetFloatv(GL_DEPTH_RANGE, g_frame.savedRange);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Every fragment of the batch gets this depth, whatever its z.
    glDepthRangef(depth, depth);
    g_frame.inBatch = true;
    return true;
}

void DepthOrder::endBatch() {
    if (!g_frame.inBatch) {
        return;
    }
    glDepthRangef(g_frame.savedRange[0], g_frame.savedRange[1]);
    glDepthFunc(static_cast<GLenum>(g_frame.savedFunc));
    glDisable(GL_DEPTH_TEST);
    g_frame.inBatch = false;
}

void DepthOrder::setEnabled(bool enabled) {
    g_frame.enabled = enabled;
    if (!enabled) {
        g_frame.active = false;
    }
}

bool DepthOrder::isEnabled() { return g_frame.enabled; }

unsigned int DepthOrder::batchesDrawn() { return g_frame.taken; }

} // namespace engine

// The framebuffers a stencil clip may be drawn into, for the clipping tests:
// the view's own (with the stencil bits the view was made with), a
// colour-only framebuffer, render textures made without a depth-stencil
// buffer, with a depth buffer only and with GL_DEPTH24_STENCIL8, and the
// view through a grid (the grid's framebuffer, then its blit). Each is
// 64 x 64 pixels, as the shared view, drawn one unit a pixel.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class CCNode;
}

namespace engine::test {

enum class StencilTarget { Window, ColourOnly, RenderTexture, RenderTextureDepth, RenderTextureDepthStencil, Grid };

struct StencilTargetRow {
    StencilTarget target;
    const char* name;
    // Whether a clip drawn there is clipped on a view with stencil bits,
    // and on one without.
    bool clipsOnStencilView;
    bool clipsOnPlainView;
};

// Every target, with what a clip drawn into it does.
const std::vector<StencilTargetRow>& stencilTargets();

// Draws the node into the target, cleared to transparent black with stencil
// 0, and reads it back (64 x 64 RGBA, bottom row first). Needs the director
// on the shared view with a 64 x 64 window (the render textures and the grid
// take their projection from it); the view's framebuffer is bound after.
std::vector<uint8_t> drawIntoTarget(StencilTarget target, CCNode* node);

// Draws a fresh node of make() into every target: where the target clips
// (as its stencil bits allow on this view) it shows clippedRed opaque red
// pixels, elsewhere unclippedRed, on transparent black, with no trace of
// the mask. Returns what the draws logged.
std::string expectClippedAsTheirBitsAllow(const std::function<CCNode*()>& make, bool stencilView, int clippedRed,
                                          int unclippedRed);

// The pixels of an image read back that are exactly the given colour.
int pixelsOfColour(const std::vector<uint8_t>& rgba, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);

} // namespace engine::test

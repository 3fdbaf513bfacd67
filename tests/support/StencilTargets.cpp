// Drawing into each framebuffer a stencil clip may meet, and reading it back.
#include "StencilTargets.h"

#include <gtest/gtest.h>

#include "EngineTest.h"
#include "GLTestContext.h"
#include "base_nodes/CCNode.h"
#include "effects/CCGrid.h"
#include "misc_nodes/CCRenderTexture.h"
#include "shaders/ccGLStateCache.h"

namespace engine::test {

namespace {

constexpr int kSide = 64;

// Clears whatever framebuffer is bound, so the caller binds its target first.
void clearBound() {
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

std::vector<uint8_t> drawInWindow(CCNode* node) {
    ccGLBindFramebuffer(0);
    glViewport(0, 0, kSide, kSide);
    clearBound();
    pixelProjection(kSide, kSide);
    node->visit();
    return readPixels(kSide, kSide);
}

std::vector<uint8_t> drawInRenderTexture(GLuint depthStencilFormat, CCNode* node) {
    CCRenderTexture* texture =
        CCRenderTexture::create(kSide, kSide, kCCTexture2DPixelFormat_RGBA8888, depthStencilFormat);
    // The empty image holds no pixels of any colour, so a caller that counts pixels sees the
    // failure.
    if (!texture) {
        return {};
    }
    texture->beginWithClear(0, 0, 0, 0, 1, 0);
    node->visit();
    // Read before end(), while the texture's framebuffer is still the bound one.
    std::vector<uint8_t> px = readPixels(kSide, kSide);
    texture->end();
    return px;
}

} // namespace

const std::vector<StencilTargetRow>& stencilTargets() {
    // Only the window's answer depends on how the view was made. The depth-stencil texture brings
    // its own stencil bits, so it clips on both kinds of view; the other targets have none, even
    // when the view does.
    static const std::vector<StencilTargetRow> rows = {
        {StencilTarget::Window, "the view", true, false},
        {StencilTarget::ColourOnly, "a colour-only framebuffer", false, false},
        {StencilTarget::RenderTexture, "a render texture", false, false},
        {StencilTarget::RenderTextureDepth, "a render texture with a depth buffer", false, false},
        {StencilTarget::RenderTextureDepthStencil, "a render texture with GL_DEPTH24_STENCIL8", true, true},
        {StencilTarget::Grid, "the view through a grid", false, false},
    };
    return rows;
}

std::vector<uint8_t> drawIntoTarget(StencilTarget target, CCNode* node) {
    switch (target) {
    case StencilTarget::Window: return drawInWindow(node);
    case StencilTarget::ColourOnly: {
        std::vector<uint8_t> px;
        {
            OffscreenTarget offscreen(kSide, kSide);
            clearBound();
            pixelProjection(kSide, kSide);
            node->visit();
            // Copied out inside the block, because the target's destructor brings the previous
            // framebuffer back.
            px = offscreen.pixels();
        }
        ccGLBindFramebuffer(0);
        return px;
    }
    case StencilTarget::RenderTexture: return drawInRenderTexture(0, node);
    case StencilTarget::RenderTextureDepth: return drawInRenderTexture(GL_DEPTH_COMPONENT16, node);
    case StencilTarget::RenderTextureDepthStencil: return drawInRenderTexture(GL_DEPTH24_STENCIL8_OES, node);
    case StencilTarget::Grid: {
        // The node under a parent drawn through a one-cell grid.
        CCNode* parent = CCNode::create();
        parent->setGrid(CCGrid3D::create(CCSize(1, 1)));
        parent->getGrid()->setActive(true);
        parent->addChild(node);
        std::vector<uint8_t> px = drawInWindow(parent);
        // The parent is only scaffolding. The node is detached without cleanup, so its actions and
        // schedules are left alone.
        parent->removeChild(node, false);
        return px;
    }
    }
    return {};
}

std::string expectClippedAsTheirBitsAllow(const std::function<CCNode*()>& make, bool stencilView, int clippedRed,
                                          int unclippedRed) {
    std::string out;
    for (const StencilTargetRow& row : stencilTargets()) {
        const int red = (stencilView ? row.clipsOnStencilView : row.clipsOnPlainView) ? clippedRed : unclippedRed;
        std::vector<uint8_t> px;
        // make() runs inside the capture too, so what creating the node logs is part of the
        // returned text.
        out += captureStdout([&] { px = drawIntoTarget(row.target, make()); });
        EXPECT_EQ(pixelsOfColour(px, 255, 0, 0), red) << row.name;
        EXPECT_EQ(pixelsOfColour(px, 255, 255, 255), 0) << row.name << ": the mask shows";
        // Together the three counts account for the whole image: with 1000 red pixels expected,
        // the other 3096 of 4096 must be transparent black, so a blended edge pixel fails the
        // check.
        EXPECT_EQ(pixelsOfColour(px, 0, 0, 0, 0), kSide * kSide - red) << row.name << ": red on transparent black";
    }
    return out;
}

int pixelsOfColour(const std::vector<uint8_t>& rgba, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    int n = 0;
    // The bound i + 3 keeps the four reads inside the vector and skips the loop for an empty
    // image.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        n += rgba[i] == r && rgba[i + 1] == g && rgba[i + 2] == b && rgba[i + 3] == a;
    }
    return n;
}

} // namespace engine::test

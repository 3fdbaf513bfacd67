// The shared off-screen GL context of the render tests.
#include "GLTestContext.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "CCConfiguration.h"
#include "base_nodes/CCNode.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/mat4.h"
#include "platform/CCImage.h"
#include "platform/linux/CCEGLView.h"
#include "platform/linux/FrameCapture.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTextureCache.h"
#include <cstdlib>

namespace engine::test {

::testing::AssertionResult pixelNear(const Pixel& actual, const Pixel& expected, int tolerance) {
    // The channels are widened to int, so the differences can go negative instead of wrapping;
    // checking both directions makes the bound inclusive on either side.
    auto near = [tolerance](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
    if (near(actual.r, expected.r) && near(actual.g, expected.g) && near(actual.b, expected.b) &&
        near(actual.a, expected.a)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
}

std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    // The casts make the channels print as numbers; as 8-bit values they would come out as
    // characters.
    return out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

CCEGLView* requireGLContext(int width, int height, bool stencil) {
    // The startup options are set on the first call alone. Later calls get the shared view as it
    // stands, whatever size or stencil they ask for.
    static bool configured = false;
    if (!configured) {
        EGLViewOptions options;
        options.width = width;
        options.height = height;
        options.headless = true;
        options.stencil = stencil;
        CCEGLView::setStartupOptions(options);
        configured = true;
    }
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    return view->isOpenGLReady() ? view : nullptr;
}

void requireStencilView(bool stencil) {
    CCEGLView* view = requireGLContext(64, 64, stencil);
    // Does nothing when there is no context or the view already matches, so the costly rebuild
    // below happens on a real change.
    if (!view || view->hasStencil() == stencil) {
        return;
    }
    // Shaders and textures belong to the context, so their caches are emptied while the old view
    // still exists and cannot hand out stale names in the new one.
    CCShaderCache::purgeSharedShaderCache();
    CCTextureCache::purgeSharedTextureCache();
    CCConfiguration::purgeConfiguration();
    CCEGLView::destroySharedView();
    // Set here directly, because requireGLContext has already used up its one-time setup.
    EGLViewOptions options;
    options.width = 64;
    options.height = 64;
    options.headless = true;
    options.stencil = stencil;
    CCEGLView::setStartupOptions(options);
    CCEGLView::sharedOpenGLView();
    ccGLInvalidateStateCache();
}

OffscreenTarget::OffscreenTarget(int width, int height, bool depth)
    : m_width(width), m_height(height), m_framebuffer(0), m_texture(0), m_depth(0),
      m_previousFramebuffer(0), m_previousViewport{0, 0, 0, 0}, m_complete(false) {
    // Remembers the binding and viewport for the destructor to put back. Nested targets must
    // therefore be destroyed in reverse order of creation.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_previousFramebuffer);
    glGetIntegerv(GL_VIEWPORT, m_previousViewport);
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // One level is uploaded, and the default minifying filter expects mipmaps, without which the
    // texture would count as incomplete when sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The texture binding changed behind the state cache's back.
    ccGLInvalidateStateCache();
    glGenFramebuffers(1, &m_framebuffer);
    ccGLBindFramebuffer(m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    // Without depth the renderbuffer name stays 0, which the destructor checks before deleting.
    if (depth) {
        glGenRenderbuffers(1, &m_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    }
    // A failed setup is recorded rather than raised. The target stays bound, so drawing goes into
    // it from here until it is destroyed or another framebuffer is bound.
    m_complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glViewport(0, 0, width, height);
}

OffscreenTarget::~OffscreenTarget() {
    // The old framebuffer is bound again before the deletes, since deleting the bound one would
    // make GL fall back to framebuffer 0 on its own.
    ccGLBindFramebuffer(static_cast<GLuint>(m_previousFramebuffer));
    glViewport(m_previousViewport[0], m_previousViewport[1], m_previousViewport[2], m_previousViewport[3]);
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteTextures(1, &m_texture);
    if (m_depth) {
        glDeleteRenderbuffers(1, &m_depth);
    }
}

std::vector<uint8_t> readPixels(int width, int height) {
    std::vector<uint8_t> data(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Rows are read tightly packed to match the buffer's size, then the alignment goes back to 4,
    // GL's default. The read takes whichever framebuffer is bound, so a target must still be bound
    // when its pixels are asked for.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return data;
}

std::vector<uint8_t> OffscreenTarget::pixels() const { return readPixels(m_width, m_height); }

Pixel OffscreenTarget::pixel(int x, int y) const {
    uint8_t data[4] = {0, 0, 0, 0};
    // Coordinates count from the bottom left, and the read again takes the bound framebuffer.
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, data);
    return Pixel{data[0], data[1], data[2], data[3]};
}

std::string OffscreenTarget::save(const std::string& name) const {
    std::filesystem::path dir = std::filesystem::current_path() / "build" / "render-failures";
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    std::string path = (dir / (name + ".png")).string();
    ccWritePNG(path, pixels(), m_width, m_height);
    return path;
}

void RenderTest::SetUp() {
    EngineTest::SetUp();
    view = requireGLContext();
    // On failure this returns from SetUp with a fatal failure recorded, which a fixture built on
    // this one must check before going on.
    ASSERT_NE(view, nullptr) << "no off-screen GL context could be created";
    ccGLInvalidateStateCache();
    ccGLBindFramebuffer(0);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    // GL can hold several error flags and returns one per call, so the loop drains them; an error
    // left by earlier code is then not blamed on this test.
    while (glGetError() != GL_NO_ERROR) {
    }
}

void RenderTest::TearDown() {
    ccGLInvalidateStateCache();
    EngineTest::TearDown();
}

namespace {

std::filesystem::path failureDir() {
    std::filesystem::path dir = std::filesystem::current_path() / "build" / "render-failures";
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir;
}

} // namespace

void pixelProjection(int width, int height) {
    kmMat4 ortho;
    // One unit is one pixel with the origin at the bottom left, matching the read-back
    // coordinates: in a 64 wide target x = 32 falls on the middle.
    kmMat4OrthographicProjection(&ortho, 0, static_cast<float>(width), 0, static_cast<float>(height), -1024, 1024);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadMatrix(&ortho);
    // The model-view stack is left current, so later transforms do not alter the projection.
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
}

void beginPixelFrame(OffscreenTarget& target) {
    // The clear affects the bound framebuffer and its colour alone; target supplies just the size,
    // so it must be bound already.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    pixelProjection(target.width(), target.height());
}

Ink inkOf(const uint8_t* rgba, int width, int fromY, int toY, int channel, int threshold) {
    Ink ink;
    // Both toY and the resulting bounds are inclusive, and a channel equal to the threshold does
    // not count. When no pixel passes, the default Ink comes back unchanged.
    for (int y = fromY; y <= toY; ++y) {
        for (int x = 0; x < width; ++x) {
            // Four bytes a pixel: with width 10, x 3, y 2 and channel 3 the index is (2 * 10 + 3)
            // * 4 + 3 = 95.
            if (rgba[(static_cast<size_t>(y) * width + x) * 4 + channel] > threshold) {
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
        }
    }
    return ink;
}

void renderNodeTree(CCNode* node, OffscreenTarget& target) {
    beginPixelFrame(target);
    node->visit();
}

::testing::AssertionResult imagesNear(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected,
                                      int width, int height, int tolerance, const std::string& name) {
    size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // The sizes are checked before any indexing, as the loop reads both images up to size.
    if (actual.size() != size || expected.size() != size) {
        return ::testing::AssertionFailure() << name << ": image sizes differ from " << width << "x" << height;
    }
    std::vector<uint8_t> diff(size, 0);
    int differing = 0;
    int firstX = -1, firstY = -1;
    for (size_t i = 0; i < size; i += 4) {
        bool near = true;
        for (size_t c = 0; c < 4; ++c) {
            if (std::abs(int(actual[i + c]) - int(expected[i + c])) > tolerance) {
                near = false;
            }
        }
        // The difference image is opaque black with the failing pixels in white, so even a small
        // mismatch stands out.
        diff[i + 3] = 255;
        if (!near) {
            diff[i] = diff[i + 1] = diff[i + 2] = 255;
            // Counts the pixel and keeps the position of the first. At width 10 the offset 92 is
            // pixel 23, so x is 3 and y is 2.
            if (differing++ == 0) {
                firstX = static_cast<int>((i / 4) % width);
                firstY = static_cast<int>((i / 4) / width);
            }
        }
    }
    if (differing == 0) {
        return ::testing::AssertionSuccess();
    }
    // The three images are written on a mismatch only; a run that passes leaves no files.
    std::filesystem::path dir = failureDir();
    ccWritePNG((dir / (name + "-actual.png")).string(), actual, width, height);
    ccWritePNG((dir / (name + "-expected.png")).string(), expected, width, height);
    ccWritePNG((dir / (name + "-diff.png")).string(), diff, width, height);
    size_t at = (static_cast<size_t>(firstY) * width + firstX) * 4;
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ by more than " << tolerance
                                         << "; first at (" << firstX << ", " << firstY
                                         << "): " << Pixel{actual[at], actual[at + 1], actual[at + 2], actual[at + 3]}
                                         << " instead of "
                                         << Pixel{expected[at], expected[at + 1], expected[at + 2], expected[at + 3]}
                                         << "; images in " << dir.string();
}

::testing::AssertionResult matchesGolden(const OffscreenTarget& target, const std::string& goldenPath, int tolerance,
                                         const std::string& name) {
    std::vector<uint8_t> actual = target.pixels();
    const char* update = std::getenv("VELMO_UPDATE_GOLDEN");
    // In update mode the rendering becomes the new golden image and nothing is compared, so the
    // result passes once the file is written. Another value than "1" leaves the comparison on.
    if (update && std::string(update) == "1") {
        if (!ccWritePNG(goldenPath, actual, target.width(), target.height())) {
            return ::testing::AssertionFailure() << "cannot write " << goldenPath;
        }
        return ::testing::AssertionSuccess();
    }
    CCImage image;
    // Size and alpha must both match, because the row copy below assumes four bytes a pixel and
    // the target's dimensions.
    if (!image.initWithImageFile(goldenPath.c_str()) || image.getWidth() != target.width() ||
        image.getHeight() != target.height() || !image.hasAlpha()) {
        return ::testing::AssertionFailure() << name << ": no RGBA golden image of the target's size at " << goldenPath;
    }
    // The file's top row first; read-back pixels are bottom row first.
    std::vector<uint8_t> expected(actual.size());
    size_t row = static_cast<size_t>(target.width()) * 4;
    const unsigned char* data = image.getData();
    // Turns the rows over: at height 3, file row 0 goes to row 2, row 1 stays and row 2 goes to
    // row 0.
    for (int y = 0; y < target.height(); ++y) {
        std::copy(data + y * row, data + (y + 1) * row, expected.begin() + (target.height() - 1 - y) * row);
    }
    return imagesNear(actual, expected, target.width(), target.height(), tolerance, name);
}

} // namespace engine::test

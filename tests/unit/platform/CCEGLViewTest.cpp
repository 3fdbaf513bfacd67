// The Linux view: a headless context on a machine without a display, a
// cleared frame read back exactly, and the frame written as PNG; off-screen
// frames ended by fences.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include <png.h>

#include "GLTestContext.h"
#include "platform/linux/CCEGLView.h"
#include "platform/linux/FrameCapture.h"

using namespace engine;
using namespace engine::test;

namespace {

class HeadlessViewRenderTest : public RenderTest {};

std::vector<uint8_t> readPNG(const std::string& path, int& width, int& height) {
    std::vector<uint8_t> rgba;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return rgba;
    }
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        rgba.clear();
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return rgba;
}

TEST_F(HeadlessViewRenderTest, SurfaceHasTheDeviceFormatAndFrameSize) {
    EXPECT_TRUE(view->isOpenGLReady());
    EXPECT_TRUE(view->isHeadless());
    EXPECT_FLOAT_EQ(view->getFrameSize().width, 64);
    EXPECT_FLOAT_EQ(view->getFrameSize().height, 64);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, 64);
    GLint bits[6];
    const GLenum names[6] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (int i = 0; i < 6; ++i) {
        glGetIntegerv(names[i], &bits[i]);
    }
    EXPECT_EQ(bits[0], 8);
    EXPECT_EQ(bits[1], 8);
    EXPECT_EQ(bits[2], 8);
    EXPECT_EQ(bits[3], 8);
    EXPECT_EQ(bits[4], 16);
    EXPECT_EQ(bits[5], 0); // as on the device, unless view.stencil asks
    EXPECT_FALSE(view->hasStencil());
    GLint samples = -1;
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 0);
}

TEST_F(HeadlessViewRenderTest, ClearedFrameReadsBackExactlyAndIsCaptured) {
    glViewport(0, 0, 64, 64);
    glClearColor(51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // A corner in another colour shows which way up the capture is.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 8, 4);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    std::vector<uint8_t> rgba;
    int w = 0;
    int h = 0;
    ASSERT_TRUE(view->readFramebuffer(rgba, w, h));
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 64);
    EXPECT_EQ(rgba[(10 * 64 + 10) * 4 + 0], 51);
    EXPECT_EQ(rgba[(10 * 64 + 10) * 4 + 1], 102);
    EXPECT_EQ(rgba[(10 * 64 + 10) * 4 + 2], 153);
    EXPECT_EQ(rgba[(10 * 64 + 10) * 4 + 3], 255);
    EXPECT_EQ(rgba[0], 255); // bottom-left is red

    view->setFrameCaptureEnabled(true);
    int swaps = view->getSwapCount();
    view->swapBuffers();
    EXPECT_EQ(view->getSwapCount(), swaps + 1);
    std::string path = (std::filesystem::temp_directory_path() / "velmo-capture-test.png").string();
    ASSERT_TRUE(view->saveCapturedFrame(path));
    int pw = 0;
    int ph = 0;
    std::vector<uint8_t> png = readPNG(path, pw, ph);
    std::remove(path.c_str());
    ASSERT_EQ(pw, 64);
    ASSERT_EQ(ph, 64);
    // The file is top row first: the red corner is at the bottom-left.
    const size_t bottomLeft = static_cast<size_t>(63 * 64) * 4;
    EXPECT_EQ(png[bottomLeft + 0], 255);
    EXPECT_EQ(png[bottomLeft + 1], 0);
    EXPECT_EQ(png[0], 51);
    EXPECT_EQ(png[1], 102);
    EXPECT_EQ(png[2], 153);
    EXPECT_EQ(png[3], 255);
}

TEST_F(HeadlessViewRenderTest, OffscreenFramesAreEndedByFences) {
    // Each frame in its own colour: what reads back after a swap is the
    // frame just ended, whatever is still being drawn behind it.
    const GLubyte colours[3][3] = {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}};
    for (const auto& c : colours) {
        glViewport(0, 0, 64, 64);
        glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        view->swapBuffers();
        std::vector<uint8_t> rgba;
        int w = 0;
        int h = 0;
        ASSERT_TRUE(view->readFramebuffer(rgba, w, h));
        EXPECT_EQ(rgba[0], c[0]);
        EXPECT_EQ(rgba[1], c[1]);
        EXPECT_EQ(rgba[2], c[2]);
    }
    // The GL here has fences; without them each frame would only be flushed.
    EXPECT_TRUE(view->getFramePacer().usesFences());
}

TEST(FrameCaptureTest, RefusesShortBuffersAndUnwritablePaths) {
    std::vector<uint8_t> pixels(4 * 4 * 4 - 1, 0);
    EXPECT_FALSE(ccWritePNG("/tmp/never-written.png", pixels, 4, 4));
    pixels.push_back(0);
    EXPECT_FALSE(ccWritePNG("/nonexistent-dir/frame.png", pixels, 4, 4));
    EXPECT_FALSE(ccWritePNG("/tmp/never-written.png", pixels, 0, 4));
}

} // namespace

namespace {

TEST(StencilSettingRenderTest, StencilBitsComeOnlyWhenAskedFor) {
    CCEGLView::destroySharedView();
    EGLViewOptions options;
    options.width = 16;
    options.height = 16;
    options.headless = true;
    options.stencil = true;
    CCEGLView::setStartupOptions(options);
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    ASSERT_TRUE(view->isOpenGLReady());
    EXPECT_TRUE(view->hasStencil());
    GLint stencil = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_EQ(stencil, 8);
    EXPECT_FLOAT_EQ(view->getFrameSize().width, 16);
    CCEGLView::destroySharedView();
}

} // namespace

namespace {

TEST(UnreachableDisplayRenderTest, FallsBackToOffscreenRendering) {
    CCEGLView::destroySharedView();
    setenv("DISPLAY", ":987", 1); // no server there
    EGLViewOptions options;
    options.width = 32;
    options.height = 16;
    options.headless = false;
    CCEGLView::setStartupOptions(options);
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    unsetenv("DISPLAY");
    ASSERT_TRUE(view->isOpenGLReady());
    EXPECT_TRUE(view->isHeadless());
    EXPECT_FLOAT_EQ(view->getFrameSize().width, 32);
    CCEGLView::destroySharedView();
}

} // namespace

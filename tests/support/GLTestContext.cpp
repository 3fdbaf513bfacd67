// The shared off-screen GL context of the render tests.
#include "GLTestContext.h"

#include <filesystem>
#include <ostream>

#include "kazmath/GL/matrix.h"
#include "platform/linux/CCEGLView.h"
#include "platform/linux/CCFrameCapture.h"
#include "shaders/ccGLStateCache.h"

namespace engine::test {

::testing::AssertionResult pixelNear(const Pixel& actual, const Pixel& expected, int tolerance) {
    auto near = [tolerance](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
    if (near(actual.r, expected.r) && near(actual.g, expected.g) && near(actual.b, expected.b) &&
        near(actual.a, expected.a)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
}

std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

CCEGLView* requireGLContext(int width, int height) {
    static bool configured = false;
    if (!configured) {
        CCEGLViewOptions options;
        options.width = width;
        options.height = height;
        options.headless = true;
        CCEGLView::setStartupOptions(options);
        configured = true;
    }
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    return view->isOpenGLReady() ? view : nullptr;
}

OffscreenTarget::OffscreenTarget(int width, int height)
    : m_width(width), m_height(height), m_framebuffer(0), m_texture(0), m_previousFramebuffer(0),
      m_previousViewport{0, 0, 0, 0}, m_complete(false) {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_previousFramebuffer);
    glGetIntegerv(GL_VIEWPORT, m_previousViewport);
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The texture binding changed behind the state cache's back.
    ccGLInvalidateStateCache();
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    m_complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glViewport(0, 0, width, height);
}

OffscreenTarget::~OffscreenTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_previousFramebuffer));
    glViewport(m_previousViewport[0], m_previousViewport[1], m_previousViewport[2], m_previousViewport[3]);
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteTextures(1, &m_texture);
}

std::vector<uint8_t> OffscreenTarget::pixels() const {
    std::vector<uint8_t> data(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return data;
}

Pixel OffscreenTarget::pixel(int x, int y) const {
    uint8_t data[4] = {0, 0, 0, 0};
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
    ASSERT_NE(view, nullptr) << "no off-screen GL context could be created";
    ccGLInvalidateStateCache();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    while (glGetError() != GL_NO_ERROR) {
    }
}

void RenderTest::TearDown() {
    ccGLInvalidateStateCache();
    EngineTest::TearDown();
}

} // namespace engine::test

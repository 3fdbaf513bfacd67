// Shared helpers of the grid and grid-action tests: the render fixture with
// the director on the shared view, whose window (frame and design size, one
// point a pixel) each test chooses, textures of a chosen content size, and
// the refusal check that runs a misuse both outside a script call (one log
// line, the process goes on) and inside one (a script error).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "GLTestContext.h"
#include "kazmath/GL/matrix.h"
#include "platform/linux/CCEGLView.h"
#include "support/Checks.h"
#include "support/Settings.h"
#include "textures/CCTexture2D.h"
#include "unit/textures/TextureTestSupport.h"

namespace engine::test {

class GridRenderTest : public DirectorRenderTest {
protected:
    void SetUp() override {
        DirectorRenderTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        captureStdout([&] { director->setOpenGLView(view); });
        window(64, 64);
    }
    void TearDown() override {
        if (view) {
            view->setFrameSize(64, 64);
            view->setDesignResolutionSize(64, 64, kResolutionStretchAxes);
        }
        Settings::shared().reset();
        DirectorRenderTest::TearDown();
    }
    // The window in pixels (and points): what the grids capture and the
    // viewport the director's projections set.
    void window(int width, int height) {
        view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
        view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height), kResolutionStretchAxes);
        director->setProjection(kCCDirectorProjection2D);
    }
};

// An autoreleased blank RGBA texture of pixelsWide x pixelsHigh whose content
// is contentW x contentH pixels: a grid over it steps by content / cells.
inline CCTexture2D* blankTexture(unsigned int pixelsWide, unsigned int pixelsHigh, float contentW, float contentH) {
    std::vector<uint8_t> zeros(static_cast<size_t>(pixelsWide) * pixelsHigh * 4, 0);
    auto* texture = new CCTexture2D();
    texture->initWithData(zeros.data(), kCCTexture2DPixelFormat_RGBA8888, pixelsWide, pixelsHigh,
                          CCSize(contentW, contentH));
    texture->autorelease();
    return texture;
}

// Runs a misuse outside a script call, where it must log the message on one
// line and return, and inside one, where it must raise it as a script error.
inline ::testing::AssertionResult refused(const std::function<void()>& misuse, const std::string& message) {
    std::string out = captureStdout(misuse);
    if (out.find(message) == std::string::npos) {
        return ::testing::AssertionFailure() << "no log line \"" << message << "\"; logged: " << out;
    }
    size_t lines = 0;
    for (char c : out) {
        lines += c == '\n';
    }
    if (lines != 1) {
        return ::testing::AssertionFailure() << "logged " << lines << " lines: " << out;
    }
    ScriptCallScope scope;
    try {
        misuse();
    } catch (const ScriptError& e) {
        if (std::string(e.what()).find(message) == std::string::npos) {
            return ::testing::AssertionFailure() << "script error \"" << e.what() << "\", not \"" << message << "\"";
        }
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no script error inside a script call";
}

} // namespace engine::test

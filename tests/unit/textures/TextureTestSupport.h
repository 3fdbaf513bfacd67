// Helpers for the texture tests: a pixel projection over a render target and
// raw images of one colour.
#pragma once

#include <cstdint>
#include <vector>

#include "CCDirector.h"
#include "GLTestContext.h"
#include "platform/CCImage.h"

namespace engine::test {

// An image of width x height pixels, all (r, g, b, a); the caller releases it.
inline CCImage* solidImage(int width, int height, Pixel p) {
    std::vector<uint8_t> data(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < data.size(); i += 4) {
        data[i] = p.r;
        data[i + 1] = p.g;
        data[i + 2] = p.b;
        data[i + 3] = p.a;
    }
    auto* image = new CCImage();
    if (!image->initWithImageData(data.data(), static_cast<int>(data.size()), CCImage::kFmtRawData, width, height, 8)) {
        image->release();
        return nullptr;
    }
    return image;
}

// Render tests that also need the director (content scale factor, texture
// defaults): a fresh director on a fixed-step clock, purged at the end.
class DirectorRenderTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        director = CCDirector::sharedDirector();
        director->setTimeSource([this](cc_timeval* now) {
            now->tv_sec = static_cast<long>(clockMicros / 1000000);
            now->tv_usec = static_cast<long>(clockMicros % 1000000);
        });
    }
    void TearDown() override {
        CCDirector::sharedDirector()->end();
        CCDirector::sharedDirector()->mainLoop();
        RenderTest::TearDown();
    }
    void frame(long long micros) {
        clockMicros += micros;
        director->mainLoop();
    }

    CCDirector* director = nullptr;
    long long clockMicros = 1000000000LL;
};

} // namespace engine::test

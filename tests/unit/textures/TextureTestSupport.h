// Helpers for the texture tests: a pixel projection over a render target, raw
// images of one colour, and a render test over a white texture.
#pragma once

#include <cstdint>
#include <vector>

#include "CCDirector.h"
#include "GLTestContext.h"
#include "ccMacros.h"
#include "platform/CCImage.h"
#include "textures/CCTexture2D.h"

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

// Director render tests with one white pixel as texture: quads drawn with it
// show their vertex colours.
class WhiteTextureRenderTest : public DirectorRenderTest {
protected:
    void SetUp() override {
        DirectorRenderTest::SetUp();
        CCImage* image = solidImage(1, 1, {255, 255, 255, 255});
        ASSERT_NE(image, nullptr);
        texture = new CCTexture2D();
        ASSERT_TRUE(texture->initWithImage(image));
        image->release();
    }
    void TearDown() override {
        CC_SAFE_RELEASE(texture);
        DirectorRenderTest::TearDown();
    }

    CCTexture2D* texture = nullptr;
};

} // namespace engine::test

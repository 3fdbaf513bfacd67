// The render fixture of the particle tests: the director on the shared view
// with a 64 x 64 window (one point a pixel), the particle fixtures as the
// resource directory, fresh texture cache and file utilities, and small
// helpers for textures and emitters that draw.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ParticleTestSupport.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "textures/CCTextureCache.h"
#include "unit/effects/GridTestSupport.h"
#include "unit/sprite_nodes/SpriteTestSupport.h"

namespace engine::test {

class ParticleRenderTest : public GridRenderTest {
protected:
    void SetUp() override {
        GridRenderTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        FileUtilsLinux::setResourceDirectory(std::string(VELMO_TEST_FIXTURES) + "/particle_nodes/");
        CCFileUtils::purgeFileUtils();
        CCTextureCache::purgeSharedTextureCache();
    }
    void TearDown() override {
        CCTextureCache::purgeSharedTextureCache();
        CCFileUtils::purgeFileUtils();
        GridRenderTest::TearDown();
    }
};

// An autoreleased texture of one colour (straight alpha), sampled nearest.
inline CCTexture2D* solidTexture(int width, int height, Pixel p) {
    return textureFromPixels(width, height, [p](int, int) { return p; });
}

// A standalone quad emitter that holds still: every variance 0, speed 0,
// one particle of the given size born in the first update at the source.
inline CCParticleSystemQuad* stillEmitter(unsigned int total, CCTexture2D* texture, float size) {
    CCParticleSystemQuad* e = CCParticleSystemQuad::createWithTotalParticles(total);
    steady(e, 1000, 100);
    e->setStartSize(size);
    if (texture) {
        e->setTexture(texture);
    }
    return e;
}

} // namespace engine::test

// The presets: each default count, the rates derived from the count given
// (and the two fixed ones), the durations, the positions taken from the
// window at creation, and the one shared texture, built again after a purge.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ParticleRenderSupport.h"
#include "particle_nodes/CCParticleExamples.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

namespace engine::test {
namespace {

// Checks the ready-made emitters as a caller meets them: what they hold right after creation,
// which texture object they share, and whether a few updates lead to visible pixels. The fixture
// adds no members of its own. Tests that compare positions call window() before they create a
// preset, because the position is worked out at creation.
class ParticlePresetRenderTest : public ParticleRenderTest {};

struct PresetCase {
    const char* name;
    // Both factories are held as callables returning the common base pointer, so one array can
    // hold presets of eleven different classes.
    std::function<CCParticleSystemQuad*()> create;
    std::function<CCParticleSystemQuad*(unsigned int)> createWith;
    unsigned int particles;
    float rateOfTen; // the emission rate made with 10 particles
    float duration;
    CCPoint position; // in a 200 x 100 window
    bool additive;
};

// T appears in no parameter, so it can't be deduced and each row has to name its preset class. The
// lambdas need no capture, since T is fixed when the template is instantiated, and the casts give
// them the one return type the table expects.
template <typename T>
PresetCase row(const char* name, unsigned int particles, float rateOfTen, float duration, CCPoint position,
               bool additive) {
    return {name,
            [] { return static_cast<CCParticleSystemQuad*>(T::create()); },
            [](unsigned int n) { return static_cast<CCParticleSystemQuad*>(T::createWithTotalParticles(n)); },
            particles,
            rateOfTen,
            duration,
            position,
            additive};
}

// A derived rate is the particle count divided by a preset's life, so ten particles make the
// divisor easy to read: fire gives 10 / 3, the explosion 10 / 0.1 = 100 a second. Positions are
// compared exactly because half of 200 and half of 100 are whole numbers. Snow's y of 110 lies 10
// above the window's top edge.
TEST_F(ParticlePresetRenderTest, DerivedValues) {
    window(200, 100);
    const PresetCase cases[] = {
        row<CCParticleFire>("fire", 250, 10.0f / 3, -1, CCPoint(100, 60), true),
        row<CCParticleFireworks>("fireworks", 1500, 10.0f / 3.5f, -1, CCPoint(100, 50), false),
        row<CCParticleSun>("sun", 350, 10, -1, CCPoint(100, 50), true),
        row<CCParticleGalaxy>("galaxy", 200, 10.0f / 4, -1, CCPoint(100, 50), true),
        row<CCParticleFlower>("flower", 250, 10.0f / 4, -1, CCPoint(100, 50), true),
        row<CCParticleMeteor>("meteor", 150, 10.0f / 2, -1, CCPoint(100, 50), true),
        row<CCParticleSpiral>("spiral", 500, 10.0f / 12, -1, CCPoint(100, 50), false),
        row<CCParticleExplosion>("explosion", 700, 10.0f / 0.1f, 0.1f, CCPoint(100, 50), false),
        row<CCParticleSmoke>("smoke", 200, 10.0f / 4, -1, CCPoint(100, 0), false),
        row<CCParticleSnow>("snow", 700, 10, -1, CCPoint(100, 110), false),
        row<CCParticleRain>("rain", 1000, 20, -1, CCPoint(100, 100), false),
    };
    for (const PresetCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCParticleSystemQuad* made = c.create();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getTotalParticles(), c.particles);
        EXPECT_EQ(made->getDuration(), c.duration);
        EXPECT_EQ(made->getPosition().x, c.position.x);
        EXPECT_EQ(made->getPosition().y, c.position.y);
        EXPECT_EQ(made->isBlendAdditive(), c.additive);
        EXPECT_EQ(made->getEmitterMode(), kCCParticleModeGravity);
        EXPECT_EQ(made->getEndSize(), -1);
        CCParticleSystemQuad* ten = c.createWith(10);
        ASSERT_NE(ten, nullptr);
        EXPECT_EQ(ten->getTotalParticles(), 10u);
        EXPECT_FLOAT_EQ(ten->getEmissionRate(), c.rateOfTen);
        ASSERT_NE(made->getTexture(), nullptr);
        // This compares pointers, not contents: two emitters made with different counts must hold
        // the very same texture object.
        EXPECT_EQ(made->getTexture(), ten->getTexture());
    }
    // Made by create, the explosion bursts 7000 particles a second for 0.1 s.
    EXPECT_FLOAT_EQ(CCParticleExplosion::create()->getEmissionRate(), 7000);
    // The default count goes through the same division as the count of ten: 250 / 3, about 83.3 a
    // second.
    EXPECT_FLOAT_EQ(CCParticleFire::create()->getEmissionRate(), 250.0f / 3);
}

// Values a preset assigns are set beside values it leaves alone. Fire's variance of 40 by 20 shows
// that the getter does report an assignment, so the zeros read from fireworks and snow are real
// defaults.
TEST_F(ParticlePresetRenderTest, PropertiesNotSetKeepTheirDefaults) {
    window(200, 100);
    CCParticleFireworks* fireworks = CCParticleFireworks::create();
    EXPECT_EQ(fireworks->getPosVar().x, 0);
    EXPECT_EQ(fireworks->getTangentialAccel(), 0);
    CCParticleFire* fire = CCParticleFire::create();
    EXPECT_EQ(fire->getPosVar().x, 40);
    EXPECT_EQ(fire->getPosVar().y, 20);
    CCParticleSnow* snow = CCParticleSnow::create();
    EXPECT_EQ(snow->getPosVar().x, 100);
    EXPECT_EQ(snow->getPositionType(), kCCPositionTypeFree);
    EXPECT_EQ(snow->getStartSpin(), 0);
}

TEST_F(ParticlePresetRenderTest, OneSharedTextureRebuiltAfterAPurge) {
    // Using new and init instead of create leaves this test with a reference it can drop at a
    // chosen moment. The retain count checked further down depends on that.
    auto* sun = new CCParticleSun();
    ASSERT_TRUE(sun->init());
    auto* rain = new CCParticleRain();
    ASSERT_TRUE(rain->init());
    CCTexture2D* first = sun->getTexture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey("__firePngData"), first);
    EXPECT_EQ(first->getPixelsWide(), 32u);
    EXPECT_EQ(first->getPixelsHigh(), 32u);
    EXPECT_EQ(rain->getTexture(), first);
    // Their scheduled updates hold them until they are cleaned up.
    sun->cleanup();
    rain->cleanup();
    sun->release();
    rain->release();
    // The cache's own autorelease of the new texture ends with the frame.
    CCPoolManager::sharedPoolManager()->pop();
    // The one reference left is the cache's own, which is what makes the texture count as unused
    // in the purge below. After that purge first may dangle, so it is not used again, not even for
    // a comparison: a new texture could be given the same address.
    EXPECT_EQ(first->retainCount(), 1u);
    captureStdout([] { CCTextureCache::sharedTextureCache()->removeUnusedTextures(); });
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey("__firePngData"), nullptr);
    auto* smoke = new CCParticleSmoke();
    ASSERT_TRUE(smoke->init());
    ASSERT_NE(smoke->getTexture(), nullptr);
    // The key is filled again by an ordinary init, so a preset created after a purge needs no
    // special call to get its texture back.
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey("__firePngData"), smoke->getTexture());
    smoke->cleanup();
    smoke->release();
}

TEST_F(ParticlePresetRenderTest, PresetsEmitAndDraw) {
    window(64, 64);
    CCParticleSun* sun = CCParticleSun::create();
    // Ten steps of 1/30 s make a third of a second of emission. In a 64 x 64 window the sun sits
    // at (32, 32), the pixel read below; only its alpha is checked, since the births are random
    // and the exact colour is not fixed.
    for (int i = 0; i < 10; ++i) {
        sun->update(1.0f / 30);
    }
    EXPECT_GT(sun->getParticleCount(), 0u);
    OffscreenTarget target(64, 64);
    renderNodeTree(sun, target);
    EXPECT_GT(target.pixel(32, 32).a, 0);
}

} // namespace
} // namespace engine::test

// The particle property-list reader over fixtures written by
// tools/make_particle_fixtures.py: the key table, absent keys, textures
// embedded as gzip and zlib PNG and TIFF (a pixel drawn back, associated
// alpha kept as it is), the directory rule, and every failure giving null
// with its log line, never a stop, never a leak (LeakSanitizer watches).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ParticleRenderSupport.h"
#include "cocoa/CCDictionary.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

namespace engine::test {
namespace {

// Loads emitters from property lists, through CCParticleSystemQuad::create or initWithDictionary,
// and checks the fields, texture and log output each load leaves behind. load() runs create inside
// a stdout capture, so a test gets the emitter and the messages of that one load together. texel()
// draws a texture offscreen and reads one pixel back, so textures are judged by what is rendered.
// The base fixture purges the texture cache and makes the particle fixtures the resource directory
// before each test, which is why load() takes names relative to that directory.
class ParticleFileRenderTest : public ParticleRenderTest {
protected:
    // Loads a fixture, returning the emitter (null on failure) and the log.
    CCParticleSystemQuad* load(const std::string& name, std::string* log = nullptr) {
        CCParticleSystemQuad* e = nullptr;
        // The lambda captures e by reference, so the result outlives the capture. The output is
        // swallowed even when the caller passes no log.
        std::string out = captureStdout([&] { e = CCParticleSystemQuad::create(name.c_str()); });
        if (log) {
            *log = out;
        }
        return e;
    }
    // The texel (x, y), top row first, as a sprite draws it.
    Pixel texel(CCTexture2D* texture, int x, int y) {
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        sprite->setAnchorPoint(CCPointZero);
        // One/zero blending replaces what is in the target with the drawn colour, alpha included,
        // so a half-transparent texel reads back as stored and not mixed with the background.
        sprite->setBlendFunc({GL_ONE, GL_ZERO});
        const CCSize size = texture->getContentSize();
        OffscreenTarget target(static_cast<int>(size.width), static_cast<int>(size.height));
        renderNodeTree(sprite, target);
        // Target rows count from the bottom, so y is flipped: in a texture 2 high, y = 0 reads
        // target row 1.
        return target.pixel(x, static_cast<int>(size.height) - 1 - y);
    }
};

TEST_F(ParticleFileRenderTest, KeysOfAGravityFile) {
    CCParticleSystemQuad* e = load("gravity.plist");
    // ASSERT leaves the test body on null; EXPECT would carry on and dereference it in the getters
    // below.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getTotalParticles(), 12u);
    EXPECT_EQ(e->getAngle(), 90);
    EXPECT_EQ(e->getAngleVar(), 10);
    EXPECT_EQ(e->getDuration(), -1);
    EXPECT_EQ(e->getBlendFunc().src, 770u);
    EXPECT_EQ(e->getBlendFunc().dst, 1u);
    EXPECT_FLOAT_EQ(e->getStartColor().g, 0.5f);
    EXPECT_FLOAT_EQ(e->getStartColor().b, 0.25f);
    EXPECT_FLOAT_EQ(e->getEndColor().a, 0.5f);
    EXPECT_EQ(e->getStartSize(), 8);
    EXPECT_EQ(e->getStartSizeVar(), 2);
    EXPECT_EQ(e->getEndSize(), -1);
    // The source position moves the node itself.
    EXPECT_EQ(e->getPosition().x, 32);
    EXPECT_EQ(e->getPosition().y, 16);
    EXPECT_EQ(e->getSourcePosition().x, 0);
    EXPECT_EQ(e->getPosVar().x, 4);
    EXPECT_EQ(e->getPosVar().y, 2);
    EXPECT_EQ(e->getEmitterMode(), kCCParticleModeGravity);
    EXPECT_EQ(e->getGravity().y, -10);
    EXPECT_EQ(e->getSpeed(), 20);
    EXPECT_EQ(e->getSpeedVar(), 5);
    EXPECT_EQ(e->getRadialAccel(), 1);
    EXPECT_EQ(e->getTangentialAccel(), 2);
    EXPECT_TRUE(e->getRotationIsDir());
    EXPECT_EQ(e->getLife(), 2);
    EXPECT_EQ(e->getLifeVar(), 0.5f);
    // The rate equals the total over the life: 12 / 2 = 6 particles a second.
    EXPECT_FLOAT_EQ(e->getEmissionRate(), 6);
    EXPECT_EQ(e->getPositionType(), kCCPositionTypeFree);
    EXPECT_FALSE(e->isAutoRemoveOnFinish());
    EXPECT_NE(e->plistFile().find("particle_nodes/gravity.plist"), std::string::npos);
    ASSERT_NE(e->getTexture(), nullptr);
    EXPECT_EQ(e->getTexture()->getPixelsWide(), 2u);
    // It emits and draws.
    for (int i = 0; i < 10; ++i) {
        // Ten steps make 1 s. At 6 a second about six particles are born, and the shortest life, 2
        // - 0.5 = 1.5 s, outlasts the run, so some must still be alive at the check.
        e->update(0.1f);
    }
    EXPECT_GT(e->getParticleCount(), 0u);
}

TEST_F(ParticleFileRenderTest, RadiusFileAndUnknownMode) {
    CCParticleSystemQuad* r = load("radius.plist");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getEmitterMode(), kCCParticleModeRadius);
    EXPECT_EQ(r->getStartRadius(), 40);
    EXPECT_EQ(r->getStartRadiusVar(), 3);
    EXPECT_EQ(r->getEndRadius(), 5);
    // The file's minRadiusVariance is not read.
    EXPECT_EQ(r->getEndRadiusVar(), 0);
    EXPECT_EQ(r->getRotatePerSecond(), 45);
    EXPECT_EQ(r->getRotatePerSecondVar(), 4);

    std::string log;
    CCParticleSystemQuad* m = load("mode2.plist", &log);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(log.find("Invalid emitterType in config file"), std::string::npos);
    // An unrecognised mode is logged but does not fail the load, and the raw value 2 stays in the
    // emitter. The test switches to gravity mode before it reads the speed, a gravity-mode
    // property, and finds it 0.
    EXPECT_EQ(m->getEmitterMode(), 2);
    m->setEmitterMode(kCCParticleModeGravity);
    EXPECT_EQ(m->getSpeed(), 0);
}

TEST_F(ParticleFileRenderTest, AbsentKeysReadZero) {
    std::string log;
    CCParticleSystemQuad* e = load("empty.plist", &log);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getTotalParticles(), 0u);
    EXPECT_EQ(e->getBlendFunc().src, 0u);
    EXPECT_EQ(e->getBlendFunc().dst, 0u);
    EXPECT_EQ(e->getDuration(), 0);
    EXPECT_EQ(e->getTexture(), nullptr);
    EXPECT_NE(log.find("CCParticleSystem: error loading the texture"), std::string::npos);
    // With a duration of 0, a single step of 0.1 s is already past the end, so the emitter goes
    // inactive without having emitted anything.
    e->update(0.1f);
    EXPECT_EQ(e->getParticleCount(), 0u);
    EXPECT_FALSE(e->isActive());
}

TEST_F(ParticleFileRenderTest, EmbeddedTextures) {
    // Pixel (1, 0) is green at half alpha: premultiplied once it is 64.
    for (const char* name : {"embedded_png_gzip.plist", "embedded_png_zlib.plist", "embedded_tiff_gzip.plist",
                             "embedded_tiff_zlib.plist", "embedded_unnamed.plist"}) {
        SCOPED_TRACE(name);
        CCParticleSystemQuad* e = load(name);
        ASSERT_NE(e, nullptr);
        CCTexture2D* t = e->getTexture();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getPixelsWide(), 2u);
        EXPECT_EQ(t->getPixelsHigh(), 2u);
        EXPECT_TRUE(t->hasPremultipliedAlpha());
        EXPECT_TRUE(pixelNear(texel(t, 0, 0), {255, 0, 0, 255}, 1));
        // The tolerance of 1 tells the cases apart: a second multiplication by 128/255 would bring
        // the green from 64 down to about 32, and leaving it out would read about 128.
        EXPECT_TRUE(pixelNear(texel(t, 1, 0), {0, 64, 0, 128}, 1));
        EXPECT_TRUE(pixelNear(texel(t, 1, 1), {255, 255, 255, 255}, 1));
    }
    // The texture is cached under its file name: a second file of that name
    // shares it.
    CCParticleSystemQuad* a = load("embedded_png_zlib.plist");
    CCParticleSystemQuad* b = load("embedded_png_zlib.plist");
    ASSERT_TRUE(a && b);
    // Compares addresses, not contents: both emitters must hold the same texture object. The
    // assertion above keeps two failed loads from getting this far.
    EXPECT_EQ(a->getTexture(), b->getTexture());
}

TEST_F(ParticleFileRenderTest, DirectoryRule) {
    struct Case {
        const char* file;
        Pixel colour; // fx/fire.png green, fire.png red, img/fire.png blue
    };
    // Each candidate image has its own colour, so the texel drawn shows which file the lookup
    // chose. No row expects blue, so picking img/fire.png fails whichever row does it.
    const Case cases[] = {
        {"fx/rule_plain.plist", {0, 255, 0, 255}},
        {"fx/rule_same_dir.plist", {0, 255, 0, 255}},
        {"fx/rule_other_dir.plist", {0, 255, 0, 255}},
        {"rule_root.plist", {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Textures stay cached between loads, so without this purge a row could be served an image
        // loaded by an earlier one instead of doing its own lookup.
        CCTextureCache::purgeSharedTextureCache();
        CCParticleSystemQuad* e = load(c.file);
        ASSERT_NE(e, nullptr);
        ASSERT_NE(e->getTexture(), nullptr);
        EXPECT_TRUE(pixelNear(texel(e->getTexture(), 0, 0), c.colour, 1));
    }
    // The dictionary form has an empty directory: the name's is stripped.
    CCTextureCache::purgeSharedTextureCache();
    // This call is given the full fixture path, and the dictionary is then handed over without any
    // file name, so the emitter has no plist directory to look in.
    CCDictionary* d = CCDictionary::createWithContentsOfFile(particleFixture("rule_root.plist").c_str());
    ASSERT_NE(d, nullptr);
    // Made with new and not by create, so the test holds the reference and gives it up with
    // release() at the end.
    auto* e = new CCParticleSystemQuad();
    ASSERT_TRUE(e->initWithDictionary(d));
    ASSERT_NE(e->getTexture(), nullptr);
    EXPECT_TRUE(pixelNear(texel(e->getTexture(), 0, 0), {255, 0, 0, 255}, 1));
    e->release();
}

TEST_F(ParticleFileRenderTest, FailuresGiveNullWithTheirMessage) {
    // Must be set before the loads, since the two count rows are measured against this cap.
    Settings::shared().set("particle.max_particles", "1000");
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"bad_base64.plist", "CCParticleSystem: error decoding textureImageData"},
        {"truncated_gzip.plist", "CCParticleSystem: error ungzipping textureImageData"},
        {"not_an_image.plist", "CCParticleSystem: error init image with Data"},
        {"no_such_file.plist", "Particles: file not found"},
        {"spot.png", "Particles: file not found"},
        // The client's own refusal names the file instead of "Assert failed:".
        {"count_above_cap.plist", "count_above_cap.plist: Particles: maxParticles is above the cap"},
        {"count_negative.plist", "count_negative.plist: Particles: maxParticles is above the cap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string log;
        EXPECT_EQ(load(c.file, &log), nullptr);
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        // Sorts the rows by their message. For bad_base64.plist own is false, so the log must hold
        // "Assert failed: " and no "Input refused: /". For count_above_cap.plist it is true and
        // both expectations swap.
        const bool own = std::string(c.message).find("maxParticles") != std::string::npos;
        EXPECT_EQ(log.find("Assert failed: ") != std::string::npos, !own) << log;
        EXPECT_EQ(log.find("Input refused: /") != std::string::npos, own) << log;
        // The same inside a call from script: file content never raises.
        ScriptCallScope scope;
        // Inside the scope a refusal can surface as a thrown ScriptError, which would escape
        // load() and fail the test; null must come back instead. The scope ends with each
        // iteration, so the next row's first load again runs outside it.
        EXPECT_EQ(load(c.file), nullptr);
    }
}

TEST_F(ParticleFileRenderTest, CountZeroLoadsAndEmitsNothing) {
    CCParticleSystemQuad* e = load("count_zero.plist");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getTotalParticles(), 0u);
    for (int i = 0; i < 5; ++i) {
        e->update(0.1f);
    }
    EXPECT_EQ(e->getParticleCount(), 0u);
    OffscreenTarget target(16, 16);
    // Nothing is compared afterwards: the check is that drawing an emitter with no room for
    // particles completes.
    renderNodeTree(e, target);
}

TEST_F(ParticleFileRenderTest, MissingTextureGivesAnEmitterWithoutOne) {
    std::string log;
    CCParticleSystemQuad* e = load("missing_texture.plist", &log);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getTexture(), nullptr);
    EXPECT_NE(log.find("CCParticleSystem: error loading the texture"), std::string::npos);
    e->update(0.5f);
    OffscreenTarget target(16, 16);
    // The counter is read just before drawing, so the comparison below covers this render alone
    // and shows that an emitter without a texture issues no draw call.
    const unsigned int draws = g_uNumberOfDraws;
    renderNodeTree(e, target);
    EXPECT_EQ(g_uNumberOfDraws, draws);
}

TEST_F(ParticleFileRenderTest, NullDictionaryIsRefused) {
    auto* e = new CCParticleSystemQuad();
    // The expectation sits inside the lambda because the call must run while output is being
    // captured. The emitter is still released normally after the failed init.
    std::string log = captureStdout([&] { EXPECT_FALSE(e->initWithDictionary(nullptr)); });
    EXPECT_NE(log.find("no dictionary"), std::string::npos);
    e->release();
}

} // namespace
} // namespace engine::test

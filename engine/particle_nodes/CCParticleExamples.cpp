// The presets' value table and the one initialisation that applies a row.
#include "particle_nodes/CCParticleExamples.h"

#include <optional>

#include "CCDirector.h"
#include "particle_nodes/firePngData.h"
#include "platform/CCImage.h"
#include "support/Create.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

namespace engine {

namespace {

// A point of the window: (W * fx + dx, H * fy + dy).
struct WindowPoint {
    float fx, dx, fy, dy;
    CCPoint at(const CCSize& win) const { return CCPoint(win.width * fx + dx, win.height * fy + dy); }
};

enum class Rate { PerLife, PerDuration, Fixed };

struct Preset {
    unsigned int particles;
    float duration;
    CCPoint gravity;
    float speed, speedVar;
    float radialAccel, radialAccelVar;
    std::optional<CCPoint> tangentialAccel; // (value, variance); not set when absent
    float angle, angleVar;
    WindowPoint position;
    std::optional<WindowPoint> posVar;
    float life, lifeVar;
    float startSize, startSizeVar;
    Rate rate;
    float fixedRate;
    ccColor4F startColor, startColorVar, endColor, endColorVar;
    bool additive;
    bool additiveFirst; // set before every other property, and not again
};

constexpr WindowPoint kCentre{0.5f, 0, 0.5f, 0};

const Preset kFire{250,
                   -1,
                   {0, 0},
                   60,
                   20,
                   0,
                   0,
                   std::nullopt,
                   90,
                   10,
                   {0.5f, 0, 0, 60},
                   WindowPoint{0, 40, 0, 20},
                   3,
                   0.25f,
                   54,
                   10,
                   Rate::PerLife,
                   0,
                   {0.76f, 0.25f, 0.12f, 1},
                   {0, 0, 0, 0},
                   {0, 0, 0, 1},
                   {0, 0, 0, 0},
                   true,
                   false};
const Preset kFireworks{1500,
                        -1,
                        {0, -90},
                        180,
                        50,
                        0,
                        0,
                        std::nullopt,
                        90,
                        20,
                        kCentre,
                        std::nullopt,
                        3.5f,
                        1,
                        8,
                        2,
                        Rate::PerLife,
                        0,
                        {0.5f, 0.5f, 0.5f, 1},
                        {0.5f, 0.5f, 0.5f, 0.1f},
                        {0.1f, 0.1f, 0.1f, 0.2f},
                        {0.1f, 0.1f, 0.1f, 0.2f},
                        false,
                        false};
const Preset kSun{350,
                  -1,
                  {0, 0},
                  20,
                  5,
                  0,
                  0,
                  std::nullopt,
                  90,
                  360,
                  kCentre,
                  WindowPoint{0, 0, 0, 0},
                  1,
                  0.5f,
                  30,
                  10,
                  Rate::PerLife,
                  0,
                  {0.76f, 0.25f, 0.12f, 1},
                  {0, 0, 0, 0},
                  {0, 0, 0, 1},
                  {0, 0, 0, 0},
                  true,
                  true};
const Preset kGalaxy{200,
                     -1,
                     {0, 0},
                     60,
                     10,
                     -80,
                     0,
                     CCPoint(80, 0),
                     90,
                     360,
                     kCentre,
                     WindowPoint{0, 0, 0, 0},
                     4,
                     1,
                     37,
                     10,
                     Rate::PerLife,
                     0,
                     {0.12f, 0.25f, 0.76f, 1},
                     {0, 0, 0, 0},
                     {0, 0, 0, 1},
                     {0, 0, 0, 0},
                     true,
                     false};
const Preset kFlower{250,
                     -1,
                     {0, 0},
                     80,
                     10,
                     -60,
                     0,
                     CCPoint(15, 0),
                     90,
                     360,
                     kCentre,
                     WindowPoint{0, 0, 0, 0},
                     4,
                     1,
                     30,
                     10,
                     Rate::PerLife,
                     0,
                     {0.5f, 0.5f, 0.5f, 1},
                     {0.5f, 0.5f, 0.5f, 0.5f},
                     {0, 0, 0, 1},
                     {0, 0, 0, 0},
                     true,
                     false};
const Preset kMeteor{150,
                     -1,
                     {-200, 200},
                     15,
                     5,
                     0,
                     0,
                     CCPoint(0, 0),
                     90,
                     360,
                     kCentre,
                     WindowPoint{0, 0, 0, 0},
                     2,
                     1,
                     60,
                     10,
                     Rate::PerLife,
                     0,
                     {0.2f, 0.4f, 0.7f, 1},
                     {0, 0, 0.2f, 0.1f},
                     {0, 0, 0, 1},
                     {0, 0, 0, 0},
                     true,
                     false};
const Preset kSpiral{500,
                     -1,
                     {0, 0},
                     150,
                     0,
                     -380,
                     0,
                     CCPoint(45, 0),
                     90,
                     0,
                     kCentre,
                     WindowPoint{0, 0, 0, 0},
                     12,
                     0,
                     20,
                     0,
                     Rate::PerLife,
                     0,
                     {0.5f, 0.5f, 0.5f, 1},
                     {0.5f, 0.5f, 0.5f, 0},
                     {0.5f, 0.5f, 0.5f, 1},
                     {0.5f, 0.5f, 0.5f, 0},
                     false,
                     false};
const Preset kExplosion{700,
                        0.1f,
                        {0, 0},
                        70,
                        40,
                        0,
                        0,
                        CCPoint(0, 0),
                        90,
                        360,
                        kCentre,
                        WindowPoint{0, 0, 0, 0},
                        5,
                        2,
                        15,
                        10,
                        Rate::PerDuration,
                        0,
                        {0.7f, 0.1f, 0.2f, 1},
                        {0.5f, 0.5f, 0.5f, 0},
                        {0.5f, 0.5f, 0.5f, 0},
                        {0.5f, 0.5f, 0.5f, 0},
                        false,
                        false};
const Preset kSmoke{200,
                    -1,
                    {0, 0},
                    25,
                    10,
                    0,
                    0,
                    std::nullopt,
                    90,
                    5,
                    {0.5f, 0, 0, 0},
                    WindowPoint{0, 20, 0, 0},
                    4,
                    1,
                    60,
                    10,
                    Rate::PerLife,
                    0,
                    {0.8f, 0.8f, 0.8f, 1},
                    {0.02f, 0.02f, 0.02f, 0},
                    {0, 0, 0, 1},
                    {0, 0, 0, 0},
                    false,
                    false};
const Preset kSnow{700,
                   -1,
                   {0, -1},
                   5,
                   1,
                   0,
                   1,
                   CCPoint(0, 1),
                   -90,
                   5,
                   {0.5f, 0, 1, 10},
                   WindowPoint{0.5f, 0, 0, 0},
                   45,
                   15,
                   10,
                   5,
                   Rate::Fixed,
                   10,
                   {1, 1, 1, 1},
                   {0, 0, 0, 0},
                   {1, 1, 1, 0},
                   {0, 0, 0, 0},
                   false,
                   false};
const Preset kRain{1000,
                   -1,
                   {10, -10},
                   130,
                   30,
                   0,
                   1,
                   CCPoint(0, 1),
                   -90,
                   5,
                   {0.5f, 0, 1, 0},
                   WindowPoint{0.5f, 0, 0, 0},
                   4.5f,
                   0,
                   4,
                   2,
                   Rate::Fixed,
                   20,
                   {0.7f, 0.8f, 1, 1},
                   {0, 0, 0, 0},
                   {0.7f, 0.8f, 1, 0.5f},
                   {0, 0, 0, 0},
                   false,
                   false};

bool applyPreset(CCParticleSystemQuad* system, unsigned int numberOfParticles, const Preset& p) {
    if (!system->CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) {
        return false;
    }
    if (p.additiveFirst) {
        system->setBlendAdditive(true);
    }
    system->setDuration(p.duration);
    system->setEmitterMode(kCCParticleModeGravity);
    system->setGravity(p.gravity);
    system->setSpeed(p.speed);
    system->setSpeedVar(p.speedVar);
    system->setRadialAccel(p.radialAccel);
    system->setRadialAccelVar(p.radialAccelVar);
    if (p.tangentialAccel) {
        system->setTangentialAccel(p.tangentialAccel->x);
        system->setTangentialAccelVar(p.tangentialAccel->y);
    }
    system->setAngle(p.angle);
    system->setAngleVar(p.angleVar);
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    system->setPosition(p.position.at(win));
    if (p.posVar) {
        system->setPosVar(p.posVar->at(win));
    }
    system->setLife(p.life);
    system->setLifeVar(p.lifeVar);
    system->setStartSize(p.startSize);
    system->setStartSizeVar(p.startSizeVar);
    system->setEndSize(kCCParticleStartSizeEqualToEndSize);
    const auto total = static_cast<float>(system->getTotalParticles());
    switch (p.rate) {
    case Rate::PerLife: system->setEmissionRate(total / system->getLife()); break;
    case Rate::PerDuration: system->setEmissionRate(total / system->getDuration()); break;
    case Rate::Fixed: system->setEmissionRate(p.fixedRate); break;
    }
    system->setStartColor(p.startColor);
    system->setStartColorVar(p.startColorVar);
    system->setEndColor(p.endColor);
    system->setEndColorVar(p.endColorVar);
    if (CCTexture2D* texture = ccParticleDefaultTexture()) {
        system->setTexture(texture);
    }
    if (!p.additiveFirst) {
        system->setBlendAdditive(p.additive);
    }
    return true;
}

} // namespace

CCTexture2D* ccParticleDefaultTexture() {
    static const char* kKey = "__firePngData";
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    if (CCTexture2D* texture = cache->textureForKey(kKey)) {
        return texture;
    }
    CCTexture2D* texture = nullptr;
    auto* image = new CCImage();
    if (image->initWithImageData(const_cast<unsigned char*>(__firePngData), static_cast<int>(__firePngDataLength),
                                 CCImage::kFmtPng, 0, 0, 8)) {
        texture = cache->addUIImage(image, kKey);
    }
    image->release();
    return texture;
}

#define CC_PARTICLE_PRESET_DEFINE(Name, row)                                                                           \
    Name* Name::create() {                                                                                             \
        return createInitialised<Name>([](Name* p) { return p->init(); });                                             \
    }                                                                                                                  \
    Name* Name::createWithTotalParticles(unsigned int numberOfParticles) {                                             \
        return createInitialised<Name>([&](Name* p) { return p->initWithTotalParticles(numberOfParticles); });         \
    }                                                                                                                  \
    bool Name::init() { return initWithTotalParticles(row.particles); }                                                \
    bool Name::initWithTotalParticles(unsigned int numberOfParticles) {                                                \
        return applyPreset(this, numberOfParticles, row);                                                              \
    }

CC_PARTICLE_PRESET_DEFINE(CCParticleFire, kFire)
CC_PARTICLE_PRESET_DEFINE(CCParticleFireworks, kFireworks)
CC_PARTICLE_PRESET_DEFINE(CCParticleSun, kSun)
CC_PARTICLE_PRESET_DEFINE(CCParticleGalaxy, kGalaxy)
CC_PARTICLE_PRESET_DEFINE(CCParticleFlower, kFlower)
CC_PARTICLE_PRESET_DEFINE(CCParticleMeteor, kMeteor)
CC_PARTICLE_PRESET_DEFINE(CCParticleSpiral, kSpiral)
CC_PARTICLE_PRESET_DEFINE(CCParticleExplosion, kExplosion)
CC_PARTICLE_PRESET_DEFINE(CCParticleSmoke, kSmoke)
CC_PARTICLE_PRESET_DEFINE(CCParticleSnow, kSnow)
CC_PARTICLE_PRESET_DEFINE(CCParticleRain, kRain)

#undef CC_PARTICLE_PRESET_DEFINE

} // namespace engine

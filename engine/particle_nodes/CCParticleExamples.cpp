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
    // fx and fy are fractions of the window, dx and dy are fixed offsets added afterwards. In a
    // 480 x 320 window {0.5f, 0, 0, 60} becomes (240, 60): centred across, 60 above the bottom
    // edge at any window size.
    float fx, dx, fy, dy;
    CCPoint at(const CCSize& win) const { return CCPoint(win.width * fx + dx, win.height * fy + dy); }
};

// A value and its variance.
struct Varied {
    // The variance is a half-width, not a statistical one: a particle gets value + var * r with r
    // in [-1, 1], so a speed of {60, 20} gives 40 to 80.
    float value, var;
};

// Particles a second: the total over the life or over the duration, or a
// fixed number.
enum class Rate { PerLife, PerDuration, Fixed };
// perSecond is read only when the rate is Fixed. The two constants below pass 0 there because
// applyPreset derives their number from the particle count.
struct Emission {
    Rate rate;
    float perSecond;
};
constexpr Emission kPerLife{Rate::PerLife, 0};
constexpr Emission kPerDuration{Rate::PerDuration, 0};
constexpr Emission fixedRate(float perSecond) { return {Rate::Fixed, perSecond}; }

// Additive blending set last, or (AdditiveFirst) before every other property
// and not again.
enum class Blend { Normal, Additive, AdditiveFirst };
using enum Blend;

// The rows fill this aggregate by position, so the field order has to match the columns of the
// table. Swapping two fields of the same type would still compile and silently exchange their
// values.
struct Preset {
    unsigned int particles;
    float duration;
    CCPoint gravity;
    Varied speed;
    Varied radialAccel;
    std::optional<Varied> tangentialAccel;
    Varied angle;
    WindowPoint position;
    std::optional<WindowPoint> posVar;
    Varied life;
    Varied startSize;
    Emission emission;
    ccColor4F startColor, startColorVar, endColor, endColorVar;
    Blend blend;
};

// A property the preset leaves as the system's initialisation set it.
constexpr std::nullopt_t kNotSet = std::nullopt;
constexpr WindowPoint kCentre{0.5f, 0, 0.5f, 0};

// One preset a row. Pairs are a value and its variance; a position and its
// spread are points of the window; every preset emits in gravity mode with
// the end size equal to the start size.
// clang-format off
//                      count  duration  gravity      speed      radial     tangential     angle      position          spread                      life        size      emission       start colour              variance                  end colour                variance                  blend
const Preset kFire     {250,   -1,       {0, 0},      {60, 20},  {0, 0},    kNotSet,       {90, 10},  {0.5f, 0, 0, 60}, WindowPoint{0, 40, 0, 20},  {3, 0.25f}, {54, 10}, kPerLife,      {0.76f, 0.25f, 0.12f, 1}, {0, 0, 0, 0},             {0, 0, 0, 1},             {0, 0, 0, 0},             Additive};
const Preset kFireworks{1500,  -1,       {0, -90},    {180, 50}, {0, 0},    kNotSet,       {90, 20},  kCentre,          kNotSet,                    {3.5f, 1},  {8, 2},   kPerLife,      {0.5f, 0.5f, 0.5f, 1},    {0.5f, 0.5f, 0.5f, 0.1f}, {0.1f, 0.1f, 0.1f, 0.2f}, {0.1f, 0.1f, 0.1f, 0.2f}, Normal};
// The angle variance of 360 around 90 covers every direction, which makes the emission round
// instead of a jet.
const Preset kSun      {350,   -1,       {0, 0},      {20, 5},   {0, 0},    kNotSet,       {90, 360}, kCentre,          WindowPoint{0, 0, 0, 0},    {1, 0.5f},  {30, 10}, kPerLife,      {0.76f, 0.25f, 0.12f, 1}, {0, 0, 0, 0},             {0, 0, 0, 1},             {0, 0, 0, 0},             AdditiveFirst};
// The negative radial acceleration pulls particles back towards their origin while the positive
// tangential one pushes them counterclockwise, which together bend the outward paths into a swirl.
const Preset kGalaxy   {200,   -1,       {0, 0},      {60, 10},  {-80, 0},  Varied{80, 0}, {90, 360}, kCentre,          WindowPoint{0, 0, 0, 0},    {4, 1},     {37, 10}, kPerLife,      {0.12f, 0.25f, 0.76f, 1}, {0, 0, 0, 0},             {0, 0, 0, 1},             {0, 0, 0, 0},             Additive};
const Preset kFlower   {250,   -1,       {0, 0},      {80, 10},  {-60, 0},  Varied{15, 0}, {90, 360}, kCentre,          WindowPoint{0, 0, 0, 0},    {4, 1},     {30, 10}, kPerLife,      {0.5f, 0.5f, 0.5f, 1},    {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 1},             {0, 0, 0, 0},             Additive};
const Preset kMeteor   {150,   -1,       {-200, 200}, {15, 5},   {0, 0},    Varied{0, 0},  {90, 360}, kCentre,          WindowPoint{0, 0, 0, 0},    {2, 1},     {60, 10}, kPerLife,      {0.2f, 0.4f, 0.7f, 1},    {0, 0, 0.2f, 0.1f},       {0, 0, 0, 1},             {0, 0, 0, 0},             Additive};
// Speed, angle, life, spread and both accelerations have no variance, so the particles all follow
// one path and differ in colour only. The spiral is that path, filled by 500 / 12, about 42 births
// a second.
const Preset kSpiral   {500,   -1,       {0, 0},      {150, 0},  {-380, 0}, Varied{45, 0}, {90, 0},   kCentre,          WindowPoint{0, 0, 0, 0},    {12, 0},    {20, 0},  kPerLife,      {0.5f, 0.5f, 0.5f, 1},    {0.5f, 0.5f, 0.5f, 0},    {0.5f, 0.5f, 0.5f, 1},    {0.5f, 0.5f, 0.5f, 0},    Normal};
// With a duration of 0.1 the derived rate is 700 / 0.1 = 7000 a second, so the whole count is
// released in a tenth of a second and then lives for 3 to 7 seconds.
const Preset kExplosion{700,   0.1f,     {0, 0},      {70, 40},  {0, 0},    Varied{0, 0},  {90, 360}, kCentre,          WindowPoint{0, 0, 0, 0},    {5, 2},     {15, 10}, kPerDuration,  {0.7f, 0.1f, 0.2f, 1},    {0.5f, 0.5f, 0.5f, 0},    {0.5f, 0.5f, 0.5f, 0},    {0.5f, 0.5f, 0.5f, 0},    Normal};
const Preset kSmoke    {200,   -1,       {0, 0},      {25, 10},  {0, 0},    kNotSet,       {90, 5},   {0.5f, 0, 0, 0},  WindowPoint{0, 20, 0, 0},   {4, 1},     {60, 10}, kPerLife,      {0.8f, 0.8f, 0.8f, 1},    {0.02f, 0.02f, 0.02f, 0}, {0, 0, 0, 1},             {0, 0, 0, 0},             Normal};
// Flakes start 10 above the top edge, up to half a window to either side of the centre, so they
// cover the full width. At 10 a second and at most 60 seconds of life, about 600 are alive at
// once, which stays below the count of 700.
const Preset kSnow     {700,   -1,       {0, -1},     {5, 1},    {0, 1},    Varied{0, 1},  {-90, 5},  {0.5f, 0, 1, 10}, WindowPoint{0.5f, 0, 0, 0}, {45, 15},   {10, 5},  fixedRate(10), {1, 1, 1, 1},             {0, 0, 0, 0},             {1, 1, 1, 0},             {0, 0, 0, 0},             Normal};
const Preset kRain     {1000,  -1,       {10, -10},   {130, 30}, {0, 1},    Varied{0, 1},  {-90, 5},  {0.5f, 0, 1, 0},  WindowPoint{0.5f, 0, 0, 0}, {4.5f, 0},  {4, 2},   fixedRate(20), {0.7f, 0.8f, 1, 1},       {0, 0, 0, 0},             {0.7f, 0.8f, 1, 0.5f},    {0, 0, 0, 0},             Normal};
// clang-format on

bool applyPreset(CCParticleSystemQuad* system, unsigned int numberOfParticles, const Preset& p) {
    // The qualified name turns off virtual dispatch. A plain call would reach the preset's own
    // override, which calls applyPreset again, and the recursion would never end.
    if (!system->CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) {
        return false;
    }
    // The order shows in more than the blend pair. CCParticleSystem::updateBlendFunc, run when a
    // texture is set, leaves the additive pair alone, but it turns m_bOpacityModifyRGB on for a
    // premultiplied texture if it still finds the default pair.
    if (p.blend == AdditiveFirst) {
        system->setBlendAdditive(true);
    }
    system->setDuration(p.duration);
    // The mode comes before gravity, speed and the accelerations because their setters assert that
    // the emitter is in gravity mode.
    system->setEmitterMode(kCCParticleModeGravity);
    system->setGravity(p.gravity);
    system->setSpeed(p.speed.value);
    system->setSpeedVar(p.speed.var);
    system->setRadialAccel(p.radialAccel.value);
    system->setRadialAccelVar(p.radialAccel.var);
    // An empty optional skips both setters, which differs from Varied{0, 0}: that one writes
    // zeros, this one keeps what the emitter already holds.
    if (p.tangentialAccel) {
        system->setTangentialAccel(p.tangentialAccel->value);
        system->setTangentialAccelVar(p.tangentialAccel->var);
    }
    system->setAngle(p.angle.value);
    system->setAngleVar(p.angle.var);
    // The window size is read once here, so a later change of size does not move the emitter. The
    // position is relative to the parent, and it matches the window only when the parent's origin
    // does.
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    system->setPosition(p.position.at(win));
    if (p.posVar) {
        system->setPosVar(p.posVar->at(win));
    }
    system->setLife(p.life.value);
    system->setLifeVar(p.life.var);
    system->setStartSize(p.startSize.value);
    system->setStartSizeVar(p.startSize.var);
    // This marker makes initParticle set the size change to 0 and skip the random draw for an end
    // size.
    system->setEndSize(kCCParticleStartSizeEqualToEndSize);
    // The emitter's own count is used, not the row's, because the caller may have asked for
    // another. Fire created with 100 particles emits 100 / 3, about 33 a second, instead of 250 /
    // 3, about 83.
    const auto total = static_cast<float>(system->getTotalParticles());
    switch (p.emission.rate) {
    // Count over mean life balances births and deaths when the emitter is nearly full, giving a
    // steady stream. It needs the life set above, just as the next case needs the duration.
    case Rate::PerLife: system->setEmissionRate(total / system->getLife()); break;
    case Rate::PerDuration: system->setEmissionRate(total / system->getDuration()); break;
    case Rate::Fixed: system->setEmissionRate(p.emission.perSecond); break;
    }
    system->setStartColor(p.startColor);
    system->setStartColorVar(p.startColorVar);
    system->setEndColor(p.endColor);
    system->setEndColorVar(p.endColorVar);
    // Without a texture the preset still counts as initialised; the emitter just keeps the texture
    // it had, if any.
    if (CCTexture2D* texture = ccParticleDefaultTexture()) {
        system->setTexture(texture);
    }
    // This follows the texture because setBlendAdditive(false) picks its source factor from the
    // texture's premultiplied flag.
    if (p.blend != AdditiveFirst) {
        system->setBlendAdditive(p.blend == Additive);
    }
    return true;
}

} // namespace

// The cache is asked first, so the image is decoded once for all presets for as long as the entry
// stays there. The caller gets a borrowed pointer and must retain it to keep it, as
// CCParticleSystem::setTexture does.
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
    // This drops the reference from new on both paths. After a failed decode nothing has been
    // cached, so the next call tries again.
    image->release();
    return texture;
}

// Both factories end in applyPreset: init passes the row's own count to initWithTotalParticles,
// which takes the same row with whatever count it is given.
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

// Each line ties a class declared in the header to its row. A new preset needs a row, a
// declaration there and a line here.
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

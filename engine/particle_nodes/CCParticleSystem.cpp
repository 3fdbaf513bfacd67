// The emitter's life: initialisation, birth of a particle (its random draws in
// their fixed order), the per-frame step of both modes, deaths by moving the
// last live record into the freed slot, and the blend rules.
#include "particle_nodes/CCParticleSystem.h"

#include "SceneRegistration.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "particle_nodes/CCParticleBatchNode.h"
#include "platform/CCCommon.h"
#include "support/Angles.h"
#include "support/CCPointExtension.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "support/Settings.h"
#include "support/ccRandom.h"
#include "textures/CCTexture2D.h"

namespace engine {

namespace {

// The cap is read through maxParticles at each check, so a changed setting applies to the next
// initialisation and not to emitters that already have their records.
const IntSetting kMaxParticles("particle.max_particles", kCCParticleMaxParticlesDefault, 0, UINT32_MAX);

constexpr float kRadiansToDegrees = 57.29578f;
constexpr unsigned int kDefaultParticles = 150;
// The scheduler runs priority 0 before positive priorities, so nodes updated at 0 have already
// moved when the emitter reads its position for the frame.
constexpr int kUpdatePriority = 1;
constexpr const char* kBatchedCount = "Particle system: the particle count can't change while batched";

// r in [-1, 1], in single precision; the largest draws round to exactly 1.
float randomMinus1To1() {
    // A draw of 0 gives -1, and 1073741824 gives q = 0.5 and so 0.
    float q = static_cast<float>(ccRandom()) / 2147483648.0f;
    return 2.0f * q - 1.0f;
}

// CCPoint::normalize on components: (x, y) over its length, (1, 0) when the
// length is 0.
inline void normalized(float x, float y, float& nx, float& ny) {
    // (3, 4) has length 5 and gives (0.6, 0.8). The zero case can be reached even for a point off
    // the origin, since the squares of very small components underflow to 0.
    const float length = sqrtf(x * x + y * y);
    if (length == 0.f) {
        nx = 1.f;
        ny = 0.f;
        return;
    }
    nx = x / length;
    ny = y / length;
}

} // namespace

CCParticleSystem::CCParticleSystem() = default;

// The records come from calloc, so they go back through free. The texture reference is the one
// setTexture took; the batch node is not released because setBatchNode takes no reference.
CCParticleSystem::~CCParticleSystem() {
    std::free(m_pParticles);
    m_pParticles = nullptr;
    CC_SAFE_RELEASE(m_pTexture);
}

CCParticleSystem* CCParticleSystem::createWithTotalParticles(unsigned int numberOfParticles) {
    return createInitialised<CCParticleSystem>(
        [&](CCParticleSystem* p) { return p->initWithTotalParticles(numberOfParticles); });
}

CCParticleSystem* CCParticleSystem::create(const char* plistFile) {
    return createInitialised<CCParticleSystem>([&](CCParticleSystem* p) { return p->initWithFile(plistFile); });
}

// The clamp happens in 64 bits, before the narrowing cast. Without it 4294967296 would wrap to 0
// and every non-empty emitter would be refused.
unsigned int CCParticleSystem::maxParticles() {
    int64_t cap = kMaxParticles.value();
    return static_cast<unsigned int>(std::clamp<int64_t>(cap, 0, UINT32_MAX));
}

bool CCParticleSystem::init() { return initWithTotalParticles(kDefaultParticles); }

// Checks a count before anything is changed, so a refused request leaves the emitter as it was. A
// count equal to the cap passes; what is the phrase put before the number in the message.
bool CCParticleSystem::acceptsCount(unsigned int numberOfParticles, const char* what) {
    // A batch node reserved exactly the emitter's quads; another count would
    // write over its neighbours' ranges.
    if (!CCRefuse(m_pBatchNode == nullptr, kBatchedCount)) {
        return false;
    }
    const unsigned int cap = maxParticles();
    if (numberOfParticles > cap) {
        std::string message = std::string("Particle system: ") + what + " " + std::to_string(numberOfParticles) +
                              " is above the cap of " + std::to_string(cap) + " particles (" + kMaxParticles.key() +
                              ")";
        return CCRefuse(false, message.c_str());
    }
    return true;
}

bool CCParticleSystem::initWithTotalParticles(unsigned int numberOfParticles) {
    if (!acceptsCount(numberOfParticles, "a count of")) {
        return false;
    }
    m_uTotalParticles = numberOfParticles;
    // The old block is freed and the pointer cleared before the new request, so a failed
    // allocation leaves nothing for the destructor to free twice. The allocated count of 0 then
    // makes addParticle refuse.
    std::free(m_pParticles);
    m_pParticles = nullptr;
    m_uAllocatedParticles = 0;
    // A count of 0 is an emitter that emits nothing: calloc of one record
    // keeps a zero-size request from reading as a failure.
    m_pParticles = static_cast<sCCParticle*>(std::calloc(std::max(numberOfParticles, 1u), sizeof(sCCParticle)));
    if (!m_pParticles) {
        CCLog("Particle system: not enough memory");
        return false;
    }
    m_uAllocatedParticles = numberOfParticles;
    if (m_pBatchNode) {
        for (unsigned int i = 0; i < m_uTotalParticles; ++i) {
            m_pParticles[i].atlasIndex = i;
        }
    }
    m_bIsActive = true;
    // This is the pair for premultiplied textures. It is provisional: updateBlendFunc replaces it
    // once a texture without premultiplied alpha is set.
    m_tBlendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    m_ePositionType = kCCPositionTypeFree;
    m_nEmitterMode = kCCParticleModeGravity;
    m_bIsAutoRemoveOnFinish = false;
    m_bTransformSystemDirty = false;
    scheduleUpdateWithPriority(kUpdatePriority);
    return true;
}

// --- Emission -----------------------------------------------------------------

bool CCParticleSystem::isFull() { return m_uParticleCount == m_uTotalParticles; }

// Live particles always fill the front of the array, so the record at index m_uParticleCount is
// the next free one. The count goes up only after that record has been filled.
bool CCParticleSystem::addParticle() {
    // Also full when the records are fewer than the count (never initialised).
    if (isFull() || m_uParticleCount >= m_uAllocatedParticles) {
        return false;
    }
    initParticle(&m_pParticles[m_uParticleCount]);
    ++m_uParticleCount;
    return true;
}

// Each randomMinus1To1 call advances the shared generator, so moving or removing a draw changes
// every later value for a given seed. A birth takes 19 draws in either mode, or 18 when the end
// size equals the start size.
void CCParticleSystem::initParticle(sCCParticle* particle) {
    // A variance larger than the life could give a negative result, which is raised to 0. Such a
    // particle is removed at its first visible step.
    particle->timeToLive = std::max(0.0f, m_fLife + m_fLifeVar * randomMinus1To1());

    particle->pos.x = m_tSourcePosition.x + m_tPosVar.x * randomMinus1To1();
    particle->pos.y = m_tSourcePosition.y + m_tPosVar.y * randomMinus1To1();

    ccColor4F start;
    start.r = clampf(m_tStartColor.r + m_tStartColorVar.r * randomMinus1To1(), 0, 1);
    start.g = clampf(m_tStartColor.g + m_tStartColorVar.g * randomMinus1To1(), 0, 1);
    start.b = clampf(m_tStartColor.b + m_tStartColorVar.b * randomMinus1To1(), 0, 1);
    start.a = clampf(m_tStartColor.a + m_tStartColorVar.a * randomMinus1To1(), 0, 1);
    ccColor4F end;
    end.r = clampf(m_tEndColor.r + m_tEndColorVar.r * randomMinus1To1(), 0, 1);
    end.g = clampf(m_tEndColor.g + m_tEndColorVar.g * randomMinus1To1(), 0, 1);
    end.b = clampf(m_tEndColor.b + m_tEndColorVar.b * randomMinus1To1(), 0, 1);
    end.a = clampf(m_tEndColor.a + m_tEndColorVar.a * randomMinus1To1(), 0, 1);

    // With a life of 0 the divisions below give infinities or NaN. They are not used, because
    // update tests the remaining life before it applies any change per second.
    const float life = particle->timeToLive;
    particle->color = start;
    // Changes are stored per second: red going from 0.76 to 0 over 3 seconds gives about -0.253.
    // Both ends are already clamped, so the colour in between stays within 0 to 1.
    particle->deltaColor.r = (end.r - start.r) / life;
    particle->deltaColor.g = (end.g - start.g) / life;
    particle->deltaColor.b = (end.b - start.b) / life;
    particle->deltaColor.a = (end.a - start.a) / life;

    float startSize = std::max(0.0f, m_fStartSize + m_fStartSizeVar * randomMinus1To1());
    particle->size = startSize;
    if (m_fEndSize == kCCParticleStartSizeEqualToEndSize) {
        particle->deltaSize = 0;
    } else {
        float endSize = std::max(0.0f, m_fEndSize + m_fEndSizeVar * randomMinus1To1());
        particle->deltaSize = (endSize - startSize) / life;
    }

    float startSpin = m_fStartSpin + m_fStartSpinVar * randomMinus1To1();
    float endSpin = m_fEndSpin + m_fEndSpinVar * randomMinus1To1();
    particle->rotation = startSpin;
    particle->deltaRotation = (endSpin - startSpin) / life;

    // Remembers where the emitter stood at birth, in world space for free particles and in the
    // parent's space for relative ones. For other position types startPos is left unwritten, and
    // update does not read it.
    if (m_ePositionType == kCCPositionTypeFree) {
        particle->startPos = convertToWorldSpace(CCPointZero);
    } else if (m_ePositionType == kCCPositionTypeRelative) {
        particle->startPos = m_obPosition;
    }

    float a = (m_fAngle + m_fAngleVar * randomMinus1To1()) * kDegreesToRadians;

    if (m_nEmitterMode == kCCParticleModeGravity) {
        CCPoint v(std::cos(a), std::sin(a));
        float s = m_fSpeed + m_fSpeedVar * randomMinus1To1();
        // dir is a velocity, not a unit vector: angle 90 and speed 60 give (0, 60). A speed
        // variance larger than the speed can make s negative and send the particle the opposite
        // way.
        particle->dir = v * s;
        particle->radialAccel = m_fRadialAccel + m_fRadialAccelVar * randomMinus1To1();
        particle->tangentialAccel = m_fTangentialAccel + m_fTangentialAccelVar * randomMinus1To1();
        if (m_bRotationIsDir) {
            // ccpToAngle gives radians counterclockwise, while node rotation is in degrees
            // clockwise, hence the sign: a particle flying straight up gets -90. This is set at
            // birth only and does not follow later turns, though deltaRotation still applies.
            particle->rotation = -(ccpToAngle(particle->dir) * kRadiansToDegrees);
        }
    } else {
        float startRadius = m_fStartRadius + m_fStartRadiusVar * randomMinus1To1();
        // The end radius is drawn even when the marker below makes it unused, so the number of
        // draws in this mode does not depend on it.
        float endRadius = m_fEndRadius + m_fEndRadiusVar * randomMinus1To1();
        particle->radius = startRadius;
        particle->deltaRadius =
            m_fEndRadius == kCCParticleStartRadiusEqualToEndRadius ? 0 : (endRadius - startRadius) / life;
        // In this mode update recomputes the position from angle and radius, so the source
        // position and spread drawn above do not show.
        particle->angle = a;
        particle->degreesPerSecond =
            (m_fRotatePerSecond + m_fRotatePerSecondVar * randomMinus1To1()) * kDegreesToRadians;
    }
}

// Only emission ends; live particles go on until their life runs out. Clearing the counter keeps
// leftover time from producing births after a restart.
void CCParticleSystem::stopSystem() {
    m_bIsActive = false;
    m_fElapsed = m_fDuration;
    m_fEmitCounter = 0;
}

// The particles are only marked as expired. The next visible update removes them through its
// normal path, so a batch node is told about each one.
void CCParticleSystem::resetSystem() {
    m_bIsActive = true;
    m_fElapsed = 0;
    for (m_uParticleIdx = 0; m_uParticleIdx < m_uParticleCount; ++m_uParticleIdx) {
        m_pParticles[m_uParticleIdx].timeToLive = 0;
    }
}

// Births come first, so a new particle is already moved by dt in the frame it appears. An inactive
// emitter, or one with a rate of 0, skips births and the duration clock but still steps its live
// particles.
void CCParticleSystem::update(float dt) {
    if (m_bIsActive && m_fEmissionRate != 0) {
        // Despite the name this is seconds per particle: an emission rate of 4 gives 0.25.
        float rate = 1.0f / m_fEmissionRate;
        // Time is collected only while there is room. Otherwise a full emitter would save it up
        // and release a burst as soon as slots came free.
        if (m_uParticleCount < m_uTotalParticles) {
            m_fEmitCounter += dt;
        }
        // With 0.25 seconds per particle and 0.6 collected, two are born and 0.1 carries over, so
        // the average rate holds whatever the frame length.
        while (m_uParticleCount < m_uTotalParticles && m_fEmitCounter > rate) {
            addParticle();
            m_fEmitCounter -= rate;
        }
        m_fElapsed += dt;
        if (m_fDuration != kCCParticleDurationInfinity && m_fDuration < m_fElapsed) {
            stopSystem();
        }
    }

    m_uParticleIdx = 0;

    CCPoint currentPosition = CCPointZero;
    if (m_ePositionType == kCCPositionTypeFree) {
        currentPosition = convertToWorldSpace(CCPointZero);
    } else if (m_ePositionType == kCCPositionTypeRelative) {
        currentPosition = m_obPosition;
    }

    // While hidden, particles neither age nor move, but the births above continue until the
    // emitter is full.
    if (m_bVisible) {
        // The index advances only past a survivor. After a death the same slot holds the former
        // last particle, which still needs its step for this frame.
        while (m_uParticleIdx < m_uParticleCount) {
            sCCParticle* p = &m_pParticles[m_uParticleIdx];
            p->timeToLive -= dt;

            if (p->timeToLive > 0) {
                if (m_nEmitterMode == kCCParticleModeGravity) {
                    // The point operators live in another library and cost a
                    // call each here, once per particle and frame: the same
                    // operations in the same order, on the components.
                    float nx = 0;
                    float ny = 0;
                    // At the origin there is no outward direction, so the vector stays (0, 0) and
                    // only gravity acts. Calling normalized would return (1, 0) and push the
                    // particle to the right.
                    if (p->pos.x != 0 || p->pos.y != 0) {
                        normalized(p->pos.x, p->pos.y, nx, ny);
                    }
                    // The tangential direction is the outward one turned 90 degrees
                    // counterclockwise. At (10, 0), a radial value of -80 and a tangential one of
                    // 80 give an acceleration of (-80, 80) before gravity.
                    const float rx = nx * p->radialAccel;
                    const float ry = ny * p->radialAccel;
                    const float tx = -ny * p->tangentialAccel;
                    const float ty = nx * p->tangentialAccel;
                    const float ax = (rx + tx + m_tGravity.x) * dt;
                    const float ay = (ry + ty + m_tGravity.y) * dt;
                    // The velocity is updated before the position, which then uses the new
                    // velocity. Swapping the two steps would change every path.
                    p->dir.x = p->dir.x + ax;
                    p->dir.y = p->dir.y + ay;
                    p->pos.x = p->pos.x + p->dir.x * dt;
                    p->pos.y = p->pos.y + p->dir.y * dt;
                } else {
                    p->angle += p->degreesPerSecond * dt;
                    p->radius += p->deltaRadius * dt;
                    // The signs put the particle opposite its angle: angle 0 with radius 10 lands
                    // at (-10, 0).
                    p->pos.x = -std::cos(p->angle) * p->radius;
                    p->pos.y = -std::sin(p->angle) * p->radius;
                }

                p->color.r += p->deltaColor.r * dt;
                p->color.g += p->deltaColor.g * dt;
                p->color.b += p->deltaColor.b * dt;
                p->color.a += p->deltaColor.a * dt;
                // Unclamped, rounding near the end of life could take a shrinking particle
                // slightly below 0.
                p->size = std::max(0.0f, p->size + p->deltaSize * dt);
                p->rotation += p->deltaRotation * dt;

                // The correction goes into a copy. p->pos stays relative to the birth point, so
                // the accelerations above do not see the emitter's own movement.
                CCPoint newPos = p->pos;
                if (m_ePositionType == kCCPositionTypeFree || m_ePositionType == kCCPositionTypeRelative) {
                    // Subtracting the emitter's travel since birth leaves old particles behind. If
                    // it moved from x = 100 to 130, a particle at 5 is drawn at -25 from the
                    // emitter, which is still 105.
                    const float diffX = currentPosition.x - p->startPos.x;
                    const float diffY = currentPosition.y - p->startPos.y;
                    newPos.x = p->pos.x - diffX;
                    newPos.y = p->pos.y - diffY;
                }
                // Batched quads are placed in the batch node's space, so the emitter's own
                // position has to be added here.
                if (m_pBatchNode) {
                    newPos.x += m_obPosition.x;
                    newPos.y += m_obPosition.y;
                }
                updateQuadWithParticle(p, newPos);
                ++m_uParticleIdx;
            } else {
                // The atlas index is saved first because the copy below overwrites this record.
                unsigned int currentIndex = p->atlasIndex;
                if (m_uParticleIdx != m_uParticleCount - 1) {
                    m_pParticles[m_uParticleIdx] = m_pParticles[m_uParticleCount - 1];
                }
                // The freed atlas index goes to the vacated last record, so every index stays in
                // use exactly once and the next birth gets this quad. With atlas indices 0, 1, 2,
                // the death of record 0 leaves 2, 1, 0.
                if (m_pBatchNode) {
                    m_pBatchNode->disableParticle(m_uAtlasIndex + currentIndex);
                    m_pParticles[m_uParticleCount - 1].atlasIndex = currentIndex;
                }
                --m_uParticleCount;
                if (m_uParticleCount == 0 && m_bIsAutoRemoveOnFinish) {
                    // The parent may hold the last reference: this emitter
                    // lives until its update has returned.
                    retain();
                    unscheduleUpdate();
                    if (m_pParent) {
                        m_pParent->removeChild(this, true);
                    }
                    release();
                    // The release above may have destroyed the emitter, so no member may be
                    // touched from here on, and the final postStep is skipped.
                    return;
                }
            }
        }
        m_bTransformSystemDirty = false;
    }
    if (!m_pBatchNode) {
        postStep();
    }
}

// A step of zero length rewrites the quads of live particles without ageing or moving them.
// Particles already marked as expired are still removed.
void CCParticleSystem::updateWithNoTime() { update(0.0f); }

// Hooks for subclasses that draw: the first is called once per surviving particle while
// m_uParticleIdx still points at it, the second after the loop when the emitter is not batched.
void CCParticleSystem::updateQuadWithParticle(sCCParticle*, const CCPoint&) {}

void CCParticleSystem::postStep() {}

// --- Transform setters ----------------------------------------------------------

void CCParticleSystem::setScaleX(float scaleX) {
    // Each transform setter raises this flag before changing the node. The next visible update
    // lowers it after all quads have been rewritten.
    m_bTransformSystemDirty = true;
    CCNode::setScaleX(scaleX);
}

void CCParticleSystem::setScaleY(float scaleY) {
    m_bTransformSystemDirty = true;
    CCNode::setScaleY(scaleY);
}

void CCParticleSystem::setScale(float scale) {
    m_bTransformSystemDirty = true;
    CCNode::setScale(scale);
}

void CCParticleSystem::setRotation(float rotation) {
    m_bTransformSystemDirty = true;
    CCNode::setRotation(rotation);
}

// --- Capacity and batching ------------------------------------------------------

void CCParticleSystem::setTotalParticles(unsigned int totalParticles) {
    if (!CCRefuse(m_pBatchNode == nullptr, kBatchedCount)) {
        return;
    }
    // The array is never resized here, only the limit within it. An emitter allocated for 250 can
    // go down to 100 and back up to 250.
    CCAssert(totalParticles <= m_uAllocatedParticles, "Particle: resizing particle array only supported for quads");
    m_uTotalParticles = totalParticles;
}

void CCParticleSystem::setBatchNode(CCParticleBatchNode* batchNode) {
    if (m_pBatchNode == batchNode) {
        return;
    }
    // The node is stored without a reference, so whoever batches the emitter must clear this
    // before the node goes away.
    m_pBatchNode = batchNode;
    if (batchNode) {
        // Deaths shuffle the atlas indices, so they are renumbered to match the record order
        // before the new node uses them. The loop covers unborn records too, since a birth does
        // not assign an index.
        for (unsigned int i = 0; i < m_uTotalParticles; ++i) {
            m_pParticles[i].atlasIndex = i;
        }
    }
}

// --- Texture and blending -------------------------------------------------------

void CCParticleSystem::setTexture(CCTexture2D* texture) {
    if (m_pTexture == texture) {
        return;
    }
    // The new texture is retained before the old one is released, in case the old one held the
    // last reference to it. Null is accepted and simply clears the texture.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
    updateBlendFunc();
}

void CCParticleSystem::setBlendFunc(ccBlendFunc blendFunc) {
    if (m_tBlendFunc.src == blendFunc.src && m_tBlendFunc.dst == blendFunc.dst) {
        return;
    }
    m_tBlendFunc = blendFunc;
    // The pair just stored may be changed here, so reading it back can give a different source
    // factor than the one passed in.
    updateBlendFunc();
}

void CCParticleSystem::updateBlendFunc() {
    CCAssert(!m_pBatchNode, "Can't change blending functions when the particle is being batched");
    if (!m_pTexture) {
        return;
    }
    bool premultiplied = m_pTexture->hasPremultipliedAlpha();
    m_bOpacityModifyRGB = false;
    // Only the default pair is adapted to the texture; any other is kept. Without premultiplied
    // alpha, GL_ONE would add the full colour: red 1 at alpha 0.25 should contribute 0.25, which
    // GL_SRC_ALPHA provides.
    if (m_tBlendFunc.src == GL_ONE && m_tBlendFunc.dst == GL_ONE_MINUS_SRC_ALPHA) {
        if (premultiplied) {
            m_bOpacityModifyRGB = true;
        } else {
            m_tBlendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        }
    }
}

bool CCParticleSystem::isBlendAdditive() { return m_tBlendFunc.src == GL_SRC_ALPHA && m_tBlendFunc.dst == GL_ONE; }

// Writes the pair directly, without updateBlendFunc, so m_bOpacityModifyRGB keeps its value. With
// no texture yet the premultiplied pair is chosen, and setTexture corrects it later if needed.
void CCParticleSystem::setBlendAdditive(bool additive) {
    if (additive) {
        m_tBlendFunc = {GL_SRC_ALPHA, GL_ONE};
    } else if (m_pTexture && !m_pTexture->hasPremultipliedAlpha()) {
        m_tBlendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    } else {
        m_tBlendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    }
}

// --- Mode-bound accessors --------------------------------------------------------

#define CC_GRAVITY_ONLY() CCAssert(m_nEmitterMode == kCCParticleModeGravity, "Particle Mode should be Gravity")
// Each mode has its own fields and initParticle reads only those of the current one, so the mode
// has to be chosen before these accessors are used.
#define CC_RADIUS_ONLY() CCAssert(m_nEmitterMode == kCCParticleModeRadius, "Particle Mode should be Radius")

const CCPoint& CCParticleSystem::getGravity() {
    CC_GRAVITY_ONLY();
    return m_tGravity;
}
// Gravity is read at every step, so a change bends particles already in flight. Speed and the
// accelerations below are copied at birth and affect later particles only.
void CCParticleSystem::setGravity(const CCPoint& gravity) {
    CC_GRAVITY_ONLY();
    m_tGravity = gravity;
}
float CCParticleSystem::getSpeed() {
    CC_GRAVITY_ONLY();
    return m_fSpeed;
}
void CCParticleSystem::setSpeed(float speed) {
    CC_GRAVITY_ONLY();
    m_fSpeed = speed;
}
float CCParticleSystem::getSpeedVar() {
    CC_GRAVITY_ONLY();
    return m_fSpeedVar;
}
void CCParticleSystem::setSpeedVar(float speedVar) {
    CC_GRAVITY_ONLY();
    m_fSpeedVar = speedVar;
}
float CCParticleSystem::getTangentialAccel() {
    CC_GRAVITY_ONLY();
    return m_fTangentialAccel;
}
void CCParticleSystem::setTangentialAccel(float t) {
    CC_GRAVITY_ONLY();
    m_fTangentialAccel = t;
}
float CCParticleSystem::getTangentialAccelVar() {
    CC_GRAVITY_ONLY();
    return m_fTangentialAccelVar;
}
void CCParticleSystem::setTangentialAccelVar(float t) {
    CC_GRAVITY_ONLY();
    m_fTangentialAccelVar = t;
}
float CCParticleSystem::getRadialAccel() {
    CC_GRAVITY_ONLY();
    return m_fRadialAccel;
}
void CCParticleSystem::setRadialAccel(float t) {
    CC_GRAVITY_ONLY();
    m_fRadialAccel = t;
}
float CCParticleSystem::getRadialAccelVar() {
    CC_GRAVITY_ONLY();
    return m_fRadialAccelVar;
}
void CCParticleSystem::setRadialAccelVar(float t) {
    CC_GRAVITY_ONLY();
    m_fRadialAccelVar = t;
}
bool CCParticleSystem::getRotationIsDir() {
    CC_GRAVITY_ONLY();
    return m_bRotationIsDir;
}
void CCParticleSystem::setRotationIsDir(bool t) {
    CC_GRAVITY_ONLY();
    m_bRotationIsDir = t;
}

float CCParticleSystem::getStartRadius() {
    CC_RADIUS_ONLY();
    return m_fStartRadius;
}
void CCParticleSystem::setStartRadius(float startRadius) {
    CC_RADIUS_ONLY();
    m_fStartRadius = startRadius;
}
float CCParticleSystem::getStartRadiusVar() {
    CC_RADIUS_ONLY();
    return m_fStartRadiusVar;
}
void CCParticleSystem::setStartRadiusVar(float startRadiusVar) {
    CC_RADIUS_ONLY();
    m_fStartRadiusVar = startRadiusVar;
}
float CCParticleSystem::getEndRadius() {
    CC_RADIUS_ONLY();
    return m_fEndRadius;
}
// kCCParticleStartRadiusEqualToEndRadius keeps the radius constant over a particle's life,
// whatever the end variance is.
void CCParticleSystem::setEndRadius(float endRadius) {
    CC_RADIUS_ONLY();
    m_fEndRadius = endRadius;
}
float CCParticleSystem::getEndRadiusVar() {
    CC_RADIUS_ONLY();
    return m_fEndRadiusVar;
}
void CCParticleSystem::setEndRadiusVar(float endRadiusVar) {
    CC_RADIUS_ONLY();
    m_fEndRadiusVar = endRadiusVar;
}
float CCParticleSystem::getRotatePerSecond() {
    CC_RADIUS_ONLY();
    return m_fRotatePerSecond;
}
// Stored in degrees; initParticle converts it to radians for each new particle, so those already
// circling keep their pace.
void CCParticleSystem::setRotatePerSecond(float degrees) {
    CC_RADIUS_ONLY();
    m_fRotatePerSecond = degrees;
}
float CCParticleSystem::getRotatePerSecondVar() {
    CC_RADIUS_ONLY();
    return m_fRotatePerSecondVar;
}
void CCParticleSystem::setRotatePerSecondVar(float degrees) {
    CC_RADIUS_ONLY();
    m_fRotatePerSecondVar = degrees;
}

#undef CC_GRAVITY_ONLY
#undef CC_RADIUS_ONLY

// kMaxParticles is local to this file, so its registration has to be done from here.
void declareParticleSettings() { declareSettings({&kMaxParticles}); }

} // namespace engine

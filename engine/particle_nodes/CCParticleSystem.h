// CCParticleSystem: the emitter node of the particle engine. It owns a
// fixed-capacity array of particle records, emits new ones at a constant rate
// while active, ages and moves the live ones once per frame in gravity or
// radius mode, interpolates their colour, size and spin, and hands each live
// particle with its display position to a renderer hook. It draws nothing
// itself: CCParticleSystemQuad is the renderer. Every random draw goes
// through ccRandom in a fixed order, so a seeded sequence reproduces an
// emitter exactly. The property-list reader (initWithFile,
// initWithDictionary) is in CCParticleSystemFile.cpp. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "CCProtocols.h"
#include "base_nodes/CCNode.h"
#include "ccTypes.h"
#include "platform/CCGL.h"

namespace engine {

class CCDictionary;
class CCParticleBatchNode;
class CCTexture2D;

// One particle; records are copied whole.
struct sCCParticle {
    CCPoint pos;
    CCPoint startPos;
    ccColor4F color;
    ccColor4F deltaColor;
    float size;
    float deltaSize;
    float rotation;
    float deltaRotation;
    float timeToLive;
    unsigned int atlasIndex;
    // Gravity mode.
    CCPoint dir;
    float radialAccel;
    float tangentialAccel;
    // Radius mode.
    float angle;
    float degreesPerSecond; // radians per second once born
    float radius;
    float deltaRadius;
};

enum {
    kCCParticleModeGravity = 0,
    kCCParticleModeRadius = 1,
};

// How live particles follow the emitter node; any other value is grouped.
enum tCCPositionType {
    kCCPositionTypeFree = 0,
    kCCPositionTypeRelative = 1,
    kCCPositionTypeGrouped = 2,
};

// The sentinels of an infinite duration, an end size equal to the start
// size and an end radius equal to the start radius.
constexpr float kCCParticleDurationInfinity = -1;
constexpr float kCCParticleStartSizeEqualToEndSize = -1;
constexpr float kCCParticleStartRadiusEqualToEndRadius = -1;

// The most particles one emitter may hold when the setting
// "particle.max_particles" does not say otherwise.
constexpr int64_t kCCParticleMaxParticlesDefault = 65536;

class CCParticleSystem : public CCNode, public CCTextureProtocol {
public:
    CCParticleSystem();
    ~CCParticleSystem() override;
    CCParticleSystem(const CCParticleSystem&) = delete;
    CCParticleSystem& operator=(const CCParticleSystem&) = delete;

    // Null when the file gives no emitter.
    static CCParticleSystem* create(const char* plistFile);
    static CCParticleSystem* createWithTotalParticles(unsigned int numberOfParticles);

    // The cap on a particle count ("particle.max_particles").
    static unsigned int maxParticles();

    // 150 particles.
    bool init() override;
    // A count of 0 is valid (the emitter emits nothing). A count above the
    // cap, or a new count for a batched emitter, is refused: false.
    virtual bool initWithTotalParticles(unsigned int numberOfParticles);
    // The property-list reader: false when the file gives no emitter.
    bool initWithFile(const char* plistFile);
    bool initWithDictionary(CCDictionary* dictionary);
    // dirname ends in "/" or is empty: the texture file name's directory.
    bool initWithDictionary(CCDictionary* dictionary, const char* dirname);

    // --- Emission -------------------------------------------------------

    bool addParticle();
    void initParticle(sCCParticle* particle);
    void stopSystem();
    // Active again; every live particle dies at the next update.
    void resetSystem();
    bool isFull();
    void update(float dt) override;
    virtual void updateWithNoTime();
    // Renderer hooks, empty here.
    virtual void updateQuadWithParticle(sCCParticle* particle, const CCPoint& newPosition);
    virtual void postStep();

    // --- Node transform overrides (they mark the system's transform) -----

    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    using CCNode::setScale;
    void setRotation(float rotation) override;

    // --- Properties -------------------------------------------------------

    virtual CCParticleBatchNode* getBatchNode() { return m_pBatchNode; }
    virtual void setBatchNode(CCParticleBatchNode* batchNode);
    virtual unsigned int getAtlasIndex() { return m_uAtlasIndex; }
    virtual void setAtlasIndex(unsigned int index) { m_uAtlasIndex = index; }
    virtual unsigned int getParticleCount() { return m_uParticleCount; }
    virtual float getDuration() { return m_fDuration; }
    virtual void setDuration(float duration) { m_fDuration = duration; }
    virtual const CCPoint& getSourcePosition() { return m_tSourcePosition; }
    virtual void setSourcePosition(const CCPoint& position) { m_tSourcePosition = position; }
    virtual const CCPoint& getPosVar() { return m_tPosVar; }
    virtual void setPosVar(const CCPoint& posVar) { m_tPosVar = posVar; }
    virtual float getLife() { return m_fLife; }
    virtual void setLife(float life) { m_fLife = life; }
    virtual float getLifeVar() { return m_fLifeVar; }
    virtual void setLifeVar(float lifeVar) { m_fLifeVar = lifeVar; }
    virtual float getAngle() { return m_fAngle; }
    virtual void setAngle(float angle) { m_fAngle = angle; }
    virtual float getAngleVar() { return m_fAngleVar; }
    virtual void setAngleVar(float angleVar) { m_fAngleVar = angleVar; }

    // Gravity mode only.
    virtual const CCPoint& getGravity();
    virtual void setGravity(const CCPoint& gravity);
    virtual float getSpeed();
    virtual void setSpeed(float speed);
    virtual float getSpeedVar();
    virtual void setSpeedVar(float speedVar);
    virtual float getTangentialAccel();
    virtual void setTangentialAccel(float t);
    virtual float getTangentialAccelVar();
    virtual void setTangentialAccelVar(float t);
    virtual float getRadialAccel();
    virtual void setRadialAccel(float t);
    virtual float getRadialAccelVar();
    virtual void setRadialAccelVar(float t);
    virtual bool getRotationIsDir();
    virtual void setRotationIsDir(bool t);
    // Radius mode only.
    virtual float getStartRadius();
    virtual void setStartRadius(float startRadius);
    virtual float getStartRadiusVar();
    virtual void setStartRadiusVar(float startRadiusVar);
    virtual float getEndRadius();
    virtual void setEndRadius(float endRadius);
    virtual float getEndRadiusVar();
    virtual void setEndRadiusVar(float endRadiusVar);
    virtual float getRotatePerSecond();
    virtual void setRotatePerSecond(float degrees);
    virtual float getRotatePerSecondVar();
    virtual void setRotatePerSecondVar(float degrees);

    virtual bool isActive() { return m_bIsActive; }
    virtual bool isBlendAdditive();
    virtual void setBlendAdditive(bool value);
    virtual float getStartSize() { return m_fStartSize; }
    virtual void setStartSize(float v) { m_fStartSize = v; }
    virtual float getStartSizeVar() { return m_fStartSizeVar; }
    virtual void setStartSizeVar(float v) { m_fStartSizeVar = v; }
    virtual float getEndSize() { return m_fEndSize; }
    virtual void setEndSize(float v) { m_fEndSize = v; }
    virtual float getEndSizeVar() { return m_fEndSizeVar; }
    virtual void setEndSizeVar(float v) { m_fEndSizeVar = v; }
    virtual const ccColor4F& getStartColor() { return m_tStartColor; }
    virtual void setStartColor(const ccColor4F& c) { m_tStartColor = c; }
    virtual const ccColor4F& getStartColorVar() { return m_tStartColorVar; }
    virtual void setStartColorVar(const ccColor4F& c) { m_tStartColorVar = c; }
    virtual const ccColor4F& getEndColor() { return m_tEndColor; }
    virtual void setEndColor(const ccColor4F& c) { m_tEndColor = c; }
    virtual const ccColor4F& getEndColorVar() { return m_tEndColorVar; }
    virtual void setEndColorVar(const ccColor4F& c) { m_tEndColorVar = c; }
    virtual float getStartSpin() { return m_fStartSpin; }
    virtual void setStartSpin(float v) { m_fStartSpin = v; }
    virtual float getStartSpinVar() { return m_fStartSpinVar; }
    virtual void setStartSpinVar(float v) { m_fStartSpinVar = v; }
    virtual float getEndSpin() { return m_fEndSpin; }
    virtual void setEndSpin(float v) { m_fEndSpin = v; }
    virtual float getEndSpinVar() { return m_fEndSpinVar; }
    virtual void setEndSpinVar(float v) { m_fEndSpinVar = v; }
    virtual float getEmissionRate() { return m_fEmissionRate; }
    virtual void setEmissionRate(float rate) { m_fEmissionRate = rate; }
    virtual unsigned int getTotalParticles() { return m_uTotalParticles; }
    // Only within the allocation here; the quad renderer grows it.
    virtual void setTotalParticles(unsigned int totalParticles);

    CCTexture2D* getTexture() override { return m_pTexture; }
    void setTexture(CCTexture2D* texture) override;
    ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc) override;
    virtual bool getOpacityModifyRGB() { return m_bOpacityModifyRGB; }
    virtual void setOpacityModifyRGB(bool value) { m_bOpacityModifyRGB = value; }
    virtual tCCPositionType getPositionType() { return m_ePositionType; }
    virtual void setPositionType(tCCPositionType type) { m_ePositionType = type; }
    virtual bool isAutoRemoveOnFinish() { return m_bIsAutoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool value) { m_bIsAutoRemoveOnFinish = value; }
    virtual int getEmitterMode() { return m_nEmitterMode; }
    virtual void setEmitterMode(int mode) { m_nEmitterMode = mode; }

    // The default pair (GL_ONE, GL_ONE_MINUS_SRC_ALPHA) follows the texture's
    // alpha: premultiplied sets opacity-modifies-RGB, straight switches to
    // (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA).
    virtual void updateBlendFunc();

    // For tests and the renderers: the records (live ones first) and the
    // records allocated.
    sCCParticle* particles() { return m_pParticles; }
    unsigned int allocatedParticles() const { return m_uAllocatedParticles; }
    unsigned int particleIndex() const { return m_uParticleIdx; }
    float elapsed() const { return m_fElapsed; }
    const std::string& plistFile() const { return m_sPlistFile; }
    bool isTransformSystemDirty() const { return m_bTransformSystemDirty; }

protected:
    // The emission properties read from a property list.
    bool readDictionary(CCDictionary* dictionary, const char* dirname);
    bool readTexture(CCDictionary* dictionary, const char* dirname);
    // Checks a count against the cap and the batch; false refused.
    bool acceptsCount(unsigned int numberOfParticles, const char* what);

    std::string m_sPlistFile;
    float m_fElapsed = 0;

    // Gravity mode.
    CCPoint m_tGravity;
    float m_fSpeed = 0;
    float m_fSpeedVar = 0;
    float m_fTangentialAccel = 0;
    float m_fTangentialAccelVar = 0;
    float m_fRadialAccel = 0;
    float m_fRadialAccelVar = 0;
    bool m_bRotationIsDir = false;
    // Radius mode.
    float m_fStartRadius = 0;
    float m_fStartRadiusVar = 0;
    float m_fEndRadius = 0;
    float m_fEndRadiusVar = 0;
    float m_fRotatePerSecond = 0;
    float m_fRotatePerSecondVar = 0;

    sCCParticle* m_pParticles = nullptr;
    float m_fEmitCounter = 0;
    unsigned int m_uParticleIdx = 0;
    CCParticleBatchNode* m_pBatchNode = nullptr; // not retained: it is the parent
    unsigned int m_uAtlasIndex = 0;
    bool m_bTransformSystemDirty = false;
    unsigned int m_uAllocatedParticles = 0;
    bool m_bIsActive = true;
    unsigned int m_uParticleCount = 0;
    float m_fDuration = 0;
    CCPoint m_tSourcePosition;
    CCPoint m_tPosVar;
    float m_fLife = 0;
    float m_fLifeVar = 0;
    float m_fAngle = 0;
    float m_fAngleVar = 0;
    float m_fStartSize = 0;
    float m_fStartSizeVar = 0;
    float m_fEndSize = 0;
    float m_fEndSizeVar = 0;
    // Neither construction nor initialisation sets the colours; they start
    // as transparent black so an unconfigured emitter is predictable.
    ccColor4F m_tStartColor{0, 0, 0, 0};
    ccColor4F m_tStartColorVar{0, 0, 0, 0};
    ccColor4F m_tEndColor{0, 0, 0, 0};
    ccColor4F m_tEndColorVar{0, 0, 0, 0};
    float m_fStartSpin = 0;
    float m_fStartSpinVar = 0;
    float m_fEndSpin = 0;
    float m_fEndSpinVar = 0;
    float m_fEmissionRate = 0;
    unsigned int m_uTotalParticles = 0;
    CCTexture2D* m_pTexture = nullptr; // retained
    ccBlendFunc m_tBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    bool m_bOpacityModifyRGB = false;
    tCCPositionType m_ePositionType = kCCPositionTypeFree;
    bool m_bIsAutoRemoveOnFinish = false;
    int m_nEmitterMode = kCCParticleModeGravity;
};

} // namespace engine

// The particle property-list reader: one dictionary per effect giving the
// capacity, every emitter property, the node's position and the texture,
// named or embedded as Base64 text of a gzip or zlib image file. Absent keys
// read as 0, false or empty text. Files come from the bundle and from
// downloaded packages, so nothing in one stops the process: a bad count,
// bad embedded data or an unreadable file gives false with a log line, and
// every buffer and image is freed on every path.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "particle_nodes/CCParticleSystem.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "platform/zip_support/ZipUtils.h"
#include "support/Checks.h"
#include "support/InputRefusal.h"
#include "support/base64.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

namespace engine {

namespace {

// Releases with std::free instead of delete. readTexture holds the inflated image bytes this way,
// while its Base64 output goes through delete[], so the two owners are not interchangeable.
struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};

// The result of valueForKey is dereferenced untested, so both helpers rely on a missing key still
// giving an object.
float floatOf(CCDictionary* d, const char* key) { return d->valueForKey(key)->floatValue(); }
int intOf(CCDictionary* d, const char* key) { return d->valueForKey(key)->intValue(); }

// The directory part of a path, up to and including its last "/"; empty
// when it has none.
std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    // The slash stays in the result, so callers can append a bare name directly: "fx/fire.plist"
    // gives "fx/" and "fire.plist" gives "".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The name a texture file is loaded under, given the directory of the list.
std::string resolveTextureName(const std::string& name, const std::string& dirname) {
    size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        // A directory inside the name gives way to the list's own. With dirname "fx/", "img/a.png"
        // becomes "fx/a.png", while "fx/a.png" is returned unchanged.
        if (directoryOf(name) != dirname) {
            return dirname + name.substr(slash + 1);
        }
        return name;
    }
    return dirname.empty() ? name : dirname + name;
}

} // namespace

// Resolves and loads the list, then hands it to initWithDictionary, which does the allocation and
// the reading.
bool CCParticleSystem::initWithFile(const char* plistFile) {
    if (!CCCheck(plistFile != nullptr, "Particles: file not found")) {
        return false;
    }
    // Stored before loading because the refusals in initWithDictionary pass this path along with
    // their message.
    m_sPlistFile = CCFileUtils::sharedFileUtils()->fullPathForFilename(plistFile);
    CCDictionary* dictionary = CCDictionary::createWithContentsOfFileThreadSafe(m_sPlistFile.c_str());
    if (!CCCheck(dictionary != nullptr, "Particles: file not found")) {
        return false;
    }
    // The directory comes from the path as the caller gave it, not from the resolved one, so
    // "fx/fire.plist" makes the texture names start with "fx/".
    bool ok = initWithDictionary(dictionary, directoryOf(plistFile).c_str());
    // The reference obtained above is dropped here whether or not the initialisation succeeded.
    dictionary->release();
    return ok;
}

// With an empty directory, a texture name that has one is cut to its last part: "img/a.png" is
// looked up as "a.png".
bool CCParticleSystem::initWithDictionary(CCDictionary* dictionary) { return initWithDictionary(dictionary, ""); }

// The order matters: the count is checked, the storage is made for it, and only then are the
// properties read, since readDictionary derives the emission rate from the stored count.
bool CCParticleSystem::initWithDictionary(CCDictionary* dictionary, const char* dirname) {
    if (!CCRefuseInput(dictionary != nullptr, m_sPlistFile, "Particles: no dictionary")) {
        return false;
    }
    // A count from a file is content, not a call: out of range it is logged
    // and the emitter is not made. A negative count is above the cap once
    // read as unsigned.
    const auto count = static_cast<unsigned int>(intOf(dictionary, "maxParticles"));
    if (!CCRefuseInput(count <= maxParticles(), m_sPlistFile,
                       "Particles: maxParticles is above the cap of particle.max_particles")) {
        return false;
    }
    // A virtual call: for a quad emitter it runs the override that also builds the quads, the
    // indices and the GL buffers.
    if (!initWithTotalParticles(count)) {
        return false;
    }
    return readDictionary(dictionary, dirname ? dirname : "");
}

// Writes the members directly, so apart from the position and the texture no setter runs. The
// result is false only when readTexture fails.
bool CCParticleSystem::readDictionary(CCDictionary* d, const char* dirname) {
    m_fAngle = floatOf(d, "angle");
    m_fAngleVar = floatOf(d, "angleVariance");
    m_fDuration = floatOf(d, "duration");
    // The list holds the numeric GL constants themselves, so 770 is GL_SRC_ALPHA and 771 is
    // GL_ONE_MINUS_SRC_ALPHA.
    m_tBlendFunc.src = static_cast<uint32_t>(intOf(d, "blendFuncSource"));
    m_tBlendFunc.dst = static_cast<uint32_t>(intOf(d, "blendFuncDestination"));

    m_tStartColor = {floatOf(d, "startColorRed"), floatOf(d, "startColorGreen"), floatOf(d, "startColorBlue"),
                     floatOf(d, "startColorAlpha")};
    m_tStartColorVar = {floatOf(d, "startColorVarianceRed"), floatOf(d, "startColorVarianceGreen"),
                        floatOf(d, "startColorVarianceBlue"), floatOf(d, "startColorVarianceAlpha")};
    m_tEndColor = {floatOf(d, "finishColorRed"), floatOf(d, "finishColorGreen"), floatOf(d, "finishColorBlue"),
                   floatOf(d, "finishColorAlpha")};
    m_tEndColorVar = {floatOf(d, "finishColorVarianceRed"), floatOf(d, "finishColorVarianceGreen"),
                      floatOf(d, "finishColorVarianceBlue"), floatOf(d, "finishColorVarianceAlpha")};

    m_fStartSize = floatOf(d, "startParticleSize");
    m_fStartSizeVar = floatOf(d, "startParticleSizeVariance");
    m_fEndSize = floatOf(d, "finishParticleSize");
    m_fEndSizeVar = floatOf(d, "finishParticleSizeVariance");

    float x = floatOf(d, "sourcePositionx");
    float y = floatOf(d, "sourcePositiony");
    // The source position in the list moves the node itself; m_tSourcePosition is not touched
    // here.
    setPosition(CCPoint(x, y));
    m_tPosVar.x = floatOf(d, "sourcePositionVariancex");
    m_tPosVar.y = floatOf(d, "sourcePositionVariancey");

    m_fStartSpin = floatOf(d, "rotationStart");
    m_fStartSpinVar = floatOf(d, "rotationStartVariance");
    m_fEndSpin = floatOf(d, "rotationEnd");
    m_fEndSpinVar = floatOf(d, "rotationEndVariance");

    m_nEmitterMode = intOf(d, "emitterType");
    // Only the members of the chosen mode are written; those of the other mode keep what they held
    // before.
    if (m_nEmitterMode == kCCParticleModeGravity) {
        m_tGravity.x = floatOf(d, "gravityx");
        m_tGravity.y = floatOf(d, "gravityy");
        m_fSpeed = floatOf(d, "speed");
        m_fSpeedVar = floatOf(d, "speedVariance");
        m_fRadialAccel = floatOf(d, "radialAcceleration");
        m_fRadialAccelVar = floatOf(d, "radialAccelVariance");
        m_fTangentialAccel = floatOf(d, "tangentialAcceleration");
        m_fTangentialAccelVar = floatOf(d, "tangentialAccelVariance");
        m_bRotationIsDir = d->valueForKey("rotationIsDir")->boolValue();
    } else if (m_nEmitterMode == kCCParticleModeRadius) {
        // The outer radius is where a particle starts and the inner one where it ends, so a list
        // with maxRadius 100 and minRadius 0 describes an inward spiral or fall.
        m_fStartRadius = floatOf(d, "maxRadius");
        m_fStartRadiusVar = floatOf(d, "maxRadiusVariance");
        m_fEndRadius = floatOf(d, "minRadius");
        // No key is read for this variance, so it is cleared explicitly in case an earlier value
        // is still there.
        m_fEndRadiusVar = 0;
        m_fRotatePerSecond = floatOf(d, "rotatePerSecond");
        m_fRotatePerSecondVar = floatOf(d, "rotatePerSecondVariance");
    } else {
        // The result is ignored: an unknown mode is reported, neither group of properties is read,
        // and loading carries on.
        CCCheck(false, "Invalid emitterType in config file");
    }

    m_fLife = floatOf(d, "particleLifespan");
    m_fLifeVar = floatOf(d, "particleLifespanVariance");
    // The rate at which births replace deaths at full capacity: 200 particles living 4 seconds
    // give 50 per second.
    m_fEmissionRate = static_cast<float>(m_uTotalParticles) / m_fLife;

    // A batched emitter is done at this point and leaves its texture keys unread.
    if (m_pBatchNode) {
        return true;
    }
    return readTexture(d, dirname);
}

// Tries the named file first and the embedded image second. Embedded data that cannot be decoded,
// inflated or parsed gives false; ending up without a texture is only reported, and the result is
// still true.
bool CCParticleSystem::readTexture(CCDictionary* d, const char* dirname) {
    m_bOpacityModifyRGB = false;
    const std::string name = resolveTextureName(d->valueForKey("textureFileName")->getCString(), dirname);

    CCTexture2D* texture = nullptr;
    if (!name.empty()) {
        CCFileUtils* files = CCFileUtils::sharedFileUtils();
        // A missing file is an expected case, because the embedded data can stand in for it, so
        // the popup is silenced for this one lookup. The caller's setting is saved and put back
        // rather than assumed to be on.
        bool notify = files->isPopupNotify();
        files->setPopupNotify(false);
        texture = CCTextureCache::sharedTextureCache()->addImage(name.c_str());
        files->setPopupNotify(notify);
    }
    if (texture) {
        setTexture(texture);
    } else {
        const std::string data = d->valueForKey("textureImageData")->getCString();
        if (!data.empty()) {
            unsigned char* decodedRaw = nullptr;
            int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(data.data()),
                                             static_cast<unsigned int>(data.size()), &decodedRaw);
            // Ownership is taken before the result is tested, so the early returns below free the
            // buffer too.
            std::unique_ptr<unsigned char[]> decoded(decodedRaw);
            if (!CCCheck(decoded && decodedLength > 0, "CCParticleSystem: error decoding textureImageData")) {
                return false;
            }
            unsigned char* inflatedRaw = nullptr;
            unsigned int inflatedLength =
                ZipUtils::ccInflateMemory(decoded.get(), static_cast<unsigned int>(decodedLength), &inflatedRaw);
            std::unique_ptr<unsigned char, FreeDeleter> inflated(inflatedRaw);
            if (!CCCheck(inflated && inflatedLength > 0, "CCParticleSystem: error ungzipping textureImageData")) {
                return false;
            }
            auto* image = new CCImage();
            // The length test comes first and short-circuits, so a size that does not fit an int
            // never reaches the cast.
            bool decodedImage = inflatedLength <= static_cast<unsigned int>(INT32_MAX) &&
                                image->initWithImageData(inflated.get(), static_cast<int>(inflatedLength),
                                                         CCImage::kFmtUnKnown, 0, 0, 8);
            // The image is a counted object held by a raw pointer, so unlike the two buffers it
            // has to be released by hand before this return.
            if (!CCCheck(decodedImage, "CCParticleSystem: error init image with Data")) {
                image->release();
                return false;
            }
            if (name.empty()) {
                // No key to cache it under: the texture is this emitter's own.
                auto* own = new CCTexture2D();
                if (own->initWithImage(image)) {
                    setTexture(own);
                }
                // setTexture keeps its own reference, so this gives up the one from new; if
                // initWithImage failed, it destroys the unused texture.
                own->release();
            } else {
                // The resolved name is the cache key, which lets the decoded texture be shared
                // instead of belonging to this emitter alone.
                if (CCTexture2D* cached = CCTextureCache::sharedTextureCache()->addUIImage(image, name.c_str())) {
                    setTexture(cached);
                }
            }
            image->release();
        }
    }
    CCCheck(m_pTexture != nullptr, "CCParticleSystem: error loading the texture");
    return true;
}

} // namespace engine

// CCConfiguration: what the GL implementation can do (filled by the probe
// when the director gets a GL view) and a small key/value store of engine
// settings read through typed getters with defaults.
#pragma once

#include "cocoa/CCObject.h"

#include <string>

namespace engine {

class CCDictionary;

// The engine's version text.
const char* engineVersion();

class CCConfiguration : public CCObject {
public:
    ~CCConfiguration() override;

    static CCConfiguration* sharedConfiguration();
    // The next sharedConfiguration() makes a new one.
    static void purgeConfiguration();

    // The three engine entries.
    bool init();
    // The GPU probe (needs a current context): GL strings, limits and the
    // extension flags, stored in the fields and the value dictionary.
    void gatherGPUInfo();
    int getMaxSamplesAllowed() const { return m_nMaxSamplesAllowed; }
    // Logs the whole store through the pretty printer.
    void dumpInfo() const;

    int getMaxTextureSize() const { return m_nMaxTextureSize; }
    int getMaxTextureUnits() const { return m_nMaxTextureUnits; }
    bool supportsNPOT() const { return m_bSupportsNPOT; }
    bool supportsPVRTC() const { return m_bSupportsPVRTC; }
    bool supportsBGRA8888() const { return m_bSupportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return m_bSupportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return m_bSupportsShareableVAO; }

    // True when the GL extensions text has been read and contains the name.
    bool checkForGLExtension(const std::string& searchName) const;

    // Absent: the default. Present with a type the getter cannot convert: a
    // programming error ("Key found, but from different type").
    const char* getCString(const char* key, const char* defaultValue = nullptr) const;
    bool getBool(const char* key, bool defaultValue = false) const;
    double getNumber(const char* key, double defaultValue = 0.0) const;

    // The store itself, for the probe.
    CCDictionary* getValueDictionary() const { return m_pValueDict; }

protected:
    CCConfiguration();

    int m_nMaxTextureSize;
    bool m_bSupportsPVRTC;
    bool m_bSupportsNPOT;
    bool m_bSupportsBGRA8888;
    bool m_bSupportsDiscardFramebuffer;
    bool m_bSupportsShareableVAO;
    int m_nMaxSamplesAllowed;
    int m_nMaxTextureUnits;
    const char* m_pGlExtensions;
    CCDictionary* m_pValueDict;
};

} // namespace engine

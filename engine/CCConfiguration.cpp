#include "CCConfiguration.h"

#include "CCDirector.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCDouble.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCPrettyPrinter.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"

#include <cstring>

namespace engine {

namespace {
CCConfiguration* s_sharedConfiguration = nullptr;
} // namespace

CCConfiguration::CCConfiguration()
    : m_nMaxTextureSize(0), m_bSupportsPVRTC(false), m_bSupportsNPOT(false), m_bSupportsBGRA8888(false),
      m_bSupportsDiscardFramebuffer(false), m_bSupportsShareableVAO(false), m_nMaxSamplesAllowed(0),
      m_nMaxTextureUnits(0), m_pGlExtensions(nullptr), m_pValueDict(nullptr) {}

CCConfiguration::~CCConfiguration() { CC_SAFE_RELEASE(m_pValueDict); }

bool CCConfiguration::init() {
    m_pValueDict = CCDictionary::create();
    m_pValueDict->retain();
    m_pValueDict->setObject(CCString::create(engineVersion()), "engine.version");
    m_pValueDict->setObject(CCBool::create(false), "engine.compiled_with_profiler");
    m_pValueDict->setObject(CCBool::create(true), "engine.compiled_with_gl_state_cache");
    return true;
}

CCConfiguration* CCConfiguration::sharedConfiguration() {
    if (!s_sharedConfiguration) {
        s_sharedConfiguration = new CCConfiguration();
        s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

void CCConfiguration::purgeConfiguration() { CC_SAFE_RELEASE_NULL(s_sharedConfiguration); }

void CCConfiguration::dumpInfo() const {
    CCPrettyPrinter visitor(0);
    m_pValueDict->acceptVisitor(visitor);
    CCLog("%s", visitor.getResult().c_str());
}

bool CCConfiguration::checkForGLExtension(const std::string& searchName) const {
    return m_pGlExtensions != nullptr && std::strstr(m_pGlExtensions, searchName.c_str()) != nullptr;
}

const char* CCConfiguration::getCString(const char* key, const char* defaultValue) const {
    CCObject* object = m_pValueDict->objectForKey(key);
    if (!object) {
        return defaultValue;
    }
    auto* text = dynamic_cast<CCString*>(object);
    CCAssert(text != nullptr, "Key found, but from different type");
    return text ? text->getCString() : defaultValue;
}

bool CCConfiguration::getBool(const char* key, bool defaultValue) const {
    CCObject* object = m_pValueDict->objectForKey(key);
    if (!object) {
        return defaultValue;
    }
    if (auto* b = dynamic_cast<CCBool*>(object)) {
        return b->getValue();
    }
    if (auto* text = dynamic_cast<CCString*>(object)) {
        return text->boolValue();
    }
    CCAssert(false, "Key found, but from different type");
    return defaultValue;
}

double CCConfiguration::getNumber(const char* key, double defaultValue) const {
    CCObject* object = m_pValueDict->objectForKey(key);
    if (!object) {
        return defaultValue;
    }
    if (auto* d = dynamic_cast<CCDouble*>(object)) {
        return d->getValue();
    }
    if (auto* i = dynamic_cast<CCInteger*>(object)) {
        return i->getValue();
    }
    if (auto* text = dynamic_cast<CCString*>(object)) {
        return text->doubleValue();
    }
    CCAssert(false, "Key found, but from different type");
    return defaultValue;
}

} // namespace engine

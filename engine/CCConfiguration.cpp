/*
 * Keeps one process-wide store of named settings together with the limits and extension flags of
 * the GL. sharedConfiguration() creates the object and init() gives it its dictionary, so the
 * typed getters work before there is any GL context. gatherGPUInfo() needs a current context; it
 * writes each result to the dictionary and most of them also to a field for quick access. Until it
 * has run, the fields hold zero or false and the extension test answers false. The getters look a
 * key up in the dictionary, convert the types they know and fall back on the caller's default when
 * the key is absent.
 */
#include "CCConfiguration.h"

#include "cocoa/CCBool.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCDouble.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCPrettyPrinter.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform/CCGL.h"

#include <cstring>

namespace engine {

const char* engineVersion() { return "2.2.3"; }

namespace {
CCConfiguration* s_sharedConfiguration = nullptr;
} // namespace

// The dictionary stays null until init(), and the getters use it without a test, so the two steps
// belong together.
CCConfiguration::CCConfiguration()
    : m_nMaxTextureSize(0), m_bSupportsPVRTC(false), m_bSupportsNPOT(false), m_bSupportsBGRA8888(false),
      m_bSupportsDiscardFramebuffer(false), m_bSupportsShareableVAO(false), m_nMaxSamplesAllowed(0),
      m_nMaxTextureUnits(0), m_pGlExtensions(nullptr), m_pValueDict(nullptr) {}

CCConfiguration::~CCConfiguration() { CC_SAFE_RELEASE(m_pValueDict); }

bool CCConfiguration::init() {
    m_pValueDict = CCDictionary::create();
    // This is the reference the destructor releases.
    m_pValueDict->retain();
    m_pValueDict->setObject(CCString::create(engineVersion()), "engine.version");
    m_pValueDict->setObject(CCBool::create(false), "engine.compiled_with_profiler");
    m_pValueDict->setObject(CCBool::create(true), "engine.compiled_with_gl_state_cache");
    return true;
}

// Created on first use; the reference from new is the one purgeConfiguration() drops.
CCConfiguration* CCConfiguration::sharedConfiguration() {
    if (!s_sharedConfiguration) {
        s_sharedConfiguration = new CCConfiguration();
        s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

namespace {

// glGetString gives null when it fails, for instance without a current context, and a std::string
// must not be built from null.
std::string glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

} // namespace

void CCConfiguration::gatherGPUInfo() {
    m_pValueDict->setObject(CCString::create(glText(GL_VENDOR)), "gl.vendor");
    m_pValueDict->setObject(CCString::create(glText(GL_RENDERER)), "gl.renderer");
    const std::string version = glText(GL_VERSION);
    m_pValueDict->setObject(CCString::create(version), "gl.version");

    // The text belongs to the GL and is not copied. It has to be set before the extension checks
    // below, which answer false while it is null.
    m_pGlExtensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));

    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_nMaxTextureSize);
    m_pValueDict->setObject(CCInteger::create(m_nMaxTextureSize), "gl.max_texture_size");
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &m_nMaxTextureUnits);
    m_pValueDict->setObject(CCInteger::create(m_nMaxTextureUnits), "gl.max_texture_units");
    // GL_MAX_SAMPLES is no GL ES 2.0 name: asking an ES 2 context would only
    // raise an error. ES 3 contexts (Mesa's) and the multisample extensions
    // answer it.
    m_nMaxSamplesAllowed = 0;
    // rfind with position 0 tests only the start of the text, so "OpenGL ES 3.2" passes. The
    // extension name has no vendor prefix so that both the ANGLE and the APPLE form match.
    if (version.rfind("OpenGL ES 3", 0) == 0 || checkForGLExtension("_framebuffer_multisample")) {
        glGetIntegerv(0x8D57 /* GL_MAX_SAMPLES */, &m_nMaxSamplesAllowed);
    }
    m_pValueDict->setObject(CCInteger::create(m_nMaxSamplesAllowed), "gl.max_samples_allowed");

    m_bSupportsPVRTC = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    m_pValueDict->setObject(CCBool::create(m_bSupportsPVRTC), "gl.supports_PVRTC");
    // Set without asking the GL.
    m_bSupportsNPOT = true;
    m_pValueDict->setObject(CCBool::create(m_bSupportsNPOT), "gl.supports_NPOT");
    // Mesa names the same BGRA texture capability with the EXT prefix.
    m_bSupportsBGRA8888 =
        checkForGLExtension("GL_IMG_texture_format_BGRA888") || checkForGLExtension("GL_EXT_texture_format_BGRA8888");
    m_pValueDict->setObject(CCBool::create(m_bSupportsBGRA8888), "gl.supports_BGRA8888");
    m_bSupportsDiscardFramebuffer = checkForGLExtension("GL_EXT_discard_framebuffer");
    m_pValueDict->setObject(CCBool::create(m_bSupportsDiscardFramebuffer), "gl.supports_discard_framebuffer");
    // Without a prefix this matches the OES and the ARB names alike.
    m_bSupportsShareableVAO = checkForGLExtension("vertex_array_object");
    m_pValueDict->setObject(CCBool::create(m_bSupportsShareableVAO), "gl.supports_vertex_array_object");

    CHECK_GL_ERROR_DEBUG();
}

// A configuration made after this holds only the entries of init(); the GL values need another
// gatherGPUInfo().
void CCConfiguration::purgeConfiguration() { CC_SAFE_RELEASE_NULL(s_sharedConfiguration); }

void CCConfiguration::dumpInfo() const {
    CCPrettyPrinter visitor(0);
    m_pValueDict->acceptVisitor(visitor);
    CCLog("%s", visitor.getResult().c_str());
}

// A plain substring search, which is what lets callers leave out the vendor prefix. A name that
// begins a longer one matches that too.
bool CCConfiguration::checkForGLExtension(const std::string& searchName) const {
    return m_pGlExtensions != nullptr && std::strstr(m_pGlExtensions, searchName.c_str()) != nullptr;
}

// Only text is accepted, with no conversion: asking for "gl.max_texture_size", stored as an
// integer, trips the assertion.
const char* CCConfiguration::getCString(const char* key, const char* defaultValue) const {
    CCObject* object = m_pValueDict->objectForKey(key);
    if (!object) {
        return defaultValue;
    }
    auto* text = dynamic_cast<CCString*>(object);
    CCAssert(text != nullptr, "Key found, but from different type");
    return text ? text->getCString() : defaultValue;
}

// A stored text is converted by its own boolValue(); numbers are not accepted here.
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
}

// Tries double, integer and then text. An integer widens to double without loss; a stored bool is
// not accepted.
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
}

} // namespace engine

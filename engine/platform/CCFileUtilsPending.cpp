// Placeholder until the dictionary lands: no lookup dictionary, no plists.
#include "platform/CCFileUtils.h"
#include "platform/linux/CCFileUtilsLinux.h"

namespace engine {

// Gives the lookup and property-list operations minimal bodies: names pass through unchanged, and
// list reads and writes report failure with null or false. The dictionary pointer is stored
// without being retained, so this destructor has nothing to release.
CCFileUtils::~CCFileUtils() {}

std::string CCFileUtils::getNewFilename(const char* pszFileName) {
    return pszFileName;
}

// Clears the cache under the lock, although getNewFilename here does not consult the dictionary.
void CCFileUtils::setFilenameLookupDictionary(CCDictionary* pFilenameLookupDict) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_fullPathCache.clear();
    m_pFilenameLookupDict = pFilenameLookupDict;
}

void CCFileUtils::loadFilenameLookupDictionaryFromFile(const char*) {}

// Returns the caller's own pointer, so the result lives only as long as that text.
const char* CCFileUtils::fullPathFromRelativeFile(const char* pszFilename, const char*) {
    return pszFilename;
}

CCDictionary* CCFileUtils::createCCDictionaryWithContentsOfFile(const std::string&) {
    return nullptr;
}
bool CCFileUtils::writeToFile(CCDictionary*, const std::string&) {
    return false;
}
CCArray* CCFileUtils::createCCArrayWithContentsOfFile(const std::string&) {
    return nullptr;
}
CCDictionary* CCFileUtilsLinux::createCCDictionaryWithContentsOfFile(const std::string&) {
    return nullptr;
}
bool CCFileUtilsLinux::writeToFile(CCDictionary*, const std::string&) {
    return false;
}
CCArray* CCFileUtilsLinux::createCCArrayWithContentsOfFile(const std::string&) {
    return nullptr;
}

} // namespace engine

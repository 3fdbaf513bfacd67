// The filename lookup dictionary and placing a file beside another.
#include "platform/CCFileUtils.h"

#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"

namespace engine {

// Replaces file names through an optional dictionary and places a file beside another.
// loadFilenameLookupDictionaryFromFile checks the version and passes the inner dictionary to
// setFilenameLookupDictionary, which holds one reference that this destructor gives back.
// getNewFilename then consults it under the shared lock, both for path searches and for
// fullPathFromRelativeFile.
CCFileUtils::~CCFileUtils() { CC_SAFE_RELEASE(m_pFilenameLookupDict); }

std::string CCFileUtils::getNewFilename(const char* pszFileName) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The lookup uses a string key, so a dictionary with integer keys is passed over.
    if (m_pFilenameLookupDict && m_pFilenameLookupDict->m_eDictType != kCCDictInt) {
        // A replacement that is not a string, or is empty, leaves the name in force.
        auto* replacement = dynamic_cast<CCString*>(m_pFilenameLookupDict->objectForKey(pszFileName));
        if (replacement && replacement->length() > 0) {
            return replacement->getCString();
        }
    }
    return pszFileName;
}

void CCFileUtils::setFilenameLookupDictionary(CCDictionary* pFilenameLookupDict) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_fullPathCache.clear();
    // Retaining before releasing keeps the object alive when the dictionary already in use is set
    // again.
    CC_SAFE_RETAIN(pFilenameLookupDict);
    CC_SAFE_RELEASE(m_pFilenameLookupDict);
    m_pFilenameLookupDict = pFilenameLookupDict;
}

void CCFileUtils::loadFilenameLookupDictionaryFromFile(const char* filename) {
    if (!filename) {
        return;
    }
    std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) {
        return;
    }
    CCDictionary* dict = CCDictionary::createWithContentsOfFile(fullPath.c_str());
    if (!dict) {
        return;
    }
    // Stays 0 when the metadata is absent or has integer keys, so such a file is refused like one
    // of a wrong version, and the dictionary in use remains.
    long version = 0;
    if (dict->m_eDictType != kCCDictInt) {
        auto* metadata = dynamic_cast<CCDictionary*>(dict->objectForKey("metadata"));
        if (metadata && metadata->m_eDictType != kCCDictInt) {
            version = metadata->valueForKey("version")->intValue();
        }
    }
    if (version != 1) {
        CCLog("engine: ERROR: Invalid filenameLookup dictionary version: %ld. Filename: %s", version, filename);
        return;
    }
    // If filenames is absent or no dictionary, the cast gives null and the lookup is switched off.
    setFilenameLookupDictionary(dynamic_cast<CCDictionary*>(dict->objectForKey("filenames")));
}

const char* CCFileUtils::fullPathFromRelativeFile(const char* pszFilename, const char* pszRelativeFile) {
    std::string relativeFile = pszRelativeFile ? pszRelativeFile : "";
    // The directory keeps its slash: bg.png beside ui/menu.plist gives ui/bg.png, and beside
    // menu.plist just bg.png.
    size_t pos = relativeFile.find_last_of('/');
    std::string directory = pos == std::string::npos ? std::string() : relativeFile.substr(0, pos + 1);
    CCString* path = CCString::create(directory + getNewFilename(pszFilename ? pszFilename : ""));
    return path->getCString();
}

} // namespace engine

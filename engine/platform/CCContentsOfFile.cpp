// The creators of strings and dictionaries that read a file through the file
// utilities.
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/CCFileUtils.h"

namespace engine {

// Both kinds of object are built from a file found by the shared file utilities, and a null name
// gives null. The string is made from the raw bytes and their count, after which the buffer is
// freed here.
CCString* CCString::createWithContentsOfFile(const char* pszFileName) {
    if (!pszFileName) {
        return nullptr;
    }
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(pszFileName, "rb", &size);
    if (!data) {
        return nullptr;
    }
    CCString* ret = CCString::createWithData(data, size);
    delete[] data;
    return ret;
}

CCDictionary* CCDictionary::createWithContentsOfFileThreadSafe(const char* pFileName) {
    if (!pFileName) {
        return nullptr;
    }
    return CCFileUtils::sharedFileUtils()->createCCDictionaryWithContentsOfFile(pFileName);
}

CCDictionary* CCDictionary::createWithContentsOfFile(const char* pFileName) {
    CCDictionary* ret = createWithContentsOfFileThreadSafe(pFileName);
    if (ret) {
        // The thread-safe form leaves the reference with its caller; here the autorelease pool
        // takes it, so retain the result to keep it.
        ret->autorelease();
    }
    return ret;
}

} // namespace engine

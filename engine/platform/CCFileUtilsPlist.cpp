// The property-list operations of the file utilities: the portable class
// reads and writes nothing; the Linux class reads and writes XML plists.
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "platform/AtomicFile.h"
#include "platform/CCFileUtils.h"
#include "platform/PlistIO.h"
#include "platform/linux/FileUtilsLinux.h"

namespace engine {

CCDictionary* CCFileUtils::createCCDictionaryWithContentsOfFile(const std::string&) { return nullptr; }

bool CCFileUtils::writeToFile(CCDictionary*, const std::string&) { return false; }

CCArray* CCFileUtils::createCCArrayWithContentsOfFile(const std::string&) { return nullptr; }

CCDictionary* FileUtilsLinux::createCCDictionaryWithContentsOfFile(const std::string& filename) {
    std::string text;
    if (!ccReadWholeFile(fullPathForFilename(filename.c_str()), &text)) {
        return nullptr;
    }
    return plist::dictionaryFromData(text.data(), text.size());
}

bool FileUtilsLinux::writeToFile(CCDictionary* dict, const std::string& fullPath) {
    std::string text = plist::xmlFromDictionary(dict);
    return ccWriteFileAtomically(fullPath, text.data(), text.size());
}

CCArray* FileUtilsLinux::createCCArrayWithContentsOfFile(const std::string& filename) {
    std::string text;
    CCArray* array = nullptr;
    if (ccReadWholeFile(fullPathForFilename(filename.c_str()), &text)) {
        array = plist::arrayFromData(text.data(), text.size());
    }
    if (!array) {
        array = new CCArray();
        array->init();
    }
    return array;
}

} // namespace engine

// The property-list operations of the file utilities: the portable class
// reads and writes nothing; the Linux class reads both forms and writes XML.
// A file the readers refuse for a reason of its own (nesting too deep) gets
// a line naming it; the caller's own line for a list it did not get follows.
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "platform/AtomicFile.h"
#include "platform/CCFileUtils.h"
#include "platform/PlistIO.h"
#include "platform/linux/FileUtilsLinux.h"
#include "support/InputRefusal.h"

namespace engine {

CCDictionary* CCFileUtils::createCCDictionaryWithContentsOfFile(const std::string&) { return nullptr; }

bool CCFileUtils::writeToFile(CCDictionary*, const std::string&) { return false; }

CCArray* CCFileUtils::createCCArrayWithContentsOfFile(const std::string&) { return nullptr; }

CCDictionary* FileUtilsLinux::createCCDictionaryWithContentsOfFile(const std::string& filename) {
    const std::string path = fullPathForFilename(filename.c_str());
    std::string text;
    if (!ccReadWholeFile(path, &text)) {
        return nullptr;
    }
    std::string refusal;
    CCDictionary* dict = plist::dictionaryFromData(text.data(), text.size(), &refusal);
    if (!refusal.empty()) {
        ccRefuseInput(path, refusal);
    }
    return dict;
}

bool FileUtilsLinux::writeToFile(CCDictionary* dict, const std::string& fullPath) {
    std::string text = plist::xmlFromDictionary(dict);
    return ccWriteFileAtomically(fullPath, text.data(), text.size());
}

CCArray* FileUtilsLinux::createCCArrayWithContentsOfFile(const std::string& filename) {
    const std::string path = fullPathForFilename(filename.c_str());
    std::string text;
    CCArray* array = nullptr;
    if (ccReadWholeFile(path, &text)) {
        std::string refusal;
        array = plist::arrayFromData(text.data(), text.size(), &refusal);
        if (!refusal.empty()) {
            ccRefuseInput(path, refusal);
        }
    }
    if (!array) {
        array = new CCArray();
        array->init();
    }
    return array;
}

} // namespace engine

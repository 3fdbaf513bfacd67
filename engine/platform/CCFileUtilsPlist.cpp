// The property-list operations of the file utilities: the portable class
// reads and writes nothing; the Linux class reads and writes XML plists.
#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "platform/AtomicFile.h"
#include "platform/CCFileUtils.h"
#include "platform/PlistIO.h"
#include "platform/linux/FileUtilsLinux.h"

#include <cstdio>
#include <sys/stat.h>

namespace engine {

namespace {

// The bytes of a regular file at a full path, quietly (a missing plist is
// an ordinary answer of these readers, not a logged failure).
bool readWhole(const std::string& path, std::string& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        out.resize(static_cast<size_t>(st.st_size));
        size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
        out.resize(got);
        ok = !std::ferror(f);
    }
    std::fclose(f);
    return ok;
}

} // namespace

CCDictionary* CCFileUtils::createCCDictionaryWithContentsOfFile(const std::string&) { return nullptr; }

bool CCFileUtils::writeToFile(CCDictionary*, const std::string&) { return false; }

CCArray* CCFileUtils::createCCArrayWithContentsOfFile(const std::string&) { return nullptr; }

CCDictionary* FileUtilsLinux::createCCDictionaryWithContentsOfFile(const std::string& filename) {
    std::string text;
    if (!readWhole(fullPathForFilename(filename.c_str()), text)) {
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
    if (readWhole(fullPathForFilename(filename.c_str()), text)) {
        array = plist::arrayFromData(text.data(), text.size());
    }
    if (!array) {
        array = new CCArray();
        array->init();
    }
    return array;
}

} // namespace engine

/*
 * Finds an armature file in one of three stored forms and returns its text. readArmatureFileText
 * tries them in order, and the first form that exists settles the result: if it cannot be read,
 * the later forms are not tried. Both packed forms end in inflate, the scrambled one after its
 * bytes have been XORed with the key from the settings.
 */
#include "Studio/Armature/utils/ArmatureFileText.h"

#include "Studio/Armature/ArmatureRegistration.h"

#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/zip_support/ZipUtils.h"
#include "support/InputRefusal.h"
#include "support/Settings.h"

#include <climits>
#include <cstdlib>
#include <optional>

namespace engine::extension {

namespace {

const SecretSetting kScrambleKey("armature.scramble.key");
// Twice this many hex digits are expected in the setting. The log text in readArmatureFileText
// spells out 48, so the two have to change together.
constexpr size_t kScrambleKeyBytes = 24;

// No value means the read failed, while an empty string is a file that was read and had no bytes.
// The buffer belongs to this function and is freed after the copy.
std::optional<std::string> readWhole(const std::string& fullPath) {
    unsigned long size = 0;
    unsigned char* bytes = CCFileUtils::sharedFileUtils()->getFileData(fullPath.c_str(), "r", &size);
    if (bytes == nullptr) {
        return std::nullopt;
    }
    std::string text(reinterpret_cast<const char*>(bytes), size);
    delete[] bytes;
    return text;
}

std::string inflate(std::string packed, const std::string& path) {
    // ZipUtils takes the length as unsigned int, so a larger size would be cut off by the cast
    // below.
    if (!CCRefuseInput(packed.size() <= UINT_MAX, path, "armature: packed file too large")) {
        return std::string();
    }
    unsigned char* out = nullptr;
    const unsigned int length = ZipUtils::ccInflateMemory(reinterpret_cast<unsigned char*>(packed.data()),
                                                          static_cast<unsigned int>(packed.size()), &out);
    std::string text;
    if (out != nullptr) {
        text.assign(reinterpret_cast<const char*>(out), length);
        // The inflated buffer comes from malloc, hence free and not delete[].
        std::free(out);
    }
    return text;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Two digits make one byte, high digit first: "4f" gives 4 * 16 + 15 = 79. A wrong length or a
// single bad digit yields no key at all, never a partial one.
std::optional<std::string> scrambleKey() {
    const std::string text = kScrambleKey.value().value_or("");
    if (text.size() != kScrambleKeyBytes * 2) {
        return std::nullopt;
    }
    std::string key(kScrambleKeyBytes, '\0');
    for (size_t i = 0; i < kScrambleKeyBytes; ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        key[i] = static_cast<char>(high * 16 + low);
    }
    return key;
}

} // namespace

// "ui/hero/hero.xml" gives "ui/hero/", ready to have a file name appended.
std::string armatureBasePath(const std::string& filePath) {
    const size_t slash = filePath.rfind('/');
    return slash == std::string::npos ? std::string() : filePath.substr(0, slash + 1);
}

std::string armatureExtensionOf(const std::string& filePath) {
    const size_t dot = filePath.rfind('.');
    return dot == std::string::npos ? std::string() : filePath.substr(dot);
}

std::string readArmatureFileText(const std::string& filePath) {
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string plain = files->fullPathForFilename(filePath.c_str());
    if (files->isFileExist(plain)) {
        return readWhole(plain).value_or(std::string());
    }
    const std::string packed = files->fullPathForFilename((filePath + ".gzvelmo").c_str());
    // The two suffixes differ only by the dot: for "hero.xml" this looks for "hero.xml.gzvelmo",
    // and the scrambled form below is "hero.xmlgzvelmo".
    if (files->isFileExist(packed)) {
        std::optional<std::string> bytes = readWhole(packed);
        return bytes ? inflate(std::move(*bytes), packed) : std::string();
    }
    // The scrambled form is read without looking first: its read failing is
    // the one message for a file that is nowhere.
    const std::string scrambledPath = files->fullPathForFilename((filePath + "gzvelmo").c_str());
    std::optional<std::string> scrambled = readWhole(scrambledPath);
    if (!scrambled) {
        return std::string();
    }
    // The key is fetched only once the file has been read, so a missing file is not reported as a
    // key problem.
    const std::optional<std::string> key = scrambleKey();
    if (!key) {
        CCLog("armature: %s is not read: the setting %s is missing or not 48 hex digits", scrambledPath.c_str(),
              kScrambleKey.key());
        return std::string();
    }
    // The key repeats every 24 bytes, so byte 24 uses key byte 0 again. This has to come before
    // inflate, as the packing was done first and the XOR on top.
    for (size_t i = 0; i < scrambled->size(); ++i) {
        (*scrambled)[i] = static_cast<char>((*scrambled)[i] ^ (*key)[i % kScrambleKeyBytes]);
    }
    return inflate(std::move(*scrambled), scrambledPath);
}

void declareArmatureFileSettings() { declareSettings({&kScrambleKey}); }

// The library's list: this file is the one with settings.
void registerStudioArmature() { declareArmatureFileSettings(); }

} // namespace engine::extension

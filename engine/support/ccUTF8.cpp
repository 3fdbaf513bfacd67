/*
 * Handles zero-terminated UTF-16 text, as raw arrays or as vectors without the terminator, and
 * converts it to and from UTF-8. The converters return buffers made with new[], which the caller
 * frees with delete[]; null input or a failed conversion gives null and leaves *length unwritten.
 */
#include "support/ccUTF8.h"

#include "support/ConvertUTF/ConvertUTF.h"

#include <cstring>
#include <string>

namespace engine {

int cc_wcslen(const unsigned short* str) {
    int length = 0;
    while (str[length] != 0) {
        ++length;
    }
    return length;
}

bool isspace_unicode(unsigned short ch) {
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

void cc_utf8_trim_ws(std::vector<unsigned short>* str) {
    size_t keep = str->size();
    while (keep > 0 && isspace_unicode((*str)[keep - 1])) {
        --keep;
    }
    str->resize(keep);
}

int cc_utf8_find_last_not_char(const std::vector<unsigned short>& str, unsigned short c) {
    // The signed index lets an empty vector start at -1 and skip the loop.
    for (int i = static_cast<int>(str.size()) - 1; i >= 0; --i) {
        if (str[static_cast<size_t>(i)] != c) {
            return i;
        }
    }
    return -1;
}

void cc_utf8_trim_from(std::vector<unsigned short>* str, int index) {
    // An index of -1 or past the end changes nothing; otherwise the unit at index is dropped too.
    if (index < 0 || static_cast<size_t>(index) >= str->size()) {
        return;
    }
    str->erase(str->begin() + index, str->end());
}

std::vector<unsigned short> cc_utf16_vec_from_utf16_str(const unsigned short* str) {
    return std::vector<unsigned short>(str, str + cc_wcslen(str));
}

unsigned short* cc_utf8_to_utf16(const char* str_old, int* length) {
    if (str_old == nullptr) {
        return nullptr;
    }
    const size_t byteLength = std::strlen(str_old);
    // No UTF-8 byte yields more than one unit.
    auto* result = new unsigned short[byteLength + 1]();
    if (byteLength > 0) {
        // The converter moves resultPtr past what it wrote, so result keeps the start for
        // returning and freeing.
        char* resultPtr = reinterpret_cast<char*>(result);
        const UTF8* errorPtr = nullptr;
        if (!llvm::ConvertUTF8toWide(2, std::string(str_old, byteLength), resultPtr, errorPtr)) {
            delete[] result;
            return nullptr;
        }
    }
    // The buffer was zero-filled with one unit to spare, so the text is terminated and cc_wcslen
    // can count it.
    if (length != nullptr) {
        *length = cc_wcslen(result);
    }
    return result;
}

char* cc_utf16_to_utf8(const unsigned short* str, int* length) {
    if (str == nullptr) {
        return nullptr;
    }
    const int units = cc_wcslen(str);
    std::u16string utf16(str, str + units);
    std::string utf8;
    if (!utf16.empty() && !llvm::convertUTF16ToUTF8String(utf16, utf8)) {
        return nullptr;
    }
    auto* result = new char[utf8.size() + 1];
    std::memcpy(result, utf8.data(), utf8.size());
    result[utf8.size()] = '\0';
    // The length counts UTF-8 bytes without the terminator, not characters.
    if (length != nullptr) {
        *length = static_cast<int>(utf8.size());
    }
    return result;
}

} // namespace engine

// Fuzz target: outside bytes read as text by the script host's decode (an
// answer's body, a file getStringFromFile reads), with the offset of the
// first byte that starts no valid sequence. Bytes it calls UTF-8 come back
// whole when the text is written as UTF-8 again; for others, the bytes
// before the offset are UTF-8 and read as the start of the text, and the
// sequence at the offset is malformed whatever came before it.
#include "FuzzSupport.h"

#include "js_manual_conversions.h"

#include <string>

using namespace engine;

namespace {

// UTF-16 written as UTF-8, unpaired surrogates as U+FFFD.
std::string encoded(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialiseLimits();
    const char* bytes = reinterpret_cast<const char*>(data);
    size_t invalid = 0;
    const std::u16string text = utf8_bytes_to_utf16(bytes, size, &invalid);
    fuzz::require(invalid <= size);
    if (invalid == size) {
        fuzz::require(encoded(text) == std::string(bytes, size));
        return 0;
    }
    size_t prefixInvalid = 0;
    const std::u16string prefix = utf8_bytes_to_utf16(bytes, invalid, &prefixInvalid);
    fuzz::require(prefixInvalid == invalid);
    fuzz::require(encoded(prefix) == std::string(bytes, invalid));
    fuzz::require(text.compare(0, prefix.size(), prefix) == 0);
    fuzz::require(text.size() > prefix.size() && text[prefix.size()] == u'\uFFFD');
    size_t restInvalid = size;
    (void)utf8_bytes_to_utf16(bytes + invalid, size - invalid, &restInvalid);
    fuzz::require(restInvalid == 0);
    return 0;
}

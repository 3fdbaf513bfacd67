// Conversion between UTF-8, UTF-16 and UTF-32 by the standard definitions
// (RFC 3629 well-formedness for UTF-8: no overlong forms, no encoded
// surrogates, nothing above U+10FFFF, no five- or six-byte forms).
//
// Each conversion advances a source and a target cursor character by
// character. On any status but conversionSucceeded the source cursor is left
// at the start of the character that stopped it and the target cursor after
// the last unit written. No conversion reads or writes outside its ranges.
#pragma once

#include <string>

using UTF32 = unsigned int;
using UTF16 = unsigned short;
using UTF8 = unsigned char;

enum ConversionStatus {
    conversionSucceeded = 0,
    // The source ends inside a character.
    sourceIncomplete = 1,
    // No room for the next character.
    targetExhausted = 2,
    // An ill-formed sequence; in strict mode also an unpaired surrogate.
    sourceMalformed = 3,
};

enum ConversionFlags {
    conversionStrict = 0,
    conversionLenient = 1,
};

// UTF-8 errors are refused in both modes. A decoded surrogate or a value above
// U+10FFFF cannot come out of well-formed UTF-8; lenient mode would give
// U+FFFD for them.
ConversionStatus ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, ConversionFlags flags);
ConversionStatus ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, ConversionFlags flags);
// Unpaired surrogates: refused in strict mode, encoded alone as three bytes in
// lenient mode. A high surrogate as the last unit is always incomplete.
ConversionStatus ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags);

// Whether the one sequence of that length (1 to 4) at source is well formed,
// its lead byte included; any other length is false.
bool isLegalUTF8(const UTF8* source, int length);
// Walks the range sequence by sequence; false, with the cursor at the
// offending sequence, when one is ill formed or runs past the end.
bool isLegalUTF8String(const UTF8** source, const UTF8* sourceEnd);

namespace llvm {

inline UTF16 SwapByteOrder_16(UTF16 value) {
    return static_cast<UTF16>(((value & 0x00FFu) << 8) | ((value & 0xFF00u) >> 8));
}

// Converts the whole string into the buffer at ResultPtr, which must hold one
// unit of WideCharWidth bytes (1, 2 or 4) per source byte. On success ResultPtr
// moves past the output; on failure ErrorPtr points at the offending source
// sequence and the result is false.
bool ConvertUTF8toWide(unsigned WideCharWidth, const std::string& Source, char*& ResultPtr, const UTF8*& ErrorPtr);

// Strict conversion into the empty string Out. A leading 0xFFFE means the text
// is byte-swapped; a leading byte-order mark never reaches the output. On
// failure Out is left empty.
bool convertUTF16ToUTF8String(const std::u16string& utf16, std::string& Out);

} // namespace llvm

/*
 * Turns UTF-8 into UTF-16 or UTF-32, and UTF-16 into UTF-8, one character per loop turn. The two
 * decoders share nextUtf8, which takes the length from the lead byte, checks that it fits in the
 * source, has isLegalUTF8 judge the bytes and then decodes them; isLegalUTF8String walks by the
 * same rule. The conversions work on local copies of the cursors and store them back at the end,
 * so a stop keeps the output of the characters before it and the caller may go on from there.
 */
#include "support/ConvertUTF/ConvertUTF.h"

namespace {

constexpr UTF32 kReplacementChar = 0xFFFD;
constexpr UTF32 kMaxBmp = 0xFFFF;
constexpr UTF32 kMaxLegalUtf32 = 0x10FFFF;
constexpr UTF32 kHighSurrogateStart = 0xD800;
constexpr UTF32 kHighSurrogateEnd = 0xDBFF;
constexpr UTF32 kLowSurrogateStart = 0xDC00;
constexpr UTF32 kLowSurrogateEnd = 0xDFFF;

// Continuation bytes a lead byte announces (0x80-0xBF: none, so they fail as
// leads; 0xF8 and above announce forms that are never legal).
int trailingBytes(UTF8 lead) {
    if (lead < 0xC0) {
        return 0;
    }
    if (lead < 0xE0) {
        return 1;
    }
    if (lead < 0xF0) {
        return 2;
    }
    if (lead < 0xF8) {
        return 3;
    }
    if (lead < 0xFC) {
        return 4;
    }
    return 5;
}

// The code point of a well-formed sequence of length 1 to 4.
UTF32 decode(const UTF8* s, int length) {
    // Masks drop the marker bits and the payloads are joined in groups of six: E2 82 AC gives
    // 0x2000 | 0x80 | 0x2C = 0x20AC. The bytes are not checked here, so isLegalUTF8 must have
    // passed them.
    switch (length) {
    case 1: return s[0];
    case 2: return (UTF32(s[0] & 0x1F) << 6) | (s[1] & 0x3F);
    case 3: return (UTF32(s[0] & 0x0F) << 12) | (UTF32(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    default: return (UTF32(s[0] & 0x07) << 18) | (UTF32(s[1] & 0x3F) << 12) | (UTF32(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
    }
}

// Reads the next UTF-8 character: conversionSucceeded with ch and length set,
// or the status that stops the conversion.
ConversionStatus nextUtf8(const UTF8* source, const UTF8* sourceEnd, UTF32& ch, int& length) {
    length = trailingBytes(*source) + 1;
    // Must come before isLegalUTF8, which reads as many bytes as the lead announces.
    if (length > sourceEnd - source) {
        return sourceIncomplete;
    }
    if (!isLegalUTF8(source, length)) {
        return sourceMalformed;
    }
    ch = decode(source, length);
    return conversionSucceeded;
}

} // namespace

bool isLegalUTF8(const UTF8* source, int length) {
    // The lead must announce exactly the given length; a length below 1 is refused before a byte
    // is read.
    if (length < 1 || length > 4 || trailingBytes(source[0]) + 1 != length) {
        return false;
    }
    const UTF8 lead = source[0];
    // 0x80 to 0xBF pass the length test as single bytes and are stopped here; 0xC0 and 0xC1 could
    // only spell values below 0x80, and leads above 0xF4 start past U+10FFFF.
    if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4) {
        return false;
    }
    // Starts at the third byte because the range of the second depends on the lead.
    for (int i = 2; i < length; ++i) {
        if (source[i] < 0x80 || source[i] > 0xBF) {
            return false;
        }
    }
    if (length >= 2) {
        const UTF8 second = source[1];
        // After 0xE0 and 0xF0 a lower second byte would be an overlong form (E0 9F BF would be
        // 0x7FF, which fits in two bytes); after 0xED a higher one gives a surrogate, after 0xF4 a
        // value above U+10FFFF.
        switch (lead) {
        case 0xE0: return second >= 0xA0 && second <= 0xBF;
        case 0xED: return second >= 0x80 && second <= 0x9F;
        case 0xF0: return second >= 0x90 && second <= 0xBF;
        case 0xF4: return second >= 0x80 && second <= 0x8F;
        default: return second >= 0x80 && second <= 0xBF;
        }
    }
    return true;
}

bool isLegalUTF8String(const UTF8** source, const UTF8* sourceEnd) {
    // The cursor cannot step over sourceEnd, since a length that does not fit is refused before it
    // is added; so != is enough.
    while (*source != sourceEnd) {
        const int length = trailingBytes(**source) + 1;
        if (length > sourceEnd - *source || !isLegalUTF8(*source, length)) {
            return false;
        }
        *source += length;
    }
    return true;
}

ConversionStatus ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, ConversionFlags flags) {
    ConversionStatus result = conversionSucceeded;
    const UTF8* source = *sourceStart;
    UTF16* target = *targetStart;
    while (source < sourceEnd) {
        UTF32 ch = 0;
        int length = 0;
        result = nextUtf8(source, sourceEnd, ch, length);
        if (result != conversionSucceeded) {
            break;
        }
        if (ch <= kMaxBmp) {
            if (target >= targetEnd) {
                result = targetExhausted;
                break;
            }
            if (ch >= kHighSurrogateStart && ch <= kLowSurrogateEnd) {
                if (flags == conversionStrict) {
                    result = sourceMalformed;
                    break;
                }
                ch = kReplacementChar;
            }
            *target++ = static_cast<UTF16>(ch);
        } else if (ch > kMaxLegalUtf32) {
            if (flags == conversionStrict) {
                result = sourceMalformed;
                break;
            }
            if (target >= targetEnd) {
                result = targetExhausted;
                break;
            }
            *target++ = static_cast<UTF16>(kReplacementChar);
        } else {
            // Room for both units is checked before either is written, so a full target never
            // holds half a pair.
            if (targetEnd - target < 2) {
                result = targetExhausted;
                break;
            }
            // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten,
            // 0x200, give 0xDE00.
            ch -= 0x10000;
            *target++ = static_cast<UTF16>((ch >> 10) + kHighSurrogateStart);
            *target++ = static_cast<UTF16>((ch & 0x3FF) + kLowSurrogateStart);
        }
        // Moved only after the write, so that a break above leaves the cursor at the character
        // that stopped it.
        source += length;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionStatus ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, ConversionFlags flags) {
    ConversionStatus result = conversionSucceeded;
    const UTF8* source = *sourceStart;
    UTF32* target = *targetStart;
    while (source < sourceEnd) {
        UTF32 ch = 0;
        int length = 0;
        result = nextUtf8(source, sourceEnd, ch, length);
        if (result != conversionSucceeded) {
            break;
        }
        if (target >= targetEnd) {
            result = targetExhausted;
            break;
        }
        if ((ch >= kHighSurrogateStart && ch <= kLowSurrogateEnd) || ch > kMaxLegalUtf32) {
            if (flags == conversionStrict) {
                result = sourceMalformed;
                break;
            }
            ch = kReplacementChar;
        }
        *target++ = ch;
        source += length;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionStatus ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags) {
    ConversionStatus result = conversionSucceeded;
    const UTF16* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd) {
        // A pair moves source by two units, so the way back on a stop is this mark.
        const UTF16* start = source;
        UTF32 ch = *source++;
        if (ch >= kHighSurrogateStart && ch <= kHighSurrogateEnd) {
            if (source >= sourceEnd) {
                source = start;
                result = sourceIncomplete;
                break;
            }
            // Looked at, not taken: in lenient mode a unit that is no low surrogate is left for
            // the next turn, and the high one goes on alone.
            const UTF32 low = *source;
            if (low >= kLowSurrogateStart && low <= kLowSurrogateEnd) {
                // D83D DE00 gives 0xF400 + 0x200 + 0x10000 = 0x1F600.
                ch = ((ch - kHighSurrogateStart) << 10) + (low - kLowSurrogateStart) + 0x10000;
                ++source;
            } else if (flags == conversionStrict) {
                source = start;
                result = sourceMalformed;
                break;
            }
        } else if (flags == conversionStrict && ch >= kLowSurrogateStart && ch <= kLowSurrogateEnd) {
            source = start;
            result = sourceMalformed;
            break;
        }

        // A lone surrogate let through in lenient mode falls in the three-byte class; four bytes
        // come only from a joined pair.
        const int bytes = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
        if (targetEnd - target < bytes) {
            source = start;
            result = targetExhausted;
            break;
        }
        switch (bytes) {
        case 1: *target++ = static_cast<UTF8>(ch); break;
        case 2:
            *target++ = static_cast<UTF8>(0xC0 | (ch >> 6));
            *target++ = static_cast<UTF8>(0x80 | (ch & 0x3F));
            break;
        case 3:
            *target++ = static_cast<UTF8>(0xE0 | (ch >> 12));
            *target++ = static_cast<UTF8>(0x80 | ((ch >> 6) & 0x3F));
            *target++ = static_cast<UTF8>(0x80 | (ch & 0x3F));
            break;
        default:
            *target++ = static_cast<UTF8>(0xF0 | (ch >> 18));
            *target++ = static_cast<UTF8>(0x80 | ((ch >> 12) & 0x3F));
            *target++ = static_cast<UTF8>(0x80 | ((ch >> 6) & 0x3F));
            *target++ = static_cast<UTF8>(0x80 | (ch & 0x3F));
            break;
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

// The string-level conversions over the conversion core.
#include "support/ConvertUTF/ConvertUTF.h"

#include "support/Checks.h"

#include <cstring>
#include <vector>

namespace llvm {

bool ConvertUTF8toWide(unsigned WideCharWidth, const std::string& Source, char*& ResultPtr, const UTF8*& ErrorPtr) {
    CCAssertFatal(WideCharWidth == 1 || WideCharWidth == 2 || WideCharWidth == 4, "");
    const UTF8* source = reinterpret_cast<const UTF8*>(Source.data());
    const UTF8* sourceEnd = source + Source.size();
    ConversionStatus result = conversionSucceeded;
    if (WideCharWidth == 1) {
        // The check runs on a copy of the cursor and before the bytes are copied, so a failure
        // leaves the buffer and ResultPtr untouched.
        const UTF8* position = source;
        if (!isLegalUTF8String(&position, sourceEnd)) {
            ErrorPtr = position;
            return false;
        }
        std::memcpy(ResultPtr, Source.data(), Source.size());
        ResultPtr += Source.size();
        return true;
    }
    if (WideCharWidth == 2) {
        UTF16* target = reinterpret_cast<UTF16*>(ResultPtr);
        // The bound counts units, not bytes: target is already typed, so Source.size() leaves one
        // unit per source byte.
        result = ConvertUTF8toUTF16(&source, sourceEnd, &target, target + Source.size(), conversionStrict);
        if (result == conversionSucceeded) {
            ResultPtr = reinterpret_cast<char*>(target);
        }
    } else {
        UTF32* target = reinterpret_cast<UTF32*>(ResultPtr);
        result = ConvertUTF8toUTF32(&source, sourceEnd, &target, target + Source.size(), conversionStrict);
        if (result == conversionSucceeded) {
            ResultPtr = reinterpret_cast<char*>(target);
        }
    }
    // One unit per source byte always suffices.
    CCAssertFatal(result != targetExhausted, "");
    if (result != conversionSucceeded) {
        // The conversion left source at the sequence it refused.
        ErrorPtr = source;
    }
    return result == conversionSucceeded;
}

bool convertUTF16ToUTF8String(const std::u16string& utf16, std::string& Out) {
    CCAssertFatal(Out.empty(), "");
    if (utf16.empty()) {
        return true;
    }

    std::vector<UTF16> units(utf16.begin(), utf16.end());
    // 0xFFFE is the byte-order mark with its bytes reversed; once the units are swapped it reads
    // 0xFEFF and the test below drops it.
    if (units[0] == 0xFFFE) {
        for (UTF16& unit : units) {
            unit = SwapByteOrder_16(unit);
        }
    }
    const UTF16* source = units.data();
    const UTF16* sourceEnd = source + units.size();
    if (*source == 0xFEFF) {
        ++source;
    }

    // A unit gives at most three bytes, and a pair four from two units, so the target cannot run
    // out.
    Out.resize(units.size() * 4 + 1);
    UTF8* begin = reinterpret_cast<UTF8*>(Out.data());
    UTF8* target = begin;
    ConversionStatus result = ConvertUTF16toUTF8(&source, sourceEnd, &target, begin + Out.size(), conversionStrict);
    if (result != conversionSucceeded) {
        // Out holds the enlarged buffer at this point, so it is emptied for the caller.
        Out.clear();
        return false;
    }
    // A text of nothing but the mark ends here with target at begin, an empty success.
    Out.resize(static_cast<size_t>(target - begin));
    return true;
}

} // namespace llvm

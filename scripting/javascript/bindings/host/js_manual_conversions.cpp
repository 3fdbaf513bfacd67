// The value conversions of numbers and text, and what every family of them
// shares (js_manual_conversions_support.h). The other families: records
// (geometry, colours, grid geometry, font definitions), collections (arrays,
// dictionaries, engine objects), typed arrays, and the C-library
// conversions.
#include "js_manual_conversions.h"

#include "js_manual_conversions_support.h"

#include <js/CharacterEncoding.h>
#include <js/Conversions.h>
#include <js/Exception.h>
#include <js/String.h>
#include <jsapi.h>

#include <algorithm>
#include <cmath>

using namespace engine;
using namespace jsb::conversions;

namespace jsb::conversions {

// ToNumber; a failed conversion leaves no exception behind (conversions
// raise nothing).
bool toNumber(JSContext* cx, JS::HandleValue v, double* out) {
    if (v.isNumber()) {
        *out = v.toNumber();
        return true;
    }
    if (!JS::ToNumber(cx, v, out)) {
        JS_ClearPendingException(cx);
        return false;
    }
    return true;
}

int32_t clampInt32(double d) {
    if (std::isnan(d)) {
        return 0;
    }
    d = std::trunc(d);
    if (d <= -2147483648.0) {
        return INT32_MIN;
    }
    if (d >= 2147483647.0) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(d);
}

uint32_t clampUint32(double d) {
    d = std::trunc(d);
    if (d <= 0) {
        return 0;
    }
    if (d >= 4294967295.0) {
        return UINT32_MAX;
    }
    return static_cast<uint32_t>(d);
}

uint8_t toByte(double d) { return static_cast<uint8_t>(static_cast<uint32_t>(clampInt32(d)) & 0xFF); }

JS::Value num(double d) { return JS::CanonicalizedDoubleValue(d); }

bool stringToUTF8(JSContext* cx, JSString* str, std::string* out) {
    JS::RootedString s(cx, str);
    JS::UniqueChars chars = JS_EncodeStringToUTF8(cx, s);
    if (!chars) {
        JS_ClearPendingException(cx);
        return false;
    }
    out->assign(chars.get());
    return true;
}

bool isArray(JSContext* cx, JS::HandleObject obj) {
    bool array = false;
    if (!JS::IsArrayObject(cx, obj, &array)) {
        JS_ClearPendingException(cx);
        return false;
    }
    return array;
}

} // namespace jsb::conversions

// --- scalars and text ---

bool jsval_to_int32(JSContext* cx, JS::HandleValue v, int32_t* ret) {
    double d;
    if (!toNumber(cx, v, &d) || std::isnan(d)) {
        return false;
    }
    *ret = clampInt32(d);
    return true;
}

bool jsval_to_uint32(JSContext* cx, JS::HandleValue v, uint32_t* ret) {
    double d;
    if (!toNumber(cx, v, &d) || std::isnan(d)) {
        return false;
    }
    *ret = clampUint32(d);
    return true;
}

bool jsval_to_uint16(JSContext* cx, JS::HandleValue v, uint16_t* ret) {
    int32_t i;
    if (!jsval_to_int32(cx, v, &i)) {
        return false;
    }
    *ret = static_cast<uint16_t>(static_cast<uint32_t>(i) & 0xFFFF);
    return true;
}

bool jsval_to_std_string(JSContext* cx, JS::HandleValue v, std::string* ret) {
    if (!v.isString() && !v.isNumber()) {
        return false;
    }
    JSString* str = JS::ToString(cx, v);
    if (!str) {
        JS_ClearPendingException(cx);
        return false;
    }
    return stringToUTF8(cx, str, ret);
}

JS::Value int32_to_jsval(JSContext*, int32_t number) { return JS::Int32Value(number); }

JS::Value uint32_to_jsval(JSContext*, uint32_t number) { return JS::NumberValue(number); }

JS::Value double_to_jsval(JSContext*, double number) { return num(number); }

JS::Value std_string_to_jsval(JSContext* cx, const std::string& text) {
    if (text.empty()) {
        return JS::NullValue();
    }
    JSString* str = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(text.data(), text.size()));
    if (!str) {
        JS_ClearPendingException(cx);
        return JS::NullValue();
    }
    return JS::StringValue(str);
}

JS::Value c_string_to_jsval(JSContext* cx, const char* text, unsigned) {
    if (!text || !*text) {
        return JS::NullValue();
    }
    return std_string_to_jsval(cx, std::string(text));
}

std::u16string utf8_bytes_to_utf16(const char* bytes, size_t length, size_t* firstInvalid) {
    std::u16string out;
    out.reserve(length);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    // The decoder of the Encoding Standard: a lead byte sets how many
    // continuation bytes follow and the range the first of them must be in
    // (which shuts out overlong forms, surrogates and code points past
    // U+10FFFF); a byte out of range ends the sequence with U+FFFD and is
    // read again as the start of the next.
    uint32_t codePoint = 0;
    int needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    size_t sequenceStart = 0;
    size_t invalid = length;
    auto replace = [&](size_t at) {
        invalid = std::min(invalid, at);
        out.push_back(u'\uFFFD');
    };
    auto emit = [&out](uint32_t c) {
        if (c > 0xFFFF) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    };
    for (size_t i = 0; i < length;) {
        const unsigned char b = in[i];
        if (needed == 0) {
            sequenceStart = i++;
            if (b < 0x80) {
                emit(b);
            } else if (b >= 0xC2 && b <= 0xDF) {
                needed = 1;
                codePoint = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                lower = b == 0xE0 ? 0xA0 : 0x80;
                upper = b == 0xED ? 0x9F : 0xBF;
                needed = 2;
                codePoint = b & 0x0F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                lower = b == 0xF0 ? 0x90 : 0x80;
                upper = b == 0xF4 ? 0x8F : 0xBF;
                needed = 3;
                codePoint = b & 0x07;
            } else {
                replace(sequenceStart);
            }
            continue;
        }
        if (b < lower || b > upper) {
            needed = 0;
            lower = 0x80;
            upper = 0xBF;
            replace(sequenceStart); // b is not consumed: it starts what comes next
            continue;
        }
        ++i;
        lower = 0x80;
        upper = 0xBF;
        codePoint = (codePoint << 6) | (b & 0x3F);
        if (--needed == 0) {
            emit(codePoint);
        }
    }
    if (needed != 0) {
        replace(sequenceStart); // cut off at the end
    }
    if (firstInvalid) {
        *firstInvalid = invalid;
    }
    return out;
}

JSString* utf8_bytes_to_jsstring(JSContext* cx, const char* bytes, size_t length) {
    const std::u16string text = utf8_bytes_to_utf16(bytes, length);
    return JS_NewUCStringCopyN(cx, text.data(), text.size());
}

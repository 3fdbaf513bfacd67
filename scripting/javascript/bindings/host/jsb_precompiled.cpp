// The ".jsc" container: writing, header checks and decoding.
#include "jsb_precompiled.h"

#include <js/BuildId.h>
#include <js/CompileOptions.h>
#include <js/Exception.h>
#include <js/SourceText.h>
#include <js/Transcoding.h>
#include <js/experimental/JSStencil.h>
#include <jsapi.h>

#include <cstring>

namespace {

constexpr char kMagic[4] = {'V', 'J', 'S', 'C'};

} // namespace

// Works by shifts, so the result does not depend on the machine's byte order: v = 0x1234 with
// bytes = 2 writes 0x34, then 0x12. Bits of v above the given width are dropped without notice,
// and p must have room for all the bytes.
void jsb_put_le(uint8_t* p, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

uint64_t jsb_get_le(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        // The widening comes before the shift; a byte promoted to int could not be shifted by 32
        // or more, as an 8-byte field needs.
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    }
    return v;
}

// Built once and used by both the writer and the header check, so the two agree within a process.
// A new format version or engine version changes the string, which makes older containers fail the
// comparison.
const std::string& jsb_precompiled_build_id() {
    static const std::string id =
        std::string("velmo-jsc-") + std::to_string(kPrecompiledFormatVersion) + "-" + JS_GetImplementationVersion();
    return id;
}

std::string jsb_precompiled_name(const std::string& path) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return path + ".jsc";
    }
    return path.substr(0, dot) + ".jsc";
}

bool jsb_encode_precompiled(JSContext* cx, const char* source, size_t length, const char* fileName,
                            std::vector<uint8_t>* out) {
    JS::CompileOptions options(cx);
    options.setFileAndLine(fileName, 1);
    JS::SourceText<mozilla::Utf8Unit> text;
    // Borrowed means the text does not copy the source, so the caller's buffer must stay alive
    // through the compile.
    if (!text.init(cx, source, length, JS::SourceOwnership::Borrowed)) {
        return false;
    }
    RefPtr<JS::Stencil> stencil = JS::CompileGlobalScriptToStencil(cx, options, text);
    if (!stencil) {
        return false;
    }
    JS::TranscodeBuffer buffer;
    if (JS::EncodeStencil(cx, stencil, buffer) != JS::TranscodeResult::Ok) {
        return false;
    }
    const std::string& id = jsb_precompiled_build_id();
    // Magic, version and id length take 12 bytes, then come the id and the 8-byte stencil length:
    // an id of 20 characters gives a 40-byte header.
    const size_t header = 4 + 4 + 4 + id.size() + 8;
    out->assign(header + buffer.length(), 0);
    uint8_t* p = out->data();
    std::memcpy(p, kMagic, 4);
    jsb_put_le(p + 4, kPrecompiledFormatVersion, 4);
    jsb_put_le(p + 8, id.size(), 4);
    std::memcpy(p + 12, id.data(), id.size());
    jsb_put_le(p + 12 + id.size(), buffer.length(), 8);
    if (buffer.length() > 0) {
        std::memcpy(p + header, buffer.begin(), buffer.length());
    }
    return true;
}

bool jsb_parse_precompiled_header(const uint8_t* data, size_t size, size_t* stencilOffset, size_t* stencilLength) {
    const std::string& id = jsb_precompiled_build_id();
    // The size test comes before any field is read and also keeps the later size - 12 from
    // wrapping round.
    if (!data || size < 12 || std::memcmp(data, kMagic, 4) != 0) {
        return false;
    }
    if (jsb_get_le(data + 4, 4) != kPrecompiledFormatVersion) {
        return false;
    }
    uint64_t idLength = jsb_get_le(data + 8, 4);
    // The stored length must equal our own id's length before it is used for anything, and the
    // file must still hold the id plus the 8-byte stencil length.
    if (idLength != id.size() || size - 12 < idLength + 8) {
        return false;
    }
    if (std::memcmp(data + 12, id.data(), id.size()) != 0) {
        return false;
    }
    size_t offset = 12 + id.size();
    uint64_t length = jsb_get_le(data + offset, 8);
    offset += 8;
    // Compared by subtraction, so a huge stored length cannot overflow a sum. With size 100 and
    // offset 40, lengths 1 to 60 pass; bytes left over after the stencil are tolerated.
    if (length == 0 || length > size - offset) {
        return false;
    }
    *stencilOffset = offset;
    *stencilLength = static_cast<size_t>(length);
    return true;
}

JSScript* jsb_decode_precompiled(JSContext* cx, const uint8_t* data, size_t size, const char* fileName) {
    size_t offset = 0;
    size_t length = 0;
    if (!jsb_parse_precompiled_header(data, size, &offset, &length)) {
        return nullptr;
    }
    // The decoder wants aligned bytes; a fresh vector's storage is.
    std::vector<uint8_t> aligned(data + offset, data + offset + length);
    JS::CompileOptions options(cx);
    options.setFileAndLine(fileName, 1);
    JS::DecodeOptions decodeOptions(options);
    JS::TranscodeRange range(aligned.data(), aligned.size());
    JS::Stencil* raw = nullptr;
    JS::TranscodeResult result = JS::DecodeStencil(cx, decodeOptions, range, &raw);
    if (result != JS::TranscodeResult::Ok || !raw) {
        // A failed decode is reported by null alone, so a caller can fall back to another source
        // without a stale exception in the context.
        JS_ClearPendingException(cx);
        return nullptr;
    }
    // Takes over the reference the decoder handed out, without adding one, so the stencil is
    // released when this function returns.
    RefPtr<JS::Stencil> stencil = already_AddRefed<JS::Stencil>(raw);
    JS::InstantiateOptions instantiate(options);
    JSScript* script = JS::InstantiateGlobalStencil(cx, instantiate, stencil);
    if (!script) {
        JS_ClearPendingException(cx);
    }
    return script;
}

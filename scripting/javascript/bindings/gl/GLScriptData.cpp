// The byte counts follow the pixel transfer rules of the OpenGL ES 2.0
// standard (pixel storage modes): groups of components (or one packed
// element), rows of row-length groups whose starts are aligned when an
// element is smaller than the alignment, the skips in front.
#include "GLScriptData.h"

#include <cstdio>
#include <cstring>

namespace jsb_gl {

namespace {

// Formats of ES 3 and the extensions Mesa offers, not all in the ES 2 header.
constexpr GLenum kRed = 0x1903;
constexpr GLenum kRG = 0x8227;
constexpr GLenum kRedInteger = 0x8D94;
constexpr GLenum kRGInteger = 0x8228;
constexpr GLenum kRGBInteger = 0x8D98;
constexpr GLenum kRGBAInteger = 0x8D99;
constexpr GLenum kDepthStencil = 0x84F9;
constexpr GLenum kStencilIndex = 0x1901;
constexpr GLenum kBGRA = 0x80E1;
constexpr GLenum kHalfFloat = 0x140B;
constexpr GLenum kHalfFloatOES = 0x8D61;
constexpr GLenum kUnsignedInt248 = 0x84FA;
constexpr GLenum kUnsignedInt2101010Rev = 0x8368;
constexpr GLenum kUnsignedInt10F11F11FRev = 0x8C3B;
constexpr GLenum kUnsignedInt5999Rev = 0x8C3E;
constexpr GLenum kFloat32UnsignedInt248Rev = 0x8DAD;

// GL_PACK_* and GL_UNPACK_* names of ES 3.
constexpr GLenum kPackRowLength = 0x0D02;
constexpr GLenum kPackSkipRows = 0x0D03;
constexpr GLenum kPackSkipPixels = 0x0D04;
constexpr GLenum kUnpackRowLength = 0x0CF2;
constexpr GLenum kUnpackSkipRows = 0x0CF3;
constexpr GLenum kUnpackSkipPixels = 0x0CF4;

constexpr PixelSize kLargest = {16, 1};

unsigned components(GLenum format) {
    switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT:
    case kRed:
    case kRedInteger:
    case kStencilIndex: return 1;
    case GL_LUMINANCE_ALPHA:
    case kRG:
    case kRGInteger:
    case kDepthStencil: return 2;
    case GL_RGB:
    case kRGBInteger: return 3;
    case GL_RGBA:
    case kRGBAInteger:
    case kBGRA: return 4;
    default: return 0;
    }
}

// ES 3 or later: the row length and skips exist and apply.
bool hasRowStore() {
    static int major = 0;
    if (major == 0) {
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        int minor = 0;
        if (version && std::sscanf(version, "OpenGL ES %d.%d", &major, &minor) != 2) {
            major = 3; // not GL ES at all: desktop GL has them
        }
        // No context yet: ask again next time.
    }
    return major >= 3;
}

PixelStore currentStore(GLenum alignment, GLenum rowLength, GLenum skipRows, GLenum skipPixels) {
    PixelStore store;
    glGetIntegerv(alignment, &store.alignment);
    if (hasRowStore()) {
        glGetIntegerv(rowLength, &store.rowLength);
        glGetIntegerv(skipRows, &store.skipRows);
        glGetIntegerv(skipPixels, &store.skipPixels);
    }
    return store;
}

uint64_t saturate(unsigned __int128 value) { return value > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(value); }

} // namespace

PixelSize pixelSize(GLenum format, GLenum type) {
    switch (type) {
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1: return {2, 2};
    case kUnsignedInt248:
    case kUnsignedInt2101010Rev:
    case kUnsignedInt10F11F11FRev:
    case kUnsignedInt5999Rev: return {4, 4};
    case kFloat32UnsignedInt248Rev: return {8, 4};
    default: break;
    }
    unsigned size = 0;
    switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE: size = 1; break;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case kHalfFloat:
    case kHalfFloatOES: size = 2; break;
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT: size = 4; break;
    default: return kLargest;
    }
    unsigned n = components(format);
    if (n == 0) {
        return kLargest;
    }
    return {n * size, size};
}

PixelStore currentPackStore() {
    return currentStore(GL_PACK_ALIGNMENT, kPackRowLength, kPackSkipRows, kPackSkipPixels);
}

PixelStore currentUnpackStore() {
    return currentStore(GL_UNPACK_ALIGNMENT, kUnpackRowLength, kUnpackSkipRows, kUnpackSkipPixels);
}

uint64_t rectangleBytes(int width, int height, GLenum format, GLenum type, const PixelStore& store) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    PixelSize pixel = pixelSize(format, type);
    using Wide = unsigned __int128;
    Wide rowPixels = static_cast<Wide>(store.rowLength > 0 ? store.rowLength : width);
    Wide rowBytes = rowPixels * pixel.group;
    Wide alignment = store.alignment > 0 ? static_cast<Wide>(store.alignment) : 1;
    // Rows start aligned only when an element is smaller than the alignment.
    Wide stride = pixel.element >= alignment ? rowBytes : (rowBytes + alignment - 1) / alignment * alignment;
    Wide skip = static_cast<Wide>(store.skipRows > 0 ? store.skipRows : 0) * stride +
                static_cast<Wide>(store.skipPixels > 0 ? store.skipPixels : 0) * pixel.group;
    Wide last = static_cast<Wide>(width) * pixel.group;
    return saturate(skip + stride * static_cast<Wide>(height - 1) + last);
}

uint64_t indexBytes(int count, GLenum type) {
    if (count <= 0) {
        return 0;
    }
    uint64_t size = type == GL_UNSIGNED_BYTE ? 1 : type == GL_UNSIGNED_SHORT ? 2 : 4;
    return static_cast<uint64_t>(count) * size;
}

std::vector<std::string> splitExtensions(const char* text) {
    std::vector<std::string> names;
    size_t length = std::strlen(text);
    size_t start = 0;
    size_t i = 0;
    while (i <= length) {
        if (i == length || text[i] == ' ' || text[i] == ',') {
            names.emplace_back(text + start, i - start);
            start = i + 1;
            i += 2;
        } else {
            ++i;
        }
    }
    return names;
}

} // namespace jsb_gl

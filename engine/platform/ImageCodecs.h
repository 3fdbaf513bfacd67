// The image codecs behind CCImage on Linux: PNG (libpng), JPEG (libjpeg-turbo)
// and TIFF (libtiff) decoding into RGBA, PNG and JPEG encoding into memory.
// Internal to the image module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::imagecodec {

struct Decoded {
    unsigned char* pixels = nullptr; // width * height * 4 bytes, new[]; the caller owns it
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlphaChannel = false; // the picture carried alpha (then pixels are premultiplied)
    // Set on a refusal for size: the picture's width or height is above the
    // limit (width and height then hold what the file claims).
    bool overMaxDimension = false;
};

enum class Kind { Png, Jpeg, Tiff, Unknown };
Kind sniff(const unsigned char* data, size_t size);

// Each refuses a width or height of 0 or above maxDimension before allocating
// (the latter marked in out.overMaxDimension).
bool decodePng(const unsigned char* data, size_t size, uint32_t maxDimension, Decoded& out);
bool decodeJpeg(const unsigned char* data, size_t size, uint32_t maxDimension, Decoded& out);
bool decodeTiff(const unsigned char* data, size_t size, uint32_t maxDimension, Decoded& out);

// Rows of width * channels bytes (channels 3 = RGB, 4 = RGBA, straight alpha).
bool encodePng(const unsigned char* pixels, uint32_t width, uint32_t height, int channels,
               std::vector<unsigned char>& out);
bool encodeJpeg(const unsigned char* rgb, uint32_t width, uint32_t height, int quality,
                std::vector<unsigned char>& out);

// c * a / 255 rounded to nearest, the premultiplication every decoder uses.
inline unsigned char premultiply(unsigned c, unsigned a) { return static_cast<unsigned char>((c * a + 127) / 255); }

} // namespace engine::imagecodec

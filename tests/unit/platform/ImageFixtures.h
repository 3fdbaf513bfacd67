// Small images written with the codec libraries themselves, so each test knows
// the exact pixels it encoded. Shared by the image tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine::test {

using Bytes = std::vector<unsigned char>;

// samples: rows of width * channels samples (bitDepth 8: one byte each, 16:
// two bytes big-endian). colorType is a PNG colour type.
Bytes makePng(uint32_t width, uint32_t height, int colorType, int bitDepth, const Bytes& samples,
              const Bytes& palette = {}, const Bytes& trns = {}, bool interlaced = false);
struct JpegOptions {
    bool progressive = false;
    unsigned restartInterval = 0; // MCUs between restart markers; 0 none
};
// Grey (components 1), RGB (3) or inverted CMYK (4) samples at quality 100.
Bytes makeJpeg(uint32_t width, uint32_t height, int components, const Bytes& samples, JpegOptions options = {});
// How a TIFF holds its samples (the tags' values as libtiff names them).
struct TiffOptions {
    int photometric = 2; // PHOTOMETRIC_RGB; 0 min-is-white, 1 min-is-black, 3 palette
    int bits = 8;        // 8 or 16
    int extra = 2;       // the kind of a sample past the colours (EXTRASAMPLE_*); -1 no ExtraSamples tag
    uint32_t tileWidth = 0, tileLength = 0; // tiles of that size (multiples of 16); 0 strips
    uint32_t rowsPerStrip = 0;              // 0 one strip
    int orientation = 1;                    // ORIENTATION_TOPLEFT
    bool planes = false;                    // a plane for each sample
    int compression = 1;                    // COMPRESSION_NONE; 8 deflate
    std::vector<uint16_t> colormap = {};    // palette: red, then green, then blue, 2^bits each
};
// samples: rows of width * channels samples as makePng takes them (16 bits
// big-endian); RGB (3) or RGBA (4) by default, uncompressed.
Bytes makeTiff(uint32_t width, uint32_t height, int channels, const Bytes& samples, const TiffOptions& options = {});
Bytes makeWebpLossless(uint32_t width, uint32_t height, const Bytes& rgba);

std::string asString(const Bytes& b);

} // namespace engine::test

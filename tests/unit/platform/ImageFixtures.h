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
// RGB (3) or RGBA with unassociated alpha (4), uncompressed.
Bytes makeTiff(uint32_t width, uint32_t height, int channels, const Bytes& samples);
Bytes makeWebpLossless(uint32_t width, uint32_t height, const Bytes& rgba);

std::string asString(const Bytes& b);

} // namespace engine::test

// PVRTCDecoder: turns one PVRTC level (version 1, 2 or 4 bits per pixel)
// into 8-bit RGBA, for a GL that has no PVRTC format of its own. A level is
// a grid of 64-bit blocks (4 x 4 pixels at 4 bpp, 8 x 4 at 2 bpp) in Morton
// order, at least 2 x 2 blocks even when the level is smaller; each block
// holds two colours and a modulation value per pixel, and the colours are
// spread bilinearly over the neighbouring blocks, wrapping at the edges.
#pragma once

#include <cstdint>

namespace engine {

class PVRTCDecoder {
public:
    // The bytes a level of width x height pixels takes: whole blocks, at
    // least two each way; saturates instead of wrapping.
    static uint64_t levelBytes(uint32_t width, uint32_t height, bool twoBitsPerPixel);

    // Decodes a level into width * height * 4 bytes of RGBA, rows in the
    // order of the data. alpha false: the RGB formats, every pixel opaque.
    // False, with nothing written, when a side is 0 or not a power of two
    // (the Morton order needs both) or the data is shorter than the level.
    static bool decode(const unsigned char* data, uint64_t length, uint32_t width, uint32_t height,
                       bool twoBitsPerPixel, bool alpha, unsigned char* rgba);
};

} // namespace engine

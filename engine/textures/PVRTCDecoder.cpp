// PVRTC version 1 in software. Each 64-bit block is a little-endian word of
// modulation bits followed by a word of colour bits: bit 0 the modulation
// mode, bits 1-15 colour A (RGB554 when bit 15 is set, else ARGB3443), bits
// 16-31 colour B (RGB555 when bit 31 is set, else ARGB3444). The colours are
// widened to 5 bits of RGB and 4 of alpha, centred on their block and
// interpolated bilinearly from the four nearest blocks; each pixel then
// blends A towards B by its modulation weight in eighths, rounding down
// (as the format's own tools decode).
//
// 4 bpp: a 2-bit code per pixel, row by row; mode 0 weighs 0, 3, 5, 8,
// mode 1 (punch-through) 0, 4, 4 with alpha 0, 8.
// 2 bpp: mode 0, one bit per pixel (weight 0 or 8); mode 1, 2-bit codes
// (weights 0, 3, 5, 8) for the pixels whose x + y is even, row by row, and
// the others the rounded mean of their neighbours' weights: all four, or,
// when bit 0 of the modulation word is set, the left and right ones (bit 20
// clear) or those above and below (bit 20 set). Bit 0 is that flag, not
// part of the first code, whose low bit repeats bit 1 (so it is 0 or 3); so
// is bit 20 when the flag is set, and the eleventh code's low bit then
// repeats bit 21.
#include "textures/PVRTCDecoder.h"

#include "support/ccUtils.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {

unsigned int log2Of(uint32_t powerOfTwo) {
    unsigned int n = 0;
    while ((1u << n) < powerOfTwo) {
        ++n;
    }
    return n;
}

// 5 bits of red, green and blue, 4 of alpha.
struct Colour {
    int r, g, b, a;
};

int widen4to5(uint32_t v) { return static_cast<int>((v << 1) | (v >> 3)); }
int widen3to5(uint32_t v) { return static_cast<int>((v << 2) | (v >> 1)); }

Colour colourB(uint32_t bits) {
    if (bits & 0x8000) {
        return {static_cast<int>((bits >> 10) & 31), static_cast<int>((bits >> 5) & 31), static_cast<int>(bits & 31),
                15};
    }
    return {widen4to5((bits >> 8) & 15), widen4to5((bits >> 4) & 15), widen4to5(bits & 15),
            static_cast<int>(((bits >> 12) & 7) << 1)};
}

// bits: the colour word's low half, the mode bit included.
Colour colourA(uint32_t bits) {
    if (bits & 0x8000) {
        return {static_cast<int>((bits >> 10) & 31), static_cast<int>((bits >> 5) & 31), widen4to5((bits >> 1) & 15),
                15};
    }
    return {widen4to5((bits >> 8) & 15), widen4to5((bits >> 4) & 15), widen3to5((bits >> 1) & 7),
            static_cast<int>(((bits >> 12) & 7) << 1)};
}

struct Block {
    uint32_t modulation;
    bool mode;
    // A's red, green, blue, alpha, then B's.
    int colour[8];
};

constexpr uint8_t kWeights[4] = {0, 3, 5, 8};
// The weight of the punch-through code: half-way, and no alpha.
constexpr uint8_t kPunchThrough = 0x10;
// A 2 bpp weight still to be interpolated.
constexpr uint8_t kMissing = 0xFF;

// The code of stored pixel i of a 2 bpp block in the interpolated mode: bits
// 0 and, when bit 0 is set, 20 are flags, and the codes holding them take
// their high bit twice.
uint32_t storedCode(uint32_t modulation, uint32_t i) {
    const uint32_t code = (modulation >> (2 * i)) & 3;
    if (i == 0 || (i == 10 && (modulation & 1) != 0)) {
        return (code >> 1) * 3;
    }
    return code;
}

// The level's blocks in grid order, and the modulation weight of every
// pixel of the whole grid (0..8, or kPunchThrough).
class Level {
public:
    Level(const unsigned char* data, uint32_t blocksWide, uint32_t blocksHigh, bool twoBitsPerPixel)
        : m_blocksWide(blocksWide), m_blocksHigh(blocksHigh), m_blockWidth(twoBitsPerPixel ? 8 : 4),
          m_blocks(static_cast<size_t>(blocksWide) * blocksHigh),
          m_weights(static_cast<size_t>(blocksWide) * m_blockWidth * blocksHigh * 4) {
        // Morton order within squares of the shorter side, the squares one
        // after the other along the longer side: y takes the even bits.
        const uint32_t side = std::min(blocksWide, blocksHigh);
        const unsigned int sideBits = log2Of(side);
        bool interpolated = false;
        for (uint32_t y = 0; y < blocksHigh; ++y) {
            for (uint32_t x = 0; x < blocksWide; ++x) {
                uint64_t index = 0;
                for (unsigned int bit = 0; bit < sideBits; ++bit) {
                    index |= static_cast<uint64_t>((y >> bit) & 1) << (2 * bit);
                    index |= static_cast<uint64_t>((x >> bit) & 1) << (2 * bit + 1);
                }
                index |= static_cast<uint64_t>((blocksWide > blocksHigh ? x : y) >> sideBits) << (2 * sideBits);
                const unsigned char* p = data + index * 8;
                const uint32_t colours = le32(p + 4);
                const Colour a = colourA(colours & 0xFFFF), b = colourB(colours >> 16);
                Block& block = m_blocks[static_cast<size_t>(y) * blocksWide + x];
                block = Block{le32(p), (colours & 1) != 0, {a.r, a.g, a.b, a.a, b.r, b.g, b.b, b.a}};
                fillWeights(block, x, y, twoBitsPerPixel);
                interpolated = interpolated || (twoBitsPerPixel && block.mode);
            }
        }
        if (interpolated) {
            interpolateWeights();
        }
    }

    uint32_t pixelsWide() const { return m_blocksWide * m_blockWidth; }
    uint32_t pixelsHigh() const { return m_blocksHigh * 4; }
    const Block& blockAt(uint32_t bx, uint32_t by) const {
        return m_blocks[static_cast<size_t>(by % m_blocksHigh) * m_blocksWide + bx % m_blocksWide];
    }
    uint8_t weight(uint32_t x, uint32_t y) const { return m_weights[static_cast<size_t>(y) * pixelsWide() + x]; }

private:
    uint8_t& weightAt(uint32_t x, uint32_t y) { return m_weights[static_cast<size_t>(y) * pixelsWide() + x]; }

    void fillWeights(const Block& block, uint32_t bx, uint32_t by, bool twoBitsPerPixel) {
        for (uint32_t ly = 0; ly < 4; ++ly) {
            for (uint32_t lx = 0; lx < m_blockWidth; ++lx) {
                uint8_t w;
                if (!twoBitsPerPixel) {
                    const uint32_t code = (block.modulation >> (2 * (ly * 4 + lx))) & 3;
                    w = !block.mode ? kWeights[code] : code == 0 ? 0 : code == 3 ? 8 : code == 2 ? kPunchThrough : 4;
                } else if (!block.mode) {
                    w = (block.modulation >> (ly * 8 + lx)) & 1 ? 8 : 0;
                } else if (((lx + ly) & 1) == 0) {
                    w = kWeights[storedCode(block.modulation, ly * 4 + lx / 2)];
                } else {
                    w = kMissing;
                }
                weightAt(bx * m_blockWidth + lx, by * 4 + ly) = w;
            }
        }
    }

    // The missing values' neighbours are never missing: the blocks are of
    // even sizes, so x + y of a neighbour is even, or its block is direct.
    void interpolateWeights() {
        const uint32_t w = pixelsWide(), h = pixelsHigh();
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                uint8_t& value = weightAt(x, y);
                if (value != kMissing) {
                    continue;
                }
                const uint32_t modulation = blockAt(x / m_blockWidth, y / 4).modulation;
                const int left = weight(x == 0 ? w - 1 : x - 1, y), right = weight(x + 1 == w ? 0 : x + 1, y);
                const int up = weight(x, y == 0 ? h - 1 : y - 1), down = weight(x, y + 1 == h ? 0 : y + 1);
                if ((modulation & 1) == 0) {
                    value = static_cast<uint8_t>((left + right + up + down + 2) >> 2);
                } else if ((modulation & (1u << 20)) == 0) {
                    value = static_cast<uint8_t>((left + right + 1) >> 1);
                } else {
                    value = static_cast<uint8_t>((up + down + 1) >> 1);
                }
            }
        }
    }

    uint32_t m_blocksWide;
    uint32_t m_blocksHigh;
    uint32_t m_blockWidth;
    std::vector<Block> m_blocks;
    std::vector<uint8_t> m_weights;
};

} // namespace

uint64_t PVRTCDecoder::levelBytes(uint32_t width, uint32_t height, bool twoBitsPerPixel) {
    const uint64_t blocksWide = std::max<uint64_t>(width / (twoBitsPerPixel ? 8 : 4), 2);
    const uint64_t blocksHigh = std::max<uint64_t>(height / 4, 2);
    // Both at most 2^30: the product fits.
    return blocksWide * blocksHigh * 8;
}

bool PVRTCDecoder::decode(const unsigned char* data, uint64_t length, uint32_t width, uint32_t height,
                          bool twoBitsPerPixel, bool alpha, unsigned char* rgba) {
    if (data == nullptr || rgba == nullptr || !isPowerOfTwo(width) || !isPowerOfTwo(height) ||
        length < levelBytes(width, height, twoBitsPerPixel)) {
        return false;
    }
    const uint32_t bw = twoBitsPerPixel ? 8 : 4;
    const uint32_t blocksWide = std::max<uint32_t>(width / bw, 2), blocksHigh = std::max<uint32_t>(height / 4, 2);
    const Level level(data, blocksWide, blocksHigh, twoBitsPerPixel);
    // The interpolated sums carry 4 (4 bpp) or 5 (2 bpp) bits of fraction.
    const int fraction = twoBitsPerPixel ? 5 : 4;
    const uint32_t gridWide = level.pixelsWide(), gridHigh = level.pixelsHigh();
    // One cell at a time: the pixels between the centres of four blocks,
    // (bx, by) to (bx + 1, by + 1), wrapping at the grid's edges.
    for (uint32_t by = 0; by < blocksHigh; ++by) {
        for (uint32_t bx = 0; bx < blocksWide; ++bx) {
            const int* p = level.blockAt(bx, by).colour;
            const int* q = level.blockAt(bx + 1, by).colour;
            const int* r = level.blockAt(bx, by + 1).colour;
            const int* s = level.blockAt(bx + 1, by + 1).colour;
            for (uint32_t v = 0; v < 4; ++v) {
                uint32_t y = by * 4 + 2 + v;
                y = y >= gridHigh ? y - gridHigh : y;
                if (y >= height) {
                    continue;
                }
                for (uint32_t u = 0; u < bw; ++u) {
                    uint32_t x = bx * bw + bw / 2 + u;
                    x = x >= gridWide ? x - gridWide : x;
                    if (x >= width) {
                        continue;
                    }
                    const int wp = static_cast<int>((bw - u) * (4 - v)), wq = static_cast<int>(u * (4 - v));
                    const int wr = static_cast<int>((bw - u) * v), ws = static_cast<int>(u * v);
                    int mixed[8];
                    for (int c = 0; c < 8; ++c) {
                        mixed[c] = p[c] * wp + q[c] * wq + r[c] * wr + s[c] * ws;
                    }
                    // Widened to 8 bits: colours from 5 bits, alpha from 4.
                    for (int c : {0, 1, 2, 4, 5, 6}) {
                        mixed[c] = (mixed[c] >> (fraction - 3)) + (mixed[c] >> (fraction + 2));
                    }
                    for (int c : {3, 7}) {
                        mixed[c] = (mixed[c] >> (fraction - 4)) + (mixed[c] >> fraction);
                    }
                    int weight = level.weight(x, y);
                    const bool punched = weight == kPunchThrough;
                    if (punched) {
                        weight = 4;
                    }
                    unsigned char* out = rgba + (static_cast<size_t>(y) * width + x) * 4;
                    for (int c = 0; c < 4; ++c) {
                        out[c] = static_cast<unsigned char>((mixed[c] * (8 - weight) + mixed[c + 4] * weight) >> 3);
                    }
                    if (!alpha) {
                        out[3] = 255;
                    } else if (punched) {
                        out[3] = 0;
                    }
                }
            }
        }
    }
    return true;
}

} // namespace engine

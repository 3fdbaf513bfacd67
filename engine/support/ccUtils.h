// Small numeric helpers.
#pragma once

#include <cstdint>

namespace engine {

// The smallest power of two not below x, in 32 bits: 0 -> 0, 3 -> 4,
// 1025 -> 2048; inputs above 2^31 give 0.
inline uint32_t ccNextPOT(uint32_t x) {
    x = x - 1;
    x = x | (x >> 1);
    x = x | (x >> 2);
    x = x | (x >> 4);
    x = x | (x >> 8);
    x = x | (x >> 16);
    return x + 1;
}

inline bool isPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The unsigned 32-bit word stored little-endian at p.
inline uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace engine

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

} // namespace engine

// The C library's process-wide generator behind the engine's two calls.
#include "support/ccRandom.h"

#include <cstdlib>

namespace engine {

int ccRandom() { return std::rand(); }

void ccSeedRandom(unsigned int seed) { std::srand(seed); }

} // namespace engine

// The process-wide random generator the effects share: the C library's rand
// and srand, reached only through here, so that every user (grid effects,
// tile shuffles, particles) draws from one sequence and a seed given by one
// of them fixes what the others draw next. Main thread only.
#pragma once

namespace engine {

// The next number of the C library's sequence, 0 to RAND_MAX.
int ccRandom();

// Restarts the C library's sequence from seed.
void ccSeedRandom(unsigned int seed);

} // namespace engine

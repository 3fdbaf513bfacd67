// Shared set-up of the fuzz targets: the inflate limit lowered so an input
// cannot make a target allocate for long (images keep the product's own
// dimension limit, which is what must hold), and a memory file for readers
// that take a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine::fuzz {

// Sets the inflate limit low; once per process, or again after a target
// reset the settings.
void initialiseLimits(bool again = false);
// A path whose content is exactly the given bytes (a memory file reopened by
// its /proc name), valid until the next call.
std::string memoryFile(const uint8_t* data, size_t size);

} // namespace engine::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

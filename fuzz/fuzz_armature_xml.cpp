// Fuzz target: the armature XML reader over any text, as a downloaded
// character file could hold it once unpacked, and a walk over every record it
// registered.
#include "ArmatureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return engine::fuzz::fuzzArmatureText(data, size, false);
}

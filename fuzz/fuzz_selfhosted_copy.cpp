// Fuzz target: a saved copy of the script engine's built-in code, read as a
// start reads it (header, build, payload length and CRC-32), for this build
// and for the build the input names, so that inputs reach the length and CRC
// checks.
#include "FuzzSupport.h"

#include "jsb_precompiled.h"
#include "jsb_selfhosted_cache.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t offset = 0;
    size_t length = 0;
    if (jsb_internal::selfHostedPayload(data, size, jsb_internal::selfHostedBuild(), &offset, &length) &&
        offset + length != size) {
        std::abort();
    }
    if (size >= 12) {
        const auto named = static_cast<size_t>(jsb_get_le(data + 8, 4));
        if (named <= size - 12) {
            const std::string build(reinterpret_cast<const char*>(data + 12), named);
            if (jsb_internal::selfHostedPayload(data, size, build, &offset, &length) &&
                (offset + length != size || length == 0)) {
                std::abort();
            }
        }
    }
    return 0;
}

// Base64 in the standard alphabet of RFC 4648, the process's one codec:
// decoding for tile-map layer data and embedded particle images, where bytes
// outside the alphabet are skipped, the first "=" ends the text and an
// unpadded final group is dropped; encoding for what the client sends (the
// shell's uploads), padded with "=".
#pragma once

#include <cstddef>
#include <string>

namespace engine {

// The text of length bytes: 4 * ceil(length / 3) characters.
std::string base64Encode(const unsigned char* input, size_t length);

// Decodes into output, which holds at least inputLength * 3 / 4 + 1 bytes, and
// stores the decoded length in every case. Returns the error count: 1 when an
// "=" follows a single pending character, else 0.
int _base64Decode(const unsigned char* input, unsigned int inputLength, unsigned char* output,
                  unsigned int* outputLength);

// Decodes into a new buffer (free with delete[]) stored in *out and returns the
// decoded length; on an error *out is null and the result 0.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

} // namespace engine

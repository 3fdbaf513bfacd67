// In-memory gzip streams (RFC 1952) for the game-server socket and the code
// upload: compression of a whole text and strict inflation of one stream.
#pragma once

#include <cstddef>
#include <string>

// Compresses data into output; *outputLength carries the capacity in and the
// compressed length out (written only on success). 0 on success, -1 for
// empty input or a zlib failure, or the count of input bytes left over when
// the capacity was too small.
int gzcompress(const unsigned char* data, size_t length, unsigned char* output, size_t* outputLength);

// Inflates one gzip stream into output, with the same length convention. 0 on
// success, -1 on a zlib failure (corrupt data included), -2 when input is left
// over: bytes after the stream's end, or an output that filled up (so a
// text must be shorter than the capacity). Input that ends before the
// stream's end is a failure (-1): a cut stream is not a shorter text.
int gzdecompress(const unsigned char* data, size_t length, unsigned char* output, size_t* outputLength);

// The same rule into a string that grows as needed up to capacity bytes, so a
// large limit costs only what the text needs. *filled, when given, says
// whether a -2 came from an output that filled up.
int gzdecompressToString(const unsigned char* data, size_t length, size_t capacity, std::string& output,
                         bool* filled = nullptr);

// Fuzz target: what the game server sends, read as the socket's receive
// loop reads it: a run of frames (4-byte big-endian length counting itself,
// then a gzip stream), each checked against the frame limit and inflated
// under the socket's message limit.
#include "FuzzSupport.h"

#include "GzipFunctions.h"
#include "HSocket.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::initialiseLimits();
    const size_t capacity = static_cast<size_t>(HSocket::kDefaultMaxMessageBytes) + 1;
    size_t at = 0;
    while (size - at >= 4) {
        uint32_t length = (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) | (uint32_t(data[at + 2]) << 8) |
                          uint32_t(data[at + 3]);
        at += 4;
        if (length == 0) {
            continue;
        }
        if (length > HSocket::kMaxFrameLength || length <= 4 || length - 4 > size - at) {
            return 0; // the connection would end here
        }
        std::string text;
        if (gzdecompressToString(data + at, length - 4, capacity, text) != 0) {
            return 0; // a refused frame ends the connection
        }
        at += length - 4;
    }
    return 0;
}

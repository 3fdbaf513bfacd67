// In-memory inflating of zlib and gzip data. The file readers and the CCZ
// encryption live in ZipUtilsFile.cpp.
#include "platform/zip_support/ZipUtils.h"

#include "platform/CCCommon.h"
#include "platform/RenderRegistration.h"
#include "support/Settings.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <zlib.h>

namespace engine {

namespace {
constexpr unsigned int kDefaultHint = 256 * 1024;
// 15 window bits, plus 32: detect a zlib or gzip header.
constexpr int kWindowBitsAutoDetect = 15 + 32;
// Downloaded data and files must not inflate without bound; the gzip and
// CCZ file reader reads the same declaration.
const IntSetting kInflateMaxBytes("zip.inflate_max_bytes", 256ll * 1024 * 1024, 1, UINT_MAX);
} // namespace

uint64_t ZipUtils::inflateMaxBytes() { return static_cast<uint64_t>(kInflateMaxBytes.value()); }

int ZipUtils::ccInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                      unsigned int* outLength, unsigned int outLengthHint) {
    // A zero hint would never grow by doubling.
    unsigned int bufferSize = outLengthHint > 0 ? outLengthHint : 1;
    *out = static_cast<unsigned char*>(std::malloc(bufferSize));
    if (*out == nullptr) {
        return Z_MEM_ERROR;
    }

    z_stream stream = {};
    stream.next_in = in;
    stream.avail_in = inLength;
    stream.next_out = *out;
    stream.avail_out = bufferSize;

    int err = inflateInit2(&stream, kWindowBitsAutoDetect);
    if (err != Z_OK) {
        return err;
    }
    const uint64_t limit = inflateMaxBytes();

    while (true) {
        err = inflate(&stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END) {
            break;
        }
        switch (err) {
        case Z_NEED_DICT: err = Z_DATA_ERROR; [[fallthrough]];
        case Z_DATA_ERROR:
        case Z_MEM_ERROR:
        case Z_STREAM_ERROR: inflateEnd(&stream); return err;
        default: break;
        }

        if (stream.avail_out > 0) {
            // Room was left, so inflate stopped for want of input: the data
            // ends before its stream does. Growing would never help.
            inflateEnd(&stream);
            return Z_DATA_ERROR;
        }

        // The buffer is full: double it, up to the limit (which never
        // passes the reach of the 32-bit length).
        const uint64_t newSize = std::min<uint64_t>(uint64_t(bufferSize) * 2, limit);
        if (newSize <= bufferSize) {
            CCLog("ZipUtils: inflated data larger than %llu bytes (the %s setting)",
                  static_cast<unsigned long long>(limit), kInflateMaxBytes.key());
            inflateEnd(&stream);
            return Z_MEM_ERROR;
        }
        auto* grown = static_cast<unsigned char*>(std::realloc(*out, newSize));
        if (grown == nullptr) {
            CCLog("engine: ZipUtils: realloc failed");
            inflateEnd(&stream);
            return Z_MEM_ERROR;
        }
        *out = grown;
        stream.next_out = grown + bufferSize;
        stream.avail_out = static_cast<uInt>(newSize - bufferSize);
        bufferSize = static_cast<unsigned int>(newSize);
    }

    *outLength = bufferSize - stream.avail_out;
    return inflateEnd(&stream);
}

unsigned int ZipUtils::ccInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                               unsigned int outLengthHint) {
    unsigned int outLength = 0;
    int err = ccInflateMemoryWithHint(in, inLength, out, &outLength, outLengthHint);
    if (err != Z_OK || *out == nullptr) {
        if (err == Z_MEM_ERROR) {
            CCLog("engine: ZipUtils: Out of memory while decompressing map data!");
        } else if (err == Z_VERSION_ERROR) {
            CCLog("engine: ZipUtils: Incompatible zlib version!");
        } else if (err == Z_DATA_ERROR) {
            CCLog("engine: ZipUtils: Incorrect zlib compressed data!");
        } else {
            CCLog("engine: ZipUtils: Unknown error while decompressing map data!");
        }
        std::free(*out);
        *out = nullptr;
        outLength = 0;
    }
    return outLength;
}

unsigned int ZipUtils::ccInflateMemory(unsigned char* in, unsigned int inLength, unsigned char** out) {
    return ccInflateMemoryWithHint(in, inLength, out, kDefaultHint);
}

void declareZipSettings() { declareSettings({&kInflateMaxBytes}); }

} // namespace engine

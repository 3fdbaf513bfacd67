/*
 * Compresses and inflates whole buffers in memory with zlib, one gzip stream per call and nothing
 * kept between calls. The loops track two offsets, consumed and written; before a zlib call they
 * point it at the rest of the buffers, and afterwards they advance by what it used. gzcompress
 * feeds all its input first and then finishes the stream in a second loop. gzdecompress only wraps
 * gzdecompressToString, which holds the rules for cut, trailing and oversized data. Once a stream
 * is initialised, each return path ends it, which frees zlib's memory.
 */
#include "GzipFunctions.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// zlib counts in uInt; feed larger buffers in slices.
constexpr size_t kSlice = UINT_MAX;

// With a 32-bit uInt, 5 GiB left gives a slice of 4294967295 bytes, and the remaining 1073741825
// follow in a later round.
uInt sliceOf(size_t n) { return static_cast<uInt>(std::min(n, kSlice)); }

} // namespace

int gzcompress(const unsigned char* data, size_t length, unsigned char* output, size_t* outputLength) {
    if (!data || length == 0 || !output || !outputLength) {
        return -1;
    }
    z_stream stream{};
    // 31 is a window of 15 bits plus 16, which makes zlib write a gzip header and trailer instead
    // of its own format.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return -1;
    }
    const size_t capacity = *outputLength;
    size_t consumed = 0;
    size_t written = 0;
    while (consumed < length && written < capacity) {
        stream.next_in = const_cast<Bytef*>(data + consumed);
        stream.avail_in = sliceOf(length - consumed);
        stream.next_out = output + written;
        stream.avail_out = sliceOf(capacity - written);
        uInt inBefore = stream.avail_in;
        uInt outBefore = stream.avail_out;
        // Taking all input does not mean all output is written: zlib may still hold data, which
        // the finishing loop below brings out.
        if (deflate(&stream, Z_NO_FLUSH) == Z_STREAM_ERROR) {
            deflateEnd(&stream);
            return -1;
        }
        consumed += inBefore - stream.avail_in;
        written += outBefore - stream.avail_out;
    }
    if (consumed < length) {
        deflateEnd(&stream);
        // With 300 of 1000 bytes taken when the output fills, the result is 700. Larger counts are
        // capped to fit an int.
        size_t left = length - consumed;
        return left > INT_MAX ? INT_MAX : static_cast<int>(left);
    }
    int ret = Z_OK;
    for (;;) {
        stream.next_in = nullptr;
        stream.avail_in = 0;
        stream.next_out = output + written;
        stream.avail_out = sliceOf(capacity - written);
        uInt outBefore = stream.avail_out;
        ret = deflate(&stream, Z_FINISH);
        written += outBefore - stream.avail_out;
        // Go on while the call made progress and wants more room.
        if (ret != Z_OK || outBefore == stream.avail_out || written >= capacity) {
            break;
        }
    }
    // Also reached when all input was taken but the compressed end did not fit, so a small
    // capacity can give -1 instead of a count.
    if (ret != Z_STREAM_END) {
        deflateEnd(&stream);
        return -1;
    }
    if (deflateEnd(&stream) != Z_OK) {
        return -1;
    }
    *outputLength = written;
    return 0;
}

int gzdecompressToString(const unsigned char* data, size_t length, size_t capacity, std::string& output, bool* filled) {
    output.clear();
    if (filled) {
        *filled = false;
    }
    // Null with length 0 passes and then counts as a cut stream, giving -1 if capacity is above 0.
    if (!data && length > 0) {
        return -1;
    }
    z_stream stream{};
    if (inflateInit2(&stream, 31) != Z_OK) {
        return -1;
    }
    constexpr size_t kGrowth = 64 * 1024;
    size_t consumed = 0;
    size_t written = 0;
    // A capacity of 0 skips the loop and ends below as a filled output, -2.
    while (written < capacity) {
        if (output.size() == written) {
            // The size starts at 64 KiB and doubles, up to capacity: for 100000 it goes 65536,
            // then 100000. Resizing may move the text, so next_out is set again afterwards.
            output.resize(std::min(capacity, written + std::max(kGrowth, written)));
        }
        stream.next_in = const_cast<Bytef*>(data + consumed);
        stream.avail_in = sliceOf(length - consumed);
        stream.next_out = reinterpret_cast<Bytef*>(output.data() + written);
        stream.avail_out = sliceOf(output.size() - written);
        uInt inBefore = stream.avail_in;
        uInt outBefore = stream.avail_out;
        int ret = inflate(&stream, Z_NO_FLUSH);
        consumed += inBefore - stream.avail_in;
        written += outBefore - stream.avail_out;
        if (ret == Z_STREAM_END) {
            break;
        }
        // All input taken with room left and no stream end: the stream was
        // cut, and what it gave so far is not the text.
        const bool cut = consumed == length && (ret == Z_BUF_ERROR || (ret == Z_OK && stream.avail_out != 0));
        if (ret != Z_OK || cut) {
            inflateEnd(&stream);
            output.clear();
            return -1;
        }
    }
    output.resize(written);
    if (inflateEnd(&stream) != Z_OK) {
        output.clear();
        return -1;
    }
    // Bytes after the stream, or a full output (even when zlib read the
    // trailer into the last byte of room: the output must stay below capacity).
    if (consumed < length || written >= capacity) {
        if (filled) {
            *filled = written >= capacity;
        }
        output.clear();
        return -2;
    }
    return 0;
}

int gzdecompress(const unsigned char* data, size_t length, unsigned char* output, size_t* outputLength) {
    if (!output || !outputLength) {
        return -1;
    }
    std::string text;
    int ret = gzdecompressToString(data, length, *outputLength, text);
    if (ret == 0) {
        // The text is shorter than the capacity here, so the copy fits; no zero byte is added. On
        // failure the caller's buffer and length stay untouched.
        std::memcpy(output, text.data(), text.size());
        *outputLength = text.size();
    }
    return ret;
}

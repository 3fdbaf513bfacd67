// In-memory inflating: zlib and gzip through one call, growth from the hint,
// and refusal of truncated, malformed and preset-dictionary data.
#include "EngineTest.h"

#include "platform/zip_support/ZipUtils.h"
#include "support/Settings.h"

#include <zlib.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::test;

namespace {

using Bytes = std::vector<unsigned char>;

// windowBits 15 makes a zlib stream, 31 a gzip one.
Bytes deflateBytes(const Bytes& data, int windowBits, const Bytes& dictionary = {}) {
    // Zeroed allocator fields make zlib use its own default allocation, and deflateInit2 needs
    // them set before it runs.
    z_stream s = {};
    EXPECT_EQ(deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    if (!dictionary.empty()) {
        // Has to come after deflateInit2 and before the first deflate. The zlib header then
        // carries a dictionary mark, and an inflater stops there to ask for the same bytes.
        deflateSetDictionary(&s, dictionary.data(), static_cast<uInt>(dictionary.size()));
    }
    // Sized for the worst case, because the single deflate call below must finish the whole
    // stream: with too little room it would return Z_OK instead of Z_STREAM_END.
    Bytes out(deflateBound(&s, static_cast<uLong>(data.size())) + 32);
    s.next_in = const_cast<unsigned char*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// Repeatable input: the fixed seed gives the same bytes on each run. Random bytes hardly compress,
// while the pattern packs very small. The pattern shifts by one every 1000 bytes, so index 0 is
// 't' and index 1000 is 'u', and a block written at the wrong offset is likely to show.
Bytes sample(size_t size, bool random) {
    Bytes data(size);
    std::mt19937 gen(7);
    for (size_t i = 0; i < size; ++i) {
        data[i] = random ? static_cast<unsigned char>(gen()) : static_cast<unsigned char>("tile"[i % 4] + i / 1000);
    }
    return data;
}

class ZipUtilsTest : public EngineTest {};

TEST_F(ZipUtilsTest, ZlibAndGzipRoundTripWithAnyHint) {
    struct Case {
        const char* what;
        size_t size;
        bool random;
        unsigned int hint;
    };
    // The sizes around 4096 test a buffer that is just full against one that must grow for a
    // single byte. From a hint of 1, doubling reaches 262144 after 18 steps, so 300000 bytes take
    // a 19th.
    const Case cases[] = {
        {"small, default hint", 100, false, 0},
        {"exactly the hint", 4096, true, 4096},
        {"one past the hint", 4097, true, 4096},
        {"many doublings", 300000, false, 1},
        {"zero hint", 5000, true, 0},
        {"large text", 1 << 20, false, 0},
        {"empty", 0, false, 16},
    };
    for (const Case& c : cases) {
        const Bytes data = sample(c.size, c.random);
        for (int windowBits : {15, 31}) {
            Bytes packed = deflateBytes(data, windowBits);
            unsigned char* out = nullptr;
            // A hint of 0 selects the call without a hint, except in the row named "zero hint",
            // which passes the 0 explicitly. The row's text therefore decides the path: renaming
            // it would drop that case.
            unsigned int length =
                c.hint == 0 && std::string(c.what) != "zero hint"
                    ? ZipUtils::ccInflateMemory(packed.data(), static_cast<unsigned int>(packed.size()), &out)
                    : ZipUtils::ccInflateMemoryWithHint(packed.data(), static_cast<unsigned int>(packed.size()), &out,
                                                        c.hint);
            // These two are ASSERTs because the comparison below reads data.size() bytes from out.
            // The empty row also requires a non-null buffer for a length of 0.
            ASSERT_EQ(length, data.size()) << c.what << " bits " << windowBits;
            ASSERT_NE(out, nullptr) << c.what;
            EXPECT_TRUE(std::equal(data.begin(), data.end(), out)) << c.what << " bits " << windowBits;
            std::free(out);
        }
    }
}

TEST_F(ZipUtilsTest, CodeFormReportsResultAndLength) {
    const Bytes data = sample(10000, true);
    Bytes packed = deflateBytes(data, 31);
    unsigned char* out = nullptr;
    unsigned int length = 0;
    EXPECT_EQ(
        ZipUtils::ccInflateMemoryWithHint(packed.data(), static_cast<unsigned int>(packed.size()), &out, &length, 100),
        Z_OK);
    EXPECT_EQ(length, data.size());
    std::free(out);

    // Bytes after the end of the stream are not part of it.
    Bytes trailing = deflateBytes(data, 15);
    // The returned length must stay at 10000, with the four extra bytes neither counted nor taken
    // as an error.
    trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
    out = nullptr;
    EXPECT_EQ(ZipUtils::ccInflateMemory(trailing.data(), static_cast<unsigned int>(trailing.size()), &out),
              data.size());
    std::free(out);

    // On failure the buffer is still the caller's to free.
    packed[packed.size() / 2] ^= 0xFF;
    // The gzip header written here is 10 bytes long, so index 10 is the first byte of deflate
    // data, where the first block's header sits.
    packed[10] ^= 0xFF;
    out = nullptr;
    // A marker value: finding it unchanged afterwards shows that a failed call leaves the length
    // alone.
    length = 12345;
    int err =
        ZipUtils::ccInflateMemoryWithHint(packed.data(), static_cast<unsigned int>(packed.size()), &out, &length, 100);
    EXPECT_NE(err, Z_OK);
    EXPECT_EQ(length, 12345u);
    EXPECT_NE(out, nullptr);
    std::free(out);
}

// Each input must fail with a null buffer and the data-error message, without
// reading outside the input (ASan checks the exact-size copies).
TEST_F(ZipUtilsTest, TruncatedAndMalformedInputsFailCleanly) {
    const Bytes data = sample(200000, false);
    const Bytes zlibStream = deflateBytes(data, 15);
    const Bytes gzipStream = deflateBytes(data, 31);
    const Bytes dictionary = {'t', 'i', 'l', 'e'};

    struct Case {
        const char* what;
        Bytes input;
    };
    std::vector<Case> cases = {
        {"zlib cut in half", Bytes(zlibStream.begin(), zlibStream.begin() + zlibStream.size() / 2)},
        {"zlib without its checksum", Bytes(zlibStream.begin(), zlibStream.end() - 4)},
        {"zlib header only", Bytes(zlibStream.begin(), zlibStream.begin() + 2)},
        {"gzip cut in half", Bytes(gzipStream.begin(), gzipStream.begin() + gzipStream.size() / 2)},
        {"gzip without its trailer", Bytes(gzipStream.begin(), gzipStream.end() - 8)},
        {"gzip header cut", Bytes(gzipStream.begin(), gzipStream.begin() + 5)},
        {"one byte", Bytes{0x78}},
        {"not compressed", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"preset dictionary", deflateBytes(data, 15, dictionary)},
        {"empty", Bytes{}},
    };
    // The last byte belongs to the Adler-32 check value, so all the data inflates before the
    // mismatch can be noticed.
    Bytes corrupt = zlibStream;
    corrupt[zlibStream.size() - 1] ^= 0x55; // checksum mismatch
    cases.push_back({"zlib checksum mismatch", corrupt});
    Bytes badGzip = gzipStream;
    // The 8-byte trailer holds the CRC and then the length, four bytes each. The sixth byte from
    // the end is thus in the CRC, and the length stays right.
    badGzip[gzipStream.size() - 6] ^= 0x55; // CRC mismatch
    cases.push_back({"gzip CRC mismatch", badGzip});

    // An empty input still gets a one-byte block, since malloc(0) may return null.
    for (const Case& c : cases) {
        // An exact-size heap copy, so any over-read shows under ASan.
        auto* input = static_cast<unsigned char*>(std::malloc(c.input.size() + (c.input.empty() ? 1 : 0)));
        std::copy(c.input.begin(), c.input.end(), input);
        // Both results start non-zero, so the checks below pass only if the call itself clears
        // them. Unlike the form that returns a code, this one leaves nothing to free on failure.
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        unsigned int length = 1;
        std::string log = captureStdout([&] {
            length = ZipUtils::ccInflateMemoryWithHint(input, static_cast<unsigned int>(c.input.size()), &out, 1024);
        });
        EXPECT_EQ(length, 0u) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
        EXPECT_EQ(log, "Engine: engine: ZipUtils: Incorrect zlib compressed data!\n") << c.what;
        std::free(input);
    }
}

} // namespace

namespace {

TEST_F(ZipUtilsTest, OutputIsBoundedByTheInflateLimit) {
    Settings::shared().set("zip.inflate_max_bytes", "100000");
    struct Case {
        size_t size;
        unsigned int hint;
        bool fits;
    };
    // Doubling from 1000 passes 64000 and would go on to 128000, so the first row fits only if the
    // last step is cut to 100000.
    const Case cases[] = {
        {100000, 1000, true},  // doubling stops exactly at the limit
        {100001, 1000, false}, // one byte more
        {400000, 64, false},   // a small block that expands far
        {99999, 100000, true}, // the hint itself may be the limit
    };
    for (const Case& c : cases) {
        const Bytes data = sample(c.size, false);
        Bytes packed = deflateBytes(data, 15);
        unsigned char* out = nullptr;
        unsigned int length = 0;
        std::string log = captureStdout([&] {
            length = ZipUtils::ccInflateMemoryWithHint(packed.data(), static_cast<unsigned int>(packed.size()), &out,
                                                       c.hint);
        });
        if (c.fits) {
            EXPECT_EQ(length, c.size);
            EXPECT_EQ(log, "");
            std::free(out);
        } else {
            EXPECT_EQ(length, 0u) << c.size;
            EXPECT_EQ(out, nullptr) << c.size;
            // Two lines are expected in this order: the limit that was hit, then the general
            // out-of-memory message, not the data-error one.
            EXPECT_EQ(log, "Engine: ZipUtils: inflated data larger than 100000 bytes (the zip.inflate_max_bytes "
                           "setting)\n"
                           "Engine: engine: ZipUtils: Out of memory while decompressing map data!\n");
        }
    }
    // The settings are shared, so the small limit would otherwise stay in force. The loop uses
    // only EXPECT checks, so a failed one does not skip this.
    Settings::shared().reset();
}

} // namespace

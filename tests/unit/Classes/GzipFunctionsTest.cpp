// gzip compression and strict inflation of whole messages.
#include "GzipFunctions.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Checks gzip compression and inflation of whole messages, above all the return codes and the
// behaviour at the edge of a buffer. The length argument goes in as the capacity and comes back as
// the bytes written on success; on failure it must stay as it was. compress supplies valid
// streams, with at least 128 bytes of room so that header and trailer fit even for tiny texts.
// inflateInto wraps the inflater with a check for writes past the end. The random data uses fixed
// seeds, so each run sees the same bytes.
std::vector<unsigned char> compress(const std::string& text) {
    std::vector<unsigned char> out(std::max<size_t>(128, 3 * text.size()));
    size_t length = out.size();
    EXPECT_EQ(gzcompress(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out.data(), &length), 0);
    out.resize(length);
    return out;
}

int inflateInto(const std::vector<unsigned char>& data, size_t capacity, std::string& text) {
    // The extra last byte is a guard: the inflater is told only of capacity bytes, so 0xEE must
    // survive.
    std::vector<unsigned char> out(capacity + 1, 0xEE);
    size_t length = capacity;
    int ret = gzdecompress(data.data(), data.size(), out.data(), &length);
    EXPECT_EQ(out[capacity], 0xEE) << "wrote past the capacity";
    text = ret == 0 ? std::string(reinterpret_cast<char*>(out.data()), length) : std::string();
    if (ret != 0) {
        EXPECT_EQ(length, capacity) << "length written on failure";
    }
    return ret;
}

TEST(GzipFunctionsTest, CompressionWritesOneGzipStream) {
    std::mt19937 random(3);
    // Random bytes hardly shrink, the opposite case to the run of 100000 equal letters.
    std::string noisy(200000, ' ');
    for (char& c : noisy) {
        c = static_cast<char>(random());
    }
    for (const std::string& text : {std::string("a"), std::string("hello, world"), std::string(100000, 'z'), noisy}) {
        std::vector<unsigned char> data = compress(text);
        // A gzip stream has a header of at least 10 bytes and a trailer of 8.
        ASSERT_GE(data.size(), 18u);
        EXPECT_EQ(data[0], 0x1f);
        EXPECT_EQ(data[1], 0x8b);
        // zlib's own reader agrees.
        z_stream s{};
        // 31 is the largest window, 15, plus 16, which makes zlib accept gzip streams only.
        ASSERT_EQ(inflateInit2(&s, 31), Z_OK);
        std::string back(text.size() + 1, '\0');
        s.next_in = data.data();
        s.avail_in = static_cast<uInt>(data.size());
        s.next_out = reinterpret_cast<Bytef*>(back.data());
        s.avail_out = static_cast<uInt>(back.size());
        // Z_STREAM_END also means that the checksum and length in the trailer matched.
        EXPECT_EQ(inflate(&s, Z_FINISH), Z_STREAM_END);
        EXPECT_EQ(s.avail_in, 0u);
        back.resize(s.total_out);
        inflateEnd(&s);
        // Comparing inside EXPECT_TRUE keeps up to 200000 bytes out of a failure message.
        EXPECT_TRUE(back == text);
    }
}

TEST(GzipFunctionsTest, CompressionRefusals) {
    unsigned char out[64];
    size_t length = sizeof out;
    EXPECT_EQ(gzcompress(reinterpret_cast<const unsigned char*>(""), 0, out, &length), -1);
    EXPECT_EQ(gzcompress(nullptr, 5, out, &length), -1);
    EXPECT_EQ(length, sizeof out);

    // Too little room: the input left over is reported, the length untouched.
    std::mt19937 random(5);
    std::string noisy(100000, ' ');
    for (char& c : noisy) {
        c = static_cast<char>(random());
    }
    length = sizeof out;
    int ret = gzcompress(reinterpret_cast<const unsigned char*>(noisy.data()), noisy.size(), out, &length);
    // The 64 bytes fill up after part of the input, so the rest lies strictly between 0 and
    // 100000.
    EXPECT_GT(ret, 0);
    EXPECT_LT(ret, 100000);
    EXPECT_EQ(length, sizeof out);
    // Room for the header only: no input taken.
    length = 6;
    EXPECT_EQ(gzcompress(reinterpret_cast<const unsigned char*>("qqqq"), 4, out, &length), 4);
    // Room for all the input but not the end of the stream.
    std::string small(40, 'q');
    std::vector<unsigned char> tight(20);
    // Header and trailer take 18 of the 20 bytes, too few for the data between them. No input is
    // left over, and a count of 0 would read as success, hence -1.
    length = tight.size();
    EXPECT_EQ(gzcompress(reinterpret_cast<const unsigned char*>(small.data()), small.size(), tight.data(), &length),
              -1);
}

TEST(GzipFunctionsTest, InflationRules) {
    const std::string text = "the quick brown fox";
    std::vector<unsigned char> data = compress(text);
    std::string out;

    EXPECT_EQ(inflateInto(data, 1000, out), 0);
    EXPECT_EQ(out, text);
    // The text must stay below the capacity.
    EXPECT_EQ(inflateInto(data, text.size() + 1, out), 0);
    // The text has 19 characters: a capacity of 20 is accepted and 19 is refused.
    EXPECT_EQ(inflateInto(data, text.size(), out), -2);
    EXPECT_EQ(inflateInto(data, 5, out), -2);

    std::vector<unsigned char> trailing = data;
    trailing.push_back('x');
    EXPECT_EQ(inflateInto(trailing, 1000, out), -2);
    std::vector<unsigned char> twoStreams = data;
    twoStreams.insert(twoStreams.end(), data.begin(), data.end());
    EXPECT_EQ(inflateInto(twoStreams, 1000, out), -2);

    std::vector<unsigned char> corrupt = data;
    corrupt[0] = 0x00;
    EXPECT_EQ(inflateInto(corrupt, 1000, out), -1);
    std::vector<unsigned char> zlibStream = {0x78, 0x9c, 0x4b, 0x04, 0x00, 0x00, 0x62, 0x00, 0x62};
    EXPECT_EQ(inflateInto(zlibStream, 1000, out), -1) << "gzip streams only";

    // A stream that ends early (all its input used) is refused, whether it
    // lacks only its trailer, most of its data or everything after the header.
    for (size_t keep : {data.size() - 8, data.size() - 1, data.size() / 2, size_t(10)}) {
        std::vector<unsigned char> truncated(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(keep));
        // Reset in each round, so an empty text from the round before cannot pass for this one's.
        out = "unchanged";
        EXPECT_EQ(inflateInto(truncated, 1000, out), -1) << keep;
        EXPECT_EQ(out, "") << keep;
    }
}

TEST(GzipFunctionsTest, InflationIntoAStringGrowsToTheText) {
    // Larger than one growth step, with zero bytes kept.
    std::string text(300000, 'a');
    // A zero byte in the middle shows that the length, not a terminator, decides where the text
    // ends.
    text[1000] = '\0';
    std::vector<unsigned char> data = compress(text);
    std::string out;
    EXPECT_EQ(gzdecompressToString(data.data(), data.size(), 4 << 20, out), 0);
    EXPECT_TRUE(out == text);
    // The limit is strict here too: 300000 is refused and 300001 accepted.
    EXPECT_EQ(gzdecompressToString(data.data(), data.size(), text.size(), out), -2);
    // out still held the text of the call before, so a failure must clear it.
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(gzdecompressToString(data.data(), data.size(), text.size() + 1, out), 0);
    EXPECT_EQ(out.size(), text.size());
}

} // namespace

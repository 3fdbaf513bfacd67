// Base64 decoding: padding, skipped bytes, dropped tails and the one error;
// encoding, padded, and back through the decoder.
#include "support/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace engine;

namespace {

// Checks base64 in both directions through three functions. base64Decode allocates its output,
// which the caller frees with delete[], and reports an error as length 0 with a null pointer.
// _base64Decode fills a caller's buffer, returns 0 or 1, and reports the bytes written in either
// case. The encoder's output is compared with known texts and then fed back through the decoder.
TEST(Base64, DecodeTable) {
    struct Case {
        const char* what;
        std::string input;
        bool ok;
        std::string bytes;
    };
    const Case cases[] = {
        {"full group", "TWFu", true, "Man"},
        {"one pad", "TWE=", true, "Ma"},
        {"two pads", "TQ==", true, "M"},
        {"pad after one character", "T===", false, ""},
        {"unpadded tail dropped", "TWE", true, ""},
        {"unpadded tail after a group", "TWFuTQ", true, "Man"},
        {"line break and space skipped", "TW\nF u", true, "Man"},
        {"zero bytes skipped", std::string("TW\0Fu", 5), true, "Man"},
        {"url-safe letters skipped", "TW-F_u", true, "Man"},
        {"everything after the first pad ignored", "TWE=TWFu", true, "Ma"},
        {"empty", "", true, ""},
        {"only a pad", "=", true, ""},
        {"all alphabet values",
         "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v"
         "MDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5f",
         true,
         [] {
             std::string s;
             // Bytes 0 to 95 form 32 whole groups of three, which is why the 128 input characters
             // carry no pad.
             for (int i = 0; i < 96; ++i)
                 s.push_back(char(i));
             return s;
         }()},
        {"plus and slash", "+/+/", true, "\xFB\xFF\xBF"},
    };
    for (const Case& c : cases) {
        // Starts as a non-null dummy, so the null expected after an error must have been written
        // by the decoder.
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        // The length comes from the string object, since one input holds a zero byte that would
        // end a C string early.
        int length = base64Decode(reinterpret_cast<const unsigned char*>(c.input.data()),
                                  static_cast<unsigned int>(c.input.size()), &out);
        if (!c.ok) {
            EXPECT_EQ(length, 0) << c.what;
            EXPECT_EQ(out, nullptr) << c.what;
            continue;
        }
        // Holds for empty results too: a successful decode of no bytes still hands back a buffer
        // to free.
        ASSERT_NE(out, nullptr) << c.what;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(length)), c.bytes) << c.what;
        delete[] out;
    }
}

TEST(Base64, LowLevelDecoderReportsLengthAndErrors) {
    unsigned char out[8];
    // A value no call here produces, set again before each one to show that the length is written.
    unsigned int length = 99;
    EXPECT_EQ(_base64Decode(reinterpret_cast<const unsigned char*>("TWFuTQ=="), 8, out, &length), 0);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::memcmp(out, "ManM", 4), 0);
    length = 99;
    // The second group has one character before its pad, only six bits and too few for a byte. The
    // call fails, yet the length still counts the three bytes of the first group.
    EXPECT_EQ(_base64Decode(reinterpret_cast<const unsigned char*>("TWFuT="), 6, out, &length), 1);
    EXPECT_EQ(length, 3u);
    // Only inputLength bytes are read, whatever follows.
    length = 99;
    EXPECT_EQ(_base64Decode(reinterpret_cast<const unsigned char*>("TWFuTWFu"), 4, out, &length), 0);
    EXPECT_EQ(length, 3u);
}

TEST(Base64, EncodePadsTheTailAndDecodesBack) {
    // The decoding table's texts, the other way; the RFC's vectors are the
    // shell's test (base64_encode).
    EXPECT_EQ(base64Encode(reinterpret_cast<const unsigned char*>("Man"), 3), "TWFu");
    EXPECT_EQ(base64Encode(reinterpret_cast<const unsigned char*>("Ma"), 2), "TWE=");
    EXPECT_EQ(base64Encode(reinterpret_cast<const unsigned char*>("M"), 1), "TQ==");
    // These 24 bits split into the values 62, 63, 62, 63, the two symbols that are neither letters
    // nor digits.
    EXPECT_EQ(base64Encode(reinterpret_cast<const unsigned char*>("\xFB\xFF\xBF"), 3), "+/+/");
    EXPECT_EQ(base64Encode(nullptr, 0), "");
    // Every byte value, at each of the three tail lengths.
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<char>(i));
    }
    // Lengths 256, 255 and 254 leave one, no and two bytes over after whole groups of three.
    for (size_t length : {all.size(), all.size() - 1, all.size() - 2}) {
        const std::string text = base64Encode(reinterpret_cast<const unsigned char*>(all.data()), length);
        // Rounded up to whole groups: 256 bytes give 86 groups and 344 characters, 255 and 254
        // give 85 groups and 340.
        EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
        unsigned char* out = nullptr;
        const int decoded = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                         static_cast<unsigned int>(text.size()), &out);
        ASSERT_NE(out, nullptr) << length;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(decoded)), all.substr(0, length));
        delete[] out;
    }
}

} // namespace

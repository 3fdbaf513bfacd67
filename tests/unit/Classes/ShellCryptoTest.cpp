// The shell's digest, scrambling and Base64 helpers against the RFC vectors
// and the edge cases the shell depends on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "md5.h"

namespace {

TEST(ShellCryptoTest, Md5MatchesTheRfc1321Suite) {
    const struct {
        std::string text, digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // 56 and 64 bytes: the padding spills into a second block, and a whole block.
        {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
        {std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456"},
    };
    // MD5 pads with at least one byte and an 8-byte length, so 55 bytes is the most that fits one
    // 64-byte block: 56 + 9 = 65 already needs a second.
    for (const auto& c : cases) {
        EXPECT_EQ(md5(c.text), c.digest) << c.text.size() << " bytes";
    }
}

TEST(ShellCryptoTest, Md5DigestsBytesAfterAZero) {
    // The explicit length keeps the zero and the "b"; without it the string would end at "a".
    const std::string withZero("a\0b", 3);
    EXPECT_EQ(md5(withZero), "70350f6027bce3713f6b76473084309b");
    // Before finalize there is no digest, and the text is empty. A second finalize must change
    // nothing, as padding again would alter the digest.
    MD5 unfinished;
    EXPECT_EQ(unfinished.hexdigest(), "");
    MD5 twice;
    twice.update(reinterpret_cast<const unsigned char*>("abc"), 3);
    twice.finalize();
    twice.finalize();
    EXPECT_EQ(twice.hexdigest(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(ShellCryptoTest, XorRepeatsTheKeyAndRestores) {
    const unsigned char key[] = {1, 2, 4, 8, 16};
    // Zero bytes turn into the key itself, and 12 is no multiple of 5, so the wrap shows: bytes 10
    // and 11 take key[0] and key[1].
    std::vector<unsigned char> data(12, 0);
    xorData(data.data(), key, data.size(), 5);
    EXPECT_EQ(data, (std::vector<unsigned char>{1, 2, 4, 8, 16, 1, 2, 4, 8, 16, 1, 2}));
    xorData(data.data(), key, data.size(), 5);
    EXPECT_EQ(data, std::vector<unsigned char>(12, 0));
    xorData(data.data(), key, 0, 5); // nothing to do
    EXPECT_EQ(data, std::vector<unsigned char>(12, 0));
}

TEST(ShellCryptoTest, XorForScriptsEndsTheText) {
    // The array also holds a terminating zero, so the key length is passed as 8, not taken from
    // its size.
    const unsigned char key[] = "k3y_K3Y_";
    std::string text = "var x = 1;\n";
    std::vector<unsigned char> data(text.begin(), text.end());
    xorData(data.data(), key, data.size(), 8);
    // This pass undoes the first and then sets the last byte to zero: of the 11 bytes, the newline
    // at index 10 is lost. A caller must therefore have a last byte to spare.
    xorDataForJsCore(data.data(), key, data.size(), 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.data())), "var x = 1;");
    EXPECT_EQ(data.back(), 0);

    unsigned char one = 'Q';
    xorDataForJsCore(&one, key, 1, 8);
    EXPECT_EQ(one, 0);
    // With length 0 there is no last byte, so nothing may be written.
    unsigned char untouched = 'Q';
    xorDataForJsCore(&untouched, key, 0, 8);
    EXPECT_EQ(untouched, 'Q');
}

TEST(ShellCryptoTest, Base64MatchesRfc4648) {
    const struct {
        std::string in, out;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"},
                 {std::string("\xff\xfe\x00", 3), "//4A"}};
    for (const auto& c : cases) {
        // Four characters for each three bytes begun, plus the terminator: 4 bytes give 4 * (6 /
        // 3) + 1 = 9. The '#' filling makes a missing terminator show.
        std::vector<char> out(4 * ((c.in.size() + 2) / 3) + 1, '#');
        const int n = base64_encode(out.data(), reinterpret_cast<const unsigned char*>(c.in.data()), c.in.size());
        // The returned count leaves out the terminator, so it is also the terminator's index. The
        // input length alone bounds the reading, which lets the case ending in a zero byte encode
        // whole.
        EXPECT_EQ(n, static_cast<int>(c.out.size())) << c.in;
        EXPECT_EQ(std::string(out.data()), c.out);
        EXPECT_EQ(out[n], 0);
    }
}

} // namespace

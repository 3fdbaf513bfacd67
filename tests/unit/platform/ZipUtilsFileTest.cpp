// Gzip and CCZ files generated here (plain and encrypted with a test key):
// read back whole; truncated, mislabelled and oversized files refused.
#include "EngineTest.h"

#include "platform/CCFileUtils.h"
#include "platform/zip_support/ZipUtils.h"
#include "support/Settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

using namespace engine;
using namespace engine::test;

namespace {

using Bytes = std::vector<unsigned char>;

// Gives each test a temporary directory of its own. The settings and the key are shared by the
// whole process, so both are reset before and after a test; otherwise a limit or key set by one
// test would change the next.
class ZipUtilsFileTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Settings::shared().reset();
        ZipUtils::ccSetPvrEncryptionKey(0, 0, 0, 0);
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array, and dir
        // can only be taken from it after the call.
        char tmpl[] = "/tmp/velmo-zip-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = std::string(tmpl) + "/";
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        ZipUtils::ccSetPvrEncryptionKey(0, 0, 0, 0);
        Settings::shared().reset();
        CCFileUtils::purgeFileUtils();
        EngineTest::TearDown();
    }

    // Writes the bytes exactly as given and replaces a file of the same name. No data leaves an
    // empty file, which the header table uses as a case.
    std::string put(const std::string& name, const Bytes& data) {
        std::string path = dir + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!data.empty()) {
            std::fwrite(data.data(), 1, data.size(), f);
        }
        std::fclose(f);
        return path;
    }
    // Even for no data this is a valid gzip file with header and trailer, as gzclose finishes the
    // stream, unlike the empty file put() makes.
    std::string gzip(const std::string& name, const Bytes& data) {
        std::string path = dir + name;
        gzFile f = gzopen(path.c_str(), "wb");
        gzwrite(f, data.data(), static_cast<unsigned>(data.size()));
        gzclose(f);
        return path;
    }
    static Bytes readFile(const std::string& path) {
        Bytes out;
        FILE* f = std::fopen(path.c_str(), "rb");
        // An int, so that the byte 0xFF stays distinct from EOF.
        int c;
        while ((c = std::fgetc(f)) != EOF) {
            out.push_back(static_cast<unsigned char>(c));
        }
        std::fclose(f);
        return out;
    }

    std::string dir;
};

// Repeatable bytes from a linear congruential generator with a fixed seed: the same n gives the
// same data. Bits 16 to 23 are taken because the low bits of such a generator repeat after short
// periods. The result hardly compresses, so a compressed file stays about as long as its data.
Bytes pattern(size_t n) {
    Bytes b(n);
    uint32_t x = 12345;
    for (auto& c : b) {
        x = x * 1103515245u + 12345u;
        c = static_cast<unsigned char>(x >> 16);
    }
    return b;
}

// len goes in as the room in the buffer, the worst case from compressBound, and comes back as the
// bytes really written, to which the buffer is then cut.
Bytes zlibOf(const Bytes& data) {
    uLongf len = compressBound(data.size());
    Bytes out(len);
    compress(out.data(), &len, data.data(), data.size());
    out.resize(len);
    return out;
}

// Stores the low bytes of v with the highest first, whatever the host's byte order. 70000 is
// 0x00011170, so four bytes at offset 12 become 00 01 11 70.
void putBe(Bytes& b, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        b[at + i] = static_cast<unsigned char>(v >> (8 * (bytes - 1 - i)));
    }
}

// A CCZ file as its header table describes it.
Bytes ccz(const char* signature, uint16_t compression, uint16_t version, uint32_t length, const Bytes& stream) {
    // Sized once: GCC 12 at -O2 (the thread-sanitizer build) takes an insert
    // after the 16-byte header for a write past it (-Warray-bounds).
    Bytes b(16 + stream.size());
    // Bytes 8 to 11 are not written here and stay zero from the vector; encrypt() puts the
    // checksum there.
    std::memcpy(b.data(), signature, 4);
    putBe(b, 4, compression, 2);
    putBe(b, 6, version, 2);
    putBe(b, 12, length, 4);
    std::copy(stream.begin(), stream.end(), b.begin() + 16);
    return b;
}

// Encrypts a plain CCZ image with the key set in ZipUtils: checksum of the
// plain words at offset 12 into the reserved field, then the key stream
// XORed over them (its own inverse).
Bytes encrypt(Bytes file) {
    std::memcpy(file.data(), "CCZp", 4);
    // The words start at the length field and run through the stream. The division rounds down, so
    // up to three bytes at the end stay plain: a file of 50 bytes has 38 after offset 12, giving 9
    // words and 2 bytes left over.
    int words = static_cast<int>((file.size() - 12) / 4);
    std::vector<unsigned int> w(static_cast<size_t>(words));
    std::memcpy(w.data(), file.data() + 12, w.size() * 4);
    // Has to come before the next call, which changes w in place; the checksum is of the plain
    // words.
    putBe(file, 8, ZipUtils::ccChecksumPvr(w.data(), words), 4);
    EXPECT_TRUE(ZipUtils::ccDecodeEncodedPvr(w.data(), words));
    std::memcpy(file.data() + 12, w.data(), w.size() * 4);
    return file;
}

TEST_F(ZipUtilsFileTest, GzipFilesReadBackWhole) {
    for (size_t size : {size_t(0), size_t(1000), size_t(512 * 1024), size_t(1536 * 1024 + 7)}) {
        SCOPED_TRACE(size);
        Bytes data = pattern(size);
        std::string path = gzip("g" + std::to_string(size) + ".gz", data);
        unsigned char* out = nullptr;
        int len = ZipUtils::ccInflateGZipFile(path.c_str(), &out);
        ASSERT_EQ(len, static_cast<int>(size));
        // Holds for size 0 too: an empty result still comes with a buffer, which the caller frees.
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(Bytes(out, out + len), data);
        std::free(out);
    }
}

TEST_F(ZipUtilsFileTest, BrokenGzipFilesFail) {
    Bytes whole = readFile(gzip("whole.gz", pattern(200000)));
    // A marker that is not null, so the check below proves that the failing call itself cleared
    // the pointer.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    std::string log =
        captureStdout([&] { EXPECT_EQ(ZipUtils::ccInflateGZipFile((dir + "missing.gz").c_str(), &out), -1); });
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(log, "Engine: engine: ZipUtils: error open gzip file: " + dir + "missing.gz\n");
    // Three kinds of cut: in the middle of the compressed data, through the trailer (its last four
    // bytes, the length, are missing while the data is complete), and shortly after the 10-byte
    // gzip header.
    for (size_t keep : {whole.size() / 2, whole.size() - 4, size_t(20)}) {
        std::string path = put("cut.gz", Bytes(whole.begin(), whole.begin() + keep));
        out = reinterpret_cast<unsigned char*>(1);
        log = captureStdout([&] { EXPECT_EQ(ZipUtils::ccInflateGZipFile(path.c_str(), &out), -1) << keep; });
        EXPECT_EQ(out, nullptr);
        EXPECT_NE(log.find("engine: ZipUtils: error in gzread"), std::string::npos);
    }
    Bytes damaged = whole;
    // Changes bits but not the file's length, so only the decoding or the CRC in the trailer can
    // show the damage.
    damaged[whole.size() / 2] ^= 0x55;
    std::string path = put("damaged.gz", damaged);
    captureStdout([&] { EXPECT_EQ(ZipUtils::ccInflateGZipFile(path.c_str(), &out), -1); });
    EXPECT_EQ(out, nullptr);
    // More than the inflate limit is refused rather than grown into.
    Settings::shared().set("zip.inflate_max_bytes", "600000");
    path = gzip("big.gz", pattern(2 * 1024 * 1024));
    captureStdout([&] { EXPECT_EQ(ZipUtils::ccInflateGZipFile(path.c_str(), &out), -1); });
    EXPECT_EQ(out, nullptr);
}

TEST_F(ZipUtilsFileTest, PlainCczHeaderTable) {
    Bytes data = pattern(70000);
    Bytes stream = zlibOf(data);
    // result is the expected length or -1, and message is read only for -1, so the good rows leave
    // it null. The rows promising 70001 and 69999 bytes both fail: the length in the header must
    // match exactly, not merely leave enough room.
    struct Case {
        const char* what;
        Bytes file;
        int result;
        const char* message;
    } cases[] = {
        {"version 0", ccz("CCZ!", 0, 0, 70000, stream), 70000, nullptr},
        {"version 2", ccz("CCZ!", 0, 2, 70000, stream), 70000, nullptr},
        {"version 3", ccz("CCZ!", 0, 3, 70000, stream), -1, "Unsupported CCZ header format"},
        {"compression 1", ccz("CCZ!", 1, 0, 70000, stream), -1, "CCZ Unsupported compression method"},
        {"other signature", ccz("CCZ?", 0, 0, 70000, stream), -1, "Invalid CCZ file"},
        {"shorter than the header", Bytes{'C', 'C', 'Z', '!', 0, 0}, -1, "Invalid CCZ file"},
        {"empty file", Bytes{}, -1, "Error loading CCZ compressed file"},
        {"header promises more", ccz("CCZ!", 0, 0, 70001, stream), -1, "CCZ: Failed to uncompress data"},
        {"header promises less", ccz("CCZ!", 0, 0, 69999, stream), -1, "CCZ: Failed to uncompress data"},
        {"truncated stream", ccz("CCZ!", 0, 0, 70000, Bytes(stream.begin(), stream.begin() + stream.size() / 2)), -1,
         "CCZ: Failed to uncompress data"},
        {"length beyond the limit", ccz("CCZ!", 0, 0, 0xFFFFFFF0u, stream), -1,
         "CCZ: Failed to allocate memory for texture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = put("t.ccz", c.file);
        unsigned char* out = nullptr;
        int len = 0;
        std::string log = captureStdout([&] { len = ZipUtils::ccInflateCCZFile(path.c_str(), &out); });
        EXPECT_EQ(len, c.result);
        if (c.result >= 0) {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(Bytes(out, out + len), data);
        } else {
            EXPECT_EQ(out, nullptr);
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
        }
        // out is null after a refused file, and free accepts that.
        std::free(out);
    }
}

TEST_F(ZipUtilsFileTest, EncryptedCczWithTestKey) {
    Bytes data = pattern(50001);
    Bytes plain = ccz("CCZ!", 0, 0, 50001, zlibOf(data));
    // The key must be set before encrypt() runs, as encrypt() uses the key held in ZipUtils; the
    // inflate below then decodes with the same one.
    ZipUtils::ccSetPvrEncryptionKey(0x12345678, 0x9abcdef0, 0x0fedcba9, 0x87654321);
    std::string path = put("e.ccz", encrypt(plain));
    unsigned char* out = nullptr;
    ASSERT_EQ(ZipUtils::ccInflateCCZFile(path.c_str(), &out), 50001);
    EXPECT_EQ(Bytes(out, out + 50001), data);
    std::free(out);

    // Version other than 0 is refused before decoding.
    Bytes v1 = encrypt(plain);
    // The version can be changed after the encryption because bytes 6 and 7 lie before the
    // encrypted words and outside the checksum, so nothing but the version differs from the good
    // file.
    putBe(v1, 6, 1, 2);
    path = put("v1.ccz", v1);
    std::string log = captureStdout([&] { EXPECT_EQ(ZipUtils::ccInflateCCZFile(path.c_str(), &out), -1); });
    EXPECT_NE(log.find("Unsupported CCZ header format"), std::string::npos);

    // Another key does not verify; no key at all names the missing part.
    path = put("e.ccz", encrypt(plain));
    ZipUtils::ccSetPvrEncryptionKeyPart(2, 0x11111111);
    log = captureStdout([&] { EXPECT_EQ(ZipUtils::ccInflateCCZFile(path.c_str(), &out), -1); });
    EXPECT_EQ(log, "Engine: engine: Can't decrypt image file. Is the decryption key valid?\n");
    ZipUtils::ccSetPvrEncryptionKeyPart(2, 0);
    log = captureStdout([&] { EXPECT_EQ(ZipUtils::ccInflateCCZFile(path.c_str(), &out), -1); });
    EXPECT_NE(log.find("key part 2 is not set"), std::string::npos);
    EXPECT_EQ(out, nullptr);

    // The key may come from the setting instead.
    ZipUtils::ccSetPvrEncryptionKey(0, 0, 0, 0);
    // The same four key parts as above in one string of hex digits, eight to a part and in the
    // same order. Capital and small digits are mixed, so both have to be read.
    Settings::shared().set("ccz.encryption.key", "123456789ABCDEF00fedcba987654321");
    ASSERT_EQ(ZipUtils::ccInflateCCZFile(path.c_str(), &out), 50001);
    std::free(out);
}

TEST_F(ZipUtilsFileTest, KeyStreamPatternAndChecksum) {
    ZipUtils::ccSetPvrEncryptionKey(1, 2, 3, 4);
    // XOR over zero words leaves the key stream itself, so the words afterwards show which
    // positions were touched and with what.
    std::vector<unsigned int> words(1200, 0);
    ASSERT_TRUE(ZipUtils::ccDecodeEncodedPvr(words.data(), 1200));
    int changedHead = 0;
    for (int i = 0; i < 512; ++i) {
        changedHead += words[i] != 0;
    }
    // Not all 512, since a stream word may happen to be zero.
    EXPECT_GT(changedHead, 500);
    // After the first 512 words only every 64th word is touched.
    for (int i = 512; i < 1200; ++i) {
        // The touched words are 512, 576, 640 and so on up to 1152.
        if ((i - 512) % 64 != 0) {
            EXPECT_EQ(words[i], 0u) << i;
        }
    }
    EXPECT_NE(words[512], 0u);
    EXPECT_NE(words[576], 0u);
    // Word 512 uses stream word 512 whatever follows it; word 576 the next.
    std::vector<unsigned int> head(513, 0);
    ASSERT_TRUE(ZipUtils::ccDecodeEncodedPvr(head.data(), 513));
    EXPECT_EQ(words[512], head[512]);
    EXPECT_NE(words[576], words[512]);

    std::vector<unsigned int> cs(1000);
    for (unsigned i = 0; i < cs.size(); ++i) {
        // Multiplying by an odd number modulo 2^32 gives each index a different value, so a word
        // left out changes the XOR.
        cs[i] = i * 2654435761u;
    }
    // x100 gathers words 0 to 99 and x128 only words 100 to 127, so the XOR of both stands for the
    // first 128 words.
    unsigned int x100 = 0;
    unsigned int x128 = 0;
    for (int i = 0; i < 128; ++i) {
        (i < 100 ? x100 : x128) ^= cs[i];
    }
    EXPECT_EQ(ZipUtils::ccChecksumPvr(cs.data(), 100), x100);
    // Of 1000 words just the first 128 count: the checksum says nothing about changes further on.
    EXPECT_EQ(ZipUtils::ccChecksumPvr(cs.data(), 1000), x100 ^ x128);
}

} // namespace

// Whole gzip files and CCZ files (plain and encrypted), and the key stream of
// the encrypted form. Sizes from headers are checked against the data and the
// inflate limit before anything is allocated.
#include "platform/zip_support/ZipUtils.h"

#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "support/Checks.h"
#include "support/Settings.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace engine {

// Handed directly to keyPartsFromSetting, so a key read from the setting stays here for later
// files. A part equal to 0 counts as not set.
unsigned int ZipUtils::s_uEncryptedPvrKeyParts[4] = {0, 0, 0, 0};
// Holds the 1024-word key stream, which is meaningful only while s_bEncryptionKeyIsValid is true.
unsigned int ZipUtils::s_uEncryptionKey[1024];
// Goes true only after a stream was built from four non-zero parts, and back to false whenever
// ccSetPvrEncryptionKeyPart changes a part.
bool ZipUtils::s_bEncryptionKeyIsValid = false;

namespace {

// Size of the first read and of the first buffer; ccInflateGZipFile doubles the read size after
// each full read.
constexpr unsigned int kGzipChunk = 512 * 1024;
// 32 hex digits: the key of encrypted CCZ files, when the program set none.
const SecretSetting kEncryptionKey("ccz.encryption.key");
// Bytes 0-3 hold the magic, 4-5 the compression type, 6-7 the version, 8-11 the checksum (read for
// CCZp only) and 12-15 the inflated length, all numbers big-endian.
constexpr unsigned long kCCZHeaderSize = 16;

// The readers here return lengths as int: the setting, at most that.
uint64_t inflateLimit() { return std::min<uint64_t>(ZipUtils::inflateMaxBytes(), INT_MAX); }

uint16_t be16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Each byte is widened before its shift, since a byte of 0x80 or more moved up 24 bits would
// overflow a signed int. The bytes 00 01 00 00 give 65536.
uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// XXTEA (Corrected Block TEA) encryption of n words in place.
void xxteaEncrypt(uint32_t* v, int n, const uint32_t key[4]) {
    const uint32_t delta = 0x9E3779B9;
    // n must not be 0. For the 1024-word key stream 52 / n is 0, which leaves 6 rounds.
    unsigned rounds = 6 + 52 / n;
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    uint32_t y;
    do {
        sum += delta;
        // e changes the order of the key words from round to round. In the first round sum is
        // 0x9E3779B9, so e is 2 and word 0 uses key[2].
        unsigned e = (sum >> 2) & 3;
        int p;
        for (p = 0; p < n - 1; p++) {
            y = v[p + 1];
            z = v[p] += (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z)));
        }
        // The last word has word 0 as its right neighbour, closing the ring. p is n - 1 here, so
        // for n = 1024 in the first round the key word is (1023 & 3) ^ 2 = 1.
        y = v[0];
        z = v[n - 1] += (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z)));
    } while (--rounds);
}

// The key parts from the "ccz.encryption.key" setting (32 hex digits), when
// the program set none.
void keyPartsFromSetting(unsigned int parts[4]) {
    // One non-zero part is enough to skip the setting, so a half-set key is never mixed with it;
    // ccDecodeEncodedPvr then reports the part that is missing.
    if (parts[0] || parts[1] || parts[2] || parts[3]) {
        return;
    }
    const std::string hex = kEncryptionKey.value().value_or("");
    if (hex.size() != 32) {
        return;
    }
    // Digits are gathered in a local array and copied out only after the last one, so a bad digit
    // leaves the parts untouched.
    unsigned int values[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 32; ++i) {
        char c = hex[i];
        unsigned d = (c >= '0' && c <= '9')   ? c - '0'
                     : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                     : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                              : 16;
        if (d > 15) {
            return;
        }
        // Eight digits fill one part, highest digit first: digits 0-7 go to part 0, and "0000001f"
        // there gives 31.
        values[i / 8] = (values[i / 8] << 4) | d;
    }
    std::memcpy(parts, values, sizeof(values));
}

} // namespace

void ZipUtils::ccSetPvrEncryptionKeyPart(int index, unsigned int value) {
    if (index < 0 || index > 3) {
        return;
    }
    // Setting the same value again keeps the key stream, so a repeated call does not force a
    // rebuild.
    if (s_uEncryptedPvrKeyParts[index] != value) {
        s_uEncryptedPvrKeyParts[index] = value;
        s_bEncryptionKeyIsValid = false;
    }
}

void ZipUtils::ccSetPvrEncryptionKey(unsigned int keyPart1, unsigned int keyPart2, unsigned int keyPart3,
                                     unsigned int keyPart4) {
    ccSetPvrEncryptionKeyPart(0, keyPart1);
    ccSetPvrEncryptionKeyPart(1, keyPart2);
    ccSetPvrEncryptionKeyPart(2, keyPart3);
    ccSetPvrEncryptionKeyPart(3, keyPart4);
}

// Builds the key stream on first use after a key change, then XORs it over the data. XOR undoes
// itself, so a second call on the same words would encode them again.
bool ZipUtils::ccDecodeEncodedPvr(unsigned int* data, int len) {
    const int enclen = 1024;
    const int securelen = 512;
    const int distance = 64;

    keyPartsFromSetting(s_uEncryptedPvrKeyParts);
    for (int part = 0; part < 4; ++part) {
        if (s_uEncryptedPvrKeyParts[part] == 0) {
            CCLog("Engine: CCZ file is encrypted but key part %d is not set. Did you call "
                  "ZipUtils::ccSetPvrEncryptionKeyPart(...)?",
                  part);
            return false;
        }
    }
    if (!s_bEncryptionKeyIsValid) {
        // The encryption works in place, so the old stream must be cleared first; otherwise the
        // new one would depend on the previous key as well.
        std::memset(s_uEncryptionKey, 0, sizeof(s_uEncryptionKey));
        uint32_t key[4];
        for (int i = 0; i < 4; ++i) {
            key[i] = s_uEncryptedPvrKeyParts[i];
        }
        xxteaEncrypt(reinterpret_cast<uint32_t*>(s_uEncryptionKey), enclen, key);
        s_bEncryptionKeyIsValid = true;
    }
    int b = 0;
    int i = 0;
    // The first 512 words are all decoded, which covers the 128 words that ccChecksumPvr reads.
    for (; i < len && i < securelen; i++) {
        data[i] ^= s_uEncryptionKey[b++];
        if (b >= enclen) {
            b = 0;
        }
    }
    // Beyond that only every 64th word is decoded, while the key index still moves by one: word
    // 512 uses key word 512 and word 576 uses 513. The index wraps to 0 at data word 33280. For
    // 1024 words, 520 are changed in total.
    for (; i < len; i += distance) {
        data[i] ^= s_uEncryptionKey[b++];
        if (b >= enclen) {
            b = 0;
        }
    }
    return true;
}

unsigned int ZipUtils::ccChecksumPvr(const unsigned int* data, int len) {
    unsigned int cs = 0;
    const int cslen = 128;
    len = (len < cslen) ? len : cslen;
    for (int i = 0; i < len; i++) {
        cs = cs ^ data[i];
    }
    return cs;
}

// Reads until a read comes back short, growing the buffer after each full one. zlib passes a file
// without a gzip header through unchanged, so such a file succeeds too. An empty result returns 0
// with a buffer the caller must still free.
int ZipUtils::ccInflateGZipFile(const char* path, unsigned char** out) {
    CCAssert(out != nullptr, "");
    CCAssert(path != nullptr, "");
    *out = nullptr;
    gzFile inFile = gzopen(path, "rb");
    if (inFile == nullptr) {
        CCLog("engine: ZipUtils: error open gzip file: %s", path);
        return -1;
    }
    const uint64_t limit = inflateLimit();
    unsigned int chunk = kGzipChunk;
    uint64_t bufferSize = chunk;
    *out = static_cast<unsigned char*>(std::malloc(bufferSize));
    if (!*out) {
        CCLog("engine: ZipUtils: out of memory");
        gzclose(inFile);
        return -1;
    }
    uint64_t offset = 0;
    for (;;) {
        int len = gzread(inFile, *out + offset, chunk);
        // An error leaves the loop like an end of file does; the gzerror check below tells them
        // apart.
        if (len < 0) {
            break;
        }
        if (len == 0) {
            break;
        }
        offset += static_cast<unsigned>(len);
        if (static_cast<unsigned>(len) < chunk) {
            break;
        }
        // The next read goes behind the bytes already held, so the buffer needs offset + chunk:
        // 512 KB, then 1.5 MB, then 3.5 MB.
        chunk *= 2;
        bufferSize = offset + chunk;
        if (bufferSize > limit + 1) {
            CCLog("ZipUtils: inflated data larger than %llu bytes (the %s setting)",
                  static_cast<unsigned long long>(limit), "zip.inflate_max_bytes");
            std::free(*out);
            *out = nullptr;
            gzclose(inFile);
            return -1;
        }
        auto* grown = static_cast<unsigned char*>(std::realloc(*out, bufferSize));
        if (!grown) {
            CCLog("engine: ZipUtils: out of memory");
            std::free(*out);
            *out = nullptr;
            gzclose(inFile);
            return -1;
        }
        *out = grown;
    }
    // A file that ends inside its stream reads as a short success in zlib;
    // it is a failure here.
    int errnum = Z_OK;
    // Must come before gzclose, which frees the state that gzerror reads.
    gzerror(inFile, &errnum);
    if (errnum != Z_OK && errnum != Z_STREAM_END) {
        CCLog("engine: ZipUtils: error in gzread");
        std::free(*out);
        *out = nullptr;
        gzclose(inFile);
        return -1;
    }
    // A failed close is only logged, and the data already read is still returned.
    if (gzclose(inFile) != Z_OK) {
        CCLog("engine: ZipUtils: gzclose failed");
    }
    return static_cast<int>(offset);
}

// Checks the header, decrypts a CCZp file in place so that both forms share the path below, then
// inflates. The file data is an array owned here, so every exit must delete[] it.
int ZipUtils::ccInflateCCZFile(const char* path, unsigned char** out) {
    CCAssert(out != nullptr, "");
    CCAssert(path != nullptr, "");
    *out = nullptr;
    unsigned long fileLen = 0;
    unsigned char* compressed = CCFileUtils::sharedFileUtils()->getFileData(path, "rb", &fileLen);
    if (!compressed || fileLen == 0) {
        CCLog("engine: Error loading CCZ compressed file");
        delete[] compressed;
        return -1;
    }
    // The fixed header offsets read below need these 16 bytes.
    if (fileLen < kCCZHeaderSize) {
        CCLog("engine: Invalid CCZ file");
        delete[] compressed;
        return -1;
    }
    const uint16_t compressionType = be16(compressed + 4);
    const uint16_t version = be16(compressed + 6);
    if (std::memcmp(compressed, "CCZ!", 4) == 0) {
        if (version > 2) {
            CCLog("engine: Unsupported CCZ header format");
            delete[] compressed;
            return -1;
        }
        if (compressionType != 0) {
            CCLog("engine: CCZ Unsupported compression method");
            delete[] compressed;
            return -1;
        }
    } else if (std::memcmp(compressed, "CCZp", 4) == 0) {
        if (version != 0) {
            CCLog("engine: Unsupported CCZ header format");
            delete[] compressed;
            return -1;
        }
        if (compressionType != 0) {
            CCLog("engine: CCZ Unsupported compression method");
            delete[] compressed;
            return -1;
        }
        // The words from offset 12 (length field and stream), little-endian.
        const int words = static_cast<int>((fileLen - 12) / 4);
        // A file of 1002 bytes gives 247 words; the last 2 bytes fit no word and stay as they are.
        std::vector<unsigned int> decoded(static_cast<size_t>(words));
        std::memcpy(decoded.data(), compressed + 12, decoded.size() * 4);
        if (!ccDecodeEncodedPvr(decoded.data(), words)) {
            delete[] compressed;
            return -1;
        }
        std::memcpy(compressed + 12, decoded.data(), decoded.size() * 4);
        // A wrong key normally shows up here, before the decoded length field is used.
        if (ccChecksumPvr(decoded.data(), words) != be32(compressed + 8)) {
            CCLog("engine: Can't decrypt image file. Is the decryption key valid?");
            delete[] compressed;
            return -1;
        }
    } else {
        CCLog("engine: Invalid CCZ file");
        delete[] compressed;
        return -1;
    }

    // Read only now, because in a CCZp file this field is encrypted too. The limit check also
    // keeps it within the int returned.
    const uint32_t len = be32(compressed + 12);
    if (len > inflateLimit()) {
        CCLog("engine: CCZ: Failed to allocate memory for texture");
        delete[] compressed;
        return -1;
    }
    *out = static_cast<unsigned char*>(std::malloc(len > 0 ? len : 1));
    if (!*out) {
        CCLog("engine: CCZ: Failed to allocate memory for texture");
        delete[] compressed;
        return -1;
    }
    // Goes in as the room in the buffer and comes back as the bytes written.
    uLongf destlen = len;
    int ret = uncompress(*out, &destlen, compressed + kCCZHeaderSize, fileLen - kCCZHeaderSize);
    delete[] compressed;
    // The stream must yield exactly the length the header promises: fewer
    // bytes would hand uninitialised memory to the texture.
    if (ret != Z_OK || destlen != len) {
        CCLog("engine: CCZ: Failed to uncompress data");
        std::free(*out);
        *out = nullptr;
        return -1;
    }
    return static_cast<int>(len);
}

void declareZipFileSettings() { declareSettings({&kEncryptionKey}); }

} // namespace engine

// MD5 as RFC 1321 gives it, the repeating-key XOR and Base64 (RFC 4648).
#include "md5.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kShift[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                            14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                            4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void encodeLE(unsigned char* out, const uint32_t* in, size_t words) {
    for (size_t i = 0; i < words; ++i) {
        for (int b = 0; b < 4; ++b) {
            out[i * 4 + b] = static_cast<unsigned char>(in[i] >> (8 * b));
        }
    }
}

} // namespace

MD5::MD5() : m_state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void MD5::transform(const unsigned char block[64]) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
               uint32_t(block[i * 4 + 3]) << 24;
    }
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (b & d) | (c & ~d);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t next = b + rotl(a + f + kSine[i] + x[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void MD5::update(const unsigned char* input, size_t length) {
    size_t index = (m_count[0] >> 3) & 0x3f;
    const uint64_t bits = (uint64_t(m_count[1]) << 32 | m_count[0]) + uint64_t(length) * 8;
    m_count[0] = static_cast<uint32_t>(bits);
    m_count[1] = static_cast<uint32_t>(bits >> 32);
    size_t i = 0;
    const size_t room = 64 - index;
    if (length >= room) {
        std::memcpy(&m_buffer[index], input, room);
        transform(m_buffer);
        for (i = room; i + 63 < length; i += 64) {
            transform(&input[i]);
        }
        index = 0;
    }
    std::memcpy(&m_buffer[index], &input[i], length - i);
}

void MD5::finalize() {
    if (m_finalized) {
        return;
    }
    unsigned char bits[8];
    encodeLE(bits, m_count, 2);
    static const unsigned char padding[64] = {0x80};
    const size_t index = (m_count[0] >> 3) & 0x3f;
    const size_t padLength = index < 56 ? 56 - index : 120 - index;
    update(padding, padLength);
    update(bits, 8);
    encodeLE(m_digest, m_state, 4);
    std::memset(m_buffer, 0, sizeof m_buffer);
    m_count[0] = m_count[1] = 0;
    m_finalized = true;
}

std::string MD5::hexdigest() const {
    if (!m_finalized) {
        return "";
    }
    char text[33];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(text + i * 2, 3, "%02x", m_digest[i]);
    }
    return std::string(text, 32);
}

std::string md5(const std::string& text) {
    MD5 digest;
    digest.update(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    digest.finalize();
    return digest.hexdigest();
}

void xorData(unsigned char* buffer, const unsigned char* key, size_t length, size_t keyLength) {
    if (keyLength == 0) {
        return; // no key byte to apply
    }
    for (size_t i = 0; i < length; ++i) {
        buffer[i] ^= key[i % keyLength];
    }
}

void xorDataForJsCore(unsigned char* buffer, const unsigned char* key, size_t length, size_t keyLength) {
    xorData(buffer, key, length, keyLength);
    if (length > 0) {
        buffer[length - 1] = 0;
    }
}

int base64_encode(char* output, const unsigned char* input, size_t length) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    int n = 0;
    size_t i = 0;
    for (; i + 2 < length; i += 3) {
        const uint32_t v = uint32_t(input[i]) << 16 | uint32_t(input[i + 1]) << 8 | input[i + 2];
        output[n++] = alphabet[(v >> 18) & 63];
        output[n++] = alphabet[(v >> 12) & 63];
        output[n++] = alphabet[(v >> 6) & 63];
        output[n++] = alphabet[v & 63];
    }
    if (i < length) {
        const bool two = i + 1 < length;
        const uint32_t v = uint32_t(input[i]) << 16 | (two ? uint32_t(input[i + 1]) << 8 : 0);
        output[n++] = alphabet[(v >> 18) & 63];
        output[n++] = alphabet[(v >> 12) & 63];
        output[n++] = two ? alphabet[(v >> 6) & 63] : '=';
        output[n++] = '=';
    }
    output[n] = 0;
    return n;
}

/*
 * Encoding packs three bytes into a 24-bit number and cuts it into four 6-bit alphabet indexes;
 * decoding gathers four indexes back into three bytes. Both directions share the one alphabet
 * table. base64Decode allocates the buffer, lets _base64Decode fill it, and turns a reported error
 * into a null buffer and length 0.
 */
#include "support/base64.h"

#include <cstddef>

namespace engine {

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
} // namespace

std::string base64Encode(const unsigned char* input, size_t length) {
    std::string text;
    text.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < length; i += 3) {
        const unsigned int v = unsigned(input[i]) << 16 | unsigned(input[i + 1]) << 8 | input[i + 2];
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += kAlphabet[(v >> 6) & 63];
        text += kAlphabet[v & 63];
    }
    // One or two bytes are left: the single byte 77 gives indexes 19 and 16, then two pads,
    // "TQ==".
    if (i < length) {
        const bool two = i + 1 < length;
        const unsigned int v = unsigned(input[i]) << 16 | (two ? unsigned(input[i + 1]) << 8 : 0);
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += two ? kAlphabet[(v >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

int _base64Decode(const unsigned char* input, unsigned int inputLength, unsigned char* output,
                  unsigned int* outputLength) {
    unsigned char decoder[256] = {};
    // Index 0 is a real value, that of 'A', so decoder alone could not tell it from a byte outside
    // the alphabet.
    bool inAlphabet[256] = {};
    for (int i = 0; i < 64; ++i) {
        const auto c = static_cast<unsigned char>(kAlphabet[i]);
        decoder[c] = static_cast<unsigned char>(i);
        inAlphabet[c] = true;
    }

    unsigned int bits = 0;
    int pending = 0;
    int errors = 0;
    unsigned int written = 0;
    bool padded = false;
    for (unsigned int i = 0; i < inputLength; ++i) {
        const unsigned char c = input[i];
        if (c == '=') {
            padded = true;
            break;
        }
        if (!inAlphabet[c]) {
            continue;
        }
        bits += decoder[c];
        // The fourth index is added without a shift, so bits then holds exactly 24 bits.
        if (++pending == 4) {
            output[written++] = static_cast<unsigned char>(bits >> 16);
            output[written++] = static_cast<unsigned char>((bits >> 8) & 0xFF);
            output[written++] = static_cast<unsigned char>(bits & 0xFF);
            bits = 0;
            pending = 0;
        } else {
            bits <<= 6;
        }
    }

    if (padded) {
        switch (pending) {
        case 1: errors++; break;
        // Two characters hold 12 bits, shifted up by 6 after the second: "TQ" gives 78848, and
        // 78848 >> 10 is 77.
        case 2: output[written++] = static_cast<unsigned char>(bits >> 10); break;
        case 3:
            output[written++] = static_cast<unsigned char>(bits >> 16);
            output[written++] = static_cast<unsigned char>((bits >> 8) & 0xFF);
            break;
        default: break;
        }
    }
    *outputLength = written;
    return errors;
}

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    // Sized in integer arithmetic: a float product loses precision above 2^24
    // and could come out a few bytes short for long inputs.
    const size_t capacity = static_cast<size_t>(inLength) * 3 / 4 + 1;
    *out = new unsigned char[capacity];
    unsigned int outLength = 0;
    if (_base64Decode(in, inLength, *out, &outLength) > 0) {
        delete[] * out;
        *out = nullptr;
        outLength = 0;
    }
    // Input that decodes to nothing without an error also gives 0, but *out then holds a buffer to
    // delete[].
    return static_cast<int>(outLength);
}

} // namespace engine

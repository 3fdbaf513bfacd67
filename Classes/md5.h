// The shell's digest, scrambling and Base64 helpers: md5 names files after
// other names and signs uploads; the repeating-key XOR scrambles the shell's
// images and the core script package.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct evp_md_ctx_st;

// One MD5 digest (RFC 1321), OpenSSL's; one object per digest, never shared.
class MD5 {
public:
    MD5();
    // Bytes after finalize are not digested.
    void update(const unsigned char* input, size_t length);
    // Pads and closes the digest; a second call does nothing.
    void finalize();
    // 32 lower-case hexadecimal characters; "" before finalize.
    std::string hexdigest() const { return m_hex; }

private:
    struct ContextFree {
        void operator()(evp_md_ctx_st* context) const;
    };

    std::unique_ptr<evp_md_ctx_st, ContextFree> m_context; // null once finalized
    std::string m_hex;
};

// The digest of every byte of text (zero bytes included).
std::string md5(const std::string& text);

// byte i ^= key[i % keyLength]; applying it twice restores the buffer.
void xorData(unsigned char* buffer, const unsigned char* key, size_t length, size_t keyLength);
// xorData, then the last byte becomes the zero that ends the text.
void xorDataForJsCore(unsigned char* buffer, const unsigned char* key, size_t length, size_t keyLength);

// Base64 of length bytes into output (room for 4 * ceil(length / 3) + 1),
// zero-terminated; returns the characters written without the zero. The
// engine's codec (support/base64.h).
int base64_encode(char* output, const unsigned char* input, size_t length);

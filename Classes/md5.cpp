// MD5 from OpenSSL's digests (libcrypto is in the process for TLS), the
// repeating-key XOR, and Base64 through the engine's codec.
#include "md5.h"

#include "support/Checks.h"
#include "support/base64.h"

#include <openssl/evp.h>

#include <cstring>

namespace {

constexpr size_t kDigestBytes = 16;

// High half first: the byte 0x3f gives "3f", so 16 digest bytes make 32 lower-case characters.
std::string hexOf(const unsigned char* digest, unsigned int length) {
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

} // namespace

void MD5::ContextFree::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

MD5::MD5() : m_context(EVP_MD_CTX_new()) {
    // The OpenSSL calls are the condition itself, so the digest starts only because CCAssert
    // evaluates it. The same holds for the calls below.
    CCAssert(m_context && EVP_DigestInit_ex(m_context.get(), EVP_md5(), nullptr) == 1,
             "md5: OpenSSL has no MD5 digest to give");
}

void MD5::update(const unsigned char* input, size_t length) {
    // After finalize the context is gone, and further bytes are ignored.
    if (m_context) {
        CCAssert(EVP_DigestUpdate(m_context.get(), input, length) == 1, "md5: OpenSSL refused the bytes to digest");
    }
}

void MD5::finalize() {
    if (!m_context) {
        return;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    CCAssert(EVP_DigestFinal_ex(m_context.get(), digest, &length) == 1 && length == kDigestBytes,
             "md5: OpenSSL gave no MD5 digest");
    // Dropping the context marks the digest as finished: a second finalize returns early and m_hex
    // keeps its value.
    m_context.reset();
    m_hex = hexOf(digest, length);
}

std::string md5(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    CCAssert(EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) == 1 && length == kDigestBytes,
             "md5: OpenSSL gave no MD5 digest");
    return hexOf(digest, length);
}

void xorData(unsigned char* buffer, const unsigned char* key, size_t length, size_t keyLength) {
    if (keyLength == 0) {
        return; // no key byte to apply
    }
    for (size_t i = 0; i < length; ++i) {
        // The key repeats: with 8 key bytes, buffer[9] takes key[1]. Applying the same key twice
        // gives the original bytes back.
        buffer[i] ^= key[i % keyLength];
    }
}

void xorDataForJsCore(unsigned char* buffer, const unsigned char* key, size_t length, size_t keyLength) {
    xorData(buffer, key, length, keyLength);
    // With a length of 0, length - 1 would wrap round to a huge index.
    if (length > 0) {
        buffer[length - 1] = 0;
    }
}

int base64_encode(char* output, const unsigned char* input, size_t length) {
    const std::string text = engine::base64Encode(input, length);
    // The copy includes the closing zero, so output needs one byte more than the returned length.
    // In padded Base64, 5 input bytes give 8 characters and need 9 bytes.
    std::memcpy(output, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

/*
 * Copies a caller's bytes into a heap buffer that the object frees with itself.
 */
#include "CCBReader/CCData.h"

#include <cstring>

namespace engine::extension {

CCData::CCData(unsigned char* bytes, unsigned long size) : m_pBytes(new unsigned char[size]), m_nSize(size) {
    // With size 0 the source may be null, which memcpy does not allow.
    if (size > 0) {
        std::memcpy(m_pBytes, bytes, size);
    }
}

CCData::~CCData() { delete[] m_pBytes; }

} // namespace engine::extension

// The type-id interface that script bindings use to find the bound class of a
// native object, and the name hash the ids are made of.
#pragma once

#include <cctype>
#include <cstdint>

namespace engine {

// 32-bit hash of a mangled run-time type name: h = (h * 16777619) ^ toupper(c).
inline uint32_t getHashCodeByString(const char* key) {
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p; ++p) {
        unsigned char c = *p;
        if (c >= 'a' && c <= 'z') {
            c = static_cast<unsigned char>(c - 'a' + 'A');
        }
        h = (h * 16777619u) ^ c;
    }
    return h;
}

class TypeInfo {
public:
    virtual ~TypeInfo() = default;
    virtual uint32_t getClassTypeInfo() = 0;
};

} // namespace engine

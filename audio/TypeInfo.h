// The audio engine's own type-id interface, the namesake of the engine's: one
// operation giving the id under which a class's script class is registered.
#pragma once

#include <cstdint>

namespace audio {

class TypeInfo {
public:
    virtual uint32_t getClassTypeInfo() = 0;

protected:
    ~TypeInfo() = default;
};

// The type-name hash: from 0, for each byte h = h * 16777619 (mod 2^32), then
// XOR the byte upper-cased (ASCII letters only) as an 8-bit value.
uint32_t typeNameHash(const char* name);

} // namespace audio

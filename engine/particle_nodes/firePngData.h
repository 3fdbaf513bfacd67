// The built-in image of the particle presets' default texture (a PNG file's
// bytes), kept in the texture cache under the key "__firePngData".
#pragma once

namespace engine {

extern const unsigned char __firePngData[];
extern const unsigned int __firePngDataLength;

} // namespace engine

// Precompiled scripts: our own ".jsc" container around SpiderMonkey stencil
// bytes. Layout (little-endian):
//   "VJSC"                       magic, 4 bytes
//   u32 format version           kPrecompiledFormatVersion
//   u32 build-id length, bytes   jsb_precompiled_build_id()
//   u64 stencil length, bytes    JS::EncodeStencil output
// A stencil is only valid for the exact engine build that wrote it, so a file
// with another magic, version or build id counts as no script. The stencil
// decoder trusts its input: the host reads containers only from the bundle.
#pragma once

#include <js/TypeDecls.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace JS {
class ReadOnlyCompileOptions;
}

constexpr uint32_t kPrecompiledFormatVersion = 1;

// Little-endian fields of our containers: writes v into `bytes` bytes at p,
// and reads them back.
void jsb_put_le(uint8_t* p, uint64_t v, int bytes);
uint64_t jsb_get_le(const uint8_t* p, int bytes);

// This build's id: the engine implementation version and our format version.
const std::string& jsb_precompiled_build_id();

// The precompiled name of a script path: the path up to its last "." (the
// whole path when it has none, or its only "." is its first character),
// then ".jsc". "main.js" -> "main.jsc", "src/ui.old/menu" -> "src/ui.jsc",
// ".hidden" -> ".hidden.jsc".
std::string jsb_precompiled_name(const std::string& path);

// Compiles UTF-8 source into a container; false with a pending exception
// (a syntax error) or on an encoding failure.
bool jsb_encode_precompiled(JSContext* cx, const char* source, size_t length, const char* fileName,
                            std::vector<uint8_t>* out);

// True when data starts with this build's container header; on success sets
// the stencil's offset and length within data.
bool jsb_parse_precompiled_header(const uint8_t* data, size_t size, size_t* stencilOffset, size_t* stencilLength);

// Decodes and instantiates a container in the current realm. Null (nothing
// pending) for a foreign or damaged container.
JSScript* jsb_decode_precompiled(JSContext* cx, const uint8_t* data, size_t size, const char* fileName);

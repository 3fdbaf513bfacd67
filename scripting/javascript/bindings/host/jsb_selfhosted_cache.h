// The script engine's built-in code kept between runs. At every start the
// engine parses its self-hosted library (about 14 ms, near a tenth of the
// client's start); decoding the copy an earlier run of the same engine
// library saved takes about 1 ms.
//
// The copy is a file in the caches directory: a header naming the engine
// build (the engine's version and its library's GNU build id), then the
// payload's length and CRC-32, then the payload. A copy of another build, or
// a cut or damaged file, is passed over and the code parsed (and saved) as
// before.
#pragma once

#include <js/TypeDecls.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace jsb_internal {

// The engine build a saved copy must come from, or empty when the engine
// library carries no build id (then nothing is saved or read).
const std::string& selfHostedBuild();

// Where the payload of a saved copy for `build` lies in `bytes`: false when
// the bytes are not one (another build, a cut or damaged file).
bool selfHostedPayload(const uint8_t* bytes, size_t size, const std::string& build, size_t* offset, size_t* length);

// The file bytes of a saved copy of `payload` for `build`.
std::vector<uint8_t> selfHostedFile(const uint8_t* payload, size_t length, const std::string& build);

// CopyRefused: the engine did not take the saved copy; the context is then
// spent, the copy is set aside (and its file removed), and a fresh context
// started again parses the code.
enum class SelfHostedStart { Decoded, Parsed, CopyRefused, Failed };

// Starts cx's self-hosted code (once per context, before its first global):
// decoded from the saved copy at `path` when there is a good one, else
// parsed and, with a non-empty path, saved there.
SelfHostedStart startSelfHostedCode(JSContext* cx, const std::string& path);

// How the latest start went (Failed before any).
SelfHostedStart lastSelfHostedStart();

} // namespace jsb_internal

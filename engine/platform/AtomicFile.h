// Whole files the engine keeps for itself. Writing is atomic: the bytes go to
// a temporary file beside the target, are flushed to disk, and the temporary
// replaces the target in one rename, so a reader never sees a half-written
// file. Reading is quiet: a missing file is an ordinary answer, not a logged
// failure; a name that is there but no regular file logs one line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// The bytes of the regular file at a full path. False, with `out` left
// empty, when there is none, when it is larger than `limit` bytes, when the
// name is no regular file (a FIFO, a device, a directory: refused at once
// with one line, never waited on), or on a read error.
bool ccReadWholeFile(const std::string& path, std::string* out, size_t limit = SIZE_MAX);

// True only when every byte was written and the rename succeeded; the target
// is left as it was otherwise. New files get 0644 under the process umask.
bool ccWriteFileAtomically(const std::string& path, const void* data, size_t size);

} // namespace engine

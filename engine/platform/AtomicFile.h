// Writing a whole file atomically: the bytes go to a temporary file beside
// the target, are flushed to disk, and the temporary replaces the target in
// one rename, so a reader never sees a half-written file.
#pragma once

#include <cstddef>
#include <string>

namespace engine {

// True only when every byte was written and the rename succeeded; the target
// is left as it was otherwise. New files get 0644 under the process umask.
bool ccWriteFileAtomically(const std::string& path, const void* data, size_t size);

} // namespace engine

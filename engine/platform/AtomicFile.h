// Whole files the engine keeps for itself. Writing is atomic: the bytes go to
// a temporary file beside the target ("<name>.tmp<pid>.<n>"), are flushed to
// disk, and the temporary replaces the target in one rename, so a reader
// never sees a half-written file. The writer holds an exclusive flock on its
// temporary file from its making to the rename, so a temporary that a killed
// or crashed writer left behind is told from one being written: it is the
// one that can be locked without waiting, and only such are removed. Reading
// is quiet: a missing file is an ordinary answer, not a logged failure; a
// name that is there but no regular file logs one line.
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
// The temporaries that ended writers left of the same file go first.
bool ccWriteFileAtomically(const std::string& path, const void* data, size_t size);

// Removes from directory the temporary files of atomic writes whose writer
// ended (those of the file name, or of any file when name is empty): regular
// files named "<name>.tmp<digits>.<digits>" that can be locked without
// waiting. Links are not followed and nothing below the directory is looked
// at. Each removal logs one line; returns how many were removed.
int ccRemoveStaleTemporaries(const std::string& directory, const std::string& name = "");

} // namespace engine

// Whole-file reads, digests and replacements for the shell's database
// copies: a copy is written beside its target and renamed over it, so a
// failed write leaves the old file as it was.
#pragma once

#include <optional>
#include <string>

namespace shellfiles {

// Whether path opens for reading.
bool canRead(const std::string& path);
// The whole content, or nothing when the file cannot be read.
std::optional<std::string> readWhole(const std::string& path);
// The MD5 digest of the whole content, read in pieces (32 lower-case hex
// digits), or nothing when the file cannot be read.
std::optional<std::string> digestOf(const std::string& path);
// Writes data to path + ".part", flushes it and renames it over path. False,
// with path untouched, when any step fails.
bool replaceFile(const std::string& path, const std::string& data);

} // namespace shellfiles

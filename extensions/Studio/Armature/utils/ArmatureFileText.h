// The text of an armature file as the readers get it: the plain file, else
// the packed form name + ".gzvelmo" (zlib or gzip), else the scrambled form
// name + "gzvelmo" (each byte XOR the 24-byte key of the setting
// "armature.scramble.key", written as 48 hex digits, then zlib or gzip).
// Empty when none can be read or inflated, with a log line saying why (the
// key's value is never logged). Safe on any thread.
#pragma once

#include <string>

namespace engine::extension {

std::string readArmatureFileText(const std::string& filePath);

// The file's directory with its "/", or "" (the path up to its last "/").
std::string armatureBasePath(const std::string& filePath);

// The file's extension with its ".", or "" (the path from its last ".").
std::string armatureExtensionOf(const std::string& filePath);

// A file name or id a caller may pass as null, as text.
inline const char* orEmpty(const char* text) { return text ? text : ""; }

} // namespace engine::extension

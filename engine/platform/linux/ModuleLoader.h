// ModuleLoader: the client's heavy optional libraries (the media decoder over
// FFmpeg, the web view over WebKitGTK) live in modules of their own, loaded
// the first time a file or page needs them, so a game that uses none of them
// loads none of their libraries and start-up does not move.
//
// A module is a shared object "lib<name>.so" in the modules directory:
// lib/velmo beside the directory of the running executable (bin/velmo and
// lib/velmo/ of an install; the build tree lays its programs and modules out
// the same way), or the directory the host-path setting "module.directory"
// names (--settings or the environment only, never the bundle). No other
// place is searched.
//
// Every module keeps one contract: it exports C entry points that return
// tables of functions (see the module's own API header), and the data symbol
// "velmo_module_api_version", its API header's version. The loader compares
// that with the version the caller was built with before it hands out any
// entry: a module of another version, or one without the symbol, is refused
// as a missing module is, with one log line per module, and nothing of it is
// called. A missing module or entry point gives nullptr too: the caller
// refuses its file or page, never crashes.
#pragma once

#include <string>

// The data symbol of every module's API version (an int).
#define VELMO_MODULE_VERSION_SYMBOL "velmo_module_api_version"

namespace engine {

// The entry point `symbol` of module `name` ("velmo_media") of API `version`,
// loading the module at the first call. Thread-safe; a failed or refused
// load is not retried.
void* moduleSymbol(const char* name, int version, const char* symbol);

// Whether module `name` has been loaded and taken (a test proves a file did
// not need it).
bool moduleLoaded(const char* name);

// The directory the modules are looked up in.
std::string moduleDirectory();

} // namespace engine

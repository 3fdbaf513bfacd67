// ModuleLoader: the client's heavy optional libraries (the media decoder over
// FFmpeg, the web view over WebKitGTK) live in modules of their own, loaded
// the first time a file or page needs them, so a game that uses none of them
// loads none of their libraries and start-up does not move.
//
// A module is a shared object "lib<name>.so" built into the build tree's
// modules directory; it exports C entry points that return tables of
// functions (see the module's own API header). A module that is missing, or
// an entry point it lacks, gives nullptr and one log line per module: the
// caller refuses its file or page, never crashes.
#pragma once

namespace engine {

// The entry point `symbol` of module `name` ("velmo_media"), loading the
// module at the first call. Thread-safe; a failed load is not retried.
void* moduleSymbol(const char* name, const char* symbol);

// Whether module `name` has been loaded (a test proves a file did not need it).
bool moduleLoaded(const char* name);

// The directory the modules are looked up in.
const char* moduleDirectory();

} // namespace engine

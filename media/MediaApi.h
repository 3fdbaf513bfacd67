// The media decoder module's C interface, shared by the module and its
// callers: the module's version, the file source both decoders read through
// (AudioApi.h, VideoApi.h) and the process-wide allocation cap. The module
// links no library of the client: limits come in as arguments and failures go
// out as messages the caller logs.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

// The module's API version, bumped when a table or structure of MediaApi.h,
// AudioApi.h or VideoApi.h changes shape. The module exports it as the data
// symbol "velmo_module_api_version", which the client's module loader checks
// before it hands out any entry (engine/platform/linux/ModuleLoader.h).
#define VELMO_MEDIA_API_VERSION 3

// Defined by every module; the loader reads it, no caller does.
extern const int velmo_module_api_version;

// The file, read by the caller on the module's behalf: the module never opens
// a path or a URL of its own, so a file can come from wherever the client's
// files come from.
typedef struct VelmoMediaSource {
    void* opaque;
    // Up to size bytes into buf: the count read, 0 at the end, -1 on error.
    int64_t (*read)(void* opaque, uint8_t* buf, int64_t size);
    // Moves to offset from the start; the new offset, or -1.
    int64_t (*seek)(void* opaque, int64_t offset);
    // The file's size in bytes.
    int64_t size;
} VelmoMediaSource;

// "velmo_media_set_max_alloc": the largest block FFmpeg may allocate at once,
// for every decoder of the module. libavutil holds it in one process-wide
// variable that every thread reads, so the caller gives it once, when it
// loads the module and before any open: the first call sets it (0 leaves
// FFmpeg's own), later calls change nothing. Returns the cap in force (0:
// FFmpeg's own). Each decoder also checks the sizes it controls against the
// limit its open is given.
#define VELMO_MEDIA_SET_MAX_ALLOC_ENTRY "velmo_media_set_max_alloc"
typedef size_t (*VelmoMediaSetMaxAllocFn)(size_t bytes);
size_t velmo_media_set_max_alloc(size_t bytes);

} // extern "C"

// The media decoder module's C interface, shared by the module and its
// callers. The module links no library of the client: limits come in as
// arguments and failures go out as messages the caller logs.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

// Bumped when a table changes shape; a caller refuses a module of another.
#define VELMO_MEDIA_API_VERSION 2

// The module's version entry point, "velmo_media_api_version".
typedef int (*VelmoMediaApiVersionFn)(void);
// Defined by the module; callers look it up by name, never link it.
int velmo_media_api_version(void);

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

// The media decoder module's C interface, shared by the module and its
// callers. The module links no library of the client: limits come in as
// arguments and failures go out as messages the caller logs.
#pragma once

#include <stdint.h>

extern "C" {

// Bumped when a table changes shape; a caller refuses a module of another.
#define VELMO_MEDIA_API_VERSION 1

// The module's version entry point, "velmo_media_api_version".
typedef int (*VelmoMediaApiVersionFn)(void);
// Defined by the module; callers look it up by name, never link it.
int velmo_media_api_version(void);

} // extern "C"

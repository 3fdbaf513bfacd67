#include "MediaApi.h"

extern "C" __attribute__((visibility("default"))) int velmo_media_api_version(void) { return VELMO_MEDIA_API_VERSION; }

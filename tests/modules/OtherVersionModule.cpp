// A media module of another API version than the client's, built beside the
// test binaries (other-version-modules/libvelmo_media.so): the module loader
// must refuse it before any entry is called. Every entry it has ends the
// process with a line saying so, so a run that reached one fails.
#include "AudioApi.h"
#include "MediaApi.h"
#include "VideoApi.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void called(const char* entry) {
    std::fprintf(stderr, "the module of another version was called: %s\n", entry);
    std::abort();
}

} // namespace

extern "C" __attribute__((visibility("default"))) const int velmo_module_api_version = VELMO_MEDIA_API_VERSION + 1;

extern "C" __attribute__((visibility("default"))) size_t velmo_media_set_max_alloc(size_t) {
    called(VELMO_MEDIA_SET_MAX_ALLOC_ENTRY);
}

extern "C" __attribute__((visibility("default"))) const VelmoAudioApi* velmo_media_audio_api(void) {
    called(VELMO_MEDIA_AUDIO_API_ENTRY);
}

extern "C" __attribute__((visibility("default"))) const VelmoVideoApi* velmo_media_video_api(void) {
    called(VELMO_MEDIA_VIDEO_ENTRY);
}

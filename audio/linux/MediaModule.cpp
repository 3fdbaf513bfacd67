#include "linux/MediaModule.h"

#include "AudioApi.h"
#include "AudioRegistration.h"
#include "MediaApi.h"
#include "VideoApi.h"
#include "platform/linux/ModuleLoader.h"
#include "support/Settings.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

namespace audio {
namespace {

// A header may claim sample tables of any length; those of an hour of AAC
// take a few MiB.
const engine::IntSetting kSoundMaxAllocBytes("audio.decoder.max_alloc_bytes",
                                             velmo_audio_default_limits().max_alloc_bytes, 1024 * 1024,
                                             1024ll * 1024 * 1024);
// One decoded picture of 4096x4096 RGBA, and FFmpeg's planes of it.
const engine::IntSetting kMovieMaxAllocBytes("movie.max_alloc_bytes", velmo_video_default_limits().max_alloc_bytes,
                                             1024 * 1024, 1024ll * 1024 * 1024);

} // namespace

int64_t MediaModule::soundMaxAllocBytes() { return kSoundMaxAllocBytes.value(); }

int64_t MediaModule::movieMaxAllocBytes() { return kMovieMaxAllocBytes.value(); }

void* MediaModule::entry(const char* name, const char* symbol) {
    static std::mutex mutex;
    static auto* capped = new std::set<std::string>;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (capped->insert(name).second) {
            auto setCap = reinterpret_cast<VelmoMediaSetMaxAllocFn>(
                engine::moduleSymbol(name, VELMO_MEDIA_API_VERSION, VELMO_MEDIA_SET_MAX_ALLOC_ENTRY));
            if (setCap) {
                setCap(static_cast<size_t>(std::max(soundMaxAllocBytes(), movieMaxAllocBytes())));
            }
        }
    }
    return engine::moduleSymbol(name, VELMO_MEDIA_API_VERSION, symbol);
}

void declareMediaModuleSettings() { engine::declareSettings({&kSoundMaxAllocBytes, &kMovieMaxAllocBytes}); }

} // namespace audio

// Fuzz target: a movie of the bundle read the way the movie player reads it,
// through the media decoder module, loaded as the client loads it (its
// allocation cap given at the load): opened with the player's kind of limits
// (lowered, so a run stays cheap), then every picture and sound piece taken
// to the end. Each picture must lie within the limits it was opened with
// and each sound piece must hold what it says.
#include "FuzzSupport.h"

#include "VideoApi.h"
#include "linux/MediaFileSource.h"
#include "linux/MediaModule.h"

#include <cstdint>
#include <cstring>

using namespace engine;

namespace {
// Kept, so the reads of every piece are not optimised away.
volatile uint64_t g_sink;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const VelmoVideoApi* api = [] {
        auto entry =
            reinterpret_cast<VelmoVideoApiFn>(audio::MediaModule::entry("velmo_media", VELMO_MEDIA_VIDEO_ENTRY));
        return entry ? entry() : nullptr;
    }();
    fuzz::require(api != nullptr);
    const std::string path = fuzz::memoryFile(data, size);
    std::string why;
    std::unique_ptr<audio::MediaFileSource> file = audio::MediaFileSource::open(path, &why);
    fuzz::require(file != nullptr);
    VelmoVideoLimits limits = velmo_video_default_limits();
    limits.probe_bytes = 64 << 10;
    limits.max_width = 256;
    limits.max_height = 256;
    limits.max_duration_seconds = 30;
    limits.max_alloc_bytes = 16 << 20;
    char error[256];
    std::memset(error, 'x', sizeof error);
    VelmoVideo* movie = api->open(file->source(), &limits, error, sizeof error);
    if (!movie) {
        fuzz::require(std::memchr(error, '\0', sizeof error) != nullptr);
        return 0;
    }
    VelmoVideoInfo info{};
    api->info(movie, &info);
    fuzz::require(info.width > 0 && info.width <= limits.max_width && info.height > 0 &&
                  info.height <= limits.max_height);
    uint64_t checksum = 0;
    VelmoVideoPiece piece{};
    while (api->next(movie, &piece, error, sizeof error) == 1) {
        if (piece.kind == VELMO_VIDEO_PICTURE) {
            fuzz::require(piece.stride == info.width * 4 && piece.pixels != nullptr);
            // Every byte of the picture is readable.
            for (int y = 0; y < info.height; ++y) {
                const uint8_t* row = piece.pixels + static_cast<size_t>(y) * piece.stride;
                checksum += row[0] + row[info.width * 4 - 1];
            }
        } else {
            fuzz::require(piece.kind == VELMO_VIDEO_SOUND && info.has_audio && piece.frames > 0);
            checksum += static_cast<uint16_t>(piece.samples[piece.frames * info.channels - 1]);
        }
    }
    api->close(movie);
    g_sink = checksum;
    return 0;
}

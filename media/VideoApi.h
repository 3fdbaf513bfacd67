// The media decoder module's movie interface: a movie file (MP4, MOV, M4V
// or 3GP: the ISO media files a device plays) opened with the caller's
// limits, then read piece by piece, each piece one decoded picture
// (RGBA, at the movie's frame size) or one run of sound (signed 16-bit
// interleaved samples). The module links no library of the client: the
// limits come in as arguments and every failure goes out as a message the
// caller logs.
//
// The module reads the one file it is given, through the caller's callbacks
// (VelmoMediaSource, MediaApi.h), and nothing else: it opens no path or URL,
// no playlist, no list of other files, no external data reference of a MOV
// file.
//
// One movie is used by one thread at a time; different movies are
// independent.
#pragma once

#include "MediaApi.h"

#include <stddef.h>
#include <stdint.h>

extern "C" {

// The entry point, "velmo_media_video_api", returns the table below (the
// module's version is VELMO_MEDIA_API_VERSION, MediaApi.h).
#define VELMO_MEDIA_VIDEO_ENTRY "velmo_media_video_api"

typedef struct VelmoVideo VelmoVideo;

typedef struct VelmoVideoLimits {
    // Bytes the container probe may read to find the streams.
    int64_t probe_bytes;
    // The largest frame accepted, in pixels.
    int max_width;
    int max_height;
    // The longest movie accepted: a longer declared duration is refused, and
    // reading stops with an error once a piece starts past it.
    double max_duration_seconds;
    // The largest block the movie's own buffers take (a decoded picture, a
    // run of sound, a packet); FFmpeg's allocations fall under the module's
    // cap (MediaApi.h).
    int64_t max_alloc_bytes;
} VelmoVideoLimits;

// The limits a caller starts from, changing only what its settings say: the
// movie decoder's own defaults.
static inline VelmoVideoLimits velmo_video_default_limits(void) {
    VelmoVideoLimits limits;
    limits.probe_bytes = 1 << 20;
    limits.max_width = 2048;
    limits.max_height = 2048;
    limits.max_duration_seconds = 600.0;
    limits.max_alloc_bytes = 64ll * 1024 * 1024;
    return limits;
}

typedef struct VelmoVideoInfo {
    int width;
    int height;
    // Seconds; negative when the container does not say.
    double duration_seconds;
    // 0 when the movie has no sound the module decodes; then the two below
    // are 0 too.
    int has_audio;
    // Of the samples the pieces carry (1 or 2 channels).
    int sample_rate;
    int channels;
} VelmoVideoInfo;

enum { VELMO_VIDEO_PICTURE = 1, VELMO_VIDEO_SOUND = 2 };

typedef struct VelmoVideoPiece {
    int kind;
    // Seconds from the movie's start; a picture shows for duration seconds.
    double time_seconds;
    double duration_seconds;
    // A picture: width x height RGBA pixels, rows of stride bytes, top first.
    const uint8_t* pixels;
    int stride;
    // A sound: frames x channels samples.
    const int16_t* samples;
    int frames;
} VelmoVideoPiece;

typedef struct VelmoVideoApi {
    // Reads the movie from source, which must stay valid until close. Null
    // with the reason in error (always terminated) when the file cannot be
    // read, is no movie, has no picture stream or breaks a limit.
    VelmoVideo* (*open)(const VelmoMediaSource* source, const VelmoVideoLimits* limits, char* error, size_t error_size);
    void (*info)(const VelmoVideo* movie, VelmoVideoInfo* out);
    // 1: a piece, valid until the next call; 0: the movie has ended; -1: it
    // cannot go on (the reason in error): an allocation refused, a file cut
    // short, or a movie that ends with no picture decoded. Damaged packets
    // are skipped.
    int (*next)(VelmoVideo* movie, VelmoVideoPiece* out, char* error, size_t error_size);
    void (*close)(VelmoVideo* movie);
} VelmoVideoApi;

typedef const VelmoVideoApi* (*VelmoVideoApiFn)(void);
// Defined by the module; callers look it up by name, never link it.
const VelmoVideoApi* velmo_media_video_api(void);

} // extern "C"

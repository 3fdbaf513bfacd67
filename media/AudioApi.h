// The media module's sound decoder: AAC in MP4/M4A files and in CAF files,
// decoded to interleaved signed 16-bit PCM with the encoder's priming and
// padding trimmed, for the audio engine's effects (decoded whole) and its
// streamed music (decoded as it plays).
//
// The caller owns the file: the module reads it through the caller's
// callbacks alone and never opens a path or a URL. Limits come in with the
// open call; every failure goes out as a message (no log of its own) that the
// caller logs.
#pragma once

#include "MediaApi.h"

#include <stddef.h>
#include <stdint.h>

extern "C" {

// The entry point "velmo_media_audio_api" returns the table below (the
// module's version is VELMO_MEDIA_API_VERSION, MediaApi.h).
#define VELMO_MEDIA_AUDIO_API_ENTRY "velmo_media_audio_api"

typedef struct VelmoAudioLimits {
    // Bytes the demuxer may read to recognise the file and its stream.
    int64_t probe_bytes;
    // Microseconds of sound the demuxer may read to learn the stream's format.
    int64_t analyze_microseconds;
    // The largest packet or run of decoded samples this decoder takes.
    // FFmpeg's own allocations (a header may claim tables of any length)
    // fall under the module's one cap, set at its load (MediaApi.h).
    int64_t max_alloc_bytes;
} VelmoAudioLimits;

// The limits a caller starts from, changing only what its settings say: the
// sound decoder's own defaults.
static inline VelmoAudioLimits velmo_audio_default_limits(void) {
    VelmoAudioLimits limits;
    limits.probe_bytes = 1024 * 1024;
    limits.analyze_microseconds = 5 * 1000 * 1000;
    limits.max_alloc_bytes = 16ll * 1024 * 1024;
    return limits;
}

typedef struct VelmoAudioInfo {
    int channels;    // 1 or 2
    int sample_rate; // frames per second
    // Frames after the priming and padding are trimmed; -1 when unknown.
    int64_t frames;
} VelmoAudioInfo;

typedef struct VelmoAudioDecoder VelmoAudioDecoder;

typedef struct VelmoAudioApi {
    // Opens the source, which must stay valid until close. Null on failure,
    // with the reason in error (always terminated when error_size > 0).
    VelmoAudioDecoder* (*open)(const VelmoMediaSource* source, const VelmoAudioLimits* limits, VelmoAudioInfo* info,
                               char* error, size_t error_size);
    // Decodes up to max_frames frames into out (max_frames * channels
    // samples): the count, 0 at the end of the sound, -1 on a damaged or cut
    // file (then last_error says why).
    int64_t (*read)(VelmoAudioDecoder* decoder, int16_t* out, int64_t max_frames);
    // Moves to frame (0 is the first frame after the priming): 0, or -1.
    int (*seek)(VelmoAudioDecoder* decoder, int64_t frame);
    // The reason of the last failed read or seek, or "".
    const char* (*last_error)(const VelmoAudioDecoder* decoder);
    void (*close)(VelmoAudioDecoder* decoder);
} VelmoAudioApi;

typedef const VelmoAudioApi* (*VelmoMediaAudioApiFn)(void);
// Defined by the module; callers look it up by name, never link it.
const VelmoAudioApi* velmo_media_audio_api(void);

} // extern "C"

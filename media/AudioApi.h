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

#include <stddef.h>
#include <stdint.h>

extern "C" {

// Bumped when a table or structure below changes shape.
#define VELMO_MEDIA_AUDIO_API_VERSION 1

// The entry point "velmo_media_audio_api_v1" returns the table below.
#define VELMO_MEDIA_AUDIO_API_ENTRY "velmo_media_audio_api_v1"

// The file, read by the caller on the module's behalf.
typedef struct VelmoAudioSource {
    void* opaque;
    // Up to size bytes into buf: the count read, 0 at the end, -1 on error.
    int64_t (*read)(void* opaque, uint8_t* buf, int64_t size);
    // Moves to offset from the start; the new offset, or -1.
    int64_t (*seek)(void* opaque, int64_t offset);
    // The file's size in bytes.
    int64_t size;
} VelmoAudioSource;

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

typedef struct VelmoAudioInfo {
    int channels;    // 1 or 2
    int sample_rate; // frames per second
    // Frames after the priming and padding are trimmed; -1 when unknown.
    int64_t frames;
} VelmoAudioInfo;

typedef struct VelmoAudioDecoder VelmoAudioDecoder;

typedef struct VelmoAudioApi {
    int version; // VELMO_MEDIA_AUDIO_API_VERSION
    // Opens the source, which must stay valid until close. Null on failure,
    // with the reason in error (always terminated when error_size > 0).
    VelmoAudioDecoder* (*open)(const VelmoAudioSource* source, const VelmoAudioLimits* limits, VelmoAudioInfo* info,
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
const VelmoAudioApi* velmo_media_audio_api_v1(void);

} // extern "C"

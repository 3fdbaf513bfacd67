// Reading sound files into PCM blocks for OpenAL buffers, and the path
// helper the audio classes resolve relative names with.
//
// Each reader returns a block allocated with malloc that the caller frees, or
// null on failure (then the outputs are untouched). Sizes that a file claims
// are checked against the file itself and against kCDMaxSoundBytes before
// anything is allocated, and the decoded sound against the setting
// "audio.effect_max_bytes" (16 MiB; one log line when it refuses a file).
#pragma once

#include <AL/al.h>

#include <string>

namespace audio {

// Chooses the reader by extension: none or "wav" (any case) takes the
// uncompressed reader, anything else the converting one.
void* CDGetOpenALAudioData(const char* path, ALsizei* outSize, ALenum* outFormat, ALsizei* outFrequency);

// Uncompressed linear PCM only: at most 2 channels, 8 or 16 bits, native
// (little-endian) byte order. The bytes are handed over as stored.
void* CDloadWaveAudioData(const char* path, ALsizei* outSize, ALenum* outFormat, ALsizei* outFrequency);

// Anything the decoder reads (WAV, CAF, OGG, FLAC, MP3, ...), or the media
// decoder module (AAC in M4A or CAF), with at most 2 channels, converted to
// signed 16-bit PCM. A file the module refuses gets one log line.
void* CDloadCafAudioData(const char* path, ALsizei* outSize, ALenum* outFormat, ALsizei* outFrequency);

class CDUtilities {
public:
    // An absolute or empty path comes back unchanged; a relative one is looked
    // up as a resource of the application bundle, or comes back unchanged.
    static std::string fullPathFromRelativePath(const std::string& path);
};

} // namespace audio

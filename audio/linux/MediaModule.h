// MediaModule: the media decoder module (media/) as the client loads it, for
// the sound files it decodes and the movie player. FFmpeg has one allocation
// cap for the whole process, a plain variable every allocation reads on any
// thread, so the module is given it once, when it is first looked up and
// before any table of it is handed out: the larger of the sound decoder's
// setting "audio.decoder.max_alloc_bytes" and the movie decoder's
// "movie.max_alloc_bytes". Each decoder then checks the sizes it controls
// (pictures, runs of samples, packets) against its own setting, which its
// caller passes in the limits of each open; so either is bounded whatever the
// other did.
#pragma once

#include <cstdint>

namespace audio {

class MediaModule {
public:
    // The entry point `symbol` of the module `name` ("velmo_media", or the
    // one a test names), the module loaded and its cap given at the first
    // look-up; null when the module or the entry is missing (the loader logs
    // it).
    static void* entry(const char* name, const char* symbol);
    // The sound decoder's and the movie decoder's own limits, in bytes.
    static int64_t soundMaxAllocBytes();
    static int64_t movieMaxAllocBytes();
};

} // namespace audio

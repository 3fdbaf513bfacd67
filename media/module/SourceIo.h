// FFmpeg's view of the caller's source, for both decoders: FFmpeg reads the
// one file through the caller's read and seek callbacks and opens nothing of
// its own beside it.
#pragma once

#include "MediaApi.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>

namespace media_module {

// The caller's source and where FFmpeg's reads are in it.
struct SourceCursor {
    VelmoMediaSource source{};
    int64_t position = 0;
};

// An I/O context reading `cursor` from its start (the cursor outlives it), or
// nullptr when memory runs out. Freed by freeSourceIo.
AVIOContext* openSourceIo(SourceCursor* cursor);
void freeSourceIo(AVIOContext** io);

// Puts the I/O context under `format` and refuses every open FFmpeg would
// make beside the source (a playlist's segment, a list's entry, a data
// reference).
void readOnlyFrom(AVFormatContext* format, AVIOContext* io);

} // namespace media_module

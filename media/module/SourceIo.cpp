/*
 * Turns the caller's read and seek callbacks into the ones FFmpeg expects, with failures as
 * AVERROR codes. Both share the cursor, whose position moves only on success and lets relative
 * seeks become absolute ones. The context is attached before the format's input is opened and
 * freed after it is closed.
 */
#include "SourceIo.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <cerrno>
#include <cstdio>

namespace media_module {
namespace {

constexpr int kIoBufferBytes = 32 * 1024;

int readSource(void* opaque, uint8_t* buf, int size) {
    auto* cursor = static_cast<SourceCursor*>(opaque);
    const int64_t got = cursor->source.read(cursor->source.opaque, buf, size);
    if (got < 0) {
        return AVERROR(EIO);
    }
    if (got == 0) {
        // FFmpeg wants the end told by this code, not by a count of 0.
        return AVERROR_EOF;
    }
    cursor->position += got;
    return static_cast<int>(got);
}

int64_t seekSource(void* opaque, int64_t offset, int whence) {
    auto* cursor = static_cast<SourceCursor*>(opaque);
    // FFmpeg may add this flag to whence, which would defeat the comparisons below.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) {
        return cursor->source.size;
    }
    int64_t target = offset;
    if (whence == SEEK_CUR) {
        // At position 100, an offset of -20 gives 80.
        target = cursor->position + offset;
    } else if (whence == SEEK_END) {
        target = cursor->source.size + offset;
    } else if (whence != SEEK_SET) {
        return AVERROR(EINVAL);
    }
    if (target < 0) {
        return AVERROR(EINVAL);
    }
    const int64_t at = cursor->source.seek(cursor->source.opaque, target);
    if (at < 0) {
        return AVERROR(EIO);
    }
    cursor->position = at;
    return at;
}

int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

} // namespace

AVIOContext* openSourceIo(SourceCursor* cursor) {
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    if (!buffer) {
        return nullptr;
    }
    // Nothing is sought here, so the source must already stand at its start.
    cursor->position = 0;
    AVIOContext* io = avio_alloc_context(buffer, kIoBufferBytes, 0, cursor, readSource, nullptr, seekSource);
    if (!io) {
        av_free(buffer);
    }
    return io;
}

void freeSourceIo(AVIOContext** io) {
    if (*io) {
        // FFmpeg may have replaced the first buffer, so the context's current one is freed;
        // avio_context_free leaves it alone.
        av_freep(&(*io)->buffer);
        avio_context_free(io);
    }
}

void readOnlyFrom(AVFormatContext* format, AVIOContext* io) {
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = refuseNestedOpen;
}

} // namespace media_module

// Movies through FFmpeg: the file read through the caller's callbacks and an
// I/O context of the module's own, so neither the module nor FFmpeg opens
// anything itself (every nested
// open is refused: no playlist entry, no list of files, no MOV data
// reference), and only the ISO media demuxer (MP4, MOV, M4V, 3GP) reads it,
// with the caller's probe limit. The picture stream is decoded and turned
// into RGBA at the stream's frame size, the best sound stream beside it
// resampled to signed 16-bit mono or stereo. Pieces come out in the order
// the container holds them; a damaged packet is skipped, as players do, but
// a movie that ends with no picture says why.
#include "AllocationCap.h"
#include "SourceIo.h"
#include "VideoApi.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

struct VelmoVideo {
    VelmoVideoLimits limits{};
    // The one file the movie reads (the caller's), where the reads are, and
    // FFmpeg's view of it.
    media_module::SourceCursor file;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    // The input the resampler was made for: a stream may change it.
    int resampledRate = 0;
    int resampledFormat = -1;
    int resampledChannels = 0;

    int width = 0;
    int height = 0;
    double duration = -1;
    int outRate = 0;
    int outChannels = 0;
    // Seconds of the container's start, subtracted from every time.
    double origin = 0;
    double frameSeconds = 0;
    // Where the next sound starts when its frame carries no time.
    double nextSoundTime = 0;

    std::vector<uint8_t> pixels;
    std::vector<int16_t> samples;

    // The decoder whose frames are read before the next packet.
    AVCodecContext* draining = nullptr;
    bool endOfInput = false;
    bool videoFlushed = false;
    bool audioFlushed = false;

    // What the end says when no picture came out.
    int64_t picturePackets = 0;
    int64_t outsideEdits = 0; // picture packets the edit list leaves out
    int64_t pictures = 0;
    std::string dropped;  // why the last decoded picture was not handed out
    std::string cutShort; // the read error at the end of the file, if any
};

namespace {

void fail(char* error, size_t size, const char* format, ...) {
    if (!error || size == 0) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(error, size, format, args);
    va_end(args);
}

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// FFmpeg says ENOMEM both when memory runs out and when a block is over the
// module's cap; with a cap set, a header that asks for a huge table is by far
// the likelier.
std::string refusedAllocation() {
    const size_t cap = media_module::allocationCap();
    return cap > 0 ? "an allocation over the limit of " + std::to_string(cap) + " bytes was refused" : "out of memory";
}

std::string readFailure(int code) { return code == AVERROR(ENOMEM) ? refusedAllocation() : avError(code); }

// ISO media files start with a box: its size, then its type.
bool looksIsoMedia(const uint8_t* head, size_t got) {
    static const char* const kFirstBoxes[] = {"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot"};
    if (got < 8) {
        return false;
    }
    for (const char* box : kFirstBoxes) {
        if (std::memcmp(head + 4, box, 4) == 0) {
            return true;
        }
    }
    return false;
}

// The file's first box, read through the callbacks and the reads put back
// at the start. Empty, or the reason.
std::string checkFile(VelmoVideo* movie) {
    uint8_t head[8] = {};
    int64_t got = 0;
    while (got < static_cast<int64_t>(sizeof head)) {
        const int64_t more = movie->file.source.read(movie->file.source.opaque, head + got, sizeof head - got);
        if (more < 0) {
            return "cannot be read: the read failed";
        }
        if (more == 0) {
            break;
        }
        got += more;
    }
    if (movie->file.source.seek(movie->file.source.opaque, 0) != 0) {
        return "cannot be read: the seek failed";
    }
    if (!looksIsoMedia(head, static_cast<size_t>(got))) {
        return "is no MP4 or MOV movie";
    }
    return "";
}

void quietLibraries() {
    // The library's own warnings would go to standard error unasked; the
    // caller logs the one reason that matters.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

void closeMovie(VelmoVideo* movie) {
    if (!movie) {
        return;
    }
    sws_freeContext(movie->scaler);
    swr_free(&movie->resampler);
    av_frame_free(&movie->frame);
    av_packet_free(&movie->packet);
    avcodec_free_context(&movie->video);
    avcodec_free_context(&movie->audio);
    // The I/O context is the module's: closing the input leaves it.
    avformat_close_input(&movie->format);
    media_module::freeSourceIo(&movie->io);
    delete movie;
}

AVCodecContext* openDecoder(const AVStream* stream, int64_t maxPixels, std::string* why) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        *why = std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id);
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) {
        *why = "out of memory";
        return nullptr;
    }
    int result = avcodec_parameters_to_context(context, stream->codecpar);
    if (result >= 0) {
        context->pkt_timebase = stream->time_base;
        // Decoding already runs beside the caller's main thread.
        context->thread_count = 1;
        if (maxPixels > 0) {
            context->max_pixels = maxPixels;
        }
        result = avcodec_open2(context, codec, nullptr);
    }
    if (result < 0) {
        *why = std::string("the ") + avcodec_get_name(stream->codecpar->codec_id) +
               " decoder cannot start: " + readFailure(result);
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

// The largest block the decoder allocates for one picture: a plane at the
// codec's aligned size, with the buffer pool's padding. FFmpeg's decoders
// report a refused picture buffer as any other failure, so a movie whose
// planes cannot fit under the module's cap is refused here, where the reason
// is known.
int64_t largestPlane(AVCodecContext* context) {
    int width = context->width;
    int height = context->height;
    int alignment[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(context, &width, &height, alignment);
    int64_t largest = static_cast<int64_t>(width) * height;
    int linesizes[4] = {};
    if (context->pix_fmt != AV_PIX_FMT_NONE && av_image_fill_linesizes(linesizes, context->pix_fmt, width) >= 0) {
        for (int linesize : linesizes) {
            largest = std::max(largest, static_cast<int64_t>(FFALIGN(linesize, 64)) * height);
        }
    }
    return largest + 128;
}

double seconds(int64_t value, AVRational base) { return static_cast<double>(value) * av_q2d(base); }

// Mono stays mono; everything else is mixed to stereo. Rates OpenAL
// handles pass; anything else becomes 48 kHz.
void chooseSoundOutput(VelmoVideo* movie) {
    movie->outChannels = movie->audio->ch_layout.nb_channels == 1 ? 1 : 2;
    const int rate = movie->audio->sample_rate;
    movie->outRate = rate >= 8000 && rate <= 192000 ? rate : 48000;
}

bool makeResampler(VelmoVideo* movie, const AVFrame* frame) {
    swr_free(&movie->resampler);
    AVChannelLayout in{};
    if (frame->ch_layout.nb_channels > 0 && av_channel_layout_check(&frame->ch_layout)) {
        av_channel_layout_copy(&in, &frame->ch_layout);
    } else {
        av_channel_layout_default(&in,
                                  movie->audio->ch_layout.nb_channels > 0 ? movie->audio->ch_layout.nb_channels : 1);
    }
    AVChannelLayout out{};
    av_channel_layout_default(&out, movie->outChannels);
    int result = swr_alloc_set_opts2(&movie->resampler, &out, AV_SAMPLE_FMT_S16, movie->outRate, &in,
                                     static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    if (result >= 0) {
        result = swr_init(movie->resampler);
    }
    movie->resampledRate = frame->sample_rate;
    movie->resampledFormat = frame->format;
    movie->resampledChannels = in.nb_channels;
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (result < 0) {
        swr_free(&movie->resampler);
        return false;
    }
    return true;
}

double frameTime(const VelmoVideo* movie, const AVFrame* frame, const AVStream* stream, double fallback) {
    if (frame->best_effort_timestamp == AV_NOPTS_VALUE) {
        return fallback;
    }
    return seconds(frame->best_effort_timestamp, stream->time_base) - movie->origin;
}

// 1 when the frame became a piece, 0 when it was dropped.
int pictureFrom(VelmoVideo* movie, VelmoVideoPiece* out) {
    AVFrame* frame = movie->frame;
    if (frame->width <= 0 || frame->height <= 0 || frame->width > movie->limits.max_width ||
        frame->height > movie->limits.max_height) {
        movie->dropped = "a picture of " + std::to_string(frame->width) + "x" + std::to_string(frame->height) +
                         " is outside the limit of " + std::to_string(movie->limits.max_width) + "x" +
                         std::to_string(movie->limits.max_height);
        return 0;
    }
    // A stream whose frames change size is shown at its declared size.
    movie->scaler =
        sws_getCachedContext(movie->scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                             movie->width, movie->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!movie->scaler) {
        movie->dropped = "its pictures cannot be converted to RGBA";
        return 0;
    }
    uint8_t* planes[4] = {movie->pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {movie->width * 4, 0, 0, 0};
    if (sws_scale(movie->scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0) {
        movie->dropped = "its pictures cannot be converted to RGBA";
        return 0;
    }
    const AVStream* stream = movie->format->streams[movie->videoIndex];
    *out = VelmoVideoPiece{};
    out->kind = VELMO_VIDEO_PICTURE;
    out->time_seconds = frameTime(movie, frame, stream, 0);
    const double duration = frame->pkt_duration > 0 ? seconds(frame->pkt_duration, stream->time_base) : 0;
    out->duration_seconds = duration > 0 && duration < 10 ? duration : movie->frameSeconds;
    out->pixels = movie->pixels.data();
    out->stride = movie->width * 4;
    return 1;
}

// 1 when the frame became a piece, 0 when it was dropped, -1 when its
// samples are over the allocation limit (the reason in why).
int soundFrom(VelmoVideo* movie, VelmoVideoPiece* out, std::string* why) {
    AVFrame* frame = movie->frame;
    if (frame->nb_samples <= 0 || frame->sample_rate <= 0) {
        return 0;
    }
    if (!movie->resampler || frame->sample_rate != movie->resampledRate || frame->format != movie->resampledFormat ||
        frame->ch_layout.nb_channels != movie->resampledChannels) {
        if (!makeResampler(movie, frame)) {
            return 0;
        }
    }
    const int room = swr_get_out_samples(movie->resampler, frame->nb_samples);
    if (room <= 0) {
        return 0;
    }
    const int64_t bytes = static_cast<int64_t>(room) * movie->outChannels * static_cast<int64_t>(sizeof(int16_t));
    if (bytes > movie->limits.max_alloc_bytes) {
        *why = "a run of sound of " + std::to_string(bytes) + " bytes is over the allocation limit of " +
               std::to_string(movie->limits.max_alloc_bytes) + " bytes";
        return -1;
    }
    movie->samples.resize(static_cast<size_t>(room) * movie->outChannels);
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(movie->samples.data())};
    const int got = swr_convert(movie->resampler, planes, room, const_cast<const uint8_t**>(frame->extended_data),
                                frame->nb_samples);
    if (got <= 0) {
        return 0;
    }
    const AVStream* stream = movie->format->streams[movie->audioIndex];
    *out = VelmoVideoPiece{};
    out->kind = VELMO_VIDEO_SOUND;
    out->time_seconds = frameTime(movie, frame, stream, movie->nextSoundTime);
    out->duration_seconds = static_cast<double>(got) / movie->outRate;
    movie->nextSoundTime = out->time_seconds + out->duration_seconds;
    out->samples = movie->samples.data();
    out->frames = got;
    return 1;
}

VelmoVideo* openMovie(const VelmoMediaSource* source, const VelmoVideoLimits* limits, char* error, size_t errorSize) {
    quietLibraries();
    if (!source || !source->read || !source->seek || source->size < 0 || !limits) {
        fail(error, errorSize, "no file or no limits");
        return nullptr;
    }
    auto* movie = new VelmoVideo();
    movie->file.source = *source;
    movie->limits = *limits;
    if (movie->limits.max_alloc_bytes <= 0) {
        movie->limits.max_alloc_bytes = INT64_MAX;
    }
    const std::string refused = checkFile(movie);
    if (!refused.empty()) {
        fail(error, errorSize, "%s", refused.c_str());
        closeMovie(movie);
        return nullptr;
    }
    movie->io = media_module::openSourceIo(&movie->file);
    movie->format = avformat_alloc_context();
    if (!movie->io || !movie->format) {
        fail(error, errorSize, "out of memory");
        closeMovie(movie);
        return nullptr;
    }
    media_module::readOnlyFrom(movie->format, movie->io);
    movie->format->probesize = std::max<int64_t>(32, limits->probe_bytes);
    movie->format->format_probesize = static_cast<int>(std::clamp<int64_t>(limits->probe_bytes, 32, INT_MAX));
    AVDictionary* options = nullptr;
    // The ISO media demuxer alone, named outright: nothing else is probed.
    av_dict_set(&options, "format_whitelist", "mov", 0);
    // A MOV file's references to data in other files stay unread.
    av_dict_set(&options, "enable_drefs", "0", 0);
    av_dict_set(&options, "use_absolute_path", "0", 0);
    int result = avformat_open_input(&movie->format, "", av_find_input_format("mov"), &options);
    av_dict_free(&options);
    if (result < 0) {
        // avformat_open_input frees the context on failure, not the I/O.
        movie->format = nullptr;
        fail(error, errorSize, "cannot be read: %s", readFailure(result).c_str());
        closeMovie(movie);
        return nullptr;
    }
    result = avformat_find_stream_info(movie->format, nullptr);
    if (result < 0) {
        fail(error, errorSize, "no streams found: %s", readFailure(result).c_str());
        closeMovie(movie);
        return nullptr;
    }
    movie->videoIndex = av_find_best_stream(movie->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (movie->videoIndex < 0) {
        fail(error, errorSize, "has no picture stream");
        closeMovie(movie);
        return nullptr;
    }
    const AVStream* videoStream = movie->format->streams[movie->videoIndex];
    const int width = videoStream->codecpar->width;
    const int height = videoStream->codecpar->height;
    if (width <= 0 || height <= 0) {
        fail(error, errorSize, "has no frame size (no picture of it can be read)");
        closeMovie(movie);
        return nullptr;
    }
    if (width > limits->max_width || height > limits->max_height) {
        fail(error, errorSize, "frame size %dx%d is over the limit of %dx%d", width, height, limits->max_width,
             limits->max_height);
        closeMovie(movie);
        return nullptr;
    }
    const int64_t pictureBytes = static_cast<int64_t>(width) * height * 4;
    if (pictureBytes > movie->limits.max_alloc_bytes) {
        fail(error, errorSize, "frame size %dx%d takes %lld bytes, over the allocation limit of %lld bytes", width,
             height, static_cast<long long>(pictureBytes), static_cast<long long>(movie->limits.max_alloc_bytes));
        closeMovie(movie);
        return nullptr;
    }
    if (movie->format->duration != AV_NOPTS_VALUE && movie->format->duration > 0) {
        movie->duration = static_cast<double>(movie->format->duration) / AV_TIME_BASE;
        if (movie->duration > limits->max_duration_seconds) {
            fail(error, errorSize, "lasts %.1f s, over the limit of %.1f s", movie->duration,
                 limits->max_duration_seconds);
            closeMovie(movie);
            return nullptr;
        }
    }
    std::string why;
    movie->video = openDecoder(videoStream, static_cast<int64_t>(limits->max_width) * limits->max_height, &why);
    if (!movie->video) {
        fail(error, errorSize, "%s", why.c_str());
        closeMovie(movie);
        return nullptr;
    }
    const size_t cap = media_module::allocationCap();
    const int64_t plane = largestPlane(movie->video);
    if (cap > 0 && plane > static_cast<int64_t>(cap)) {
        fail(error, errorSize,
             "frame size %dx%d needs a picture plane of %lld bytes, over the allocation limit of %zu bytes", width,
             height, static_cast<long long>(plane), cap);
        closeMovie(movie);
        return nullptr;
    }
    movie->width = width;
    movie->height = height;
    const AVRational rate = av_guess_frame_rate(movie->format, const_cast<AVStream*>(videoStream), nullptr);
    const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    movie->frameSeconds = fps >= 1 && fps <= 1000 ? 1 / fps : 1.0 / 25;
    if (movie->format->start_time != AV_NOPTS_VALUE) {
        movie->origin = static_cast<double>(movie->format->start_time) / AV_TIME_BASE;
    }

    // Sound is optional: a stream no decoder reads leaves the movie silent.
    const int audioIndex = av_find_best_stream(movie->format, AVMEDIA_TYPE_AUDIO, -1, movie->videoIndex, nullptr, 0);
    if (audioIndex >= 0) {
        movie->audio = openDecoder(movie->format->streams[audioIndex], 0, &why);
        if (movie->audio && movie->audio->sample_rate > 0 && movie->audio->ch_layout.nb_channels > 0) {
            movie->audioIndex = audioIndex;
            chooseSoundOutput(movie);
        } else {
            avcodec_free_context(&movie->audio);
        }
    }
    for (unsigned i = 0; i < movie->format->nb_streams; ++i) {
        if (static_cast<int>(i) != movie->videoIndex && static_cast<int>(i) != movie->audioIndex) {
            movie->format->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    movie->packet = av_packet_alloc();
    movie->frame = av_frame_alloc();
    if (!movie->packet || !movie->frame) {
        fail(error, errorSize, "out of memory");
        closeMovie(movie);
        return nullptr;
    }
    movie->pixels.resize(static_cast<size_t>(width) * height * 4);
    return movie;
}

void movieInfo(const VelmoVideo* movie, VelmoVideoInfo* out) {
    if (!movie || !out) {
        return;
    }
    *out = VelmoVideoInfo{};
    out->width = movie->width;
    out->height = movie->height;
    out->duration_seconds = movie->duration;
    out->has_audio = movie->audio ? 1 : 0;
    out->sample_rate = movie->audio ? movie->outRate : 0;
    out->channels = movie->audio ? movie->outChannels : 0;
}

// Why a movie that ends having handed out no picture showed none.
std::string noPicture(const VelmoVideo* movie) {
    if (!movie->dropped.empty()) {
        return "no picture can be shown: " + movie->dropped;
    }
    if (movie->picturePackets == 0) {
        std::string why = "the file ends before its first picture (cut short, or its tables point past its end)";
        return movie->cutShort.empty() ? why : why + ": " + movie->cutShort;
    }
    if (movie->outsideEdits == movie->picturePackets) {
        return "its edit list leaves out every one of its " + std::to_string(movie->picturePackets) + " pictures";
    }
    return "no picture can be decoded from its " + std::to_string(movie->picturePackets) + " picture packets";
}

int nextPiece(VelmoVideo* movie, VelmoVideoPiece* out, char* error, size_t errorSize) {
    if (!movie || !out) {
        fail(error, errorSize, "no movie");
        return -1;
    }
    while (true) {
        if (movie->draining) {
            AVCodecContext* decoder = movie->draining;
            const int result = avcodec_receive_frame(decoder, movie->frame);
            if (result == 0) {
                std::string why;
                const int made = decoder == movie->video ? pictureFrom(movie, out) : soundFrom(movie, out, &why);
                av_frame_unref(movie->frame);
                if (made < 0) {
                    fail(error, errorSize, "%s", why.c_str());
                    return -1;
                }
                if (made) {
                    if (out->time_seconds > movie->limits.max_duration_seconds) {
                        fail(error, errorSize, "plays past the limit of %.1f s", movie->limits.max_duration_seconds);
                        return -1;
                    }
                    if (out->kind == VELMO_VIDEO_PICTURE) {
                        ++movie->pictures;
                    }
                    return 1;
                }
                continue;
            }
            movie->draining = nullptr;
            // A refused allocation ends the movie; EAGAIN wants the next
            // packet, and any other failure is a damaged frame, skipped.
            if (result == AVERROR(ENOMEM)) {
                fail(error, errorSize, "%s", refusedAllocation().c_str());
                return -1;
            }
            continue;
        }
        if (movie->endOfInput) {
            // The decoders give up the frames they still hold.
            if (!movie->videoFlushed) {
                movie->videoFlushed = true;
                if (avcodec_send_packet(movie->video, nullptr) == 0) {
                    movie->draining = movie->video;
                }
                continue;
            }
            if (movie->audio && !movie->audioFlushed) {
                movie->audioFlushed = true;
                if (avcodec_send_packet(movie->audio, nullptr) == 0) {
                    movie->draining = movie->audio;
                }
                continue;
            }
            if (movie->pictures == 0) {
                fail(error, errorSize, "%s", noPicture(movie).c_str());
                return -1;
            }
            if (!movie->cutShort.empty()) {
                fail(error, errorSize, "the file is cut short: %s", movie->cutShort.c_str());
                return -1;
            }
            return 0;
        }
        const int result = av_read_frame(movie->format, movie->packet);
        if (result == AVERROR_EOF || (result < 0 && movie->format->pb && avio_feof(movie->format->pb))) {
            if (result != AVERROR_EOF) {
                movie->cutShort = readFailure(result);
            }
            movie->endOfInput = true;
            continue;
        }
        if (result < 0) {
            fail(error, errorSize, "cannot be read on: %s", readFailure(result).c_str());
            return -1;
        }
        if (movie->packet->size > movie->limits.max_alloc_bytes) {
            fail(error, errorSize, "holds a packet of %d bytes, over the allocation limit of %lld bytes",
                 movie->packet->size, static_cast<long long>(movie->limits.max_alloc_bytes));
            av_packet_unref(movie->packet);
            return -1;
        }
        AVCodecContext* decoder = nullptr;
        if (movie->packet->stream_index == movie->videoIndex) {
            decoder = movie->video;
            ++movie->picturePackets;
            movie->outsideEdits += (movie->packet->flags & AV_PKT_FLAG_DISCARD) != 0;
        } else if (movie->packet->stream_index == movie->audioIndex) {
            decoder = movie->audio;
        }
        const int sent = decoder ? avcodec_send_packet(decoder, movie->packet) : 0;
        av_packet_unref(movie->packet);
        if (sent == AVERROR(ENOMEM)) {
            fail(error, errorSize, "%s", refusedAllocation().c_str());
            return -1;
        }
        if (decoder && sent == 0) {
            movie->draining = decoder;
        }
    }
}

const VelmoVideoApi kApi = {openMovie, movieInfo, nextPiece, closeMovie};

} // namespace

extern "C" __attribute__((visibility("default"))) const VelmoVideoApi* velmo_media_video_api(void) { return &kApi; }

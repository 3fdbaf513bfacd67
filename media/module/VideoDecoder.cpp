// Movies through FFmpeg: the container read with the caller's probe limit
// and the local file protocol alone, the picture stream decoded and turned
// into RGBA at the stream's frame size, the best sound stream beside it
// resampled to signed 16-bit mono or stereo. Pieces come out in the order
// the container holds them; a damaged packet is skipped, as players do.
#include "VideoApi.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

struct VelmoVideo {
    VelmoVideoLimits limits{};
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
    avformat_close_input(&movie->format);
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
               " decoder cannot start: " + avError(result);
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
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
        return 0;
    }
    // A stream whose frames change size is shown at its declared size.
    movie->scaler =
        sws_getCachedContext(movie->scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                             movie->width, movie->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!movie->scaler) {
        return 0;
    }
    uint8_t* planes[4] = {movie->pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {movie->width * 4, 0, 0, 0};
    if (sws_scale(movie->scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0) {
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

int soundFrom(VelmoVideo* movie, VelmoVideoPiece* out) {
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

VelmoVideo* openMovie(const char* path, const VelmoVideoLimits* limits, char* error, size_t errorSize) {
    quietLibraries();
    if (!path || !limits) {
        fail(error, errorSize, "no file or no limits");
        return nullptr;
    }
    auto* movie = new VelmoVideo();
    movie->limits = *limits;
    movie->format = avformat_alloc_context();
    if (!movie->format) {
        fail(error, errorSize, "out of memory");
        closeMovie(movie);
        return nullptr;
    }
    movie->format->probesize = std::max<int64_t>(32, limits->probe_bytes);
    movie->format->format_probesize = static_cast<int>(std::clamp<int64_t>(limits->probe_bytes, 32, INT_MAX));
    AVDictionary* options = nullptr;
    // A bundle file, never a playlist that reaches for the network or other
    // files.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int result = avformat_open_input(&movie->format, path, nullptr, &options);
    av_dict_free(&options);
    if (result < 0) {
        // avformat_open_input frees the context on failure.
        movie->format = nullptr;
        fail(error, errorSize, "cannot be read: %s", avError(result).c_str());
        closeMovie(movie);
        return nullptr;
    }
    result = avformat_find_stream_info(movie->format, nullptr);
    if (result < 0) {
        fail(error, errorSize, "no streams found: %s", avError(result).c_str());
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
        fail(error, errorSize, "has no frame size");
        closeMovie(movie);
        return nullptr;
    }
    if (width > limits->max_width || height > limits->max_height) {
        fail(error, errorSize, "frame size %dx%d is over the limit of %dx%d", width, height, limits->max_width,
             limits->max_height);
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
                const int made = decoder == movie->video ? pictureFrom(movie, out) : soundFrom(movie, out);
                av_frame_unref(movie->frame);
                if (made) {
                    if (out->time_seconds > movie->limits.max_duration_seconds) {
                        fail(error, errorSize, "plays past the limit of %.1f s", movie->limits.max_duration_seconds);
                        return -1;
                    }
                    return 1;
                }
                continue;
            }
            // EAGAIN wants the next packet; any other failure is a damaged
            // frame, skipped.
            movie->draining = nullptr;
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
            return 0;
        }
        const int result = av_read_frame(movie->format, movie->packet);
        if (result == AVERROR_EOF || (result < 0 && movie->format->pb && avio_feof(movie->format->pb))) {
            movie->endOfInput = true;
            continue;
        }
        if (result < 0) {
            fail(error, errorSize, "cannot be read on: %s", avError(result).c_str());
            return -1;
        }
        AVCodecContext* decoder = nullptr;
        if (movie->packet->stream_index == movie->videoIndex) {
            decoder = movie->video;
        } else if (movie->packet->stream_index == movie->audioIndex) {
            decoder = movie->audio;
        }
        if (decoder && avcodec_send_packet(decoder, movie->packet) == 0) {
            movie->draining = decoder;
        }
        av_packet_unref(movie->packet);
    }
}

const VelmoVideoApi kApi = {openMovie, movieInfo, nextPiece, closeMovie};

} // namespace

extern "C" __attribute__((visibility("default"))) const VelmoVideoApi* velmo_media_video_api_v1(void) { return &kApi; }

// The sound decoder of the media module (see AudioApi.h): AAC in MP4/M4A and
// in CAF through libavformat and libavcodec, converted to interleaved 16-bit
// PCM by libswresample.
//
// The container is recognised from its first bytes and its demuxer named
// outright (nothing else is probed), the file is read through the caller's
// callbacks (no path, URL or nested file is ever opened) and only the AAC
// decoder runs. A decoded frame's place comes from its time stamp, and only
// the frames inside the sound's valid range are handed out: the range of an
// MP4 file is its edit list, which libavformat applies to the time stamps
// and the stream's duration, or else its gapless tag ("iTunSMPB"); the
// range of a CAF file is the priming and valid frames of its packet table,
// read here since libavformat folds them into one frame count. So a loop
// from the last valid frame to the first has no gap. A stream that ends
// before its range does is a cut file, and a damaged packet stops decoding:
// both fail, with the reason for the caller to log. FFmpeg's allocations fall
// under the module's one cap (AllocationCap.h); the packets and runs of
// samples this decoder takes are checked against the limit of its own open.
#include "AllocationCap.h"
#include "AudioApi.h"
#include "SourceIo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// AAC decodes each frame over the one before it: a seek starts this many
// frames early and drops them.
constexpr int64_t kSeekPrerollFrames = 2048;

// libavformat and libavcodec report through av_log; the module writes no log
// of its own, so their last error on a thread goes into that thread's next
// message. Kept in a map rather than in thread-local storage, which the leak
// checker's tracer cannot always walk in a loaded module.
std::mutex& messagesMutex() {
    static std::mutex m;
    return m;
}

std::map<std::thread::id, std::string>& messages() {
    static auto* byThread = new std::map<std::thread::id, std::string>;
    return *byThread;
}

void clearLibraryMessage() {
    std::lock_guard<std::mutex> lock(messagesMutex());
    messages().erase(std::this_thread::get_id());
}

std::string libraryMessage() {
    std::lock_guard<std::mutex> lock(messagesMutex());
    auto it = messages().find(std::this_thread::get_id());
    return it == messages().end() ? std::string() : it->second;
}

void captureLog(void* avcl, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR) {
        return;
    }
    char line[256];
    std::vsnprintf(line, sizeof line, format, args);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    if (!text.empty()) {
        std::lock_guard<std::mutex> lock(messagesMutex());
        messages()[std::this_thread::get_id()] = text;
    }
}

void installLogCapture() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(captureLog); });
}

std::string describe(const char* what, int code) {
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, reason, sizeof reason);
    std::string text = std::string(what) + " (" + reason;
    const std::string library = libraryMessage();
    if (!library.empty()) {
        text += ": " + library;
    }
    return text + ")";
}

enum class Container { None, Mp4, Caf };

// ISO media files start with a box: its size, then its type.
Container sniff(const uint8_t* head, int64_t got) {
    if (got >= 4 && std::memcmp(head, "caff", 4) == 0) {
        return Container::Caf;
    }
    if (got >= 8) {
        static const char* const kFirstBoxes[] = {"ftyp", "moov", "mdat", "free", "skip", "wide"};
        for (const char* box : kFirstBoxes) {
            if (std::memcmp(head + 4, box, 4) == 0) {
                return Container::Mp4;
            }
        }
    }
    return Container::None;
}

// Positions come from the file's time stamps and counts: sums saturate
// rather than overflow.
int64_t addClamped(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? INT64_MAX : INT64_MIN;
    }
    return sum;
}

// More frames than this (about 290 days at 44.1 kHz) is no count a sound
// file means.
constexpr int64_t kMaxFrameCount = int64_t{1} << 40;

uint64_t bigEndian(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        v = v << 8 | p[i];
    }
    return v;
}

struct Gapless {
    bool found = false;
    int64_t priming = 0;
    int64_t valid = 0;
};

bool readExactly(const VelmoMediaSource& source, int64_t offset, uint8_t* buf, int64_t size) {
    if (source.seek(source.opaque, offset) != offset) {
        return false;
    }
    int64_t done = 0;
    while (done < size) {
        const int64_t got = source.read(source.opaque, buf + done, size - done);
        if (got <= 0) {
            return false;
        }
        done += got;
    }
    return true;
}

// The packet table's valid and priming frames of a CAF file. A table that is
// missing leaves the whole stream valid. A chunk that claims more bytes than
// the file holds fails here: libavformat would allocate what it claims.
bool readCafHeader(const VelmoMediaSource& source, Gapless* out, std::string* error) {
    int64_t at = 8;
    while (at < source.size) {
        uint8_t header[12];
        if (at + 12 > source.size || !readExactly(source, at, header, sizeof header)) {
            *error = "the CAF file is cut short inside a chunk header";
            return false;
        }
        const auto size = static_cast<int64_t>(bigEndian(header + 4, 8));
        const int64_t body = at + 12;
        const bool data = std::memcmp(header, "data", 4) == 0;
        if (data && size == -1) {
            return true; // the samples run to the end of the file
        }
        if (size < 0 || size > source.size - body) {
            *error = std::string("the CAF chunk \"") + std::string(reinterpret_cast<const char*>(header), 4) +
                     "\" claims more bytes than the file holds";
            return false;
        }
        if (std::memcmp(header, "pakt", 4) == 0) {
            uint8_t table[24];
            if (size < 24 || !readExactly(source, body, table, sizeof table)) {
                *error = "the CAF packet table is cut short";
                return false;
            }
            const auto packets = static_cast<int64_t>(bigEndian(table, 8));
            const auto valid = static_cast<int64_t>(bigEndian(table + 8, 8));
            const auto priming = static_cast<int32_t>(bigEndian(table + 16, 4));
            const auto remainder = static_cast<int32_t>(bigEndian(table + 20, 4));
            // Each packet's size takes at least one byte of the table.
            if (packets < 0 || packets > size - 24 || valid < 0 || valid > kMaxFrameCount || priming < 0 ||
                remainder < 0) {
                *error = "the CAF packet table counts packets or frames no file holds";
                return false;
            }
            out->found = true;
            out->priming = priming;
            out->valid = valid;
        }
        at = body + size;
    }
    return true;
}

// The gapless tag of an MP4 file: hexadecimal fields, the second the priming
// frames, the fourth the valid frames.
Gapless readGaplessTag(AVFormatContext* format, AVStream* stream) {
    Gapless g;
    const AVDictionaryEntry* tag = av_dict_get(format->metadata, "iTunSMPB", nullptr, 0);
    if (!tag) {
        tag = av_dict_get(stream->metadata, "iTunSMPB", nullptr, 0);
    }
    unsigned zero = 0, priming = 0, padding = 0;
    unsigned long long valid = 0;
    if (tag && std::sscanf(tag->value, " %x %x %x %llx", &zero, &priming, &padding, &valid) == 4 && valid > 0 &&
        valid < static_cast<unsigned long long>(kMaxFrameCount)) {
        g.found = true;
        g.priming = priming;
        g.valid = static_cast<int64_t>(valid);
    }
    return g;
}

} // namespace

struct VelmoAudioDecoder {
    VelmoMediaSource source{};
    media_module::SourceCursor cursor;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AVStream* stream = nullptr;
    int channels = 0;
    int rate = 0;
    int64_t maxAllocBytes = INT64_MAX;

    // Frame positions, in frames at the output rate on the stream's time line.
    int64_t validStart = 0;
    int64_t validEnd = INT64_MAX;
    int64_t deliverFrom = 0;  // validStart, or a seek's target
    int64_t nextPosition = 0; // after the last decoded frame

    bool packetHeld = false; // packet read but not yet sent
    bool flushed = false;    // the decoder has been told the stream ended
    bool ended = false;
    std::vector<int16_t> pending;
    size_t pendingAt = 0; // samples of pending already handed out
    std::string error;

    ~VelmoAudioDecoder() {
        swr_free(&swr);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        media_module::freeSourceIo(&io);
    }

    int64_t toFrames(int64_t ts) const { return av_rescale_q(ts, stream->time_base, AVRational{1, rate}); }
    int64_t fromFrames(int64_t frames) const { return av_rescale_q(frames, AVRational{1, rate}, stream->time_base); }

    bool fail(std::string why) {
        error = std::move(why);
        return false;
    }

    bool open(const VelmoMediaSource& src, const VelmoAudioLimits& limits, Container container);
    bool openCodec();
    bool readNextPacket();
    bool decodeMore();
    bool takeFrame();
};

bool VelmoAudioDecoder::open(const VelmoMediaSource& src, const VelmoAudioLimits& limits, Container container) {
    source = src;
    if (limits.max_alloc_bytes > 0) {
        maxAllocBytes = limits.max_alloc_bytes;
    }
    Gapless caf;
    if (container == Container::Caf && !readCafHeader(source, &caf, &error)) {
        return false;
    }
    if (source.seek(source.opaque, 0) != 0) {
        return fail("the file cannot be read");
    }
    cursor.source = source;
    io = media_module::openSourceIo(&cursor);
    format = avformat_alloc_context();
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!io || !format || !packet || !frame) {
        return fail("out of memory");
    }
    media_module::readOnlyFrom(format, io);
    format->probesize = std::max<int64_t>(32, limits.probe_bytes);
    format->max_analyze_duration = std::max<int64_t>(0, limits.analyze_microseconds);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", "mov,caf", 0);
    av_dict_set(&options, "codec_whitelist", "aac", 0);
    const AVInputFormat* demuxer = av_find_input_format(container == Container::Caf ? "caf" : "mov");
    clearLibraryMessage();
    int r = avformat_open_input(&format, "", demuxer, &options);
    av_dict_free(&options);
    if (r < 0) {
        // avformat_open_input frees the context on failure, not the I/O.
        format = nullptr;
        return fail(describe("the container cannot be read", r));
    }
    r = avformat_find_stream_info(format, nullptr);
    if (r < 0) {
        return fail(describe("the container's streams cannot be read", r));
    }
    r = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (r < 0) {
        return fail("the file holds no sound stream");
    }
    stream = format->streams[r];
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (format->streams[i] != stream) {
            format->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    if (stream->codecpar->codec_id != AV_CODEC_ID_AAC) {
        return fail(std::string("the sound is not AAC but ") + avcodec_get_name(stream->codecpar->codec_id));
    }
    if (!openCodec()) {
        return false;
    }
    channels = codec->ch_layout.nb_channels;
    rate = codec->sample_rate;
    if (channels < 1 || channels > 2) {
        return fail("the sound has " + std::to_string(channels) + " channels (1 or 2 are played)");
    }
    if (rate <= 0 || rate > 384000) {
        return fail("the sound has no valid sample rate");
    }
    if (stream->time_base.num <= 0 || stream->time_base.den <= 0) {
        return fail("the sound stream has no time base");
    }

    // The first packet tells whether the edit list shifted the time line.
    if (!readNextPacket()) {
        return false;
    }
    if (!packetHeld) {
        return fail("the sound stream holds no packet");
    }
    const int64_t first = packet->pts != AV_NOPTS_VALUE ? toFrames(packet->pts) : 0;
    const int64_t start =
        stream->start_time != AV_NOPTS_VALUE ? toFrames(stream->start_time) : std::max<int64_t>(first, 0);
    const int64_t length = stream->duration > 0 ? toFrames(stream->duration) : -1;
    Gapless gapless = caf;
    if (container == Container::Mp4 && first >= start) {
        gapless = readGaplessTag(format, stream);
    }
    if (gapless.found) {
        validStart = addClamped(first, gapless.priming);
        validEnd = addClamped(validStart, gapless.valid);
    } else {
        validStart = start;
        validEnd = length > 0 ? addClamped(start, length) : INT64_MAX;
    }
    deliverFrom = validStart;
    nextPosition = first;
    return true;
}

// A fresh decoder, also for each seek: a flushed one keeps the state of its
// noise substitution, so a loop would not repeat the first pass exactly.
bool VelmoAudioDecoder::openCodec() {
    avcodec_free_context(&codec);
    const AVCodec* decoder = avcodec_find_decoder_by_name("aac");
    codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    if (!codec) {
        return fail("no AAC decoder");
    }
    int r = avcodec_parameters_to_context(codec, stream->codecpar);
    if (r < 0) {
        return fail(describe("the AAC parameters are refused", r));
    }
    codec->pkt_timebase = stream->time_base;
    // Priming is trimmed here from the valid range, not by the decoder; a
    // damaged frame stops decoding instead of being concealed.
    codec->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
    codec->err_recognition |= AV_EF_EXPLODE;
    r = avcodec_open2(codec, decoder, nullptr);
    if (r < 0) {
        return fail(describe("the AAC decoder cannot start", r));
    }
    return true;
}

bool VelmoAudioDecoder::readNextPacket() {
    while (true) {
        clearLibraryMessage();
        const int r = av_read_frame(format, packet);
        if (r == AVERROR_EOF) {
            packetHeld = false;
            return true;
        }
        if (r < 0) {
            return fail(describe("the file cannot be read", r));
        }
        if (packet->stream_index != stream->index) {
            av_packet_unref(packet);
            continue;
        }
        if (packet->flags & AV_PKT_FLAG_CORRUPT) {
            av_packet_unref(packet);
            return fail("a sound packet is damaged or cut short");
        }
        if (packet->size > maxAllocBytes) {
            const int size = packet->size;
            av_packet_unref(packet);
            return fail("a sound packet of " + std::to_string(size) + " bytes is over the allocation limit of " +
                        std::to_string(maxAllocBytes) + " bytes");
        }
        packetHeld = true;
        return true;
    }
}

// Decodes one more frame into pending (which may stay empty when the frame
// lies outside the valid range), or marks the end.
bool VelmoAudioDecoder::decodeMore() {
    while (true) {
        int r = avcodec_receive_frame(codec, frame);
        if (r == 0) {
            return takeFrame();
        }
        if (r == AVERROR_EOF) {
            ended = true;
            if (validEnd != INT64_MAX && nextPosition < validEnd) {
                return fail("the file ends before its last sample (cut short)");
            }
            return true;
        }
        if (r != AVERROR(EAGAIN)) {
            return fail(describe("the AAC data is damaged", r));
        }
        if (flushed) {
            ended = true;
            return true;
        }
        if (!packetHeld && !readNextPacket()) {
            return false;
        }
        // Packets that start past the valid range hold only padding.
        if (packetHeld && packet->pts != AV_NOPTS_VALUE && toFrames(packet->pts) >= validEnd) {
            av_packet_unref(packet);
            packetHeld = false;
        }
        clearLibraryMessage();
        if (packetHeld) {
            r = avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
            packetHeld = false;
        } else {
            r = avcodec_send_packet(codec, nullptr);
            flushed = true;
        }
        if (r < 0 && r != AVERROR_EOF) {
            return fail(describe("the AAC data is damaged", r));
        }
    }
}

bool VelmoAudioDecoder::takeFrame() {
    const int n = frame->nb_samples;
    const int64_t at = frame->pts != AV_NOPTS_VALUE ? toFrames(frame->pts) : nextPosition;
    if (frame->sample_rate != rate || frame->ch_layout.nb_channels != channels) {
        av_frame_unref(frame);
        return fail("the sound changes its rate or channels");
    }
    const int64_t bytes = static_cast<int64_t>(n) * channels * static_cast<int64_t>(sizeof(int16_t));
    if (bytes > maxAllocBytes) {
        av_frame_unref(frame);
        return fail("a run of " + std::to_string(n) + " frames is over the allocation limit of " +
                    std::to_string(maxAllocBytes) + " bytes");
    }
    nextPosition = addClamped(at, n);
    const int64_t from = std::max<int64_t>(at, deliverFrom);
    const int64_t to = std::min<int64_t>(nextPosition, validEnd);
    if (to <= from) {
        av_frame_unref(frame);
        return true;
    }
    if (!swr) {
        AVChannelLayout out{};
        av_channel_layout_default(&out, channels);
        int r = swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, rate, &frame->ch_layout,
                                    static_cast<AVSampleFormat>(frame->format), rate, 0, nullptr);
        if (r >= 0) {
            r = swr_init(swr);
        }
        if (r < 0) {
            av_frame_unref(frame);
            return fail(describe("the samples cannot be converted", r));
        }
    }
    std::vector<int16_t> all(static_cast<size_t>(n) * channels);
    auto* outData = reinterpret_cast<uint8_t*>(all.data());
    const int converted = swr_convert(swr, &outData, n, const_cast<const uint8_t**>(frame->extended_data), n);
    av_frame_unref(frame);
    if (converted != n) {
        return fail("the samples cannot be converted");
    }
    pending.assign(all.begin() + (from - at) * channels, all.begin() + (to - at) * channels);
    pendingAt = 0;
    return true;
}

namespace {

VelmoAudioDecoder* apiOpen(const VelmoMediaSource* source, const VelmoAudioLimits* limits, VelmoAudioInfo* info,
                           char* error, size_t errorSize) {
    installLogCapture();
    auto report = [&](const std::string& why) {
        if (error && errorSize > 0) {
            std::snprintf(error, errorSize, "%s", why.c_str());
        }
    };
    if (!source || !source->read || !source->seek || !limits || !info || source->size < 0) {
        report("bad arguments");
        return nullptr;
    }
    uint8_t head[8] = {};
    const int64_t got = std::min<int64_t>(source->size, sizeof head);
    if (!readExactly(*source, 0, head, got)) {
        report("the file cannot be read");
        return nullptr;
    }
    const Container container = sniff(head, got);
    if (container == Container::None) {
        report("the file is neither an MP4 nor a CAF file");
        return nullptr;
    }
    auto* decoder = new (std::nothrow) VelmoAudioDecoder();
    if (!decoder) {
        report("out of memory");
        return nullptr;
    }
    if (!decoder->open(*source, *limits, container)) {
        report(decoder->error);
        delete decoder;
        return nullptr;
    }
    info->channels = decoder->channels;
    info->sample_rate = decoder->rate;
    int64_t frames = -1;
    if (decoder->validEnd == INT64_MAX || __builtin_sub_overflow(decoder->validEnd, decoder->validStart, &frames) ||
        frames > kMaxFrameCount) {
        frames = -1;
    }
    info->frames = frames;
    report("");
    return decoder;
}

int64_t apiRead(VelmoAudioDecoder* d, int16_t* out, int64_t maxFrames) {
    if (!d || !out || maxFrames < 0) {
        return -1;
    }
    if (!d->error.empty()) {
        return -1;
    }
    int64_t done = 0;
    while (done < maxFrames) {
        const size_t left = d->pending.size() - d->pendingAt;
        if (left > 0) {
            const auto take = std::min<int64_t>(static_cast<int64_t>(left) / d->channels, maxFrames - done);
            std::copy_n(d->pending.data() + d->pendingAt, take * d->channels, out + done * d->channels);
            d->pendingAt += static_cast<size_t>(take * d->channels);
            done += take;
            continue;
        }
        if (d->ended) {
            break;
        }
        if (!d->decodeMore()) {
            return -1;
        }
    }
    return done;
}

int apiSeek(VelmoAudioDecoder* d, int64_t frame) {
    if (!d) {
        return -1;
    }
    frame = std::clamp<int64_t>(frame, 0, kMaxFrameCount);
    const int64_t target = std::min(addClamped(d->validStart, frame), d->validEnd);
    const int64_t ts = d->fromFrames(addClamped(target, -kSeekPrerollFrames));
    clearLibraryMessage();
    const int r = avformat_seek_file(d->format, d->stream->index, INT64_MIN, ts, ts, 0);
    if (r < 0 || !d->openCodec()) {
        if (r < 0) {
            d->error = describe("the file cannot be sought", r);
        }
        return -1;
    }
    if (d->packetHeld) {
        av_packet_unref(d->packet);
        d->packetHeld = false;
    }
    d->deliverFrom = target;
    d->nextPosition = target;
    d->flushed = false;
    d->ended = false;
    d->pending.clear();
    d->pendingAt = 0;
    d->error.clear();
    return 0;
}

const char* apiLastError(const VelmoAudioDecoder* d) { return d ? d->error.c_str() : ""; }

void apiClose(VelmoAudioDecoder* d) { delete d; }

const VelmoAudioApi kAudioApi = {apiOpen, apiRead, apiSeek, apiLastError, apiClose};

} // namespace

extern "C" __attribute__((visibility("default"))) const VelmoAudioApi* velmo_media_audio_api(void) {
    return &kAudioApi;
}

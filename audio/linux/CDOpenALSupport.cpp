// Sound-file readers over libsndfile. The uncompressed reader refuses what the
// OpenAL formats cannot carry as stored (more than 2 channels, other sample
// widths, byte-swapped data); the converting reader decodes to 16 bits. An
// effect is decoded whole on the thread that loads it (the frame loop for a
// play before its preload), so its PCM is held to the "audio.effect_max_bytes"
// setting: refused from the header's frame count before decoding, and while
// decoding for a file whose header gives none or too few. What libsndfile
// refuses and starts as an MP4 or CAF file does (AAC) goes to the media
// decoder module, under the same limit, counted as the frames are decoded.
#include "linux/CDOpenALSupport.h"

#include "AudioRegistration.h"
#include "linux/CDConfig.h"
#include "linux/MediaSoundFile.h"
#include "platform/CCCommon.h"
#include "support/Settings.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

namespace audio {
namespace {

// Seconds of sound, not minutes: about 95 s of 16-bit stereo at 44.1 kHz.
const engine::IntSetting kEffectMaxBytes("audio.effect_max_bytes", 16ll * 1024 * 1024, 1, kCDMaxSoundBytes);

int64_t effectMaxBytes() { return kEffectMaxBytes.value(); }

void logTooLong(const char* path, int64_t limit) {
    engine::CCLog("audio: %s decodes to more than %lld bytes (the %s setting); the effect is not loaded", path,
                  static_cast<long long>(limit), kEffectMaxBytes.key());
}

// Closes the file on every path out of a reader.
struct SoundFile {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    explicit SoundFile(const char* path) { file = sf_open(path, SFM_READ, &info); }
    ~SoundFile() {
        if (file) {
            sf_close(file);
        }
    }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;
};

enum class Rest { Read, TooLong, NoMemory };

// Reads what follows the announced frames into the grown block, up to
// maxFrames in all (data still belongs to the caller on every result).
Rest readRest(SNDFILE* file, int channels, int64_t maxFrames, short*& data, sf_count_t& frames) {
    constexpr sf_count_t kStep = 16384;
    std::vector<short> chunk(static_cast<size_t>(kStep * channels));
    while (true) {
        const sf_count_t n = sf_readf_short(file, chunk.data(), kStep);
        if (n <= 0) {
            return Rest::Read;
        }
        if (frames + n > maxFrames) {
            return Rest::TooLong;
        }
        auto* grown = static_cast<short*>(std::realloc(data, static_cast<size_t>((frames + n) * channels) * 2));
        if (!grown) {
            return Rest::NoMemory;
        }
        data = grown;
        std::copy_n(chunk.data(), n * channels, data + frames * channels);
        frames += n;
    }
}

int64_t fileSize(const char* path) {
    struct stat st {};
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        return -1;
    }
    return static_cast<int64_t>(st.st_size);
}

std::string extensionOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char* dot = std::strrchr(name, '.');
    if (!dot || dot == name) {
        return {};
    }
    return dot + 1;
}

// An AAC effect, decoded by the media module in steps so that a file whose
// header claims too few frames is stopped at the limit all the same.
void* loadThroughMediaModule(const char* path, ALsizei* outSize, ALenum* outFormat, ALsizei* outFrequency) {
    std::string why;
    std::unique_ptr<MediaSoundFile> file = MediaSoundFile::open(path, &why);
    if (!file) {
        engine::CCLog("audio: %s cannot be decoded (%s); the effect is not loaded", path, why.c_str());
        return nullptr;
    }
    const int channels = file->channels();
    const int64_t frameBytes = 2 * channels;
    const int64_t limit = effectMaxBytes();
    const int64_t maxFrames = limit / frameBytes;
    if (file->frames() > maxFrames) {
        logTooLong(path, limit);
        return nullptr;
    }
    constexpr int64_t kStep = 16384;
    int64_t capacity = std::max<int64_t>(file->frames(), kStep);
    auto* data = static_cast<short*>(std::malloc(static_cast<size_t>(capacity * frameBytes)));
    int64_t got = 0;
    while (data) {
        if (got + kStep > capacity) {
            capacity = std::max(capacity * 2, got + kStep);
            auto* grown = static_cast<short*>(std::realloc(data, static_cast<size_t>(capacity * frameBytes)));
            if (!grown) {
                break;
            }
            data = grown;
        }
        // One frame past the limit is asked for, so reaching it is seen.
        const int64_t n = file->read(data + got * channels, std::min(kStep, maxFrames + 1 - got));
        if (n < 0) {
            engine::CCLog("audio: %s cannot be decoded (%s); the effect is not loaded", path, file->error().c_str());
            std::free(data);
            return nullptr;
        }
        if (n == 0) {
            break;
        }
        got += n;
        if (got > maxFrames) {
            logTooLong(path, limit);
            std::free(data);
            return nullptr;
        }
    }
    if (!data || got == 0) {
        if (data) {
            engine::CCLog("audio: %s holds no sound; the effect is not loaded", path);
        }
        std::free(data);
        return nullptr;
    }
    *outSize = static_cast<ALsizei>(got * frameBytes);
    *outFormat = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    *outFrequency = static_cast<ALsizei>(file->sampleRate());
    return data;
}

} // namespace

void* CDGetOpenALAudioData(const char* path, ALsizei* outSize, ALenum* outFormat, ALsizei* outFrequency) {
    if (!path) {
        return nullptr;
    }
    std::string ext = extensionOf(path);
    if (!ext.empty() && strcasecmp(ext.c_str(), "wav") != 0) {
        return CDloadCafAudioData(path, outSize, outFormat, outFrequency);
    }
    return CDloadWaveAudioData(path, outSize, outFormat, outFrequency);
}

void* CDloadWaveAudioData(const char* path, ALsizei* outSize, ALenum* outFormat, ALsizei* outFrequency) {
    int64_t onDisk = path ? fileSize(path) : -1;
    if (onDisk < 0) {
        return nullptr;
    }
    SoundFile sf(path);
    if (!sf.file) {
        return nullptr;
    }
    const SF_INFO& info = sf.info;
    int sub = info.format & SF_FORMAT_SUBMASK;
    int bits = sub == SF_FORMAT_PCM_U8 ? 8 : sub == SF_FORMAT_PCM_16 ? 16 : 0;
    // Signed 8-bit data would play as noise through the unsigned 8-bit formats.
    if (info.channels < 1 || info.channels > 2 || bits == 0 || info.samplerate <= 0) {
        return nullptr;
    }
    if (bits == 16 && sf_command(sf.file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE) {
        return nullptr;
    }
    // The audio byte count the header implies, checked before allocating: it
    // can be no larger than the file and must fit the 32-bit size field.
    if (info.frames < 0 || info.frames > kCDMaxSoundBytes) {
        return nullptr;
    }
    int64_t bytes = info.frames * info.channels * (bits / 8);
    if (bytes <= 0 || bytes > onDisk || bytes > kCDMaxSoundBytes) {
        return nullptr;
    }
    const int64_t limit = effectMaxBytes();
    if (bytes > limit) {
        logTooLong(path, limit);
        return nullptr;
    }
    void* data = std::calloc(1, static_cast<size_t>(bytes));
    if (!data) {
        return nullptr;
    }
    sf_count_t got = sf_read_raw(sf.file, data, bytes);
    if (got <= 0) {
        std::free(data);
        return nullptr;
    }
    *outSize = static_cast<ALsizei>(got);
    *outFormat = AL_FORMAT_MONO8 + (info.channels > 1 ? 2 : 0) + (bits == 16 ? 1 : 0);
    *outFrequency = static_cast<ALsizei>(info.samplerate);
    return data;
}

void* CDloadCafAudioData(const char* path, ALsizei* outSize, ALenum* outFormat, ALsizei* outFrequency) {
    int64_t onDisk = path ? fileSize(path) : -1;
    if (onDisk < 0) {
        return nullptr;
    }
    SoundFile sf(path);
    if (!sf.file) {
        return MediaSoundFile::looksDecodable(path) ? loadThroughMediaModule(path, outSize, outFormat, outFrequency)
                                                    : nullptr;
    }
    const SF_INFO& info = sf.info;
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0) {
        return nullptr;
    }
    // A compressed file may decode to many more bytes than it holds: the
    // header's frame count is checked against the limit before decoding.
    const int64_t frameBytes = 2 * info.channels;
    const int64_t limit = effectMaxBytes();
    const int64_t maxFrames = limit / frameBytes;
    if (info.frames <= 0) {
        return nullptr;
    }
    if (info.frames > maxFrames) {
        logTooLong(path, limit);
        return nullptr;
    }
    auto* data = static_cast<short*>(std::malloc(static_cast<size_t>(info.frames * frameBytes)));
    if (!data) {
        return nullptr;
    }
    sf_count_t got = sf_readf_short(sf.file, data, info.frames);
    if (got <= 0) {
        std::free(data);
        return nullptr;
    }
    // A decoder that delivers more than the header announced (a length that
    // was only an estimate) is read on, still within the limit.
    if (got == info.frames) {
        const Rest rest = readRest(sf.file, info.channels, maxFrames, data, got);
        if (rest != Rest::Read) {
            std::free(data);
            if (rest == Rest::TooLong) {
                logTooLong(path, limit);
            }
            return nullptr;
        }
    }
    // Decoders that estimate the length (MP3) may deliver fewer frames than
    // announced; the buffer carries what was decoded.
    *outSize = static_cast<ALsizei>(got * frameBytes);
    *outFormat = info.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    *outFrequency = static_cast<ALsizei>(info.samplerate);
    return data;
}

void declareEffectSettings() { engine::declareSettings({&kEffectMaxBytes}); }

} // namespace audio

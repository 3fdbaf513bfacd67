// Sound-file readers over libsndfile. The uncompressed reader refuses what the
// OpenAL formats cannot carry as stored (more than 2 channels, other sample
// widths, byte-swapped data); the converting reader decodes to 16 bits.
#include "linux/CDOpenALSupport.h"

#include "linux/CDConfig.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace audio {
namespace {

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
        return nullptr;
    }
    const SF_INFO& info = sf.info;
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0) {
        return nullptr;
    }
    // A compressed file may decode to more bytes than it holds, so only the
    // 32-bit size field bounds the frame count here.
    int64_t frameBytes = 2 * info.channels;
    if (info.frames <= 0 || info.frames > kCDMaxSoundBytes / frameBytes) {
        return nullptr;
    }
    int64_t bytes = info.frames * frameBytes;
    auto* data = static_cast<short*>(std::calloc(1, static_cast<size_t>(bytes)));
    if (!data) {
        return nullptr;
    }
    sf_count_t got = sf_readf_short(sf.file, data, info.frames);
    if (got <= 0) {
        std::free(data);
        return nullptr;
    }
    // Decoders that estimate the length (MP3) may deliver fewer frames than
    // announced; the buffer carries what was decoded.
    *outSize = static_cast<ALsizei>(got * frameBytes);
    *outFormat = info.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    *outFrequency = static_cast<ALsizei>(info.samplerate);
    return data;
}

} // namespace audio

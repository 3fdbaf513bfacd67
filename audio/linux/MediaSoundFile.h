// A sound file decoded by the media decoder module (AAC in MP4/M4A files and
// in CAF files, which libsndfile does not read), for the effect reader and
// the music player. The module is loaded at the first such file, so a game
// whose sounds libsndfile reads never loads it.
//
// The file is opened here (MediaFileSource) and read by the module through
// its callbacks; the
// demuxer's probe is bounded by the settings "audio.decoder.probe_bytes" and
// "audio.decoder.analyze_ms", and the packets and runs of samples the
// decoder takes by "audio.decoder.max_alloc_bytes" (FFmpeg's own allocations
// by the module's cap, see MediaModule.h). Nothing is logged here: a failure's reason is
// handed to the caller, who logs it once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "AudioApi.h"

namespace audio {

class MediaFileSource;

class MediaSoundFile {
public:
    // Whether the file starts as an MP4 or a CAF file does: only those are
    // handed to the module.
    static bool looksDecodable(const std::string& path);
    // Opens the file and its sound stream; null with the reason in *error.
    static std::unique_ptr<MediaSoundFile> open(const std::string& path, std::string* error);
    ~MediaSoundFile();
    MediaSoundFile(const MediaSoundFile&) = delete;
    MediaSoundFile& operator=(const MediaSoundFile&) = delete;

    int channels() const { return m_info.channels; }
    int sampleRate() const { return m_info.sample_rate; }
    // Frames after the priming and padding are trimmed; -1 when unknown.
    int64_t frames() const { return m_info.frames; }
    // Decodes up to maxFrames interleaved 16-bit frames into out: the count,
    // 0 at the end, -1 for a damaged or cut file (error() says why).
    int64_t read(short* out, int64_t maxFrames);
    // Moves to a frame (0 the first); false with error() set.
    bool seek(int64_t frame);
    std::string error() const;

    // The module looked up ("velmo_media"); a test names one that is missing.
    static void setModuleNameForTesting(const char* name);

private:
    MediaSoundFile() = default;

    std::unique_ptr<MediaFileSource> m_file; // outlives m_decoder
    VelmoAudioInfo m_info{};
    const VelmoAudioApi* m_api = nullptr;
    VelmoAudioDecoder* m_decoder = nullptr;
};

} // namespace audio

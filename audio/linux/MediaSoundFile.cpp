/*
 * Decodes sound files through a function table fetched from the media module. looksDecodable is a
 * cheap test of the first bytes; open then joins the file source, the table and a decoder, and
 * leaves each failure's reason in the caller's string. read, seek and error pass straight to the
 * decoder, so they need an object that open returned.
 */
#include "linux/MediaSoundFile.h"

#include "AudioRegistration.h"
#include "linux/MediaFileSource.h"
#include "linux/MediaModule.h"
#include "support/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace audio {
namespace {

// An AAC file's header and index come well within 1 MiB; five seconds of
// sound are more than the stream's format needs.
const engine::IntSetting kProbeBytes("audio.decoder.probe_bytes", velmo_audio_default_limits().probe_bytes, 32,
                                     64ll * 1024 * 1024);
// Held in milliseconds while the module takes microseconds: open turns 5000 into 5000000.
const engine::IntSetting kAnalyzeMs("audio.decoder.analyze_ms",
                                    velmo_audio_default_limits().analyze_microseconds / 1000, 0, 60000);

// Only the pointer is stored, so a name set here must outlive its use.
std::atomic<const char*> g_moduleName{"velmo_media"};

const VelmoAudioApi* moduleApi(std::string* error) {
    const char* name = g_moduleName.load();
    // A module of another version is refused by the loader, as a missing one.
    auto entry = reinterpret_cast<VelmoMediaAudioApiFn>(MediaModule::entry(name, VELMO_MEDIA_AUDIO_API_ENTRY));
    // A missing entry point and an entry that returns no table end in the same error.
    const VelmoAudioApi* api = entry ? entry() : nullptr;
    if (!api) {
        *error = std::string("no media decoder module (") + name + ")";
        return nullptr;
    }
    return api;
}

} // namespace

bool MediaSoundFile::looksDecodable(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    unsigned char head[8] = {};
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    // Four bytes settle a CAF file, but a box type needs all eight: in 00 00 00 20 "ftyp" the
    // size, 32, is passed over and the type compared at offset 4. A shorter file fails both tests
    // or matches "caff" alone.
    if (got >= 4 && std::memcmp(head, "caff", 4) == 0) {
        return true;
    }
    // MP4 files start with a box: its size, then its type.
    static const char* const kFirstBoxes[] = {"ftyp", "moov", "mdat", "free", "skip", "wide"};
    for (const char* box : kFirstBoxes) {
        if (got == 8 && std::memcmp(head + 4, box, 4) == 0) {
            return true;
        }
    }
    return false;
}

std::unique_ptr<MediaSoundFile> MediaSoundFile::open(const std::string& path, std::string* error) {
    std::unique_ptr<MediaSoundFile> file(new MediaSoundFile());
    std::string why;
    file->m_file = MediaFileSource::open(path, &why);
    if (!file->m_file) {
        *error = "cannot open the file";
        return nullptr;
    }
    file->m_api = moduleApi(error);
    if (!file->m_api) {
        return nullptr;
    }
    // Starts from the module's defaults, so a limit without a setting here keeps its default.
    VelmoAudioLimits limits = velmo_audio_default_limits();
    limits.probe_bytes = kProbeBytes.value();
    limits.analyze_microseconds = kAnalyzeMs.value() * 1000;
    limits.max_alloc_bytes = MediaModule::soundMaxAllocBytes();
    char reason[512] = {};
    file->m_decoder = file->m_api->open(file->m_file->source(), &limits, &file->m_info, reason, sizeof reason);
    if (!file->m_decoder) {
        *error = reason;
        return nullptr;
    }
    return file;
}

// Also runs when open gives up early, with m_decoder still null. This body runs before the members
// are destroyed, so the decoder closes while m_file is still there to read from.
MediaSoundFile::~MediaSoundFile() {
    if (m_decoder) {
        m_api->close(m_decoder);
    }
}

int64_t MediaSoundFile::read(short* out, int64_t maxFrames) {
    return m_api->read(m_decoder, reinterpret_cast<int16_t*>(out), maxFrames);
}

// The module reports success as 0, turned into true here.
bool MediaSoundFile::seek(int64_t frame) { return m_api->seek(m_decoder, frame) == 0; }

std::string MediaSoundFile::error() const { return m_api->last_error(m_decoder); }

// Null brings the default name back. Files already open keep the table they were opened with.
void MediaSoundFile::setModuleNameForTesting(const char* name) { g_moduleName = name ? name : "velmo_media"; }

void declareSoundFileSettings() { engine::declareSettings({&kProbeBytes, &kAnalyzeMs}); }

} // namespace audio

// Fuzz target: a sound file loaded as an effect, the way a downloaded update
// could deliver one: decoded by the reader its extension chooses and handed
// to an OpenAL buffer (OpenAL Soft's null device, so nothing is heard).
//
// Input: the file's extension and a line feed, then the file's bytes
// ("flac\n" + a FLAC file); without such a first line the whole input is a
// ".wav" file. A seed of a new format is just its file behind its extension.
// The effect limit is lowered so a long sound costs little per run.
#include "FuzzSupport.h"

#include "linux/CDSoundEngine.h"
#include "support/Settings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace engine;

namespace {

constexpr size_t kMaxExtension = 8;

// The extension of the first line, or empty when the input has none.
std::string extensionOf(const uint8_t* data, size_t size, size_t* skip) {
    for (size_t i = 0; i < size && i <= kMaxExtension; ++i) {
        if (data[i] == '\n') {
            *skip = i + 1;
            return i > 0 ? std::string(reinterpret_cast<const char*>(data), i) : std::string();
        }
        if (!std::isalnum(data[i])) {
            break;
        }
    }
    *skip = 0;
    return {};
}

const std::string& directory() {
    static const std::string dir = [] {
        char name[] = "/tmp/velmo-fuzz-sound-XXXXXX";
        const char* made = mkdtemp(name);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static audio::CDSoundEngine* engine = [] {
        fuzz::initialiseLimits();
        Settings::shared().set("audio.effect_max_bytes", "2097152");
        setenv("ALSOFT_DRIVERS", "null", 0);
        return new audio::CDSoundEngine();
    }();
    size_t skip = 0;
    std::string extension = extensionOf(data, size, &skip);
    if (extension.empty()) {
        extension = "wav";
    }
    const std::string path = directory() + "/effect." + extension;
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + skip, 1, size - skip, file);
        std::fclose(file);
    }
    const bool loaded = engine->loadBuffer(0, path);
    // A loaded effect holds samples.
    fuzz::require(!loaded || engine->bufferSizeInBytes(0) > 0);
    engine->unloadBuffer(0);
    std::remove(path.c_str());
    return 0;
}

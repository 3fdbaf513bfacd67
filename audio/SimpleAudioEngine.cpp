/*
 * Turns C-string file names and raw volumes into what the platform engine takes: a path looked up
 * by the file utilities and a volume from 0 to 1. Calls that name a file go through resolve(), the
 * two volume setters through clampVolume(), and the pause and resume calls pass on unchanged.
 * playEffect() also looks at its result, so that a refused effect whose file is missing gets a log
 * line. After end() the next call to sharedEngine() makes a new facade.
 */
#include "SimpleAudioEngine.h"

#include "linux/CDAudioManager.h"
#include "linux/CDConfig.h"
#include "linux/SimpleAudioEngine.h"

#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"

#include <sys/stat.h>

#include <cmath>
#include <set>
#include <string>
#include <typeinfo>

namespace audio {
namespace {

SimpleAudioEngine* s_sharedEngine = nullptr;

// The full path through the file utilities, or the name itself when no
// search path holds it. A null name reaches the engine as an empty one, which
// names no file.
std::string resolve(const char* path) {
    if (!path) {
        return {};
    }
    return engine::CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
}

// An effect whose file is not there gives the refused id as before, which a
// game rarely checks: say so once for each name, as the sound is otherwise
// silently missing.
void noteMissingEffect(const char* name, const std::string& path) {
    // stat() follows symbolic links, so a link to a sound file counts as found, while a directory
    // does not. A file that exists but was refused for another reason logs nothing here.
    struct stat st {};
    if (!path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        return;
    }
    // Lives as long as the process, so end() does not make old names log again. A null name and an
    // empty one share the entry "".
    static std::set<std::string> noted;
    const std::string shown = name != nullptr ? name : "";
    if (noted.insert(shown).second) {
        // The path only when the name led somewhere (a directory).
        const std::string where = path.empty() || path == shown ? std::string() : " (" + path + ")";
        engine::CCLog("audio: playEffect: the sound file \"%s\" is not found%s; it does not play", shown.c_str(),
                      where.c_str());
    }
}

// NaN fails both ordered comparisons and would pass through without the isnan() test. So 1.7 and
// +infinity give 1, -0.2 and NaN give 0, and 0.4 stays.
float clampVolume(float volume) {
    if (volume >= 1.0f) {
        volume = 1.0f;
    }
    if (volume < 0.0f || std::isnan(volume)) {
        volume = 0.0f;
    }
    return volume;
}

// Asked for anew by each forwarding call, so no pointer is kept across end().
platform::SimpleAudioEngine* engine() { return platform::SimpleAudioEngine::sharedEngine(); }

} // namespace

// The name must be non-null and zero-terminated; an empty one gives 0. For "ab" the first byte
// gives 0x41, the multiplication 0x41006653, and the XOR with 0x42 gives 0x41006611, the same as
// for "AB".
uint32_t typeNameHash(const char* name) {
    uint32_t h = 0;
    // Read as unsigned, or a byte above 127 could be sign-extended and flip the upper bits of h.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        unsigned char c = *p;
        if (c >= 'a' && c <= 'z') {
            c = static_cast<unsigned char>(c - 'a' + 'A');
        }
        h = (h * 16777619u) ^ c;
    }
    return h;
}

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    if (!s_sharedEngine) {
        s_sharedEngine = new SimpleAudioEngine();
    }
    return s_sharedEngine;
}

// Deleting null does nothing, so the platform engine is ended even if no facade was made. Pointers
// kept from sharedEngine() are invalid afterwards.
void SimpleAudioEngine::end() {
    delete s_sharedEngine;
    s_sharedEngine = nullptr;
    platform::SimpleAudioEngine::end();
}

// Goes to the manager's static function and not through engine(), which could build the audio
// stack.
int SimpleAudioEngine::pump() { return CDAudioManager::pump(); }

// The hashed string is the compiler's own: GCC and Clang on Linux give the mangled name, so
// renaming the class or its namespace changes the id.
uint32_t SimpleAudioEngine::getClassTypeInfo() { return typeNameHash(typeid(SimpleAudioEngine).name()); }

void SimpleAudioEngine::preloadBackgroundMusic(const char* pszFilePath) {
    engine()->preloadBackgroundMusic(resolve(pszFilePath));
}

void SimpleAudioEngine::playBackgroundMusic(const char* pszFilePath, bool bLoop) {
    engine()->playBackgroundMusic(resolve(pszFilePath), bLoop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool bReleaseData) {
    (void)bReleaseData;
    engine()->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() { engine()->pauseBackgroundMusic(); }

void SimpleAudioEngine::resumeBackgroundMusic() { engine()->resumeBackgroundMusic(); }

void SimpleAudioEngine::rewindBackgroundMusic() { engine()->rewindBackgroundMusic(); }

bool SimpleAudioEngine::willPlayBackgroundMusic() { return engine()->willPlayBackgroundMusic(); }

bool SimpleAudioEngine::isBackgroundMusicPlaying() { return engine()->isBackgroundMusicPlaying(); }

float SimpleAudioEngine::getBackgroundMusicVolume() { return engine()->backgroundMusicVolume(); }

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    engine()->setBackgroundMusicVolume(clampVolume(volume));
}

float SimpleAudioEngine::getEffectsVolume() { return engine()->effectsVolume(); }

void SimpleAudioEngine::setEffectsVolume(float volume) { engine()->setEffectsVolume(clampVolume(volume)); }

unsigned int SimpleAudioEngine::playEffect(const char* pszFilePath, bool bLoop) {
    const std::string path = resolve(pszFilePath);
    const unsigned int id = engine()->playEffect(path, bLoop);
    // Only a refused play asks why: a loaded effect plays from memory.
    if (id == kCDSoundRefused) {
        noteMissingEffect(pszFilePath, path);
    }
    return id;
}

void SimpleAudioEngine::pauseEffect(unsigned int nSoundId) { engine()->pauseEffect(nSoundId); }

void SimpleAudioEngine::pauseAllEffects() { engine()->pauseAllEffects(); }

void SimpleAudioEngine::resumeEffect(unsigned int nSoundId) { engine()->resumeEffect(nSoundId); }

void SimpleAudioEngine::resumeAllEffects() { engine()->resumeAllEffects(); }

void SimpleAudioEngine::stopEffect(unsigned int nSoundId) { engine()->stopEffect(nSoundId); }

void SimpleAudioEngine::stopAllEffects() { engine()->stopAllEffects(); }

void SimpleAudioEngine::preloadEffect(const char* pszFilePath) { engine()->preloadEffect(resolve(pszFilePath)); }

// Resolved as in preloadEffect() and playEffect(), so one name means one path in all three while
// the search paths stay the same.
void SimpleAudioEngine::unloadEffect(const char* pszFilePath) { engine()->unloadEffect(resolve(pszFilePath)); }

} // namespace audio

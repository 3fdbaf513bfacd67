// The audio component: each operation forwards to the shared audio engine.
#include "Studio/Components/CCComAudio.h"

#include "SimpleAudioEngine.h"
#include "Studio/Components/CCComponentJson.h"
#include "Studio/Json/DictionaryHelper.h"
#include "support/Create.h"

namespace engine::extension {

namespace {
// Fetched anew for each operation, so the component keeps no engine pointer that could outlive
// end().
audio::SimpleAudioEngine* sharedAudio() { return audio::SimpleAudioEngine::sharedEngine(); }
} // namespace

ObjectFactory::TInfo CCComAudio::Type("CCComAudio", &CCComAudio::createInstance);

CCComAudio::CCComAudio() { m_strName = "CCComAudio"; }

CCComAudio::~CCComAudio() = default;

bool CCComAudio::init() { return true; }

void CCComAudio::onEnter() {}

// The engine is shared, so leaving silences music and effects started elsewhere too. Passing true
// also releases the music's data.
void CCComAudio::onExit() {
    stopBackgroundMusic(true);
    stopAllEffects();
}

bool CCComAudio::isEnabled() const { return m_bEnabled; }

// Changes the flag alone; sound that is already playing goes on.
void CCComAudio::setEnabled(bool enabled) { m_bEnabled = enabled; }

// The record's class name picks the behaviour: background audio is preloaded and starts at once,
// an effect is just preloaded and waits for playEffect(). Any other class name gives false.
bool CCComAudio::serialize(void* json) {
    ComponentJson head;
    std::string full;
    if (!readComponentHead(this, json, head) || !componentFilePath(head, full)) {
        return false;
    }
    if (head.className == "CCBackgroundAudio") {
        // Preloading must come before the loop setting is read, because it resets the loop flag to
        // false; in the other order the music would never repeat.
        preloadBackgroundMusic(full.c_str());
        const auto& value = *static_cast<const rapidjson::Value*>(json);
        // The member is read as a number: 1 loops, while 0 or a missing member plays once.
        setLoop(DictionaryHelper::getIntValue_json(value, "loop", 0) != 0);
        playBackgroundMusic(full.c_str(), m_bLoop);
        return true;
    }
    if (head.className == "CCComAudio") {
        preloadEffect(full.c_str());
        return true;
    }
    return false;
}

CCComAudio* CCComAudio::create() {
    return createInitialised<CCComAudio>([](CCComAudio* audio) { return audio->init(); });
}

CCObject* CCComAudio::createInstance() { return create(); }

// Ends the engine for all its users, not just for this component.
void CCComAudio::end() { audio::SimpleAudioEngine::end(); }

void CCComAudio::preloadBackgroundMusic(const char* filePath) {
    sharedAudio()->preloadBackgroundMusic(filePath);
    // Remembers the file for the play call without arguments. The loop flag starts again at false,
    // so call setLoop(true) after preloading, not before.
    setFile(filePath);
    setLoop(false);
}

// The path and loop given here are not remembered; a later playBackgroundMusic() still uses the
// stored ones.
void CCComAudio::playBackgroundMusic(const char* filePath, bool loop) {
    sharedAudio()->playBackgroundMusic(filePath, loop);
}

void CCComAudio::playBackgroundMusic(const char* filePath) { sharedAudio()->playBackgroundMusic(filePath, false); }

void CCComAudio::playBackgroundMusic() { sharedAudio()->playBackgroundMusic(m_strFilePath.c_str(), m_bLoop); }

void CCComAudio::stopBackgroundMusic(bool releaseData) { sharedAudio()->stopBackgroundMusic(releaseData); }

// Passes false, so unlike onExit it does not ask the engine to release the music's data.
void CCComAudio::stopBackgroundMusic() { sharedAudio()->stopBackgroundMusic(false); }

void CCComAudio::pauseBackgroundMusic() { sharedAudio()->pauseBackgroundMusic(); }

void CCComAudio::resumeBackgroundMusic() { sharedAudio()->resumeBackgroundMusic(); }

void CCComAudio::rewindBackgroundMusic() { sharedAudio()->rewindBackgroundMusic(); }

bool CCComAudio::willPlayBackgroundMusic() { return sharedAudio()->willPlayBackgroundMusic(); }

bool CCComAudio::isBackgroundMusicPlaying() { return sharedAudio()->isBackgroundMusicPlaying(); }

float CCComAudio::getBackgroundMusicVolume() { return sharedAudio()->getBackgroundMusicVolume(); }

// The volume belongs to the shared engine, so it changes for other audio components as well.
void CCComAudio::setBackgroundMusicVolume(float volume) { sharedAudio()->setBackgroundMusicVolume(volume); }

float CCComAudio::getEffectsVolume() { return sharedAudio()->getEffectsVolume(); }

void CCComAudio::setEffectsVolume(float volume) { sharedAudio()->setEffectsVolume(volume); }

// The returned id is what pauseEffect, resumeEffect and stopEffect expect, so keep it to control
// this one sound.
unsigned int CCComAudio::playEffect(const char* filePath, bool loop) {
    return sharedAudio()->playEffect(filePath, loop);
}

unsigned int CCComAudio::playEffect(const char* filePath) { return sharedAudio()->playEffect(filePath, false); }

// Effects and music share one stored path and loop flag: preloading an effect after music also
// changes what playBackgroundMusic() will play.
unsigned int CCComAudio::playEffect() { return sharedAudio()->playEffect(m_strFilePath.c_str(), m_bLoop); }

void CCComAudio::pauseEffect(unsigned int soundId) { sharedAudio()->pauseEffect(soundId); }

void CCComAudio::pauseAllEffects() { sharedAudio()->pauseAllEffects(); }

void CCComAudio::resumeEffect(unsigned int soundId) { sharedAudio()->resumeEffect(soundId); }

void CCComAudio::resumeAllEffects() { sharedAudio()->resumeAllEffects(); }

void CCComAudio::stopEffect(unsigned int soundId) { sharedAudio()->stopEffect(soundId); }

void CCComAudio::stopAllEffects() { sharedAudio()->stopAllEffects(); }

void CCComAudio::preloadEffect(const char* filePath) {
    sharedAudio()->preloadEffect(filePath);
    setFile(filePath);
    setLoop(false);
}

// The stored path stays, so playEffect() still names this file afterwards if it was the one
// remembered.
void CCComAudio::unloadEffect(const char* filePath) { sharedAudio()->unloadEffect(filePath); }

// The text is copied, so the caller's buffer may go away. Null becomes an empty path, since a
// std::string must not be assigned from null.
void CCComAudio::setFile(const char* filePath) { m_strFilePath = filePath != nullptr ? filePath : ""; }

// The pointer refers to the component's own string and holds until the next setFile or preload
// call, or the component's end.
const char* CCComAudio::getFile() { return m_strFilePath.c_str(); }

void CCComAudio::setLoop(bool loop) { m_bLoop = loop; }

bool CCComAudio::isLoop() { return m_bLoop; }

} // namespace engine::extension

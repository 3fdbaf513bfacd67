/*
 * Turns the facade's calls into calls on three objects kept in file-wide pointers: the audio
 * manager for music, the sound engine for effects that are playing, and the buffer manager for
 * loading effect files. The constructor fills these pointers, and end and the destructor clear
 * them under one lock. Playing an effect takes two steps: the buffer manager turns the path into a
 * sound id, then the sound engine plays that id. Calls that find their pointer null do nothing or
 * return a neutral value such as false, 0 or null.
 */
#include "linux/SimpleAudioEngine.h"

#include "linux/CDAudioManager.h"
#include "linux/CDBufferManager.h"
#include "linux/CDConfig.h"
#include "linux/CDSoundEngine.h"

#include "support/Checks.h"

#include <mutex>

namespace audio::platform {
namespace {

// Recursive because the lock is taken again on the same thread: sharedEngine holds it while the
// constructor locks, and end holds it when release runs the destructor. A plain mutex would
// deadlock there.
std::recursive_mutex& classLock() {
    static std::recursive_mutex lock;
    return lock;
}

// The three pointers below belong to the file, not to an instance, which is why the static
// accessors can return them and why they are null before the first engine is built.
SimpleAudioEngine* g_sharedEngine = nullptr;
CDAudioManager* g_audioManager = nullptr;
CDSoundEngine* g_soundEngine = nullptr;
CDBufferManager* g_bufferManager = nullptr;

} // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    if (!g_sharedEngine) {
        // The pointer is set only after the constructor returns, so the constructor's assertion
        // still finds it null during this call.
        g_sharedEngine = new SimpleAudioEngine();
    }
    return g_sharedEngine;
}

SimpleAudioEngine* SimpleAudioEngine::existingEngine() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    return g_sharedEngine;
}

void SimpleAudioEngine::end() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    // Cleared before the manager ends, so the music calls and setters that test this pointer stop
    // forwarding to it.
    g_audioManager = nullptr;
    CDAudioManager::end();
    if (g_bufferManager) {
        g_bufferManager->release();
        g_bufferManager = nullptr;
    }
    // The shared pointer is cleared before the release, so a call to existingEngine made from
    // within the teardown gets null, not an engine being destroyed.
    SimpleAudioEngine* shared = g_sharedEngine;
    g_sharedEngine = nullptr;
    if (shared) {
        shared->release();
    }
}

SimpleAudioEngine::SimpleAudioEngine() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    CCAssert(g_sharedEngine == nullptr, "Attempted to allocate a second instance of a singleton.");
    // The order matters: the manager supplies the sound engine, and the buffer manager is built on
    // that sound engine.
    g_audioManager = CDAudioManager::sharedManager();
    g_soundEngine = g_audioManager->soundEngine();
    g_bufferManager = new CDBufferManager(g_soundEngine);
    m_mute = false;
    m_enabled = true;
}

SimpleAudioEngine::~SimpleAudioEngine() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    g_audioManager = nullptr;
    g_soundEngine = nullptr;
    // After end the pointer is already null and nothing is released twice; an engine destroyed
    // without end releases its buffer manager here.
    if (g_bufferManager) {
        g_bufferManager->release();
        g_bufferManager = nullptr;
    }
}

CDAudioManager* SimpleAudioEngine::audioManager() { return g_audioManager; }
CDSoundEngine* SimpleAudioEngine::soundEngine() { return g_soundEngine; }
CDBufferManager* SimpleAudioEngine::bufferManager() { return g_bufferManager; }

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) {
    if (g_audioManager)
        g_audioManager->preloadBackgroundMusic(filePath);
}

// Music loops unless the caller says otherwise.
void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath) { playBackgroundMusic(filePath, true); }

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    if (g_audioManager)
        g_audioManager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic() {
    if (g_audioManager)
        g_audioManager->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    if (g_audioManager)
        g_audioManager->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    if (g_audioManager)
        g_audioManager->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    if (g_audioManager)
        g_audioManager->rewindBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() {
    return g_audioManager && g_audioManager->isBackgroundMusicPlaying();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() {
    return g_audioManager && g_audioManager->willPlayBackgroundMusic();
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, bool loop) {
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain) {
    // The id -1 covers both a missing buffer manager and a file that gave no buffer. Past the
    // check a buffer manager exists, and it is made only after g_soundEngine is set, so the sound
    // engine is used without a test of its own.
    int soundId = g_bufferManager ? g_bufferManager->bufferForFile(filePath, true) : -1;
    if (soundId == -1) {
        return kCDSoundRefused;
    }
    // The value returned is what stopEffect, pauseEffect and resumeEffect take as their soundId.
    // It is not the buffer's id used just above.
    return g_soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(ALuint soundId) {
    if (g_soundEngine)
        g_soundEngine->stopSound(soundId);
}

void SimpleAudioEngine::pauseEffect(ALuint soundId) {
    if (g_soundEngine)
        g_soundEngine->pauseSound(soundId);
}

void SimpleAudioEngine::resumeEffect(ALuint soundId) {
    if (g_soundEngine)
        g_soundEngine->resumeSound(soundId);
}

void SimpleAudioEngine::pauseAllEffects() {
    if (g_soundEngine)
        g_soundEngine->pauseAllSounds();
}

void SimpleAudioEngine::resumeAllEffects() {
    if (g_soundEngine)
        g_soundEngine->resumeAllSounds();
}

void SimpleAudioEngine::stopAllEffects() {
    if (g_soundEngine)
        g_soundEngine->stopAllSounds();
}

// The same request playEffect makes, with the id dropped: the aim is to have the buffer loaded
// before the sound is needed.
void SimpleAudioEngine::preloadEffect(const std::string& filePath) {
    if (g_bufferManager)
        g_bufferManager->bufferForFile(filePath, true);
}

// Takes the path, unlike stopEffect, because the buffer manager finds buffers by file.
void SimpleAudioEngine::unloadEffect(const std::string& filePath) {
    if (g_bufferManager)
        g_bufferManager->releaseBufferForFile(filePath);
}

void SimpleAudioEngine::setMute(bool muteValue) {
    // A repeated value goes no further. On a new engine m_mute is false, so setMute(false) does
    // not reach the manager, and setMute(true) does.
    if (muteValue == m_mute) {
        return;
    }
    m_mute = muteValue;
    if (g_audioManager)
        g_audioManager->setMute(muteValue);
}

// Works as setMute does, but starts from true. The value is kept even when no manager is there to
// receive it, so enabled() reports the last one set.
void SimpleAudioEngine::setEnabled(bool enabledValue) {
    if (enabledValue == m_enabled) {
        return;
    }
    m_enabled = enabledValue;
    if (g_audioManager)
        g_audioManager->setEnabled(enabledValue);
}

float SimpleAudioEngine::backgroundMusicVolume() {
    // A result of 0 can mean silence or no audio manager. With a manager, its backgroundMusic() is
    // used at once and so must not be null.
    return g_audioManager ? g_audioManager->backgroundMusic()->volume() : 0.0f;
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    if (g_audioManager)
        g_audioManager->backgroundMusic()->setVolume(volume);
}

// The effects volume is the sound engine's master gain, separate from the gain given to playEffect
// for one sound.
float SimpleAudioEngine::effectsVolume() { return g_soundEngine ? g_soundEngine->masterGain() : 0.0f; }

void SimpleAudioEngine::setEffectsVolume(float volume) {
    if (g_soundEngine)
        g_soundEngine->setMasterGain(volume);
}

// Loads the file as playEffect does, with the same meaning of -1, but hands back a source for the
// caller to control and does not start it through playSound.
CDSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    int soundId = g_bufferManager ? g_bufferManager->bufferForFile(filePath, true) : -1;
    if (soundId == -1) {
        return nullptr;
    }
    return g_soundEngine->soundSourceForSound(soundId, 0);
}

} // namespace audio::platform

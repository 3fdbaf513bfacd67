// The platform engine object behind the facade: one shared instance that
// links the audio manager, its sound engine and a buffer manager, and turns
// the facade's calls into theirs.
#pragma once

#include "linux/CDAudioInterruptTarget.h"

#include <AL/al.h>

#include <string>

namespace audio {

class CDAudioManager;
class CDBufferManager;
class CDSoundEngine;
class CDSoundSource;

namespace platform {

class SimpleAudioEngine : public CDAudioInterruptTarget {
public:
    // Created on first call, with the whole audio stack behind it.
    static SimpleAudioEngine* sharedEngine();
    // The shared instance if there is one; never creates it.
    static SimpleAudioEngine* existingEngine();
    // Ends the audio manager and releases the buffer manager and the shared
    // instance; a later sharedEngine builds everything anew.
    static void end();

    // A second instance while one is shared is a programming error.
    SimpleAudioEngine();
    ~SimpleAudioEngine() override;

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();

    ALuint playEffect(const std::string& filePath, bool loop);
    ALuint playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(ALuint soundId);
    void pauseEffect(ALuint soundId);
    void resumeEffect(ALuint soundId);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);

    bool mute() override { return m_mute; }
    void setMute(bool muteValue) override;
    bool enabled() override { return m_enabled; }
    void setEnabled(bool enabledValue) override;

    float backgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float effectsVolume();
    void setEffectsVolume(float volume);

    // A source reserved for the caller with the file's sound attached; null
    // when the file cannot be loaded or no source is free.
    CDSoundSource* soundSourceForFile(const std::string& filePath);

    static CDAudioManager* audioManager();
    static CDSoundEngine* soundEngine();
    static CDBufferManager* bufferManager();

private:
    bool m_mute = false;
    bool m_enabled = true;
};

} // namespace platform
} // namespace audio

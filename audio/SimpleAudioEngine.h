// The one audio interface of the system: background music (one streamed track
// at a time) and sound effects (decoded whole into OpenAL buffers, played on
// sources in rotation and named by effect ids). The facade holds no state; its
// calls resolve file names through the file utilities and forward to the
// platform engine object, which the first forwarding call creates with the
// whole audio stack behind it.
//
// Main thread only. With no audio device every call still answers: effects
// are refused (kCDSoundRefused) and music does not play.
#pragma once

#include "TypeInfo.h"

namespace audio {

class SimpleAudioEngine final : public TypeInfo {
public:
    // The facade instance, created on first call; the audio stack is not.
    static SimpleAudioEngine* sharedEngine();
    // Deletes the facade and ends the platform engine (always); a later call
    // builds everything anew.
    static void end();
    // Delivers, on the calling (main) thread, what the music threads posted
    // (a track's end); the frame loop calls it once a frame. Creates nothing.
    static int pump();

    void preloadBackgroundMusic(const char* pszFilePath);
    void playBackgroundMusic(const char* pszFilePath, bool bLoop = false);
    // The flag is ignored.
    void stopBackgroundMusic(bool bReleaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic();
    bool isBackgroundMusicPlaying();

    float getBackgroundMusicVolume();
    // 1 or more becomes 1; below 0 or not a number becomes 0.
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume();
    // Clamped as the music volume.
    void setEffectsVolume(float volume);

    // The effect id (the OpenAL source name), or kCDSoundRefused (267312043)
    // or kCDNoSourceAvailable (267313068).
    unsigned int playEffect(const char* pszFilePath, bool bLoop = false);
    void pauseEffect(unsigned int nSoundId);
    void pauseAllEffects();
    void resumeEffect(unsigned int nSoundId);
    void resumeAllEffects();
    void stopEffect(unsigned int nSoundId);
    void stopAllEffects();
    void preloadEffect(const char* pszFilePath);
    void unloadEffect(const char* pszFilePath);

    uint32_t getClassTypeInfo() override;

private:
    SimpleAudioEngine() = default;
};

} // namespace audio

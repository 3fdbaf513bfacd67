// The process's one audio manager: applies the audio session's mode, owns the
// sound engine and two long audio sources (channel 0 is the background
// music), plays, pauses, resumes, rewinds and stops the music, mutes and
// disables all audio at once, and keeps audio working across session
// interruptions by taking the OpenAL context away and restoring it.
//
// Main thread only. pump() delivers what the music players' threads posted
// (the finish of a track); the frame loop calls it once a frame.
#pragma once

#include "linux/CDAudioInterruptTarget.h"
#include "linux/CDAudioSession.h"
#include "linux/CDLongAudioSource.h"

#include "cocoa/CCObject.h"

#include <vector>

namespace audio {

class CDSoundEngine;

enum tAudioManagerMode : int {
    kCDModeEffectsOnly = 0,
    kCDModeEffectsAndMusic = 1,
    kCDModeMusicUnlessOtherAudio = 2,
    kCDModeMediaPlayback = 3,
    kCDModePlayAndRecord = 4,
};

enum tAudioManagerState : int {
    kCDManagerUninitialised = 0,
    kCDManagerInitialising = 1,
    kCDManagerInitialised = 2,
};

enum tAudioManagerResignBehavior : int {
    kCDResignDoNothing = 0,
    kCDResignStopAndResume = 1,
    kCDResignStop = 2,
};

enum tAudioSourceChannel : int {
    kCDChannelMusic = 0,
    kCDChannelOther = 1,
};

class CDAudioManager : public CDAudioInterruptTarget, public CDLongAudioSourceDelegate, public CDAudioSessionDelegate {
public:
    // Created on first call with the configured mode (2 when none was).
    static CDAudioManager* sharedManager();
    // The shared manager if there is one; never creates it.
    static CDAudioManager* existingManager();
    static int sharedManagerState();
    static void configure(int mode);
    // Creates the shared manager on a background thread; nothing in the
    // system uses it.
    static void initAsynchronously(int mode);
    // Releases the shared manager; the manager state is left as it is.
    static void end();
    // Runs on the calling (main) thread what the music threads posted.
    static int pump();

    // A second manager while one is shared is a programming error.
    explicit CDAudioManager(int mode);
    ~CDAudioManager() override;

    void setMode(int mode);
    int mode() const { return m_mode; }
    bool audioSessionSetActive(bool active);
    bool audioSessionSetCategory(CDAudioSessionCategory category);
    CDAudioSessionCategory audioSessionCategory() const { return m_audioSessionCategory; }
    bool isOtherAudioPlaying();
    bool isDeviceMuted();

    CDLongAudioSource* audioSourceForChannel(int channel);
    CDLongAudioSource* audioSourceLoad(const std::string& path, int channel);
    void preloadBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void rewindBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying();

    bool mute() override { return m_mute; }
    void setMute(bool muteValue) override;
    bool enabled() override { return m_enabled; }
    void setEnabled(bool enabledValue) override;

    // The selector is performed on the listener (not retained) when a
    // source whose delegate is the manager finishes.
    void setBackgroundMusicCompletionListener(engine::CCObject* listener, engine::SEL_CallFunc selector);
    void setResignBehavior(int resignBehavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    void cdAudioSourceDidFinishPlaying(CDLongAudioSource* source) override;
    void beginInterruption() override;
    void endInterruption() override;
    void audioSessionInterrupted();
    // Reactivates the session, retrying up to 10 more times with a pause of
    // the setting "audio.session.retry_interval_seconds" (0.5) before each,
    // then restores the engine's context whether or not the session came back.
    void audioSessionResumed();
    void badAlContextHandler();

    CDSoundEngine* soundEngine() const { return m_soundEngine; }
    CDLongAudioSource* backgroundMusic() const { return m_backgroundMusic; }
    bool willPlayBackgroundMusic() const { return m_willPlayBackgroundMusic; }
    bool interrupted() const { return m_interrupted; }
    bool resigned() const { return m_resigned; }
    bool audioSessionActive() const { return m_audioSessionActive; }

private:
    CDSoundEngine* m_soundEngine = nullptr;
    CDLongAudioSource* m_backgroundMusic = nullptr;
    std::vector<CDLongAudioSource*> m_audioSourceChannels;
    CDAudioSessionCategory m_audioSessionCategory = CDAudioSessionCategory::SoloAmbient;
    int m_mode = kCDModeMusicUnlessOtherAudio;
    engine::SEL_CallFunc m_backgroundMusicCompletionSelector = nullptr;
    engine::CCObject* m_backgroundMusicCompletionListener = nullptr;
    bool m_willPlayBackgroundMusic = false;
    bool m_mute = false;
    bool m_resigned = false;
    bool m_interrupted = false;
    bool m_audioSessionActive = false;
    bool m_enabled = true;
    bool m_isObservingAppEvents = false;
    int m_resignBehavior = kCDResignDoNothing;
};

} // namespace audio

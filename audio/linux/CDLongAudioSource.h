// A long audio source: one file played by the streaming player, with volume,
// mute, enable and loop count kept across file changes. Channel 0 of the
// audio manager is the background music.
#pragma once

#include "linux/CDAudioInterruptTarget.h"
#include "linux/CDStreamPlayer.h"

#include <memory>
#include <string>

namespace audio {

class CDLongAudioSource;
class CDSoundEngine;

enum : int { kCDLongSourceInitial = 0, kCDLongSourceLoaded = 1 };

class CDLongAudioSourceDelegate {
public:
    virtual ~CDLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(CDLongAudioSource* source) = 0;
    virtual void cdAudioSourceFileDidChange(CDLongAudioSource* source) { (void)source; }
};

class CDLongAudioSource : public CDAudioInterruptTarget, public CDStreamPlayerDelegate {
public:
    CDLongAudioSource();
    ~CDLongAudioSource() override;

    // The device the players of this source play on (not retained).
    void setOutputEngine(CDSoundEngine* engine) { m_outputEngine = engine; }

    // Loading the path already loaded only stops it at the start; another
    // path gets a new player. A file that cannot be played leaves the source
    // loaded but without a player, and nothing is reported.
    void load(const std::string& path);
    // Only when enabled.
    void play();
    void stop();
    void pause();
    void rewind();
    // Plays whether enabled or not.
    void resume();
    bool isPlaying();

    float volume() const { return m_volume; }
    void setVolume(float volume);
    bool mute() override { return m_mute; }
    void setMute(bool muteValue) override;
    bool enabled() override { return m_enabled; }
    // Disabling also pauses and rewinds.
    void setEnabled(bool enabledValue) override;
    int numberOfLoops() const { return m_numberOfLoops; }
    void setNumberOfLoops(int loops);

    void audioPlayerDidFinishPlaying(CDStreamPlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(CDStreamPlayer* player) override;
    void audioPlayerEndInterruption(CDStreamPlayer* player) override;

    CDStreamPlayer* audioSourcePlayer() const { return m_player.get(); }
    const std::string& audioSourceFilePath() const { return m_filePath; }
    CDLongAudioSourceDelegate* delegate() const { return m_delegate; }
    void setDelegate(CDLongAudioSourceDelegate* delegate) { m_delegate = delegate; }
    bool backgroundMusic() const { return m_backgroundMusic; }
    void setBackgroundMusic(bool value) { m_backgroundMusic = value; }
    bool paused() const { return m_paused; }
    int state() const { return m_state; }

    // Kept by the audio manager's resign handling.
    bool systemPaused = false;
    double systemPauseLocation = 0.0;

private:
    void releasePlayer();

    std::shared_ptr<CDStreamPlayer> m_player;
    std::string m_filePath;
    int m_numberOfLoops = 0;
    float m_volume = 1.0f;
    CDLongAudioSourceDelegate* m_delegate = nullptr;
    bool m_mute = false;
    bool m_enabled = true;
    bool m_backgroundMusic = false;
    bool m_paused = false;
    int m_state = kCDLongSourceInitial;
    CDSoundEngine* m_outputEngine = nullptr;
};

} // namespace audio

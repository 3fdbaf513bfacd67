/*
 * Wraps a streaming player that is replaced whenever another path is loaded, while volume, mute,
 * loop count and the enabled flag live in the source and are applied to each new player. Commands
 * go straight to the player when there is one and otherwise only update the flags. Player
 * callbacks are passed on to the source's delegate or, after an interruption, restart playback.
 */
#include "linux/CDLongAudioSource.h"

#include "linux/CDAudioManager.h"
#include "linux/CDOpenALSupport.h"
#include "linux/CDSoundEngine.h"

namespace audio {

CDLongAudioSource::CDLongAudioSource() = default;

CDLongAudioSource::~CDLongAudioSource() { releasePlayer(); }

void CDLongAudioSource::releasePlayer() {
    if (m_player) {
        // The player is shared, so another holder may keep it alive after the reset; clearing the
        // delegate first keeps it from calling a source that is gone.
        m_player->setDelegate(nullptr);
        m_player.reset();
    }
}

void CDLongAudioSource::load(const std::string& path) {
    if (m_state == kCDLongSourceLoaded && path == m_filePath) {
        pause();
        rewind();
    } else {
        if (m_state == kCDLongSourceLoaded) {
            m_filePath.clear();
            releasePlayer();
        }
        m_filePath = path;
        std::string resolved = CDUtilities::fullPathFromRelativePath(path);
        ALCcontext* context = m_outputEngine ? m_outputEngine->openALContext() : nullptr;
        ALCdevice* device = context ? alcGetContextsDevice(context) : nullptr;
        std::string error;
        m_player =
            device ? CDStreamPlayer::create(resolved, device, m_outputEngine->contextAttributes(), &error) : nullptr;
        if (m_player) {
            m_player->prepareToPlay();
            m_player->setDelegate(this);
            if (m_delegate) {
                // The delegate is told before volume and loop count are applied below, so changes
                // it makes to them here still reach the new player.
                m_delegate->cdAudioSourceFileDidChange(this);
            }
        }
    }
    if (m_player) {
        // A muted source stays silent with its new file.
        m_player->setVolume(m_mute ? 0.0f : m_volume);
        m_player->setNumberOfLoops(m_numberOfLoops);
    }
    m_state = kCDLongSourceLoaded;
}

void CDLongAudioSource::play() {
    if (!m_enabled) {
        return;
    }
    systemPaused = false;
    m_paused = false;
    if (m_player) {
        m_player->play();
    }
}

void CDLongAudioSource::stop() {
    m_paused = false;
    if (m_player) {
        m_player->stop();
    }
}

void CDLongAudioSource::pause() {
    m_paused = true;
    if (m_player) {
        m_player->pause();
    }
}

void CDLongAudioSource::rewind() {
    m_paused = false;
    if (m_player) {
        m_player->setCurrentTime(0.0);
    }
}

void CDLongAudioSource::resume() {
    m_paused = false;
    if (m_player) {
        m_player->play();
    }
}

bool CDLongAudioSource::isPlaying() {
    if (m_state == kCDLongSourceInitial || !m_player) {
        return false;
    }
    return m_player->isPlaying();
}

void CDLongAudioSource::setVolume(float volume) {
    m_volume = volume;
    // While muted, the new volume is only stored. With volume 0.8, muting sends 0 to the player,
    // setVolume(0.5) sends nothing, and unmuting sends 0.5.
    if (m_state == kCDLongSourceLoaded && !m_mute && m_player) {
        m_player->setVolume(volume);
    }
}

void CDLongAudioSource::setMute(bool muteValue) {
    if (muteValue == m_mute) {
        return;
    }
    if (m_player) {
        m_player->setVolume(muteValue ? 0.0f : m_volume);
    }
    m_mute = muteValue;
}

void CDLongAudioSource::setEnabled(bool enabledValue) {
    if (enabledValue == m_enabled) {
        return;
    }
    m_enabled = enabledValue;
    if (!m_enabled) {
        pause();
        // Rewinding after the pause also clears m_paused, so a disabled source does not report
        // itself as paused.
        rewind();
    }
}

void CDLongAudioSource::setNumberOfLoops(int loops) {
    if (m_player) {
        m_player->setNumberOfLoops(loops);
    }
    m_numberOfLoops = loops;
}

void CDLongAudioSource::audioPlayerDidFinishPlaying(CDStreamPlayer* player, bool successfully) {
    (void)player;
    (void)successfully;
    if (m_delegate) {
        m_delegate->cdAudioSourceDidFinishPlaying(this);
    }
}

void CDLongAudioSource::audioPlayerBeginInterruption(CDStreamPlayer* player) { (void)player; }

void CDLongAudioSource::audioPlayerEndInterruption(CDStreamPlayer* player) {
    // Background music restarts only if the audio manager exists and still wants it; other sources
    // restart unconditionally.
    if (m_backgroundMusic) {
        CDAudioManager* manager = CDAudioManager::existingManager();
        if (!manager || !manager->willPlayBackgroundMusic()) {
            return;
        }
    }
    if (player) {
        player->play();
    }
}

} // namespace audio

/*
 * Wraps one reserved OpenAL source so that its holder can set and read its parameters and drive
 * playback directly. Methods that call OpenAL go through m_engine first: once it is null they
 * leave OpenAL alone and return a fixed or remembered value. After an OpenAL call, keepError
 * stores the outcome in m_lastError, from which the playback methods work out their result. Muting
 * is done by setting the gain to zero, with m_preMuteGain holding the real gain meanwhile.
 */
#include "linux/CDSoundSource.h"

#include "linux/CDConfig.h"
#include "linux/CDNotifications.h"
#include "linux/CDSoundEngine.h"

#include <AL/alc.h>

namespace audio {

CDSoundSource::CDSoundSource(ALuint sourceId, int sourceIndex, CDSoundEngine* engine)
    : m_sourceId(sourceId), m_sourceIndex(sourceIndex), m_engine(engine) {
    m_enabled = true;
    m_mute = false;
    // Starts m_preMuteGain from the source's present gain, so gain() has a real value to return if
    // the engine goes before any muting.
    alGetSourcef(m_sourceId, AL_GAIN, &m_preMuteGain);
    keepError();
    if (m_engine) {
        m_engine->m_liveSoundSources.push_back(this);
    }
}

CDSoundSource::~CDSoundSource() {
    // Null here means the engine has already let go of this object, so there is no source to hand
    // back.
    if (m_engine) {
        m_engine->_soundSourcePreRelease(this);
    }
}

// alGetError also clears the error, so each call reports on what ran since the last one.
void CDSoundSource::keepError() { m_lastError = alGetError(); }

void CDSoundSource::setPitch(float pitch) {
    if (!m_engine) {
        return;
    }
    alSourcef(m_sourceId, AL_PITCH, pitch);
    keepError();
}

void CDSoundSource::setGain(float gain) {
    if (m_mute || !m_engine) {
        // With the source muted or out of reach, the value is stored where gain() will look for
        // it.
        m_preMuteGain = gain;
        return;
    }
    alSourcef(m_sourceId, AL_GAIN, gain);
    keepError();
}

void CDSoundSource::setPan(float pan) {
    if (!m_engine) {
        return;
    }
    float position[3] = {pan, 0.0f, 0.0f};
    alSourcefv(m_sourceId, AL_POSITION, position);
    keepError();
}

void CDSoundSource::setLooping(bool looping) {
    if (!m_engine) {
        return;
    }
    alSourcei(m_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    keepError();
}

float CDSoundSource::pitch() {
    if (!m_engine) {
        return 0.0f;
    }
    float value = 0.0f;
    alGetSourcef(m_sourceId, AL_PITCH, &value);
    keepError();
    return value;
}

float CDSoundSource::gain() {
    if (m_mute || !m_engine) {
        return m_preMuteGain;
    }
    float value = 0.0f;
    alGetSourcef(m_sourceId, AL_GAIN, &value);
    keepError();
    return value;
}

float CDSoundSource::pan() {
    if (!m_engine) {
        return 0.0f;
    }
    float position[3] = {0.0f, 0.0f, 0.0f};
    alGetSourcefv(m_sourceId, AL_POSITION, position);
    keepError();
    return position[0];
}

bool CDSoundSource::looping() {
    if (!m_engine) {
        return false;
    }
    ALint value = AL_FALSE;
    alGetSourcei(m_sourceId, AL_LOOPING, &value);
    keepError();
    return value != AL_FALSE;
}

bool CDSoundSource::isPlaying() {
    if (!m_engine) {
        return false;
    }
    ALint state = 0;
    alGetSourcei(m_sourceId, AL_SOURCE_STATE, &state);
    keepError();
    return state == AL_PLAYING;
}

bool CDSoundSource::play() {
    // Only playing depends on m_enabled; stop, pause and rewind work on a disabled source too.
    if (!m_enabled || !m_engine) {
        return false;
    }
    alSourcePlay(m_sourceId);
    keepError();
    if (m_lastError == AL_NO_ERROR) {
        return true;
    }
    if (!alcGetCurrentContext()) {
        CDNotificationCenter::shared().post(kCDN_BadAlContext);
    }
    return false;
}

bool CDSoundSource::stop() {
    if (!m_engine) {
        return false;
    }
    alSourceStop(m_sourceId);
    keepError();
    return m_lastError == AL_NO_ERROR;
}

bool CDSoundSource::pause() {
    if (!m_engine) {
        return false;
    }
    alSourcePause(m_sourceId);
    keepError();
    return m_lastError == AL_NO_ERROR;
}

bool CDSoundSource::rewind() {
    if (!m_engine) {
        return false;
    }
    alSourceRewind(m_sourceId);
    keepError();
    return m_lastError == AL_NO_ERROR;
}

void CDSoundSource::setSoundId(int soundId) {
    if (m_engine) {
        m_engine->_soundSourceAttachToBuffer(this, soundId);
    }
}

float CDSoundSource::durationInSeconds() { return m_engine ? m_engine->bufferDurationInSeconds(m_soundId) : -1.0f; }

void CDSoundSource::setMute(bool muteValue) {
    if (muteValue == m_mute) {
        return;
    }
    if (muteValue) {
        // Must run before m_mute is set, since gain() then returns the old m_preMuteGain instead
        // of asking the source. At gain 0.8, muting stores 0.8 and sets 0; a setGain(0.5) while
        // muted replaces the stored value, and unmuting applies 0.5.
        m_preMuteGain = gain();
        if (m_engine) {
            alSourcef(m_sourceId, AL_GAIN, 0.0f);
            keepError();
        }
        m_mute = true;
    } else {
        // Cleared first, or setGain would only store the value and the source would stay silent.
        m_mute = false;
        setGain(m_preMuteGain);
    }
}

void CDSoundSource::setEnabled(bool enabledValue) {
    if (enabledValue == m_enabled) {
        return;
    }
    m_enabled = enabledValue;
    // Disabling stops the sound at once; enabling again does not restart it.
    if (!m_enabled) {
        stop();
    }
}

} // namespace audio

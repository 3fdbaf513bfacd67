// A handle on one OpenAL source that the sound engine reserved for a caller,
// who then controls pitch, gain, pan, looping and playing directly. While the
// object lives its source is locked out of the group rotation.
//
// The engine does not have to outlive its sound sources here: when it goes,
// it detaches every live one, whose operations then do nothing harmful.
#pragma once

#include "linux/CDAudioInterruptTarget.h"

#include <AL/al.h>

namespace audio {

class CDSoundEngine;

class CDSoundSource : public CDAudioInterruptTarget {
public:
    CDSoundSource(ALuint sourceId, int sourceIndex, CDSoundEngine* engine);
    // Unlocks the source, which goes back into its group's rotation.
    ~CDSoundSource() override;

    void setPitch(float pitch);
    // While muted only remembered, applied on unmuting.
    void setGain(float gain);
    // The source's x position.
    void setPan(float pan);
    void setLooping(bool looping);
    float pitch();
    float gain();
    float pan();
    bool looping();
    bool isPlaying();

    // False without touching the source when disabled; a failure with no
    // current context also posts "kCDN_BadAlContext".
    bool play();
    bool stop();
    bool pause();
    bool rewind();

    // Stops the source if playing and attaches the sound's buffer.
    void setSoundId(int soundId);
    int soundId() const { return m_soundId; }
    float durationInSeconds();
    ALenum lastError() const { return m_lastError; }
    ALuint sourceId() const { return m_sourceId; }
    int sourceIndex() const { return m_sourceIndex; }

    bool mute() override { return m_mute; }
    void setMute(bool muteValue) override;
    bool enabled() override { return m_enabled; }
    void setEnabled(bool enabledValue) override;

private:
    void keepError();

    ALenum m_lastError = AL_NO_ERROR;
    ALuint m_sourceId;
    int m_sourceIndex;
    CDSoundEngine* m_engine;
    int m_soundId = -1;
    float m_preMuteGain = 1.0f;
    bool m_enabled = true;
    bool m_mute = false;
    friend class CDSoundEngine;
};

} // namespace audio

// CCBSequence: one named timeline of a builder document (duration, id, the
// sequence it chains into, its callback and sound channels).
#pragma once

#include "CCBReader/CCBKeyframe.h"

namespace engine::extension {

class CCBSequence : public CCObject {
public:
    CCBSequence() = default;
    CCBSequence(const CCBSequence&) = delete;
    CCBSequence& operator=(const CCBSequence&) = delete;
    ~CCBSequence() override;

    float getDuration() const { return m_duration; }
    void setDuration(float duration) { m_duration = duration; }
    const char* getName() const { return m_name.c_str(); }
    void setName(const char* name) { m_name = name != nullptr ? name : ""; }
    int getSequenceId() const { return m_sequenceId; }
    void setSequenceId(int id) { m_sequenceId = id; }
    // -1 for none.
    int getChainedSequenceId() const { return m_chainedSequenceId; }
    void setChainedSequenceId(int id) { m_chainedSequenceId = id; }
    // Null while there are no callback (sound) keyframes; the setters retain
    // the new channel and release the old one.
    CCBSequenceProperty* getCallbackChannel() const { return m_callbackChannel; }
    void setCallbackChannel(CCBSequenceProperty* channel);
    CCBSequenceProperty* getSoundChannel() const { return m_soundChannel; }
    void setSoundChannel(CCBSequenceProperty* channel);

private:
    float m_duration = 0;
    std::string m_name;
    int m_sequenceId = 0;
    int m_chainedSequenceId = 0;
    CCBSequenceProperty* m_callbackChannel = nullptr;
    CCBSequenceProperty* m_soundChannel = nullptr;
};

} // namespace engine::extension

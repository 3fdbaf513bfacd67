// Passes mute and enable settings on to a set of audio objects at once. A
// new member takes the group's current settings; a setting equal to the
// group's own sends nothing to the members.
#pragma once

#include "linux/CDAudioInterruptTarget.h"

#include <vector>

namespace audio {

class CDAudioInterruptTargetGroup : public CDAudioInterruptTarget {
public:
    CDAudioInterruptTargetGroup();
    ~CDAudioInterruptTargetGroup() override;

    // Gives the target the group's mute, then enabled value, and retains it.
    void addAudioInterruptTarget(CDAudioInterruptTarget* target);
    // Removes every entry that is this very object.
    void removeAudioInterruptTarget(CDAudioInterruptTarget* target);

    bool mute() override { return m_mute; }
    void setMute(bool muteValue) override;
    bool enabled() override { return m_enabled; }
    void setEnabled(bool enabledValue) override;

    size_t childCount() const { return m_children.size(); }

private:
    bool m_mute = false;
    bool m_enabled = true;
    std::vector<CDAudioInterruptTarget*> m_children;
};

} // namespace audio

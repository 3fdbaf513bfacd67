/*
 * Keeps a list of retained audio objects and hands mute and enable changes on to them. Each entry
 * holds one reference, taken on adding and given back on removal or in the destructor. The setters
 * tell a copy of the list, so the list itself may change meanwhile.
 */
#include "linux/CDAudioInterruptTargetGroup.h"

namespace audio {

CDAudioInterruptTargetGroup::CDAudioInterruptTargetGroup() { m_children.reserve(32); }

CDAudioInterruptTargetGroup::~CDAudioInterruptTargetGroup() {
    for (CDAudioInterruptTarget* child : m_children) {
        child->release();
    }
}

void CDAudioInterruptTargetGroup::addAudioInterruptTarget(CDAudioInterruptTarget* target) {
    if (!target) {
        return;
    }
    target->setMute(m_mute);
    target->setEnabled(m_enabled);
    // One reference for each entry: a target added twice is told twice, and its removal releases
    // it twice.
    target->retain();
    m_children.push_back(target);
}

void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(CDAudioInterruptTarget* target) {
    for (size_t i = 0; i < m_children.size();) {
        if (m_children[i] == target) {
            // The erase moves the next entry into place i, so the index stays.
            m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(i));
            target->release();
        } else {
            ++i;
        }
    }
}

void CDAudioInterruptTargetGroup::setMute(bool muteValue) {
    if (muteValue == m_mute) {
        return;
    }
    // Stored before the children are told, so a target added during the walk already takes the new
    // value.
    m_mute = muteValue;
    // A child may remove itself while told; walk a retained snapshot.
    std::vector<CDAudioInterruptTarget*> children = m_children;
    for (CDAudioInterruptTarget* child : children) {
        child->retain();
    }
    for (CDAudioInterruptTarget* child : children) {
        child->setMute(muteValue);
        child->release();
    }
}

void CDAudioInterruptTargetGroup::setEnabled(bool enabledValue) {
    if (enabledValue == m_enabled) {
        return;
    }
    m_enabled = enabledValue;
    std::vector<CDAudioInterruptTarget*> children = m_children;
    for (CDAudioInterruptTarget* child : children) {
        child->retain();
    }
    for (CDAudioInterruptTarget* child : children) {
        child->setEnabled(enabledValue);
        child->release();
    }
}

} // namespace audio

/*
 * Models an audio session as plain state in one shared object and passes interruptions on to its
 * delegate and the registered stream players. Players are told first at the beginning and last at
 * the end, so the delegate can bring the session back before they go on.
 */
#include "linux/CDAudioSession.h"

#include "linux/CDStreamPlayer.h"

#include <algorithm>

namespace audio {

CDAudioSession& CDAudioSession::shared() {
    static CDAudioSession session;
    return session;
}

bool CDAudioSession::setCategory(CDAudioSessionCategory category) {
    m_category = category;
    return true;
}

bool CDAudioSession::setActive(bool active) {
    if (active) {
        ++m_activationAttempts;
        // With a count of 2, two activations fail and the third succeeds; deactivation is neither
        // counted nor refused.
        if (m_failActivations > 0) {
            --m_failActivations;
            return false;
        }
    }
    m_active = active;
    return true;
}

void CDAudioSession::beginInterruption() {
    std::vector<CDStreamPlayer*> players = m_players;
    for (CDStreamPlayer* p : players) {
        // A player told earlier may have removed this one, so the copied pointer is used only
        // while still registered.
        if (std::find(m_players.begin(), m_players.end(), p) != m_players.end()) {
            p->sessionInterruptionBegan();
        }
    }
    if (m_delegate) {
        m_delegate->beginInterruption();
    }
}

void CDAudioSession::endInterruption() {
    if (m_delegate) {
        m_delegate->endInterruption();
    }
    std::vector<CDStreamPlayer*> players = m_players;
    for (CDStreamPlayer* p : players) {
        if (std::find(m_players.begin(), m_players.end(), p) != m_players.end()) {
            p->sessionInterruptionEnded();
        }
    }
}

// The players and the delegate stay registered.
void CDAudioSession::resetSimulation() {
    m_otherAudioPlaying = false;
    m_routeAvailable = true;
    m_failActivations = 0;
    m_activationAttempts = 0;
    m_active = false;
    m_category = CDAudioSessionCategory::SoloAmbient;
}

void CDAudioSession::addPlayer(CDStreamPlayer* player) { m_players.push_back(player); }

// Players are held as bare pointers, so each must be removed before it is destroyed.
void CDAudioSession::removePlayer(CDStreamPlayer* player) {
    m_players.erase(std::remove(m_players.begin(), m_players.end(), player), m_players.end());
}

} // namespace audio

// The audio session on Linux. The device's session decided how the game's
// audio mixed with other applications' and told the game when a phone call
// or alarm interrupted it. A Linux desktop has neither, so this session keeps
// the category and the active flag, answers "no other audio is playing" and
// "a route exists", and lets a caller (a test, the platform layer) simulate
// other audio, refused activations and interruptions.
//
// Main thread only, like the callers it serves.
#pragma once

#include <vector>

namespace audio {

class CDStreamPlayer;

enum class CDAudioSessionCategory : int {
    Ambient = 0,     // mixes with other applications' audio
    SoloAmbient = 1, // silences other applications
    Playback = 2,
    PlayAndRecord = 3,
};

class CDAudioSessionDelegate {
public:
    virtual ~CDAudioSessionDelegate() = default;
    virtual void beginInterruption() = 0;
    virtual void endInterruption() = 0;
};

class CDAudioSession {
public:
    static CDAudioSession& shared();

    void setDelegate(CDAudioSessionDelegate* delegate) { m_delegate = delegate; }
    CDAudioSessionDelegate* delegate() const { return m_delegate; }

    bool setCategory(CDAudioSessionCategory category);
    CDAudioSessionCategory category() const { return m_category; }
    // Fails while simulated refusals remain.
    bool setActive(bool active);
    bool active() const { return m_active; }

    bool isOtherAudioPlaying() const { return m_otherAudioPlaying; }
    // The name of the current output route; empty when there is none.
    const char* audioRoute() const { return m_routeAvailable ? "Speaker" : ""; }

    // Simulation.
    void simulateOtherAudioPlaying(bool playing) { m_otherAudioPlaying = playing; }
    void simulateRouteAvailable(bool available) { m_routeAvailable = available; }
    // The next count activations (setActive(true)) fail.
    void simulateActivationFailures(int count) { m_failActivations = count; }
    int activationAttempts() const { return m_activationAttempts; }
    // An interruption: playing music players pause and their delegates hear
    // of it, then the session's delegate; at the end the session's delegate
    // first, then the players' delegates.
    void beginInterruption();
    void endInterruption();
    // Back to the state of a fresh process.
    void resetSimulation();

    void addPlayer(CDStreamPlayer* player);
    void removePlayer(CDStreamPlayer* player);

private:
    CDAudioSessionDelegate* m_delegate = nullptr;
    CDAudioSessionCategory m_category = CDAudioSessionCategory::SoloAmbient;
    bool m_active = false;
    bool m_otherAudioPlaying = false;
    bool m_routeAvailable = true;
    int m_failActivations = 0;
    int m_activationAttempts = 0;
    std::vector<CDStreamPlayer*> m_players;
};

} // namespace audio

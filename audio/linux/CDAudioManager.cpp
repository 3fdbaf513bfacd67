/*
 * Creates, runs and releases the shared audio manager, with its pointer, state and configured mode
 * in file variables beside a class lock. The mode decides the session category and whether music
 * may start; music calls then go to the channel 0 source, while mute and enable reach the sound
 * engine and both sources. Losing the foreground can stop the sources and regaining it can resume
 * them. An interruption detaches the OpenAL context, and its end, or a bad-context notification,
 * attaches it again.
 */
#include "linux/CDAudioManager.h"

#include "AudioRegistration.h"
#include "linux/CDNotifications.h"
#include "linux/CDSoundEngine.h"

#include "support/Checks.h"
#include "support/Settings.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace audio {
namespace {

const engine::RealSetting kSessionRetryInterval("audio.session.retry_interval_seconds", 0.5, 0.0, 60.0);

// Recursive because the lock is taken again on the same thread: sharedManager() runs the
// constructor under it, and initAsynchronously() calls configure(). A plain mutex would deadlock
// there.
std::recursive_mutex& classLock() {
    static std::recursive_mutex lock;
    return lock;
}

CDAudioManager* g_sharedManager = nullptr;
int g_managerState = kCDManagerUninitialised;
bool g_configured = false;
int g_configuredMode = kCDModeMusicUnlessOtherAudio;
// Destroying a std::thread that is still joinable terminates the program, so after
// initAsynchronously() end() must run before the process exits.
std::thread g_asynchInitialiser;

} // namespace

CDAudioManager* CDAudioManager::sharedManager() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    if (!g_sharedManager) {
        if (!g_configured) {
            g_configuredMode = kCDModeMusicUnlessOtherAudio;
            g_configured = true;
        }
        // The constructor checks for a second instance under the same lock.
        auto* manager = new CDAudioManager(g_configuredMode);
        // Set only after the constructor returns, since that asserts the pointer is still null.
        // The notification follows last, so an observer that calls sharedManager() gets this
        // manager.
        g_sharedManager = manager;
        g_managerState = kCDManagerInitialised;
        CDNotificationCenter::shared().post(kCDN_AudioManagerInitialised);
    }
    return g_sharedManager;
}

CDAudioManager* CDAudioManager::existingManager() {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    return g_sharedManager;
}

int CDAudioManager::sharedManagerState() { return g_managerState; }

// Matters only to a manager created later; an existing one keeps its mode until setMode().
void CDAudioManager::configure(int mode) {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    g_configuredMode = mode;
    g_configured = true;
}

void CDAudioManager::initAsynchronously(int mode) {
    std::lock_guard<std::recursive_mutex> lock(classLock());
    // end() does not reset the state, so once a manager has been made this starts no further
    // thread; only sharedManager() builds a new one.
    if (g_managerState != kCDManagerUninitialised) {
        return;
    }
    g_managerState = kCDManagerInitialising;
    configure(mode);
    // The new thread waits in sharedManager() until this function gives up the lock, and by then
    // the mode is configured.
    g_asynchInitialiser = std::thread([] { sharedManager(); });
}

void CDAudioManager::end() {
    // Joined before the lock is taken: the thread needs that lock to finish, so waiting for it
    // under the lock would never end.
    if (g_asynchInitialiser.joinable()) {
        g_asynchInitialiser.join();
    }
    std::lock_guard<std::recursive_mutex> lock(classLock());
    CDAudioManager* manager = g_sharedManager;
    g_sharedManager = nullptr;
    if (manager) {
        // A release and not a delete: if other code has retained the manager, it lives on but is
        // no longer the shared one.
        manager->release();
    }
}

int CDAudioManager::pump() { return static_cast<int>(mainThreadQueue().run()); }

CDAudioManager::CDAudioManager(int mode) {
    {
        std::lock_guard<std::recursive_mutex> lock(classLock());
        CCAssert(g_sharedManager == nullptr, "Attempted to allocate a second instance of a singleton.");
    }
    CDAudioSession::shared().setDelegate(this);
    m_mode = mode;
    m_backgroundMusicCompletionSelector = nullptr;
    m_isObservingAppEvents = false;
    m_mute = false;
    m_resigned = false;
    m_interrupted = false;
    m_audioSessionActive = false;
    m_enabled = true;
    setMode(mode);
    m_soundEngine = new CDSoundEngine();

    for (int i = 0; i < 2; ++i) {
        auto* source = new CDLongAudioSource();
        source->setBackgroundMusic(i == kCDChannelMusic);
        source->setOutputEngine(m_soundEngine);
        m_audioSourceChannels.push_back(source);
    }
    m_backgroundMusic = m_audioSourceChannels[kCDChannelMusic];
    // Only the music source reports its end here; channel 1 does not reach the completion listener
    // unless a caller makes the manager its delegate.
    m_backgroundMusic->setDelegate(this);

    // The callback holds a bare this, so the destructor has to remove the observer.
    CDNotificationCenter::shared().addObserver(this, kCDN_BadAlContext, [this] { badAlContextHandler(); });
}

CDAudioManager::~CDAudioManager() {
    stopBackgroundMusic();
    // The players go before the engine whose device they play on.
    for (CDLongAudioSource* source : m_audioSourceChannels) {
        // A source that someone else retained outlives this loop and must not call back into a
        // destroyed manager.
        source->setDelegate(nullptr);
        source->release();
    }
    m_audioSourceChannels.clear();
    m_backgroundMusic = nullptr;
    if (m_soundEngine) {
        m_soundEngine->release();
        m_soundEngine = nullptr;
    }
    CDNotificationCenter::shared().removeObserver(this);
    audioSessionSetActive(false);
    // A manager created later has made itself the delegate and must keep that place when this
    // older one goes.
    if (CDAudioSession::shared().delegate() == this) {
        CDAudioSession::shared().setDelegate(nullptr);
    }
}

// The music permission is checked when music is started or resumed, so changing to effects only
// does not by itself stop a playing track.
void CDAudioManager::setMode(int mode) {
    m_mode = mode;
    switch (mode) {
    case kCDModeEffectsOnly:
        m_audioSessionCategory = CDAudioSessionCategory::Ambient;
        m_willPlayBackgroundMusic = false;
        break;
    case kCDModeEffectsAndMusic:
        m_audioSessionCategory = CDAudioSessionCategory::SoloAmbient;
        m_willPlayBackgroundMusic = true;
        break;
    case kCDModeMediaPlayback:
        m_audioSessionCategory = CDAudioSessionCategory::Playback;
        m_willPlayBackgroundMusic = true;
        break;
    case kCDModePlayAndRecord:
        m_audioSessionCategory = CDAudioSessionCategory::PlayAndRecord;
        m_willPlayBackgroundMusic = true;
        break;
    // Takes kCDModeMusicUnlessOtherAudio and any unknown value. Other audio is asked about only at
    // this moment: if it plays now, music stays off after it ends, until setMode() runs again.
    default:
        if (isOtherAudioPlaying()) {
            m_audioSessionCategory = CDAudioSessionCategory::Ambient;
            m_willPlayBackgroundMusic = false;
        } else {
            m_audioSessionCategory = CDAudioSessionCategory::SoloAmbient;
            m_willPlayBackgroundMusic = true;
        }
        break;
    }
    audioSessionSetCategory(m_audioSessionCategory);
}

// The recorded flag follows successful changes only; after a refusal it keeps its former value.
bool CDAudioManager::audioSessionSetActive(bool active) {
    if (CDAudioSession::shared().setActive(active)) {
        m_audioSessionActive = active;
        return true;
    }
    return false;
}

bool CDAudioManager::audioSessionSetCategory(CDAudioSessionCategory category) {
    return CDAudioSession::shared().setCategory(category);
}

bool CDAudioManager::isOtherAudioPlaying() { return CDAudioSession::shared().isOtherAudioPlaying(); }

// Judged by the session's route alone, null or empty meaning muted; the manager's own mute setting
// plays no part.
bool CDAudioManager::isDeviceMuted() {
    const char* route = CDAudioSession::shared().audioRoute();
    return !route || route[0] == '\0';
}

// With two sources, channels 0 and 1 are valid, while -1 and 2 give null.
CDLongAudioSource* CDAudioManager::audioSourceForChannel(int channel) {
    if (channel < 0 || channel >= static_cast<int>(m_audioSourceChannels.size())) {
        return nullptr;
    }
    return m_audioSourceChannels[channel];
}

// Null means a channel out of range; it tells nothing about whether the path could be loaded.
CDLongAudioSource* CDAudioManager::audioSourceLoad(const std::string& path, int channel) {
    CDLongAudioSource* source = audioSourceForChannel(channel);
    if (source) {
        source->load(path);
    }
    return source;
}

void CDAudioManager::preloadBackgroundMusic(const std::string& path) { m_backgroundMusic->load(path); }

// The track is loaded and its loop count set even when mute or the mode keeps it from starting. A
// count of -1 stands for looping, 0 for a single pass.
void CDAudioManager::playBackgroundMusic(const std::string& path, bool loop) {
    m_backgroundMusic->load(path);
    m_backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    if (m_willPlayBackgroundMusic && !m_mute) {
        m_backgroundMusic->play();
    }
}

void CDAudioManager::stopBackgroundMusic() {
    if (m_backgroundMusic) {
        m_backgroundMusic->stop();
    }
}

void CDAudioManager::pauseBackgroundMusic() { m_backgroundMusic->pause(); }

void CDAudioManager::rewindBackgroundMusic() { m_backgroundMusic->rewind(); }

void CDAudioManager::resumeBackgroundMusic() {
    if (!m_willPlayBackgroundMusic || m_mute) {
        return;
    }
    // A source that is not paused is left alone, so this never starts a track that was merely
    // loaded.
    if (m_backgroundMusic->paused()) {
        m_backgroundMusic->resume();
    }
}

bool CDAudioManager::isBackgroundMusicPlaying() { return m_backgroundMusic->isPlaying(); }

// An equal value ends here, so a source muted on its own keeps that setting until the manager's
// value changes.
void CDAudioManager::setMute(bool muteValue) {
    if (muteValue == m_mute) {
        return;
    }
    m_mute = muteValue;
    m_soundEngine->setMute(muteValue);
    for (CDLongAudioSource* source : m_audioSourceChannels) {
        source->setMute(muteValue);
    }
}

void CDAudioManager::setEnabled(bool enabledValue) {
    if (enabledValue == m_enabled) {
        return;
    }
    m_enabled = enabledValue;
    m_soundEngine->setEnabled(enabledValue);
    for (CDLongAudioSource* source : m_audioSourceChannels) {
        source->setEnabled(enabledValue);
    }
}

void CDAudioManager::setBackgroundMusicCompletionListener(engine::CCObject* listener, engine::SEL_CallFunc selector) {
    m_backgroundMusicCompletionListener = listener;
    m_backgroundMusicCompletionSelector = selector;
}

// The observers are added once, at the first call with autoHandle true. A later false does not
// remove them, but the behaviour is replaced on every call.
void CDAudioManager::setResignBehavior(int resignBehavior, bool autoHandle) {
    if (autoHandle && !m_isObservingAppEvents) {
        auto& center = CDNotificationCenter::shared();
        center.addObserver(this, "UIApplicationWillResignActiveNotification",
                           [this] { applicationWillResignActive(); });
        center.addObserver(this, "UIApplicationDidBecomeActiveNotification", [this] { applicationDidBecomeActive(); });
        center.addObserver(this, "UIApplicationWillTerminateNotification", [this] { applicationWillTerminate(); });
        m_isObservingAppEvents = true;
    }
    m_resignBehavior = resignBehavior;
}

void CDAudioManager::applicationWillResignActive() {
    m_resigned = true;
    // The mode's category stays recorded for the return to the foreground.
    audioSessionSetCategory(CDAudioSessionCategory::Ambient);
    switch (m_resignBehavior) {
    case kCDResignStopAndResume:
        for (CDLongAudioSource* source : m_audioSourceChannels) {
            // Marks just the sources that were playing. With music running and channel 1 idle,
            // only the music is resumed later.
            if (source->isPlaying()) {
                source->systemPaused = true;
                // Read ahead of the stop() below, while the source is still playing; 0 if it has
                // no player.
                source->systemPauseLocation =
                    source->audioSourcePlayer() ? source->audioSourcePlayer()->currentTime() : 0.0;
            } else {
                source->systemPaused = false;
            }
            source->stop();
        }
        break;
    case kCDResignStop:
        for (CDLongAudioSource* source : m_audioSourceChannels) {
            source->stop();
        }
        break;
    default: break;
    }
}

void CDAudioManager::applicationDidBecomeActive() {
    if (!m_resigned) {
        return;
    }
    m_resigned = false;
    // Puts back the category that resigning replaced with Ambient. In kCDModeMusicUnlessOtherAudio
    // it also asks about other audio again, so if another program has begun to play, the sources
    // below are not resumed.
    setMode(m_mode);
    if (m_resignBehavior == kCDResignStopAndResume && m_willPlayBackgroundMusic) {
        for (CDLongAudioSource* source : m_audioSourceChannels) {
            if (source->systemPaused) {
                source->resume();
                source->systemPaused = false;
            }
        }
    }
}

void CDAudioManager::applicationWillTerminate() { stopBackgroundMusic(); }

void CDAudioManager::cdAudioSourceDidFinishPlaying(CDLongAudioSource* source) {
    (void)source;
    // The listener is held as a bare pointer, so its owner must set another or null before
    // destroying it.
    if (m_backgroundMusicCompletionSelector && m_backgroundMusicCompletionListener) {
        (m_backgroundMusicCompletionListener->*m_backgroundMusicCompletionSelector)();
    }
}

void CDAudioManager::beginInterruption() { audioSessionInterrupted(); }

void CDAudioManager::endInterruption() { audioSessionResumed(); }

// The flag pairs each begin with one end: a second begin, or an end without a begin, changes
// nothing.
void CDAudioManager::audioSessionInterrupted() {
    if (m_interrupted) {
        return;
    }
    m_interrupted = true;
    audioSessionSetActive(false);
    if (alcGetCurrentContext()) {
        alcMakeContextCurrent(nullptr);
        alGetError();
    }
}

void CDAudioManager::audioSessionResumed() {
    if (!m_interrupted) {
        return;
    }
    m_interrupted = false;
    if (!audioSessionSetActive(true)) {
        double interval = kSessionRetryInterval.value();
        for (int attempt = 0; attempt < 10; ++attempt) {
            // With an interval of 0 the ten attempts follow at once. With 0.5 a session that stays
            // refused blocks the calling thread for about 5 seconds.
            if (interval > 0) {
                std::this_thread::sleep_for(std::chrono::duration<double>(interval));
            }
            if (audioSessionSetActive(true)) {
                break;
            }
        }
    }
    // A context that is already current is left in place.
    if (!alcGetCurrentContext() && m_soundEngine->openALContext()) {
        alcMakeContextCurrent(m_soundEngine->openALContext());
        // Reads and drops a leftover error, so the next check does not blame its own call for it.
        alGetError();
    }
}

// Acts only if an interruption took the context away and its end has not come; other reports of a
// bad context are ignored.
void CDAudioManager::badAlContextHandler() {
    if (m_interrupted && !alcGetCurrentContext()) {
        audioSessionResumed();
    }
}

void declareAudioManagerSettings() { engine::declareSettings({&kSessionRetryInterval}); }

} // namespace audio

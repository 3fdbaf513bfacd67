// The OpenAL sound engine: the device and context, a table of buffers indexed
// by sound id, a fixed pool of at most 32 sources divided into source groups,
// and playing a buffer on the next source of a group in rotation. The OpenAL
// source name is the handle a caller gets back.
//
// Used from the main thread; buffer loading is serialised by a lock of its own
// so that the asynchronous loader and the main thread do not overlap.
#pragma once

#include "linux/CDAudioInterruptTarget.h"
#include "linux/CDConfig.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audio {

class CDPcmStream;
class CDSoundSource;

struct _bufferInfo {
    ALuint bufferId;
    int bufferState;
    void* bufferData;
    ALenum format;
    ALsizei sizeInBytes;
    ALsizei frequencyInHertz;
};

struct _sourceInfo {
    bool usable;
    ALuint sourceId;
    ALuint attachedBufferId;
};

struct _sourceGroup {
    int startIndex;
    int currentIndex;
    int totalSources;
    bool enabled;
    bool nonInterruptible;
    int* sourceStatuses;
};

class CDBufferLoadRequest : public engine::CCObject {
public:
    CDBufferLoadRequest(int soundId, const std::string& filePath) : m_filePath(filePath), m_soundId(soundId) {}
    const std::string& filePath() const { return m_filePath; }
    int soundId() const { return m_soundId; }

private:
    std::string m_filePath;
    int m_soundId;
};

// How the engine reaches an output device: the default opens the system's
// default device with the mixer rate. Tests install a loopback device here.
struct CDDeviceOpener {
    std::function<ALCdevice*()> open;
    // Context attributes, zero-terminated; empty means the mixer rate only.
    std::vector<ALCint> attributes;
};

class CDSoundEngine : public CDAudioInterruptTarget {
public:
    // Class-level mixer rate, read when an engine opens its device.
    static void setMixerSampleRate(float sampleRate);
    static float mixerSampleRate();
    static void setDeviceOpener(CDDeviceOpener opener);
    static void resetDeviceOpener();

    CDSoundEngine();
    ~CDSoundEngine() override;

    bool loadBuffer(int soundId, const std::string& filePath);
    bool loadBufferFromData(int soundId, void* soundData, ALenum format, ALsizei size, ALsizei freq);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId);
    float bufferDurationInSeconds(int soundId);
    ALsizei bufferSizeInBytes(int soundId);
    ALsizei bufferFrequencyInHertz(int soundId);
    // Loads the requests in order on a background thread, raising the progress
    // after each, then posts "kCDN_AsynchLoadComplete" on that thread.
    void loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest*>& loadRequests);

    ALuint playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    // A source of the group reserved for the caller (skipped by the rotation
    // until the object goes), autoreleased; null when none can be had.
    CDSoundSource* soundSourceForSound(int soundId, int sourceGroupId);

    void stopSound(ALuint sourceId);
    void pauseSound(ALuint sourceId);
    void resumeSound(ALuint sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    void stopSourceGroup(int sourceGroupId);

    void defineSourceGroups(const int* sourceGroupDefinitions, unsigned int total);
    // One group per element, holding that many sources.
    void defineSourceGroups(const std::vector<int>& sourceGroupDefinitions);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId);

    float masterGain();
    void setMasterGain(float newGainValue);
    bool mute() override;
    void setMute(bool newMuteValue) override;
    bool enabled() override;
    void setEnabled(bool enabledValue) override;

    ALCcontext* openALContext() const { return m_context; }
    // The attributes the context was created with (for further contexts of
    // the same device, such as the music players').
    const std::vector<ALCint>& contextAttributes() const { return m_contextAttributes; }
    unsigned int sourceGroupTotal() const { return m_sourceGroupTotal; }
    int sourceTotal() const { return m_sourceTotal; }
    ALenum lastErrorCode() const { return m_lastErrorCode; }
    bool functioning() const { return m_functioning; }
    bool getGainWorks() const { return m_getGainWorks; }
    float asynchLoadProgress() const { return m_asynchLoadProgress.load(); }
    void setAsynchLoadProgress(float progress) { m_asynchLoadProgress.store(progress); }
    int bufferTotal() const { return m_bufferTotal; }
    // The buffer state of a sound id, or -1 outside the table (diagnostics).
    int bufferState(int soundId);
    // The OpenAL name of a source of the table, or 0 outside it.
    ALuint sourceName(int sourceIndex) const;

    // Streams that play on a context of their own on this engine's device
    // (CDPcmStream); they let go of it before the device closes.
    void addPcmStream(CDPcmStream* stream);
    void removePcmStream(CDPcmStream* stream);

    bool _soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId);
    void _soundSourcePreRelease(CDSoundSource* soundSource);
    void _dumpSourceGroupsInfo() {}

private:
    bool _initOpenAL();
    void _generateBuffers(int startIndex, int endIndex);
    void _generateSources();
    void _testGetGain();
    bool _setUpSourceGroups(const int* definitions, unsigned int total);
    bool _redefineSourceGroups(const int* definitions, unsigned int total);
    void _freeSourceGroups();
    bool _resizeBuffers(int increment);
    void _lockSource(int sourceIndex, bool lock);
    int _getSourceIndexForSourceGroup(int sourceGroupId);
    bool sourceIndexValid(int sourceIndex) const;

    _bufferInfo* m_buffers = nullptr;
    _sourceInfo* m_sources = nullptr;
    _sourceGroup* m_sourceGroups = nullptr;
    ALCcontext* m_context = nullptr;
    unsigned int m_sourceGroupTotal = 0;
    float m_preMuteGain = 1.0f;
    std::recursive_mutex m_mutexBufferLoad;
    bool m_mute = false;
    bool m_enabled = true;
    ALenum m_lastErrorCode = AL_NO_ERROR;
    bool m_functioning = false;
    std::atomic<float> m_asynchLoadProgress{0.0f};
    bool m_getGainWorks = false;
    int m_sourceTotal = 0;
    int m_bufferTotal = 0;

    std::vector<ALCint> m_contextAttributes;
    // Sound sources still alive; they are detached when the engine goes so
    // that a late release does not reach a destroyed engine.
    std::vector<CDSoundSource*> m_liveSoundSources;
    std::vector<CDPcmStream*> m_pcmStreams;
    std::mutex m_loaderMutex;
    std::vector<std::thread> m_loaders;
    friend class CDSoundSource;
};

} // namespace audio

// The OpenAL sound engine. The order of OpenAL calls in playing, attaching and
// unloading is deliberate: each error is read right after the call it belongs
// to and kept in lastErrorCode.
#include "linux/CDSoundEngine.h"

#include "linux/CDNotifications.h"
#include "linux/CDOpenALSupport.h"
#include "linux/CDPcmStream.h"
#include "linux/CDSoundSource.h"
#include "platform/CCCommon.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace audio {
namespace {

// Keeps _initOpenAL from putting the default rate over one that was chosen before the engine was
// made.
bool g_mixerRateSet = false;
float g_mixerRate = static_cast<float>(kCDMixerRateDefault);
// Stands in for the default device and the default context attributes when its members are filled;
// read while an engine is being constructed.
CDDeviceOpener g_opener;

// ALSA's error handler: nothing. Its type is ALSA's (variadic); the arguments
// are never read.
void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

// ALSA, as OpenAL's back-end loads it (the same library, so the same
// handler); null when the machine has none. Never unloaded.
SetAlsaErrorHandler alsaErrorHandlerSetter() {
    // The lookup runs once, on the first call. A null result is remembered too, so a machine
    // without the library is not searched again.
    static const SetAlsaErrorHandler setter = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        return alsa ? reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler")) : nullptr;
    }();
    return setter;
}

// The default device, opened with ALSA's own error lines silenced (it
// prints eight when the machine has no card); null without a device, with
// one line the first time.
ALCdevice* openDevice() {
    // The handler belongs to the whole process, so it is swapped just around the opening and put
    // back whether or not a device came of it.
    const SetAlsaErrorHandler setHandler = alsaErrorHandlerSetter();
    if (setHandler) {
        setHandler(quietAlsaError);
    }
    ALCdevice* device = g_opener.open ? g_opener.open() : alcOpenDevice(nullptr);
    if (setHandler) {
        setHandler(nullptr); // ALSA's default handler again
    }
    // The exchange is reached only when the opening failed, so a successful one does not use up
    // the message.
    static std::atomic<bool> s_told{false};
    if (!device && !s_told.exchange(true)) {
        engine::CCLog("audio: no sound device was found; the game runs without sound");
    }
    return device;
}

} // namespace

// The rate is read when a context is created; an engine that already exists keeps the frequency it
// started with.
void CDSoundEngine::setMixerSampleRate(float sampleRate) {
    g_mixerRateSet = true;
    g_mixerRate = sampleRate;
}

float CDSoundEngine::mixerSampleRate() { return g_mixerRate; }

void CDSoundEngine::setDeviceOpener(CDDeviceOpener opener) { g_opener = std::move(opener); }

void CDSoundEngine::resetDeviceOpener() { g_opener = CDDeviceOpener{}; }

// The buffer table is allocated before OpenAL starts, because _initOpenAL generates the buffer
// names into it. If either step fails, m_functioning stays false and loading and playing are
// refused from then on.
CDSoundEngine::CDSoundEngine() {
    m_asynchLoadProgress.store(0.0f);
    m_bufferTotal = kCDBuffersInitial;
    m_buffers = static_cast<_bufferInfo*>(std::calloc(m_bufferTotal, sizeof(_bufferInfo)));
    if (!m_buffers || !_initOpenAL()) {
        m_functioning = false;
        return;
    }
    // Until defineSourceGroups is called, group 0 holds all the generated sources.
    int all = m_sourceTotal;
    _setUpSourceGroups(&all, 1);
    m_functioning = true;
    // Gives masterGain a real value to report even if the engine is muted before a gain is set.
    alGetListenerf(AL_GAIN, &m_preMuteGain);
    m_mute = false;
    m_enabled = true;
    _testGetGain();
}

// Tears down from the users inward: loader threads, sound source objects, streams, then sources,
// buffers, context and device. The loaders come first because they write to the buffer table and
// call OpenAL on this engine's context.
CDSoundEngine::~CDSoundEngine() {
    {
        // The threads are taken out under the lock and joined after it is released, so the mutex
        // is not held during a wait that can last as long as a load.
        std::vector<std::thread> loaders;
        {
            std::lock_guard<std::mutex> lock(m_loaderMutex);
            loaders.swap(m_loaders);
        }
        for (auto& t : loaders) {
            t.join();
        }
    }
    // The objects are not freed here and can outlive the engine; clearing the pointer keeps them
    // from holding the address of a dead one.
    for (CDSoundSource* source : m_liveSoundSources) {
        source->m_engine = nullptr;
    }
    m_liveSoundSources.clear();
    // Their contexts go before the device closes.
    std::vector<CDPcmStream*> streams = std::move(m_pcmStreams);
    m_pcmStreams.clear();
    // The loop runs over a list moved out of the member, so a removePcmStream call made meanwhile
    // cannot upset the iteration.
    for (CDPcmStream* stream : streams) {
        stream->detach();
    }
    if (m_context) {
        // The context may have been taken away by an interruption.
        alcMakeContextCurrent(m_context);
        stopAllSounds();
    }
    _freeSourceGroups();
    if (m_context && m_sources) {
        // Sources go before buffers: OpenAL refuses to delete a buffer that is still attached to a
        // source.
        for (int i = 0; i < m_sourceTotal; ++i) {
            alSourcei(m_sources[i].sourceId, AL_BUFFER, 0);
            alDeleteSources(1, &m_sources[i].sourceId);
            m_lastErrorCode = alGetError();
        }
    }
    if (m_context && m_buffers) {
        for (int i = 0; i < m_bufferTotal; ++i) {
            alDeleteBuffers(1, &m_buffers[i].bufferId);
        }
    }
    std::free(m_buffers);
    m_buffers = nullptr;
    if (m_context) {
        // The device is asked for while the context still exists, as it is not stored elsewhere in
        // the engine. The context must be released and destroyed before the close, since OpenAL
        // does not close a device that still has contexts.
        ALCdevice* device = alcGetContextsDevice(m_context);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
        m_context = nullptr;
        if (device) {
            alcCloseDevice(device);
        }
    }
    std::free(m_sources);
    m_sources = nullptr;
}

// Opens the device, creates the context on it, makes it current and generates buffers and sources,
// in that order. False means that neither device nor context is left open.
bool CDSoundEngine::_initOpenAL() {
    m_context = nullptr;
    if (!g_mixerRateSet) {
        g_mixerRate = static_cast<float>(kCDMixerRateDefault);
        g_mixerRateSet = true;
    }
    // The mixer-rate extension of the original platform does not exist here;
    // the rate goes to the context as its output frequency instead.
    ALCdevice* device = openDevice();
    if (!device) {
        return false;
    }
    // Attributes from the opener replace the whole list, so the mixer rate then has no effect on
    // the context.
    if (!g_opener.attributes.empty()) {
        m_contextAttributes = g_opener.attributes;
    } else {
        m_contextAttributes = {ALC_FREQUENCY, static_cast<ALCint>(g_mixerRate), 0};
    }
    // OpenAL reads the attributes as key and value pairs up to a zero. A list such as
    // {ALC_FREQUENCY, 44100} gets its terminator here.
    if (m_contextAttributes.back() != 0) {
        m_contextAttributes.push_back(0);
    }
    m_context = alcCreateContext(device, m_contextAttributes.data());
    if (!m_context) {
        // A device without a context has no buffers or sources: the engine
        // reports that it is not functioning rather than touch sources it
        // does not have.
        alcCloseDevice(device);
        return false;
    }
    // The generating calls below act on the current context, so this must come first.
    alcMakeContextCurrent(m_context);
    _generateBuffers(0, m_bufferTotal - 1);
    _generateSources();
    alGetError();
    return true;
}

// Both ends of the range are included. The slots are judged one by one, so a name that cannot be
// generated marks its own slot as failed and leaves the others usable.
void CDSoundEngine::_generateBuffers(int startIndex, int endIndex) {
    if (!m_buffers) {
        return;
    }
    // Drops an older error that would otherwise be blamed on the first slot.
    alGetError();
    for (int i = startIndex; i <= endIndex; ++i) {
        alGenBuffers(1, &m_buffers[i].bufferId);
        m_buffers[i].bufferData = nullptr;
        m_buffers[i].bufferState = alGetError() == AL_NO_ERROR ? kCDBufferEmpty : kCDBufferFailed;
    }
}

// Asks for sources one at a time until the limit is reached or OpenAL refuses, since the number a
// device grants is not known beforehand. Afterwards the entries below m_sourceTotal are the usable
// ones, which is what sourceIndexValid relies on.
void CDSoundEngine::_generateSources() {
    m_sources = static_cast<_sourceInfo*>(std::calloc(kCDSourceLimit, sizeof(_sourceInfo)));
    m_sourceTotal = 0;
    if (!m_sources) {
        return;
    }
    alGetError();
    while (m_sourceTotal < kCDSourceLimit) {
        _sourceInfo& info = m_sources[m_sourceTotal];
        alGenSources(1, &info.sourceId);
        if (alGetError() != AL_NO_ERROR) {
            info.usable = false;
            break;
        }
        alSourcei(info.sourceId, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR) {
            break;
        }
        info.usable = true;
        info.attachedBufferId = 0;
        ++m_sourceTotal;
    }
    for (int i = m_sourceTotal; i < kCDSourceLimit; ++i) {
        m_sources[i].usable = false;
    }
}

// Checks that a gain can be read back. Zero is written first so that 0.7 must come from the second
// write; the first source is left at 0.7, which playSound overwrites with its own gain.
void CDSoundEngine::_testGetGain() {
    if (m_sourceTotal <= 0) {
        m_getGainWorks = false;
        return;
    }
    ALuint source = m_sources[0].sourceId;
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcef(source, AL_GAIN, 0.7f);
    float read = 0.0f;
    alGetSourcef(source, AL_GAIN, &read);
    m_getGainWorks = read == 0.7f;
}

// Each definition is a number of sources, dealt out in sequence, so no source belongs to two
// groups. A total of zero leaves no groups, and playSound then refuses every group id.
bool CDSoundEngine::_setUpSourceGroups(const int* definitions, unsigned int total) {
    if (total == 0) {
        m_sourceGroups = nullptr;
        m_sourceGroupTotal = 0;
        return true;
    }
    m_sourceGroups = static_cast<_sourceGroup*>(std::calloc(total, sizeof(_sourceGroup)));
    if (!m_sourceGroups) {
        m_sourceGroupTotal = 0;
        return false;
    }
    m_sourceGroupTotal = total;
    int first = 0;
    for (unsigned int i = 0; i < total; ++i) {
        _sourceGroup& g = m_sourceGroups[i];
        // A negative count would size the status list negatively.
        int count = std::max(0, definitions[i]);
        g.startIndex = 0;
        g.currentIndex = 0;
        g.enabled = false;
        g.nonInterruptible = false;
        g.totalSources = count;
        g.sourceStatuses = count ? static_cast<int*>(std::calloc(count, sizeof(int))) : nullptr;
        if (count && !g.sourceStatuses) {
            g.totalSources = 0;
        }
        for (int j = 0; j < g.totalSources; ++j) {
            // The source index sits above bit 0, which is the lock flag. Definitions {2, 3} give
            // statuses 0, 2 for the first group and 4, 6, 8 for the second, all unlocked.
            g.sourceStatuses[j] = (first + j) << 1;
        }
        // Advances by the count asked for even if the list could not be allocated, so later groups
        // keep their places.
        first += count;
    }
    return true;
}

bool CDSoundEngine::_redefineSourceGroups(const int* definitions, unsigned int total) {
    if (m_sourceGroups) {
        // Sounds started under the old grouping are silenced before the tables that describe it
        // are freed.
        stopAllSounds();
        _freeSourceGroups();
    }
    return _setUpSourceGroups(definitions, total);
}

void CDSoundEngine::_freeSourceGroups() {
    if (m_sourceGroups) {
        for (unsigned int i = 0; i < m_sourceGroupTotal; ++i) {
            std::free(m_sourceGroups[i].sourceStatuses);
        }
        std::free(m_sourceGroups);
    }
    m_sourceGroups = nullptr;
    m_sourceGroupTotal = 0;
}

void CDSoundEngine::defineSourceGroups(const int* sourceGroupDefinitions, unsigned int total) {
    _redefineSourceGroups(sourceGroupDefinitions, total);
}

void CDSoundEngine::defineSourceGroups(const std::vector<int>& sourceGroupDefinitions) {
    _redefineSourceGroups(sourceGroupDefinitions.data(), static_cast<unsigned int>(sourceGroupDefinitions.size()));
}

void CDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible) {
    if (sourceGroupId < 0 || sourceGroupId >= static_cast<int>(m_sourceGroupTotal)) {
        return;
    }
    m_sourceGroups[sourceGroupId].nonInterruptible = isNonInterruptible;
}

// A true flag closes the group: what it is playing stops and playSound refuses it. False, as a new
// group starts out, leaves it open to playSound.
void CDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled) {
    if (sourceGroupId < 0 || sourceGroupId >= static_cast<int>(m_sourceGroupTotal)) {
        return;
    }
    m_sourceGroups[sourceGroupId].enabled = enabled;
    if (enabled) {
        stopSourceGroup(sourceGroupId);
    }
}

bool CDSoundEngine::sourceGroupEnabled(int sourceGroupId) {
    if (sourceGroupId < 0 || sourceGroupId >= static_cast<int>(m_sourceGroupTotal)) {
        return false;
    }
    return m_sourceGroups[sourceGroupId].enabled;
}

// Valid means generated: an index below the limit but at or beyond m_sourceTotal is rejected.
bool CDSoundEngine::sourceIndexValid(int sourceIndex) const {
    return m_sources && sourceIndex >= 0 && sourceIndex < m_sourceTotal;
}

ALuint CDSoundEngine::sourceName(int sourceIndex) const {
    return sourceIndexValid(sourceIndex) ? m_sources[sourceIndex].sourceId : 0;
}

// Searches the group in a circle, starting one past the source taken last, so sources are reused
// in turn. With three sources and startIndex 2 the order is 2, 0, 1. The result is an index into
// m_sources, not an OpenAL name, and taking it does not lock it.
int CDSoundEngine::_getSourceIndexForSourceGroup(int sourceGroupId) {
    if (sourceGroupId < 0 || sourceGroupId >= static_cast<int>(m_sourceGroupTotal)) {
        return static_cast<int>(kCDNoSourceAvailable);
    }
    _sourceGroup& g = m_sourceGroups[sourceGroupId];
    if (g.totalSources <= 0) {
        return static_cast<int>(kCDNoSourceAvailable);
    }
    g.currentIndex = g.startIndex;
    while (true) {
        int status = g.sourceStatuses[g.currentIndex];
        // Groups that claim more sources than were generated list indexes
        // beyond the table; those are never taken.
        int candidate = status >> 1;
        if (!(status & 1) && sourceIndexValid(candidate)) {
            bool take = true;
            // In an ordinary group a playing source can be taken, and its sound is cut off; here
            // such a source is passed over.
            if (g.nonInterruptible) {
                ALint state = 0;
                alGetSourcei(m_sources[candidate].sourceId, AL_SOURCE_STATE, &state);
                take = state != AL_PLAYING;
            }
            if (take) {
                // The next search begins after this source: taking the last of three wraps the
                // start to 0.
                g.startIndex = g.currentIndex + 1;
                if (g.startIndex >= g.totalSources) {
                    g.startIndex = 0;
                }
                return candidate;
            }
        }
        ++g.currentIndex;
        if (g.currentIndex >= g.totalSources) {
            g.currentIndex = 0;
        }
        // Back where the search began, so no source in the group can be taken.
        if (g.currentIndex == g.startIndex) {
            if (g.startIndex >= g.totalSources) {
                g.startIndex = 0;
            }
            return static_cast<int>(kCDNoSourceAvailable);
        }
    }
}

// Sets or clears bit 0 and leaves the index above it alone. The first match ends the search
// because an index occurs in one group at most; an index in no group changes nothing.
void CDSoundEngine::_lockSource(int sourceIndex, bool lock) {
    for (unsigned int i = 0; i < m_sourceGroupTotal; ++i) {
        _sourceGroup& g = m_sourceGroups[i];
        for (int j = 0; j < g.totalSources; ++j) {
            if ((g.sourceStatuses[j] >> 1) == sourceIndex) {
                if (lock) {
                    g.sourceStatuses[j] |= 1;
                } else {
                    g.sourceStatuses[j] &= ~1;
                }
                return;
            }
        }
    }
}

// Returns the OpenAL name of the source, for use with stopSound, pauseSound and resumeSound.
// kCDSoundRefused means the request failed the checks here; kCDNoSourceAvailable means that no
// source was free or that OpenAL could not play it.
ALuint CDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop) {
    if (!m_enabled || !m_functioning || soundId < 0 || soundId >= m_bufferTotal ||
        m_buffers[soundId].bufferState != kCDBufferLoaded || sourceGroupId < 0 ||
        sourceGroupId >= static_cast<int>(m_sourceGroupTotal) || m_sourceGroups[sourceGroupId].enabled) {
        return kCDSoundRefused;
    }
    int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == static_cast<int>(kCDNoSourceAvailable)) {
        return kCDNoSourceAvailable;
    }
    ALuint source = m_sources[sourceIndex].sourceId;
    ALuint buffer = m_buffers[soundId].bufferId;
    alGetError();
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // OpenAL does not let the buffer of a playing source be changed, so the old sound is stopped
    // first.
    if (state == AL_PLAYING) {
        alSourceStop(source);
    }
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcef(source, AL_PITCH, pitch);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, gain);
    float position[3] = {pan, 0.0f, 0.0f};
    alSourcefv(source, AL_POSITION, position);
    // Drops errors from the settings above, so that m_lastErrorCode tells the outcome of the play
    // call alone.
    alGetError();
    alSourcePlay(source);
    m_lastErrorCode = alGetError();
    if (m_lastErrorCode == AL_NO_ERROR) {
        // unloadBuffer finds the sources it has to detach through this record.
        m_sources[sourceIndex].attachedBufferId = buffer;
        return source;
    }
    // Tells a lost context apart from an ordinary playing error; observers are notified of the
    // former.
    if (!alcGetCurrentContext()) {
        CDNotificationCenter::shared().post(kCDN_BadAlContext);
    }
    return kCDNoSourceAvailable;
}

// Reserves a source for an object the caller controls, attached to the sound and reset to neutral
// pitch, pan, gain and no looping. Null when not functioning, when no source can be taken, or when
// attaching fails.
CDSoundSource* CDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    if (!m_functioning) {
        return nullptr;
    }
    int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == static_cast<int>(kCDNoSourceAvailable)) {
        return nullptr;
    }
    auto* result = new CDSoundSource(m_sources[sourceIndex].sourceId, sourceIndex, this);
    // Locked, the source is skipped by later searches, so playSound cannot take it from under the
    // object. _soundSourcePreRelease unlocks it.
    _lockSource(sourceIndex, true);
    if (!_soundSourceAttachToBuffer(result, soundId)) {
        result->release();
        return nullptr;
    }
    result->setPitch(1.0f);
    result->setPan(0.0f);
    result->setGain(1.0f);
    result->setLooping(false);
    // The caller does not own the result and must retain it to keep it, and with it the reserved
    // source.
    result->autorelease();
    return result;
}

// Stops a playing source before the swap, as OpenAL requires. The records of the attached buffer
// and the sound id change only on success, so a failure leaves them as they were.
bool CDSoundEngine::_soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId) {
    if (!soundSource || soundId < 0 || soundId >= m_bufferTotal || !sourceIndexValid(soundSource->m_sourceIndex)) {
        return false;
    }
    ALuint source = soundSource->m_sourceId;
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
        alSourceStop(source);
    }
    alGetError();
    alSourcei(source, AL_BUFFER, static_cast<ALint>(m_buffers[soundId].bufferId));
    m_lastErrorCode = alGetError();
    if (m_lastErrorCode != AL_NO_ERROR) {
        return false;
    }
    m_sources[soundSource->m_sourceIndex].attachedBufferId = m_buffers[soundId].bufferId;
    soundSource->m_soundId = soundId;
    return true;
}

// Returns the source to its group and takes the object off the live list; otherwise the engine's
// destructor would write to an object that is gone.
void CDSoundEngine::_soundSourcePreRelease(CDSoundSource* soundSource) {
    _lockSource(soundSource->m_sourceIndex, false);
    m_liveSoundSources.erase(std::remove(m_liveSoundSources.begin(), m_liveSoundSources.end(), soundSource),
                             m_liveSoundSources.end());
}

void CDSoundEngine::stopSound(ALuint sourceId) {
    if (!m_functioning) {
        return;
    }
    alSourceStop(sourceId);
    // Read and dropped, so an error from an unknown name is not charged to a later call.
    alGetError();
}

void CDSoundEngine::pauseSound(ALuint sourceId) {
    if (!m_functioning) {
        return;
    }
    alSourcePause(sourceId);
    alGetError();
}

void CDSoundEngine::resumeSound(ALuint sourceId) {
    if (!m_functioning) {
        return;
    }
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    // Playing a source that is already playing would restart it, and a stopped one would begin
    // again, so just paused sources are touched.
    if (state == AL_PAUSED) {
        alSourcePlay(sourceId);
        alGetError();
    }
}

// Tests the table rather than m_functioning, so it can also run while the engine is being torn
// down. Locked sources are stopped as well.
void CDSoundEngine::stopAllSounds() {
    for (int i = 0; m_sources && i < m_sourceTotal; ++i) {
        alSourceStop(m_sources[i].sourceId);
    }
    if (m_context) {
        alGetError();
    }
}

void CDSoundEngine::pauseAllSounds() {
    for (int i = 0; m_sources && i < m_sourceTotal; ++i) {
        pauseSound(m_sources[i].sourceId);
    }
    if (m_context) {
        alGetError();
    }
}

// Also resumes sources that were paused one by one through pauseSound, as nothing records who
// paused them.
void CDSoundEngine::resumeAllSounds() {
    for (int i = 0; m_sources && i < m_sourceTotal; ++i) {
        resumeSound(m_sources[i].sourceId);
    }
    if (m_context) {
        alGetError();
    }
}

void CDSoundEngine::stopSourceGroup(int sourceGroupId) {
    if (!m_functioning || sourceGroupId < 0 || sourceGroupId >= static_cast<int>(m_sourceGroupTotal)) {
        return;
    }
    _sourceGroup& g = m_sourceGroups[sourceGroupId];
    for (int j = 0; j < g.totalSources; ++j) {
        // The shift drops the lock bit, so sources reserved by sound source objects are stopped
        // too.
        int index = g.sourceStatuses[j] >> 1;
        if (sourceIndexValid(index)) {
            alSourceStop(m_sources[index].sourceId);
        }
    }
    alGetError();
}

// A path that cannot be resolved leaves the slot as it was; a file that gives no data is passed on
// as null and marks the slot failed.
bool CDSoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    std::string path = CDUtilities::fullPathFromRelativePath(filePath);
    if (path.empty()) {
        return false;
    }
    ALsizei size = 0;
    ALenum format = 0;
    ALsizei freq = 0;
    void* data = CDGetOpenALAudioData(path.c_str(), &size, &format, &freq);
    bool result = loadBufferFromData(soundId, data, format, size, freq);
    // OpenAL keeps its own copy of the samples, so the decoded data can go whether or not the load
    // succeeded.
    std::free(data);
    return result;
}

bool CDSoundEngine::loadBufferFromData(int soundId, void* soundData, ALenum format, ALsizei size, ALsizei freq) {
    // Loader threads and direct callers meet here; the lock covers the whole load because growing
    // the table can move it.
    std::lock_guard<std::recursive_mutex> lock(m_mutexBufferLoad);
    if (!m_functioning || soundId < 0) {
        return false;
    }
    if (soundId >= m_bufferTotal) {
        // Grows in whole steps, just far enough to include soundId. With a total of 100 and a step
        // of 10, soundId 125 gives (25 / 10 + 1) * 10 = 30, so 130 slots.
        int increment = ((soundId - m_bufferTotal) / kCDBuffersIncrement + 1) * kCDBuffersIncrement;
        if (!_resizeBuffers(increment)) {
            return false;
        }
    }
    // Taken after the resize, since realloc may have moved the table.
    _bufferInfo& info = m_buffers[soundId];
    if (!soundData) {
        info.bufferState = kCDBufferFailed;
        return false;
    }
    // A loaded or failed slot is first given a fresh, empty buffer, so a sound can be replaced and
    // a failed load tried again.
    if (info.bufferState != kCDBufferEmpty && !unloadBuffer(soundId)) {
        return false;
    }
    alBufferData(m_buffers[soundId].bufferId, format, soundData, size, freq);
    m_lastErrorCode = alGetError();
    _bufferInfo& loaded = m_buffers[soundId];
    if (m_lastErrorCode != AL_NO_ERROR) {
        loaded.bufferState = kCDBufferFailed;
        return false;
    }
    loaded.format = format;
    loaded.sizeInBytes = size;
    loaded.frequencyInHertz = freq;
    loaded.bufferState = kCDBufferLoaded;
    return true;
}

bool CDSoundEngine::_resizeBuffers(int increment) {
    // Kept in a local because realloc leaves the old table valid when it fails; the engine then
    // goes on with the slots it had.
    void* grown = std::realloc(m_buffers, sizeof(_bufferInfo) * (m_bufferTotal + increment));
    if (!grown) {
        return false;
    }
    m_buffers = static_cast<_bufferInfo*>(grown);
    int oldTotal = m_bufferTotal;
    m_bufferTotal += increment;
    std::memset(m_buffers + oldTotal, 0, sizeof(_bufferInfo) * increment);
    _generateBuffers(oldTotal, m_bufferTotal - 1);
    return true;
}

// Detaches the buffer from the sources that use it, deletes it and generates a new name, so the
// slot is empty and ready for another load. Sounds playing from it are cut off.
bool CDSoundEngine::unloadBuffer(int soundId) {
    if (!m_functioning || soundId < 0 || soundId >= m_bufferTotal) {
        return false;
    }
    _bufferInfo& info = m_buffers[soundId];
    for (int i = 0; i < m_sourceTotal; ++i) {
        if (m_sources[i].attachedBufferId == info.bufferId) {
            alSourceStop(m_sources[i].sourceId);
            m_lastErrorCode = alGetError();
            alSourcei(m_sources[i].sourceId, AL_BUFFER, 0);
            m_lastErrorCode = alGetError();
            if (m_lastErrorCode == AL_NO_ERROR) {
                // Cleared only when OpenAL let go of the buffer, so the record still matches the
                // source after a failure.
                m_sources[i].attachedBufferId = 0;
            }
        }
    }
    alDeleteBuffers(1, &info.bufferId);
    if (alGetError() != AL_NO_ERROR) {
        info.bufferState = kCDBufferFailed;
        return false;
    }
    alGenBuffers(1, &info.bufferId);
    if (alGetError() != AL_NO_ERROR) {
        info.bufferState = kCDBufferFailed;
        return false;
    }
    info.bufferState = kCDBufferEmpty;
    return true;
}

bool CDSoundEngine::validateBufferId(int soundId) {
    return soundId >= 0 && soundId < m_bufferTotal && m_buffers && m_buffers[soundId].bufferState == kCDBufferLoaded;
}

int CDSoundEngine::bufferState(int soundId) {
    if (!m_buffers || soundId < 0 || soundId >= m_bufferTotal) {
        return -1;
    }
    return m_buffers[soundId].bufferState;
}

// Duration is bytes / frequency / bytes per frame, with the last division written as a factor. For
// 16-bit stereo, 176400 bytes at 44100 Hz give 4 * 0.25 = 1 second. -1 means not loaded; 0 an
// unknown format or no frequency.
float CDSoundEngine::bufferDurationInSeconds(int soundId) {
    if (!validateBufferId(soundId)) {
        return -1.0f;
    }
    const _bufferInfo& info = m_buffers[soundId];
    float factor = 0.0f;
    switch (info.format) {
    case AL_FORMAT_MONO8: factor = 1.0f; break;
    case AL_FORMAT_MONO16:
    case AL_FORMAT_STEREO8: factor = 0.5f; break;
    case AL_FORMAT_STEREO16: factor = 0.25f; break;
    default: factor = 0.0f; break;
    }
    if (info.frequencyInHertz <= 0) {
        return 0.0f;
    }
    return static_cast<float>(info.sizeInBytes) / static_cast<float>(info.frequencyInHertz) * factor;
}

ALsizei CDSoundEngine::bufferSizeInBytes(int soundId) {
    return validateBufferId(soundId) ? m_buffers[soundId].sizeInBytes : -1;
}

ALsizei CDSoundEngine::bufferFrequencyInHertz(int soundId) {
    return validateBufferId(soundId) ? m_buffers[soundId].frequencyInHertz : -1;
}

// Starts a thread per call and returns at once. The threads stay in m_loaders until the destructor
// joins them, which is what lets them capture this. Null requests are skipped.
void CDSoundEngine::loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest*>& loadRequests) {
    std::lock_guard<std::mutex> lock(m_loaderMutex);
    m_asynchLoadProgress.store(0.0f);
    // The loader works on copies, so the request objects stay on this thread.
    std::vector<std::pair<int, std::string>> requests;
    for (CDBufferLoadRequest* r : loadRequests) {
        if (r) {
            requests.emplace_back(r->soundId(), r->filePath());
        }
    }
    m_loaders.emplace_back([this, requests = std::move(requests)] {
        m_asynchLoadProgress.store(0.0f);
        if (!requests.empty()) {
            float step = 1.0f / static_cast<float>(requests.size());
            for (const auto& [soundId, path] : requests) {
                loadBuffer(soundId, path);
                // Counts requests handled, not loads that succeeded: with four requests each adds
                // 0.25, even if its file could not be loaded.
                m_asynchLoadProgress.store(m_asynchLoadProgress.load() + step);
            }
        }
        // Set outright because the added steps may not sum to exactly 1, and before the post so
        // that observers find it complete. The post is made on the loader thread.
        m_asynchLoadProgress.store(1.0f);
        CDNotificationCenter::shared().post(kCDN_AsynchLoadComplete);
    });
}

float CDSoundEngine::masterGain() {
    // While muted the listener's gain is 0, so the gain that will return is reported instead.
    if (m_mute || !m_functioning) {
        return m_preMuteGain;
    }
    float gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void CDSoundEngine::setMasterGain(float newGainValue) {
    // A gain set while muted is kept for later, so it does not break the mute.
    if (m_mute || !m_functioning) {
        m_preMuteGain = newGainValue;
        return;
    }
    alListenerf(AL_GAIN, newGainValue);
}

bool CDSoundEngine::mute() { return m_mute; }

void CDSoundEngine::setMute(bool newMuteValue) {
    if (newMuteValue == m_mute) {
        return;
    }
    if (newMuteValue) {
        // Must come before the flag is set: once muted, masterGain returns m_preMuteGain itself.
        // Muting at 0.8 keeps 0.8; setting 0.5 meanwhile makes unmuting restore 0.5.
        m_preMuteGain = masterGain();
        m_mute = true;
        if (m_functioning) {
            alListenerf(AL_GAIN, 0.0f);
        }
    } else {
        // Cleared first, or setMasterGain would store the value again instead of applying it.
        m_mute = false;
        setMasterGain(m_preMuteGain);
    }
}

bool CDSoundEngine::enabled() { return m_enabled; }

// Disabling silences the sources and makes playSound refuse. Enabling allows new sounds but does
// not bring back the stopped ones.
void CDSoundEngine::setEnabled(bool enabledValue) {
    if (enabledValue == m_enabled) {
        return;
    }
    m_enabled = enabledValue;
    if (!m_enabled) {
        stopAllSounds();
    }
}

} // namespace audio

namespace audio {

// The list does not own the streams: one that goes first has to be removed, and those still listed
// are detached by the destructor.
void CDSoundEngine::addPcmStream(CDPcmStream* stream) { m_pcmStreams.push_back(stream); }

void CDSoundEngine::removePcmStream(CDPcmStream* stream) { std::erase(m_pcmStreams, stream); }

} // namespace audio

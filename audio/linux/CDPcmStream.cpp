/*
 * Plays 16-bit PCM pushed in by a caller through an OpenAL source that belongs to a thread of its
 * own. write() appends to a bounded store, and the thread moves it in chunks into queued buffers,
 * starts or pauses the source to match m_playing, and records the position. One mutex guards the
 * store, flags and counters; the thread holds it during each pass and gives it up only while
 * waiting. start() must succeed before the stream is used, and detach() ends it.
 */
#include "linux/CDPcmStream.h"

#include "linux/CDAudioManager.h"
#include "linux/CDSoundEngine.h"
#include "linux/CDThreadVoice.h"

#include <AL/alext.h>

#include <algorithm>
#include <chrono>

namespace audio {
namespace {

// Eight pieces of 2048 frames: under 0.4 s queued at 44.1 kHz, refilled
// every 10 ms.
constexpr int kBufferCount = 8;
constexpr size_t kChunkFrames = 2048;
constexpr auto kServiceInterval = std::chrono::milliseconds(10);

} // namespace

std::unique_ptr<CDPcmStream> CDPcmStream::open(int channels, int sampleRate, double storeSeconds, std::string* error) {
    std::string reason;
    if (channels < 1 || channels > 2 || sampleRate <= 0) {
        reason = "unsupported sound format";
    } else {
        std::unique_ptr<CDPcmStream> stream(new CDPcmStream());
        stream->m_channels = channels;
        stream->m_sampleRate = sampleRate;
        // The store holds at least one chunk: 0.5 s at 44100 Hz gives 22050 frames, while 0.01 s
        // would give 441 and is raised to 2048.
        stream->m_storeFrames = std::max<size_t>(kChunkFrames, static_cast<size_t>(storeSeconds * sampleRate));
        CDAudioManager* manager = CDAudioManager::sharedManager();
        if (stream->start(manager ? manager->soundEngine() : nullptr, &reason)) {
            return stream;
        }
    }
    if (error) {
        *error = reason;
    }
    return nullptr;
}

bool CDPcmStream::start(CDSoundEngine* engine, std::string* error) {
    ALCcontext* context = engine ? engine->openALContext() : nullptr;
    m_device = context ? alcGetContextsDevice(context) : nullptr;
    if (!m_device) {
        *error = "no audio device";
        return false;
    }
    if (!alcThreadContext()) {
        *error = "OpenAL lacks thread-local contexts";
        return false;
    }
    m_attributes = engine->contextAttributes();
    // OpenAL reads the attribute list up to a terminating zero, so one is added if the engine's
    // list lacks it.
    if (m_attributes.empty() || m_attributes.back() != 0) {
        m_attributes.push_back(0);
    }
    m_chunk.resize(kChunkFrames * m_channels);
    m_thread = std::thread([this] { threadMain(); });
    std::unique_lock<std::mutex> lock(m_mutex);
    // The thread reports whether its voice opened. On failure it has already left its loop, and it
    // must be joined because destroying a joinable std::thread ends the process.
    m_started.wait(lock, [this] { return m_startDone; });
    if (!m_startOk) {
        lock.unlock();
        m_thread.join();
        *error = "cannot create an OpenAL context";
        return false;
    }
    // Set only once the start has succeeded, so detach() never removes a stream that was not
    // registered.
    m_engine = engine;
    engine->addPcmStream(this);
    return true;
}

CDPcmStream::~CDPcmStream() { detach(); }

void CDPcmStream::detach() {
    stopThread();
    if (m_engine) {
        m_engine->removePcmStream(this);
        m_engine = nullptr;
    }
}

// Drops what has not been queued yet, then wakes both the thread and anyone waiting in sync(). The
// join must happen outside the lock, since the thread needs the mutex to see m_quit and finish.
// Calling it again is harmless.
void CDPcmStream::stopThread() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_detached = true;
        m_store.clear();
    }
    m_wake.notify_all();
    m_passed.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CDPcmStream::threadMain() {
    ALCcontext* context = nullptr;
    const bool ok = openThreadVoice(m_device, m_attributes.data(), kBufferCount, &context, &m_source, &m_freeBuffers);
    m_context = context;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_startDone = true;
        m_startOk = ok;
    }
    m_started.notify_all();
    if (!ok) {
        return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        service();
        ++m_passes;
        m_passed.notify_all();
        m_wake.wait_for(lock, kServiceInterval);
    }
    // Buffers still queued go back to the free list, so that closing the voice is handed all of
    // them.
    for (const auto& queued : m_queued) {
        m_freeBuffers.push_back(queued.first);
    }
    m_queued.clear();
    closeThreadVoice(m_context, m_source, &m_freeBuffers);
    m_context = nullptr;
}

void CDPcmStream::service() {
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && !m_queued.empty()) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_source, 1, &buffer);
        // OpenAL releases buffers in the order they were queued, so the front entry holds the
        // frame count of the buffer just unqueued.
        m_processed += m_queued.front().second;
        m_queued.pop_front();
        m_freeBuffers.push_back(buffer);
    }
    const ALenum format = m_channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    while (!m_freeBuffers.empty() && !m_store.empty()) {
        // The last piece may be short. With 5000 stereo samples stored, the first buffer takes
        // 4096 (2048 frames) and the next the remaining 904 (452 frames).
        const size_t samples = std::min(m_store.size(), m_chunk.size());
        std::copy_n(m_store.begin(), samples, m_chunk.begin());
        m_store.erase(m_store.begin(), m_store.begin() + static_cast<std::ptrdiff_t>(samples));
        const ALuint buffer = m_freeBuffers.back();
        m_freeBuffers.pop_back();
        alBufferData(buffer, format, m_chunk.data(), static_cast<ALsizei>(samples * sizeof(int16_t)), m_sampleRate);
        alSourceQueueBuffers(m_source, 1, &buffer);
        m_queued.emplace_back(buffer, static_cast<int64_t>(samples / m_channels));
    }
    ALint state = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (m_playing && state != AL_PLAYING && !m_queued.empty()) {
        // Started, or ran dry before the store was refilled.
        alSourcePlay(m_source);
    } else if (!m_playing && state == AL_PLAYING) {
        alSourcePause(m_source);
    }
    ALint offset = 0;
    alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
    // The offset counts from the start of the buffers still queued, so adding it to m_processed
    // counts no frame twice.
    m_playedInFront = m_queued.empty() ? 0 : offset;
    alGetError();
}

size_t CDPcmStream::write(const int16_t* samples, size_t frames) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_detached) {
        // After detaching, everything is reported as taken, so a caller that retries the remainder
        // does not wait on a store nobody empties.
        return frames;
    }
    const size_t stored = m_store.size() / m_channels;
    // Takes only what fits, possibly nothing: with room for 22050 frames and 22000 stored, an
    // offer of 100 takes 50. The comparison keeps the unsigned subtraction from wrapping.
    const size_t taken = std::min(frames, m_storeFrames > stored ? m_storeFrames - stored : 0);
    m_store.insert(m_store.end(), samples, samples + taken * m_channels);
    m_written += static_cast<int64_t>(taken);
    return taken;
}

void CDPcmStream::setPlaying(bool playing) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_playing = playing;
    }
    m_wake.notify_all();
}

void CDPcmStream::sync() {
    std::unique_lock<std::mutex> lock(m_mutex);
    const uint64_t mark = m_passes;
    m_wake.notify_all();
    // Waits for two complete passes, so with m_passes at 7 it returns at 9. Only the first is
    // hurried by the wake-up; the second normally follows after the service interval. Quitting
    // ends the wait early.
    m_passed.wait(lock, [&] { return m_passes >= mark + 2 || m_quit || !m_thread.joinable(); });
}

int64_t CDPcmStream::framesWritten() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_written;
}

int64_t CDPcmStream::framesPlayed() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The position as of the thread's last pass; frames still in the store are not included.
    return m_processed + m_playedInFront;
}

} // namespace audio

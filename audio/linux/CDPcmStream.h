// CDPcmStream: sound that another part of the client decodes itself (a
// movie's), played on an OpenAL source of a context of its own on the sound
// engine's device, as the music players' are. A producer thread hands it
// 16-bit PCM; a thread of the stream's own keeps the source's queue filled
// from a bounded store, so the producer never calls OpenAL and never waits
// on it.
//
// The store is samples counted in frames, not a queue of the house: the
// producer writes as much as fits and learns how much, and the stream's
// thread takes as much as a buffer holds, wherever pieces begin and end.
//
// Made and destroyed on the main thread; write and the counters from any
// one producer thread. When the sound engine goes before the stream (the
// audio engine ended under it), the stream lets go of the device first and
// drops what it is handed from then on.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audio {

class CDSoundEngine;

class CDPcmStream {
public:
    // A stream of channels (1 or 2) at sampleRate on the audio engine's
    // device (the audio stack is made if need be), holding at most
    // storeSeconds of sound not yet queued; null with the reason when there
    // is no device or no context.
    static std::unique_ptr<CDPcmStream> open(int channels, int sampleRate, double storeSeconds, std::string* error);
    ~CDPcmStream();
    CDPcmStream(const CDPcmStream&) = delete;
    CDPcmStream& operator=(const CDPcmStream&) = delete;

    // Producer: takes as many of the frames as the store has room for and
    // returns how many it took (all of them once the device is gone).
    size_t write(const int16_t* samples, size_t frames);
    // Main thread: starts playing what is stored (it queues from the start,
    // so play begins without a gap), or pauses.
    void setPlaying(bool playing);
    // Frames handed to write and taken; frames the source has played.
    int64_t framesWritten() const;
    int64_t framesPlayed();
    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }

    // The sound engine is going: the thread ends and the context goes now.
    void detach();
    // Waits until the stream's thread has run a full pass of its work begun
    // after this call (tests that render the device by hand use it).
    void sync();

private:
    CDPcmStream() = default;
    bool start(CDSoundEngine* engine, std::string* error);
    void threadMain();
    // On the stream's thread, under the lock.
    void service();
    void stopThread();

    CDSoundEngine* m_engine = nullptr;
    ALCdevice* m_device = nullptr;
    std::vector<ALCint> m_attributes;
    int m_channels = 0;
    int m_sampleRate = 0;
    size_t m_storeFrames = 0;

    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_started;
    std::condition_variable m_passed;
    uint64_t m_passes = 0;
    bool m_startDone = false;
    bool m_startOk = false;
    bool m_quit = false;
    bool m_detached = false;
    bool m_playing = false;
    std::deque<int16_t> m_store;
    int64_t m_written = 0;
    int64_t m_processed = 0;

    // The stream thread's own.
    ALCcontext* m_context = nullptr;
    ALuint m_source = 0;
    std::vector<ALuint> m_freeBuffers;
    std::deque<std::pair<ALuint, int64_t>> m_queued; // buffer, frames
    std::vector<int16_t> m_chunk;
    int64_t m_playedInFront = 0;
};

} // namespace audio

// The streaming player behind the long audio sources: one file decoded in
// small pieces on a thread of its own and queued on an OpenAL source of a
// context of its own (on the sound engine's device), so that the effects'
// listener gain does not reach the music.
//
// Every call comes from the main thread and is carried out on the player's
// thread, which also keeps the queue filled: the calls go to it through a
// worker queue, each waited for until it has run (pushAndWait). The thread never calls engine or
// script code: the end of playing is posted to the audio engine's main-thread
// queue and the delegate hears of it when the main thread pumps that queue.
//
// Files libsndfile reads stream through it; AAC files (M4A, AAC in CAF)
// through the media decoder module, whose trimmed priming and padding make
// a looped track go on without a gap.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include "platform/WorkerQueue.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace audio {

class CDStreamPlayer;
class MediaSoundFile;

class CDStreamPlayerDelegate {
public:
    virtual ~CDStreamPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(CDStreamPlayer* player, bool successfully) = 0;
    virtual void audioPlayerBeginInterruption(CDStreamPlayer* player) = 0;
    virtual void audioPlayerEndInterruption(CDStreamPlayer* player) = 0;
};

class CDStreamPlayer : public std::enable_shared_from_this<CDStreamPlayer> {
public:
    // Opens the file for streaming on a context of the given device; null with
    // a reason when the file cannot be read or there is no device.
    static std::shared_ptr<CDStreamPlayer> create(const std::string& path, ALCdevice* device,
                                                  const std::vector<ALCint>& attributes, std::string* error);
    ~CDStreamPlayer();
    CDStreamPlayer(const CDStreamPlayer&) = delete;
    CDStreamPlayer& operator=(const CDStreamPlayer&) = delete;

    bool prepareToPlay();
    bool play();
    void pause();
    // Stops and keeps the current time, from which a later play continues.
    void stop();
    bool isPlaying();
    double currentTime();
    // Clamped to the file's length; a playing player goes on from there.
    void setCurrentTime(double seconds);
    double duration() const;
    float volume();
    void setVolume(float volume);
    // Repetitions after the first play; negative repeats until stopped.
    int numberOfLoops();
    void setNumberOfLoops(int loops);

    void setDelegate(CDStreamPlayerDelegate* delegate) { m_delegate = delegate; }
    CDStreamPlayerDelegate* delegate() const { return m_delegate; }
    const std::string& path() const { return m_path; }

    // Interruptions of the audio session: a playing player is paused and its
    // delegate told; at the end the delegate decides whether to play again.
    void sessionInterruptionBegan();
    void sessionInterruptionEnded();

    // Waits until the player's thread has finished a full pass of its work
    // begun after this call (tests that render the device by hand use it).
    void sync();

private:
    CDStreamPlayer();
    bool start(const std::string& path, ALCdevice* device, const std::vector<ALCint>& attributes, std::string* error);
    void threadMain();
    // Runs fn on the player's thread and waits for it.
    void runOnThread(std::function<void()> fn);
    // On the player's thread, under the lock:
    void service();
    void fill();
    void reclaimProcessed();
    void flushQueue();
    void seekFrames(int64_t frame);
    int64_t playedFrame();
    void finish();
    // The next frames from the file into m_scratch: the count, 0 at the end.
    int64_t readFrames();

    struct Queued {
        ALuint buffer;
        int64_t startFrame;
    };

    std::string m_path;
    SNDFILE* m_file = nullptr;
    std::unique_ptr<MediaSoundFile> m_media;
    bool m_damaged = false; // the media file failed to decode: no more reads
    int m_channels = 0;
    int m_sampleRate = 0;
    int64_t m_frames = 0;
    ALCdevice* m_device = nullptr;
    std::vector<ALCint> m_attributes;
    CDStreamPlayerDelegate* m_delegate = nullptr;

    std::thread m_thread;
    // Held by the player's thread while it runs a call or a pass.
    std::mutex m_mutex;
    engine::WorkerQueue<std::function<void()>> m_calls;

    // Player-thread state (read by the main thread only under the lock).
    ALCcontext* m_context = nullptr;
    ALuint m_source = 0;
    std::vector<ALuint> m_freeBuffers;
    std::deque<Queued> m_queue;
    std::vector<short> m_scratch;
    int64_t m_decodeFrame = 0;
    int m_loopsDone = 0;
    bool m_eof = false;
    bool m_prepared = false;
    bool m_playing = false;
    bool m_interrupted = false;
    float m_volume = 1.0f;
    int m_numberOfLoops = 0;
};

} // namespace audio

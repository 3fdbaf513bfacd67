/*
 * Streams one sound file through a small rotating set of OpenAL buffers, with decoding and the
 * OpenAL calls kept on one thread per player. Public methods hand lambdas to that thread through
 * runOnThread and wait; threadMain runs them under m_mutex and, while playing, calls service after
 * each call or timeout. Buffers circulate: fill takes them from m_freeBuffers, decodes into them
 * and queues them, and reclaimProcessed brings them back once played. m_queue mirrors the source's
 * queue and records the file frame each buffer starts at, from which the playing position is
 * worked out. Methods that only read or set a plain field take m_mutex directly.
 */
#include "linux/CDStreamPlayer.h"

#include "linux/CDAudioSession.h"
#include "linux/CDNotifications.h"
#include "linux/CDThreadVoice.h"
#include "linux/MediaSoundFile.h"
#include "platform/CCCommon.h"

#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>

namespace audio {
namespace {

// Four pieces of 4096 frames: about 0.37 s queued at 44.1 kHz, refilled
// every 10 ms.
constexpr int kStreamBufferCount = 4;
constexpr int kStreamChunkFrames = 4096;
constexpr auto kStreamServiceInterval = std::chrono::milliseconds(10);

} // namespace

CDStreamPlayer::CDStreamPlayer() = default;

std::shared_ptr<CDStreamPlayer> CDStreamPlayer::create(const std::string& path, ALCdevice* device,
                                                       const std::vector<ALCint>& attributes, std::string* error) {
    std::shared_ptr<CDStreamPlayer> player(new CDStreamPlayer());
    std::string reason;
    if (!player->start(path, device, attributes, &reason)) {
        if (error) {
            *error = reason;
        }
        return nullptr;
    }
    // The session gets a raw pointer, which the destructor takes out again; only a player whose
    // start succeeded is registered.
    CDAudioSession::shared().addPlayer(player.get());
    return player;
}

bool CDStreamPlayer::start(const std::string& path, ALCdevice* device, const std::vector<ALCint>& attributes,
                           std::string* error) {
    m_path = path;
    if (!device) {
        *error = "no audio device";
        return false;
    }
    if (!alcThreadContext()) {
        *error = "OpenAL lacks thread-local contexts";
        return false;
    }
    SF_INFO info{};
    m_file = sf_open(path.c_str(), SFM_READ, &info);
    // libsndfile is tried first; the media decoder gets only files it could not open.
    if (!m_file && MediaSoundFile::looksDecodable(path)) {
        std::string why;
        m_media = MediaSoundFile::open(path, &why);
        if (!m_media || m_media->frames() <= 0) {
            if (m_media) {
                why = "its length is unknown";
            }
            engine::CCLog("audio: %s cannot be decoded (%s); the music is not played", path.c_str(), why.c_str());
            m_media.reset();
            *error = why;
            return false;
        }
        // Filled in by hand so that both decoders pass through the same format check below.
        info.channels = m_media->channels();
        info.samplerate = m_media->sampleRate();
        info.frames = m_media->frames();
        info.seekable = 1;
    } else if (!m_file) {
        *error = "cannot open the file";
        return false;
    }
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames <= 0 || !info.seekable) {
        *error = "unsupported sound format";
        if (m_file) {
            sf_close(m_file);
        }
        m_file = nullptr;
        return false;
    }
    m_channels = info.channels;
    m_sampleRate = info.samplerate;
    m_frames = info.frames;
    m_device = device;
    m_attributes = attributes;
    // OpenAL reads context attributes up to a zero, so a list without one gets it here. The empty
    // test comes first because back() needs an element.
    if (m_attributes.empty() || m_attributes.back() != 0) {
        m_attributes.push_back(0);
    }
    // Sized for one full piece: 4096 frames of stereo are 8192 shorts.
    m_scratch.resize(static_cast<size_t>(kStreamChunkFrames) * m_channels);
    m_thread = std::thread([this] { threadMain(); });
    // The first call opens the thread's voice.
    bool opened = false;
    // Capturing the local by reference is sound because runOnThread returns only after the lambda
    // has run.
    runOnThread([this, &opened] {
        ALCcontext* context = nullptr;
        opened =
            openThreadVoice(m_device, m_attributes.data(), kStreamBufferCount, &context, &m_source, &m_freeBuffers);
        m_context = context;
    });
    if (!opened) {
        // Closing the queue ends the thread's loop, and the join must come before the file is
        // released. It also leaves the thread not joinable, so the destructor skips its own
        // shutdown.
        m_calls.close();
        m_thread.join();
        if (m_file) {
            sf_close(m_file);
        }
        m_file = nullptr;
        m_media.reset();
        *error = "cannot create an OpenAL context";
        return false;
    }
    return true;
}

CDStreamPlayer::~CDStreamPlayer() {
    // Joinable only after a successful start. The thread is joined before the file is closed, as
    // it may still be decoding from it.
    if (m_thread.joinable()) {
        m_calls.close();
        m_thread.join();
        CDAudioSession::shared().removePlayer(this);
    }
    if (m_file) {
        sf_close(m_file);
    }
}

void CDStreamPlayer::threadMain() {
    // One call at most a pass, so a pass always follows a call that ran.
    while (true) {
        // m_playing is written on this thread only: read without the lock.
        auto call =
            m_playing ? m_calls.popUntil(std::chrono::steady_clock::now() + kStreamServiceInterval) : m_calls.pop();
        // While playing, the wait above ends after 10 ms even without a call, so the queue is
        // topped up; while idle the thread sleeps until a call or the closing of the queue.
        if (m_calls.closed()) {
            break;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (call) {
            (*call)();
            // Releases the waiting caller before service runs, so a call's return does not mean
            // that the pass is over.
            m_calls.done();
        }
        if (m_playing) {
            service();
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_context) {
        // Moves the queued buffers back to m_freeBuffers first, so that closeThreadVoice is handed
        // all of them.
        flushQueue();
        closeThreadVoice(m_context, m_source, &m_freeBuffers);
        m_context = nullptr;
    }
}

void CDStreamPlayer::runOnThread(std::function<void()> fn) {
    m_calls.pushAndWait(std::make_unique<std::function<void()>>(std::move(fn)));
}

void CDStreamPlayer::sync() {
    // A call runs at the start of a pass: the second one runs once the pass
    // of the first has ended.
    runOnThread([] {});
    runOnThread([] {});
}

void CDStreamPlayer::service() {
    // Reclaiming comes first because fill can only use buffers that are free.
    reclaimProcessed();
    fill();
    ALint state = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) {
        if (!m_queue.empty()) {
            // Started, or ran dry before the queue was refilled.
            alSourcePlay(m_source);
        } else if (m_eof) {
            // Reached only when the file is used up and the last queued buffer has been played, so
            // the end is not cut off.
            finish();
        }
    }
    alGetError();
}

void CDStreamPlayer::fill() {
    ALenum format = m_channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    while (!m_freeBuffers.empty() && !m_eof) {
        const int64_t got = readFrames();
        if (got <= 0) {
            // The count is of repeats: with m_numberOfLoops at 2, m_loopsDone goes from 0 to 2 and
            // the file plays three times. The m_decodeFrame test keeps a file that yields nothing
            // from its start from looping here forever.
            bool again = m_numberOfLoops < 0 || m_loopsDone < m_numberOfLoops;
            if (again && m_decodeFrame > 0 && !m_damaged) {
                ++m_loopsDone;
                // The queue is left alone, so the start of the file is queued right behind its end
                // and the loop has no gap.
                seekFrames(0);
                continue;
            }
            m_eof = true;
            break;
        }
        ALuint buffer = m_freeBuffers.back();
        m_freeBuffers.pop_back();
        // The size is in bytes: 4096 stereo frames take 4096 * 2 * 2 = 16384. The last piece of a
        // file may be shorter.
        alBufferData(buffer, format, m_scratch.data(), static_cast<ALsizei>(got * m_channels * sizeof(short)),
                     m_sampleRate);
        alSourceQueueBuffers(m_source, 1, &buffer);
        // Records the start frame before m_decodeFrame moves past this piece.
        m_queue.push_back({buffer, m_decodeFrame});
        m_decodeFrame += got;
    }
}

int64_t CDStreamPlayer::readFrames() {
    if (!m_media) {
        return sf_readf_short(m_file, m_scratch.data(), kStreamChunkFrames);
    }
    if (m_damaged) {
        return 0;
    }
    const int64_t got = m_media->read(m_scratch.data(), kStreamChunkFrames);
    if (got < 0) {
        // Played up to the damage once, then the track ends.
        engine::CCLog("audio: %s cannot be decoded further (%s); the music ends", m_path.c_str(),
                      m_media->error().c_str());
        m_damaged = true;
        return 0;
    }
    return got;
}

void CDStreamPlayer::reclaimProcessed() {
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && !m_queue.empty()) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_source, 1, &buffer);
        // OpenAL unqueues in the order of queueing, so the front entry is the one that matches.
        m_queue.pop_front();
        m_freeBuffers.push_back(buffer);
    }
}

void CDStreamPlayer::flushQueue() {
    alSourceStop(m_source);
    // Setting buffer 0 detaches the whole queue at once, which OpenAL allows only on a source that
    // is not playing or paused; hence the stop before it.
    alSourcei(m_source, AL_BUFFER, 0);
    for (const Queued& q : m_queue) {
        m_freeBuffers.push_back(q.buffer);
    }
    m_queue.clear();
    alGetError();
}

void CDStreamPlayer::seekFrames(int64_t frame) {
    // The end itself is allowed: the next read then yields nothing, and fill loops or marks the
    // end.
    frame = std::clamp<int64_t>(frame, 0, m_frames);
    if (m_media) {
        if (!m_damaged && !m_media->seek(frame)) {
            engine::CCLog("audio: %s cannot be decoded further (%s); the music ends", m_path.c_str(),
                          m_media->error().c_str());
            m_damaged = true;
        }
    } else {
        sf_seek(m_file, frame, SEEK_SET);
    }
    m_decodeFrame = frame;
    // Cleared so that fill reads again after a seek away from the end.
    m_eof = false;
}

int64_t CDStreamPlayer::playedFrame() {
    // AL_SAMPLE_OFFSET counts from the head of the source's queue, so played buffers must leave
    // first for the front entry to match. A front piece starting at frame 8192 with offset 1000
    // gives 9192.
    reclaimProcessed();
    if (m_queue.empty()) {
        // With nothing queued, the next frame to decode is also the next to be heard.
        return m_decodeFrame;
    }
    ALint offset = 0;
    alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
    return m_queue.front().startFrame + offset;
}

void CDStreamPlayer::finish() {
    m_playing = false;
    // Puts the player back at the start with its loop count cleared, so a later play begins
    // afresh.
    flushQueue();
    seekFrames(0);
    m_loopsDone = 0;
    // A weak pointer keeps the pending notice from prolonging the player's life; if the player is
    // gone when the main thread runs it, nothing is called.
    std::weak_ptr<CDStreamPlayer> weak = weak_from_this();
    mainThreadQueue().post([weak] {
        if (auto player = weak.lock()) {
            if (player->m_delegate) {
                player->m_delegate->audioPlayerDidFinishPlaying(player.get(), true);
            }
        }
    });
}

bool CDStreamPlayer::prepareToPlay() {
    runOnThread([this] {
        // Decodes ahead without starting the source; repeated calls do nothing until stop clears
        // the flag.
        if (!m_prepared) {
            m_prepared = true;
            fill();
        }
    });
    return true;
}

bool CDStreamPlayer::play() {
    runOnThread([this] {
        m_prepared = true;
        m_playing = true;
        // Applied on each start, so the source takes the volume currently stored.
        alSourcef(m_source, AL_GAIN, m_volume);
        fill();
        if (!m_queue.empty()) {
            alSourcePlay(m_source);
        }
        alGetError();
    });
    return true;
}

void CDStreamPlayer::pause() {
    runOnThread([this] {
        // The queue stays in place, so play resumes within the same buffer. Were m_playing left
        // set, service would see a source that is not playing and start it again.
        m_playing = false;
        alSourcePause(m_source);
        alGetError();
    });
}

void CDStreamPlayer::stop() {
    runOnThread([this] {
        m_playing = false;
        // Must be read before flushQueue, since an empty queue makes playedFrame return the
        // decoding position, which runs ahead. With 16384 frames decoded and 5000 heard, the seek
        // goes back to 5000.
        int64_t at = playedFrame();
        flushQueue();
        seekFrames(at);
        m_prepared = false;
    });
}

bool CDStreamPlayer::isPlaying() {
    // m_mutex is not recursive and is held while a call runs, so this must not be used inside a
    // lambda given to runOnThread.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_playing;
}

double CDStreamPlayer::currentTime() {
    int64_t frame = 0;
    runOnThread([&] { frame = playedFrame(); });
    return static_cast<double>(frame) / m_sampleRate;
}

void CDStreamPlayer::setCurrentTime(double seconds) {
    runOnThread([this, seconds] {
        double frames = seconds * m_sampleRate;
        // Limited as a double before the cast, so a huge time cannot overflow the integer; zero
        // and negative times give frame 0.
        int64_t frame = frames > 0 ? static_cast<int64_t>(std::min<double>(frames, m_frames)) : 0;
        reclaimProcessed();
        // Drops the pieces decoded for the old position, which would otherwise be heard before the
        // new one.
        flushQueue();
        seekFrames(frame);
        // A player that is not playing keeps an empty queue here; play fills it from the new
        // position.
        if (m_playing) {
            fill();
            if (!m_queue.empty()) {
                alSourcePlay(m_source);
            }
            alGetError();
        }
    });
}

double CDStreamPlayer::duration() const { return static_cast<double>(m_frames) / m_sampleRate; }

float CDStreamPlayer::volume() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_volume;
}

void CDStreamPlayer::setVolume(float volume) {
    runOnThread([this, volume] {
        m_volume = volume;
        alSourcef(m_source, AL_GAIN, volume);
        alGetError();
    });
}

int CDStreamPlayer::numberOfLoops() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_numberOfLoops;
}

void CDStreamPlayer::setNumberOfLoops(int loops) {
    // Needs no OpenAL call, so the lock is enough; fill reads the value when it next reaches the
    // end of the file.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_numberOfLoops = loops;
}

void CDStreamPlayer::sessionInterruptionBegan() {
    if (!isPlaying()) {
        return;
    }
    pause();
    // Set only for a player that was playing, so one already paused gets no callback when the
    // interruption ends.
    m_interrupted = true;
    if (m_delegate) {
        m_delegate->audioPlayerBeginInterruption(this);
    }
}

void CDStreamPlayer::sessionInterruptionEnded() {
    if (!m_interrupted) {
        return;
    }
    m_interrupted = false;
    if (m_delegate) {
        m_delegate->audioPlayerEndInterruption(this);
    }
}

} // namespace audio

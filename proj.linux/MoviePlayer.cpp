// The movie player: the decoding thread, the hand-over of pictures and the
// overlay that shows them.
#include "MoviePlayer.h"

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "PlatformRegistration.h"
#include "VideoApi.h"
#include "cocoa/CCSet.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "linux/CDPcmStream.h"
#include "linux/MediaFileSource.h"
#include "linux/MediaModule.h"
#include "platform/CCCommon.h"
#include "platform/CCGL.h"
#include "platform/linux/CCApplication.h"
#include "platform/linux/CCEGLView.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "support/Settings.h"
#include "textures/CCTexture2D.h"
#include "touch_dispatcher/CCTouch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

const engine::IntSetting kProbeBytes("movie.probe_bytes", velmo_video_default_limits().probe_bytes, 32, 64 << 20);
const engine::IntSetting kMaxFrameWidth("movie.max_frame_width", velmo_video_default_limits().max_width, 16, 16384);
const engine::IntSetting kMaxFrameHeight("movie.max_frame_height", velmo_video_default_limits().max_height, 16, 16384);
const engine::RealSetting kMaxDuration("movie.max_duration_seconds", velmo_video_default_limits().max_duration_seconds,
                                       1.0, 86400.0);
const engine::IntSetting kQueuedFrames("movie.queued_frames", 4, 1, 64);

// Sound decoded ahead of what the source has queued.
constexpr double kSoundStoreSeconds = 1.0;
// How often a waiting main thread looks whether the client is to end.
constexpr auto kWaitSlice = std::chrono::milliseconds(20);
// A headless view waits for a picture at most this long without one.
constexpr auto kStallLimit = std::chrono::seconds(5);
// The end waits for the sound's last samples while the device takes them;
// a device that stops taking them for this long is not waited for.
constexpr auto kDrainStallLimit = std::chrono::seconds(1);
// Frame-clock steps are floats: a picture due within this is due now.
constexpr double kClockSlack = 1e-6;

const VelmoVideoApi* videoApi() {
    static const VelmoVideoApi* api = [] {
        auto entry =
            reinterpret_cast<VelmoVideoApiFn>(audio::MediaModule::entry("velmo_media", VELMO_MEDIA_VIDEO_ENTRY));
        return entry ? entry() : nullptr;
    }();
    return api;
}

engine::CCEGLView* glView() {
    return dynamic_cast<engine::CCEGLView*>(engine::CCDirector::sharedDirector()->getOpenGLView());
}

engine::CCRect visibleArea() {
    engine::CCDirector* director = engine::CCDirector::sharedDirector();
    const engine::CCPoint origin = director->getVisibleOrigin();
    const engine::CCSize size = director->getVisibleSize();
    return engine::CCRect(origin.x, origin.y, size.width, size.height);
}

} // namespace

// One movie's state, shared by the main thread and the decoding thread.
struct MoviePlayer::Playback {
    const VelmoVideoApi* api = nullptr;
    // The file the module reads; it outlives the movie.
    std::unique_ptr<audio::MediaFileSource> file;
    VelmoVideo* movie = nullptr;
    VelmoVideoInfo info{};
    std::unique_ptr<audio::CDPcmStream> sound;
    // Closed by the decoder at the movie's end, and by stop() to end the
    // decoder's wait for room.
    engine::MainThreadQueue<Picture> pictures;
    // The decoder waits on the sound store, not on the pictures.
    std::atomic<bool> soundWaiting{false};

    explicit Playback(size_t queuedFrames) : pictures(queuedFrames) {}

    std::mutex mutex;
    bool ended = false;
    double endTime = 0;
    // The movie time of the first sound written (-1: none yet).
    double firstSoundTime = -1;
    std::string error;
    std::thread thread;

    ~Playback() {
        if (movie) {
            api->close(movie);
        }
    }

    // The decoding thread.
    void run() {
        char why[256] = {};
        const size_t rowBytes = static_cast<size_t>(info.width) * 4;
        while (true) {
            VelmoVideoPiece piece{};
            const int got = api->next(movie, &piece, why, sizeof why);
            if (got <= 0) {
                if (got < 0) {
                    std::lock_guard<std::mutex> lock(mutex);
                    error = why;
                }
                break;
            }
            if (piece.kind == VELMO_VIDEO_PICTURE) {
                Picture picture{piece.time_seconds, piece.duration_seconds, {}};
                picture.pixels.resize(rowBytes * info.height);
                for (int y = 0; y < info.height; ++y) {
                    std::memcpy(picture.pixels.data() + y * rowBytes,
                                piece.pixels + static_cast<size_t>(y) * piece.stride, rowBytes);
                }
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    endTime = std::max(endTime, piece.time_seconds + piece.duration_seconds);
                }
                if (!pictures.postWait(std::move(picture))) {
                    break; // stopping
                }
            } else if (piece.kind == VELMO_VIDEO_SOUND) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    endTime = std::max(endTime, piece.time_seconds + piece.duration_seconds);
                    if (firstSoundTime < 0 && sound) {
                        firstSoundTime = piece.time_seconds;
                    }
                }
                if (!writeSound(piece)) {
                    break;
                }
            }
            if (pictures.closed()) {
                break;
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            ended = true;
        }
        pictures.close();
    }

    // False when the movie is stopping.
    bool writeSound(const VelmoVideoPiece& piece) {
        if (!sound) {
            return true;
        }
        size_t done = 0;
        const size_t frames = static_cast<size_t>(piece.frames);
        while (done < frames) {
            done += sound->write(piece.samples + done * info.channels, frames - done);
            if (done < frames) {
                // The store is full: the source plays on the device's clock.
                soundWaiting = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                soundWaiting = false;
                if (pictures.closed()) {
                    return false;
                }
            }
        }
        return true;
    }
};

MoviePlayer& MoviePlayer::shared() {
    static MoviePlayer* player = new MoviePlayer();
    return *player;
}

bool MoviePlayer::play(const std::string& path, std::function<void()> ended, std::string* why) {
    stop();
    if (!glView()) {
        *why = "there is no GL view to show it in";
        return false;
    }
    const VelmoVideoApi* api = videoApi();
    if (!api) {
        *why = "the media decoder module is missing";
        return false;
    }
    std::unique_ptr<audio::MediaFileSource> file = audio::MediaFileSource::open(path, why);
    if (!file) {
        return false;
    }
    VelmoVideoLimits limits = velmo_video_default_limits();
    limits.probe_bytes = kProbeBytes.value();
    limits.max_width = static_cast<int>(kMaxFrameWidth.value());
    limits.max_height = static_cast<int>(kMaxFrameHeight.value());
    limits.max_duration_seconds = kMaxDuration.value();
    limits.max_alloc_bytes = audio::MediaModule::movieMaxAllocBytes();
    char error[256] = {};
    VelmoVideo* movie = api->open(file->source(), &limits, error, sizeof error);
    if (!movie) {
        *why = error;
        return false;
    }
    auto playback = std::make_unique<Playback>(static_cast<size_t>(kQueuedFrames.value()));
    playback->api = api;
    playback->file = std::move(file);
    playback->movie = movie;
    api->info(movie, &playback->info);
    const int maxTexture = engine::CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    if (maxTexture > 0 && (playback->info.width > maxTexture || playback->info.height > maxTexture)) {
        *why = "frame size " + std::to_string(playback->info.width) + "x" + std::to_string(playback->info.height) +
               " is over the GL's texture limit of " + std::to_string(maxTexture);
        return false;
    }
    if (playback->info.has_audio) {
        std::string soundWhy;
        playback->sound = audio::CDPcmStream::open(playback->info.channels, playback->info.sample_rate,
                                                   kSoundStoreSeconds, &soundWhy);
        if (!playback->sound) {
            engine::CCPlatformLog("movie: plays without sound: %s", soundWhy.c_str());
        }
    }
    Playback* running = playback.get();
    playback->thread = std::thread([running] { running->run(); });
    m_playback = std::move(playback);
    m_ended = std::move(ended);
    buildNodes();
    return true;
}

void MoviePlayer::stop() {
    if (!m_playback) {
        return;
    }
    m_playback->pictures.close();
    if (m_playback->thread.joinable()) {
        m_playback->thread.join();
    }
    // The sound's thread and context go before the movie's decoder.
    m_playback->sound.reset();
    m_playback.reset();
    m_ended = nullptr;
    m_next.reset();
    m_clock = 0;
    m_shownTime = -1;
    m_started = false;
    m_stalled = false;
    m_drainPlayed = -1;
    m_touches.clear();
    releaseNodes();
}

void MoviePlayer::finish() {
    std::function<void()> ended = std::move(m_ended);
    stop();
    if (ended) {
        ended();
    }
}

bool MoviePlayer::waitedOut(std::chrono::steady_clock::time_point since) {
    if (engine::CCApplication::quitRequested()) {
        return true;
    }
    if (std::chrono::steady_clock::now() - since < kStallLimit) {
        return false;
    }
    // The decoder waits on sound nobody plays (a device that renders only
    // when asked): pictures show as they come from now on.
    engine::CCPlatformLog("movie: the decoder has stalled; pictures no longer wait for the frame clock");
    m_stalled = true;
    return true;
}

void MoviePlayer::keepSoundInStep() {
    Playback& playback = *m_playback;
    double first = -1;
    {
        std::lock_guard<std::mutex> lock(playback.mutex);
        first = playback.firstSoundTime;
    }
    if (first < 0) {
        return;
    }
    const double rate = playback.sound->sampleRate();
    int64_t last = -1;
    auto since = std::chrono::steady_clock::now();
    while (!engine::CCApplication::quitRequested()) {
        const int64_t played = playback.sound->framesPlayed();
        // Caught up, or all that was written has played (the decoder waits
        // for the pictures to be taken before it writes more).
        if (first + played / rate + kClockSlack >= m_clock || played >= playback.sound->framesWritten()) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (played != last) {
            last = played;
            since = now;
        } else if (now - since >= kStallLimit) {
            engine::CCPlatformLog("movie: the sound device has stalled; pictures no longer wait for the sound");
            m_stalled = true;
            return;
        }
        std::this_thread::sleep_for(kWaitSlice / 4);
    }
}

bool MoviePlayer::soundDrained() {
    audio::CDPcmStream* sound = m_playback->sound.get();
    if (!sound) {
        return true;
    }
    const int64_t played = sound->framesPlayed();
    if (played >= sound->framesWritten()) {
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (played != m_drainPlayed) {
        m_drainPlayed = played;
        m_drainSince = now;
        return false;
    }
    return now - m_drainSince >= kDrainStallLimit;
}

bool MoviePlayer::nextPicture(bool wait) {
    Playback& playback = *m_playback;
    std::optional<Picture> taken = playback.pictures.take();
    const auto since = std::chrono::steady_clock::now();
    while (!taken && wait) {
        // A picture, or the decoder's end.
        const bool ready = playback.pictures.waitFor(kWaitSlice);
        taken = playback.pictures.take();
        if (ready || waitedOut(since)) {
            break;
        }
    }
    if (!taken) {
        return false;
    }
    m_next = std::move(taken);
    return true;
}

void MoviePlayer::visit() {
    if (!m_playback) {
        return;
    }
    Playback& playback = *m_playback;
    engine::CCEGLView* view = glView();
    engine::CCDirector* director = engine::CCDirector::sharedDirector();
    const bool paused = director->isPaused();
    // A paused director stops the clock: no picture becomes due, so none is
    // waited for.
    const bool wait = view && view->isHeadless() && !paused && !m_stalled;
    if (!m_started) {
        // Prepared once the first picture is there (or the decoder waits on
        // the sound, or has ended): a headless view waits for that.
        // (The sound's wait is looked at once a slice.)
        auto prepared = [&] {
            return !playback.pictures.empty() || playback.pictures.closed() || playback.soundWaiting;
        };
        const auto since = std::chrono::steady_clock::now();
        while (wait && !prepared() && !waitedOut(since)) {
            playback.pictures.waitFor(kWaitSlice / 4);
        }
        m_started = prepared();
    } else if (!paused) {
        m_clock += director->getDeltaTime();
    }
    if (playback.sound) {
        playback.sound->setPlaying(m_started && !paused);
    }
    if (m_started && !paused) {
        if (wait && playback.sound) {
            // Headless frames step the clock faster than the device plays:
            // each waits until the sound has played up to it.
            keepSoundInStep();
        }
        while ((m_next || nextPicture(wait && !m_stalled)) && m_next->time <= m_clock + kClockSlack) {
            show(std::move(*m_next));
            m_next.reset();
        }
        bool ended = false;
        double endTime = 0;
        std::string error;
        {
            std::lock_guard<std::mutex> lock(playback.mutex);
            ended = playback.ended;
            endTime = playback.endTime;
            error = playback.error;
        }
        // A movie that ends by itself plays its sound to the end: the
        // device still holds what was queued when the clock got there.
        if (ended && !m_next && playback.pictures.empty() && m_clock + kClockSlack >= endTime &&
            (!error.empty() || soundDrained())) {
            if (!error.empty()) {
                engine::CCPlatformLog("movie: ends early: %s", error.c_str());
            } else if (m_shownTime < 0) {
                engine::CCPlatformLog("movie: ends early: no picture was shown");
            }
            finish();
            return;
        }
    }
    layout();
    if (m_pRoot) {
        m_pRoot->visit();
    }
}

void MoviePlayer::show(Picture&& picture) {
    m_shownTime = picture.time;
    if (!m_pTexture) {
        return;
    }
    engine::ccGLBindTexture2D(m_pTexture->getName());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_playback->info.width, m_playback->info.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    picture.pixels.data());
    m_pSprite->setVisible(true);
}

void MoviePlayer::buildNodes() {
    releaseNodes();
    const int width = m_playback->info.width;
    const int height = m_playback->info.height;
    m_pRoot = engine::CCNode::create();
    m_pRoot->retain();
    // The player's view is black until its first picture.
    m_pBackdrop = engine::CCLayerColor::create(engine::ccColor4B{0, 0, 0, 255});
    m_pRoot->addChild(m_pBackdrop);
    auto* texture = new engine::CCTexture2D();
    const std::vector<uint8_t> black(static_cast<size_t>(width) * height * 4, 0);
    if (texture->initWithData(black.data(), engine::kCCTexture2DPixelFormat_RGBA8888, width, height,
                              engine::CCSize(width, height))) {
        m_pTexture = texture;
        m_pSprite = engine::CCSprite::createWithTexture(texture);
        m_pSprite->setBlendFunc(engine::ccBlendFunc{GL_ONE, GL_ZERO});
        m_pSprite->setVisible(false);
        m_pRoot->addChild(m_pSprite);
    } else {
        texture->release();
    }
}

void MoviePlayer::layout() {
    if (!m_pRoot) {
        return;
    }
    const engine::CCRect area = visibleArea();
    m_pBackdrop->setPosition(area.origin);
    m_pBackdrop->setContentSize(area.size);
    bool covered = false;
    if (m_pSprite) {
        m_pSprite->setPosition(
            engine::CCPoint(area.origin.x + area.size.width / 2, area.origin.y + area.size.height / 2));
        const float scale = fillScale();
        m_pSprite->setScale(scale);
        covered = m_pSprite->isVisible() && scale > 0;
    }
    // A shown picture fills the whole view opaquely: the black under it
    // would be filled for nothing, a full view's fill each frame.
    m_pBackdrop->setVisible(!covered);
}

float MoviePlayer::fillScale() const {
    if (!m_pSprite) {
        return 0;
    }
    const engine::CCSize area = visibleArea().size;
    const engine::CCSize frame = m_pSprite->getContentSize();
    if (!(frame.width > 0 && frame.height > 0)) {
        return 0;
    }
    // Covers the area; what stands over is outside the view and not drawn.
    return std::max(area.width / frame.width, area.height / frame.height);
}

void MoviePlayer::releaseNodes() {
    m_pSprite = nullptr;
    m_pBackdrop = nullptr;
    if (m_pRoot) {
        m_pRoot->release();
        m_pRoot = nullptr;
    }
    if (m_pTexture) {
        m_pTexture->release();
        m_pTexture = nullptr;
    }
}

void MoviePlayer::touchesBegan(engine::CCSet* touches, engine::CCEvent*) {
    if (!playing()) {
        return;
    }
    for (engine::CCObject* object : *touches) {
        m_touches.insert(static_cast<engine::CCTouch*>(object)->getID());
    }
}

void MoviePlayer::touchesEnded(engine::CCSet* touches, engine::CCEvent*) {
    for (engine::CCObject* object : *touches) {
        auto* touch = static_cast<engine::CCTouch*>(object);
        // Released inside the player's view: the movie ends.
        if (m_touches.erase(touch->getID()) > 0 && playing() && visibleArea().containsPoint(touch->getLocation())) {
            finish();
            return;
        }
    }
}

void MoviePlayer::touchesCancelled(engine::CCSet* touches, engine::CCEvent*) {
    for (engine::CCObject* object : *touches) {
        m_touches.erase(static_cast<engine::CCTouch*>(object)->getID());
    }
}

void declareMovieSettings() {
    engine::declareSettings({&kProbeBytes, &kMaxFrameWidth, &kMaxFrameHeight, &kMaxDuration, &kQueuedFrames});
}

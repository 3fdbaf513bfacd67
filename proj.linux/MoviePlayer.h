// MoviePlayer: the helper's movie player, a modal overlay at the engine's
// full-view layer (below the platform alert) that fills the GL view's visible area
// with the movie, aspect-fill (the frame scaled to cover it, the overflow
// cut, the aspect kept), with no playback controls. A click or tap released
// on it ends the movie; while it plays no touch reaches the scene.
//
// A thread of the movie's own reads it through the media decoder module
// (media/VideoApi.h): decoded pictures go to the main thread through a
// main-thread queue of at most movie.queued_frames of them, the sound to a
// PCM stream of the audio engine (CDPcmStream). Pictures are timed to the
// frame clock, the director's delta times from the first frame on: headless
// runs step that clock in fixed steps and wait for each picture, so their
// frames repeat (unless none comes for seconds: a stalled decoder is logged
// and no longer waited for); the sound starts with the first picture and
// plays on the audio device's clock beside it, and a headless frame waits
// until the sound has played up to the clock, so the sound is played whole
// and in step there too; a paused director stops both. The movie ends once
// the clock has passed its last picture and sound and the device has played
// the sound's last samples; a tap ends both at once.
//
// Limits on the file (settings): movie.probe_bytes, movie.max_frame_width,
// movie.max_frame_height, movie.max_duration_seconds, and
// movie.max_alloc_bytes (declared with the module's loading, see
// linux/MediaModule.h). Main thread only.
#pragma once

#include "platform/MainThreadQueue.h"
#include "touch_dispatcher/ModalOverlay.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace engine {
class CCLayerColor;
class CCNode;
class CCSprite;
class CCTexture2D;
} // namespace engine

class MoviePlayer final : public engine::ModalOverlay {
public:
    // The one player, which the shell's registration puts at the full-view
    // layer (never destroyed: touches may still be routed to it).
    static MoviePlayer& shared();

    // Plays the file (a full path), ending one that plays without a word;
    // ended() runs once when the movie ends by itself or by a tap, never
    // from stop(). False with the reason when it cannot play: then nothing
    // plays and ended() never runs.
    bool play(const std::string& path, std::function<void()> ended, std::string* why);
    // Ends the movie at once: the decoding thread joined, the sound and the
    // nodes gone. Nothing runs.
    void stop();
    bool playing() const { return m_playback != nullptr; }

    // --- for tests ---
    // Seconds of the movie's clock.
    double clock() const { return m_clock; }
    // The sprite's scale and the visible area it covers.
    float fillScale() const;

    // ModalOverlay
    bool isOpen() const override { return playing(); }
    void confirmKey() override {}
    void visit() override;
    void clear() override { stop(); }
    void touchesBegan(engine::CCSet* touches, engine::CCEvent* event) override;
    void touchesMoved(engine::CCSet*, engine::CCEvent*) override {}
    void touchesEnded(engine::CCSet* touches, engine::CCEvent* event) override;
    void touchesCancelled(engine::CCSet* touches, engine::CCEvent* event) override;

private:
    struct Playback;
    struct Picture {
        double time = 0;
        double duration = 0;
        std::vector<uint8_t> pixels;
    };

    MoviePlayer() = default;
    // The end by itself or by a tap: stops, then tells.
    void finish();
    // Takes the next picture into m_next, waiting for it in a headless view.
    bool nextPicture(bool wait);
    // Whether a wait begun at since is to end: the client ends, or no
    // picture came for too long (then pictures stop waiting).
    bool waitedOut(std::chrono::steady_clock::time_point since);
    // Headless: waits until the sound has played up to the clock.
    void keepSoundInStep();
    // Whether the sound has played all that was written to it (or the
    // device stopped taking it).
    bool soundDrained();
    void show(Picture&& picture);
    void buildNodes();
    void layout();
    void releaseNodes();

    std::unique_ptr<Playback> m_playback;
    std::function<void()> m_ended;
    std::optional<Picture> m_next;
    double m_clock = 0;
    double m_shownTime = -1;
    bool m_started = false;
    bool m_stalled = false;
    int64_t m_drainPlayed = -1;
    std::chrono::steady_clock::time_point m_drainSince{};
    std::set<int> m_touches;           // down on the movie
    engine::CCNode* m_pRoot = nullptr; // retained while a movie plays
    engine::CCLayerColor* m_pBackdrop = nullptr;
    engine::CCSprite* m_pSprite = nullptr;
    engine::CCTexture2D* m_pTexture = nullptr;
};

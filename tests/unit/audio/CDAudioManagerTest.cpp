// The audio manager and background music on a loopback device. The music
// player runs on a thread of its own; each rendered block waits for it to
// have refilled its queue, so what is heard does not depend on timing.
#include "AudioTestSupport.h"

#include "linux/CDAudioManager.h"
#include "linux/CDNotifications.h"
#include "linux/CDSoundEngine.h"

#include "support/Settings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <unistd.h>

namespace audio::test {
namespace {

// Fixture for tests of the shared manager. SetUp makes a fresh manager and a short WAV track, the
// tests start and steer the music through the manager, and play() renders the output, whose energy
// and last sounding frame show what was heard. The manager pointer is a plain member, so a test
// that ends the manager must fetch the new one before it uses the helpers again.
class MusicTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        engine::Settings::shared().set("audio.session.retry_interval_seconds", "0");
        // The mode has to be chosen before sharedManager() builds the manager. With no other audio
        // playing, this mode allows music, which most tests here rely on.
        CDAudioManager::configure(kCDModeMusicUnlessOtherAudio);
        manager = CDAudioManager::sharedManager();
        // A failed assertion in SetUp makes GoogleTest skip the test body, so no test runs against
        // an engine without a device.
        ASSERT_TRUE(manager->soundEngine()->functioning());
        // 0.3 s at 44,100 Hz is 13,230 frames and 132 whole periods of 440 Hz, so the looped track
        // joins up without a jump. Tests compare their rendered lengths with these 13,230 frames.
        music = tone("music.wav", {.seconds = 0.3, .frequency = 440});
    }
    CDStreamPlayer* player() { return manager->backgroundMusic()->audioSourcePlayer(); }
    // Renders in blocks, letting the player refill before each.
    Rendered play(size_t frames) {
        // The player is looked up anew on each call, because a track that could not be opened has
        // none. play() then still renders, which the tests of effects alone need.
        auto sync = [this] {
            if (player()) {
                player()->sync();
            }
        };
        Rendered all = renderInBlocks(frames, sync);
        // The last block has been rendered but not yet taken into account by the player's thread.
        // This extra sync lets position and end of track be read right after play() returns.
        sync();
        return all;
    }
    // Without a player the result is -1, which is also below kBlock, so a check that a track is
    // back at its start presupposes a player.
    double position() { return player() ? player()->currentTime() : -1.0; }

    CDAudioManager* manager = nullptr;
    std::string music;
};

// The tolerance for positions in seconds: 1024 frames, about 23 ms at 44,100 Hz.
constexpr double kBlock = 1024.0 / kRate;

// The music is audible for 4096 + 2048 = 6144 frames before the rewind, less than half of the
// track's 13,230. The unlooped track therefore cannot end by itself and be mistaken for a pause or
// stop.
TEST_F(MusicTest, PlaysPausesResumesRewindsAndStops) {
    manager->playBackgroundMusic(music, false);
    ASSERT_NE(player(), nullptr);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_GT(play(4096).energy(), 10.0);
    EXPECT_NEAR(position(), 4096.0 / kRate, kBlock);

    manager->pauseBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    EXPECT_TRUE(manager->backgroundMusic()->paused());
    // Taken after the pause, so that it can be compared exactly once 4096 silent frames have been
    // rendered, and serves as the base for the position after resuming.
    double at = position();
    EXPECT_EQ(play(4096).energy(), 0.0);
    EXPECT_DOUBLE_EQ(position(), at) << "a paused track keeps its place";

    manager->resumeBackgroundMusic();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_GT(play(2048).energy(), 10.0);
    EXPECT_NEAR(position(), at + 2048.0 / kRate, kBlock);

    manager->rewindBackgroundMusic();
    // Nothing is rendered between the rewind and this check, so the new position must show at
    // once.
    EXPECT_LT(position(), kBlock);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying()) << "rewinding a playing track goes on";
    EXPECT_GT(play(2048).energy(), 10.0);

    manager->stopBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    EXPECT_EQ(play(4096).energy(), 0.0);
}

// Half a second is 22,050 frames against the track's 13,230, so the end falls well inside the
// rendered part and about 8,800 frames of silence follow. The end is noticed on the player's
// thread, but the listener is called only from pump(), on the thread that pumps.
TEST_F(MusicTest, TrackEndsOnceAndTheListenerHearsItOnTheMainThread) {
    auto* listener = new FinishListener();
    manager->setBackgroundMusicCompletionListener(listener, callfunc_selector(FinishListener::finished));
    manager->playBackgroundMusic(music, false);
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), 0);
    Rendered out = play(kRate / 2);
    // 0.3 s of music, then silence.
    EXPECT_NEAR(static_cast<double>(out.endOfSound()), 0.3 * kRate, 1100.0);
    EXPECT_EQ(listener->calls, 0) << "nothing arrives before the main thread pumps";
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    CDAudioManager::pump();
    EXPECT_EQ(listener->calls, 1);
    EXPECT_EQ(listener->thread, std::this_thread::get_id());
    play(kRate / 4);
    // A second pump after more silence shows that the end was queued once and not again for each
    // refill of an ended track.
    CDAudioManager::pump();
    EXPECT_EQ(listener->calls, 1);
    EXPECT_LT(position(), kBlock) << "a finished track is back at its start";

    // Played again it ends again, once more.
    manager->playBackgroundMusic(music, false);
    // The listener was not set again: it stays registered from one play to the next.
    play(kRate / 2);
    CDAudioManager::pump();
    EXPECT_EQ(listener->calls, 2);
    listener->release();
}

// Each round plays another path on the same manager, so each format also replaces the player of
// the one before.
TEST_F(MusicTest, CompressedAndStereoTracksStreamToTheirEnd) {
    struct Case {
        const char* name;
        int format;
        int channels;
    };
    for (Case c :
         {Case{"m.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2},
          Case{"m.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1},
          Case{"m.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2}, Case{"m.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 1}}) {
        auto* listener = new FinishListener();
        manager->setBackgroundMusicCompletionListener(listener, callfunc_selector(FinishListener::finished));
        manager->playBackgroundMusic(
            tone(c.name, {.seconds = 0.3, .frequency = 440, .channels = c.channels, .format = c.format}).c_str(),
            false);
        ASSERT_NE(player(), nullptr) << c.name;
        Rendered out = play(kRate / 2);
        // The first quarter second, 11,025 frames, lies wholly inside the 13,230 of the track, so
        // silence after the end does not dilute the energy.
        EXPECT_GT(out.energy(0, kRate / 4), 10.0) << c.name;
        // With three arguments the first one picks the output channel. Left and right must carry
        // equal energy for mono tracks as well as stereo ones.
        EXPECT_NEAR(out.energy(0, 0, kRate / 4) / out.energy(1, 0, kRate / 4), 1.0, 0.05) << c.name << ": centred";
        // The margin is 2205 frames, twice that of the WAV test, as lossy formats such as MP3 can
        // add padding around the samples.
        EXPECT_NEAR(static_cast<double>(out.endOfSound()), 0.3 * kRate, 0.05 * kRate) << c.name;
        CDAudioManager::pump();
        EXPECT_EQ(listener->calls, 1) << c.name;
        // The manager outlives the round, so the listener is detached before the test gives up its
        // reference, and the next round counts on a listener of its own.
        manager->setBackgroundMusicCompletionListener(nullptr, nullptr);
        listener->release();
    }
}

TEST_F(MusicTest, LoopedTrackGoesOnWithoutEnding) {
    auto* listener = new FinishListener();
    manager->setBackgroundMusicCompletionListener(listener, callfunc_selector(FinishListener::finished));
    manager->playBackgroundMusic(music, true);
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), -1);
    // One second is 44,100 frames, or three full loops and a third of a fourth, with seams at
    // about 13,230, 26,460 and 39,690.
    Rendered out = play(kRate);
    // Ten windows of 0.1 s are checked one by one, since a silent stretch would hardly show in the
    // energy of the whole second.
    for (size_t from = 0; from + 4410 <= out.frames(); from += 4410) {
        EXPECT_GT(out.energy(from, from + 4410), 1.0) << "gap at frame " << from;
    }
    CDAudioManager::pump();
    EXPECT_EQ(listener->calls, 0);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    // The position counts within the track, not over all loops: after one second it is near 44,100
    // - 3 * 13,230 = 4410 frames, or 0.1 s.
    EXPECT_LT(position(), 0.3);
    listener->release();
}

// AAC music loops without a gap: 0.3 s of a 3 kHz tone is a whole number of
// periods, so looped with its priming and padding trimmed it is one
// continuous sine. Every loop repeats the first exactly, and across each
// seam (256 frames either side) the output matches one sine fitted to all
// of it within kMinSeamSnrDb: a gap or priming at the seam leaves about 0 dB
// there, a seam one frame off about 10 dB; the encoder's own noise there is
// about 44 dB down. (The encoder's onset, a few hundred frames into each
// loop, is noisier at this frequency: the seams are what is measured.)
constexpr double kMinSeamSnrDb = 30.0;

TEST_F(MusicTest, AacTracksLoopWithoutAGapAtTheSeam) {
    const ToneSpec spec{.seconds = 0.3, .frequency = 3000};
    ASSERT_TRUE(writeAacTones({{path("loop.m4a"), spec}, {path("loop.caf"), spec}}));
    for (const char* name : {"loop.m4a", "loop.caf"}) {
        SCOPED_TRACE(name);
        manager->playBackgroundMusic(path(name), true);
        ASSERT_NE(player(), nullptr);
        // The duration is the trimmed one: priming or padding counted in would make it longer than
        // 0.3 s.
        EXPECT_DOUBLE_EQ(player()->duration(), 0.3);
        constexpr size_t kLoop = 13230;
        // The 1024 frames past the third loop leave room for a start offset of up to 63 and the
        // 256 frames after the third seam, so three seams are measured for each file.
        const Rendered out = play(3 * kLoop + 1024);
        manager->stopBackgroundMusic();
        // The output is interleaved stereo, so frame i has its left sample at 2 * i.
        auto left = [&](size_t i) { return static_cast<double>(out.samples[2 * i]); };
        size_t start = 0;
        // Finds the frame where the tone begins, from which all loops and seams are counted. The
        // cap of 64 makes a track that starts late fail instead of shifting the measurement.
        while (start < 64 && std::fabs(left(start)) < 1e-3) {
            ++start;
        }
        ASSERT_LT(start, 64u) << "the tone starts at once";
        double worstRepeat = 0;
        // Compares loop one with two and two with three, leaving out the first 256 frames of each.
        // The highest index is start + 3 * kLoop - 1, still inside the rendered frames.
        for (size_t i = 256; i < kLoop; ++i) {
            worstRepeat = std::max(worstRepeat, std::fabs(left(start + i) - left(start + kLoop + i)));
            worstRepeat = std::max(worstRepeat, std::fabs(left(start + kLoop + i) - left(start + 2 * kLoop + i)));
        }
        EXPECT_LT(worstRepeat, 1e-4) << "each loop repeats the first";
        // Least squares of a sin + b cos at the tone's frequency.
        auto phase = [&](size_t i) { return 2 * M_PI * spec.frequency * static_cast<double>(i) / kRate; };
        // Sums for the normal equations of the fit: sine and cosine products on one side, their
        // products with the output on the other.
        double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
        for (size_t i = start + 256; i < out.frames(); ++i) {
            ss += std::sin(phase(i)) * std::sin(phase(i));
            cc += std::cos(phase(i)) * std::cos(phase(i));
            sc += std::sin(phase(i)) * std::cos(phase(i));
            ys += left(i) * std::sin(phase(i));
            yc += left(i) * std::cos(phase(i));
        }
        // Cramer's rule for the two unknowns. Over some 40,000 frames ss and cc are each near half
        // the frame count and sc near zero, so the determinant is far from zero.
        const double det = ss * cc - sc * sc;
        const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
        // The amplitude of the fitted sine, whatever its phase. Without this bound the ratio at
        // the seams could be taken on near silence.
        ASSERT_GT(std::hypot(a, b), 0.1) << "the tone is heard";
        for (size_t seam = start + kLoop; seam + 256 <= out.frames(); seam += kLoop) {
            double signal = 0, noise = 0;
            for (size_t i = seam - 256; i < seam + 256; ++i) {
                const double fit = a * std::sin(phase(i)) + b * std::cos(phase(i));
                signal += fit * fit;
                noise += (left(i) - fit) * (left(i) - fit);
            }
            // The floor under the noise avoids a division by zero on a perfect match. 30 dB allows
            // the noise at most a thousandth of the fitted sine's energy.
            EXPECT_GE(10 * std::log10(signal / std::max(noise, 1e-30)), kMinSeamSnrDb) << "seam at frame " << seam;
        }
    }
}

// A cut AAC track plays what it holds, then ends with one log line.
TEST_F(MusicTest, ACutAacTrackEndsWithOneLine) {
    // Unlike an effect, which is decoded whole and refused when cut, music is decoded as it plays:
    // the cut file opens, and the failure comes only when the decoder reaches the missing samples.
    const std::string whole = path("whole.m4a");
    ASSERT_TRUE(writeAacTone(whole, {.seconds = 0.5, .frequency = 440}));
    const std::string cut = path("cut.m4a");
    {
        std::ifstream in(whole, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The output stream is a temporary, closed at the end of this statement, so the bytes are
        // on disk before the player opens the file.
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    auto* listener = new FinishListener();
    manager->setBackgroundMusicCompletionListener(listener, callfunc_selector(FinishListener::finished));
    Rendered out;
    const std::string log = engine::test::captureStdout([&] {
        manager->playBackgroundMusic(cut, true);
        // A failed ASSERT leaves only the lambda, not the test; the checks below still run.
        ASSERT_NE(player(), nullptr);
        // One second is twice the length of the whole tone. Had the looped track started over
        // after the error, sound would be found beyond the 0.5 s checked below.
        out = play(kRate);
    });
    EXPECT_GT(out.energy(0, kRate / 10), 1.0) << "the start plays";
    EXPECT_LT(out.endOfSound(), static_cast<size_t>(0.5 * kRate)) << "and the track ends, looped or not";
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("audio: " + cut + " cannot be decoded further ("), std::string::npos) << log;
    CDAudioManager::pump();
    EXPECT_EQ(listener->calls, 1);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->setBackgroundMusicCompletionListener(nullptr, nullptr);
    listener->release();
}

TEST_F(MusicTest, PlayingTheLoadedPathRestartsAndAnotherPathReplacesThePlayer) {
    manager->playBackgroundMusic(music, false);
    CDStreamPlayer* first = player();
    // Moves about 0.136 s into the track, far more than kBlock, so the position check below can
    // only pass after a restart.
    play(6000);
    manager->playBackgroundMusic(music, false);
    EXPECT_EQ(player(), first);
    EXPECT_LT(position(), kBlock);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());

    int changes = 0;
    // Counts file changes through a pointer, since a local struct cannot use the variables of the
    // function around it.
    struct Watch : CDLongAudioSourceDelegate {
        int* changes;
        void cdAudioSourceDidFinishPlaying(CDLongAudioSource*) override {}
        void cdAudioSourceFileDidChange(CDLongAudioSource*) override { ++*changes; }
    } watch;
    watch.changes = &changes;
    CDLongAudioSource* other = manager->audioSourceForChannel(kCDChannelOther);
    other->setOutputEngine(manager->soundEngine());
    other->setDelegate(&watch);
    other->load(music);
    other->load(tone("other.wav"));
    // The first load into an empty source counts as a change too, not only the replacement.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(other->audioSourceFilePath(), path("other.wav"));
    // The channel belongs to the manager and outlives this stack object, so the delegate has to be
    // removed before the test returns.
    other->setDelegate(nullptr);
}

TEST_F(MusicTest, ResumeOnlyAfterPause) {
    manager->playBackgroundMusic(music, true);
    manager->stopBackgroundMusic();
    manager->resumeBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying()) << "after stop";
    manager->playBackgroundMusic(music, true);
    manager->pauseBackgroundMusic();
    // Rewinding a paused track cancels the pause, so the resume that follows has nothing to
    // continue.
    manager->rewindBackgroundMusic();
    manager->resumeBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying()) << "after rewind";
    // Pausing counts even while nothing plays: it makes the track resumable again, and the next
    // resume starts it.
    manager->pauseBackgroundMusic();
    manager->resumeBackgroundMusic();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
}

TEST_F(MusicTest, MutedManagerNeitherStartsNorResumesAndSilencesEffects) {
    manager->setMute(true);
    manager->playBackgroundMusic(music, true);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    // Pauses the source directly so that it is resumable, as in the test above; what then holds
    // the resume back is the mute alone.
    manager->backgroundMusic()->pause();
    manager->resumeBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    CDSoundEngine* effects = manager->soundEngine();
    EXPECT_TRUE(effects->mute());
    ASSERT_TRUE(effects->loadBuffer(0, tone("fx.wav")));
    effects->playSound(0, 0, 1, 0, 1, false);
    EXPECT_EQ(play(2048).energy(), 0.0);
    // Even when a muted source is played directly, its new file stays silent.
    manager->backgroundMusic()->load(tone("new.wav"));
    // Goes past the manager, whose own play call refuses while muted. The source does run, but the
    // mute carries over to the newly loaded file.
    manager->backgroundMusic()->play();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_EQ(play(2048).energy(), 0.0);
    // The source has been running silently, so lifting the mute makes it heard without another
    // play call.
    manager->setMute(false);
    EXPECT_GT(play(2048).energy(), 1.0);
}

TEST_F(MusicTest, DisablingPausesRewindsAndStopsEffects) {
    CDSoundEngine* effects = manager->soundEngine();
    ASSERT_TRUE(effects->loadBuffer(0, tone("fx.wav")));
    // The effect loops, so it cannot have run out by itself: a stopped state later on comes from
    // disabling the manager.
    ALuint fx = effects->playSound(0, 0, 1, 0, 1, true);
    manager->playBackgroundMusic(music, true);
    play(4096);
    manager->setEnabled(false);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    EXPECT_LT(position(), kBlock);
    ALint state = 0;
    alGetSourcei(fx, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
    EXPECT_FALSE(manager->audioSourceForChannel(kCDChannelOther)->enabled());
    // Both calls go to the source itself, not through the manager: play looks at the enabled flag,
    // resume does not.
    manager->backgroundMusic()->play();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying()) << "play on a disabled channel";
    manager->backgroundMusic()->resume();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying()) << "resume plays all the same";
}

TEST_F(MusicTest, MusicVolumeIsItsOwnAndEffectsVolumeDoesNotReachIt) {
    // Looping is needed: the test renders 14,336 frames in all, more than the 13,230 of the track,
    // and the last measurement would otherwise run into silence.
    manager->playBackgroundMusic(music, true);
    double full = play(4096).energy(1024, 4096);
    manager->backgroundMusic()->setVolume(0.5f);
    play(1024);
    // Energy grows with the square of the gain, so half the volume gives a quarter. The 1024
    // frames rendered before and the 1024 skipped here keep the change of volume out of the
    // measurement.
    EXPECT_NEAR(play(4096).energy(1024, 4096) / full, 0.25, 0.03);
    manager->backgroundMusic()->setVolume(1.0f);
    manager->soundEngine()->setMasterGain(0.0f);
    play(1024);
    EXPECT_NEAR(play(4096).energy(1024, 4096) / full, 1.0, 0.1);
}

TEST_F(MusicTest, UnreadableMusicLeavesALoadedSourceWithoutPlayer) {
    // Three ways to fail: no such file, a channel count that is neither mono nor stereo, and a
    // directory in place of a file.
    for (std::string bad : {path("missing.ogg"), tone("three.wav", {.channels = 3}), m_dir}) {
        manager->playBackgroundMusic(bad, true);
        EXPECT_EQ(player(), nullptr) << bad;
        EXPECT_EQ(manager->backgroundMusic()->state(), kCDLongSourceLoaded);
        EXPECT_FALSE(manager->isBackgroundMusicPlaying());
        // None of these calls may rely on a player being there. The volume is kept by the source
        // itself and can be read back without one.
        manager->pauseBackgroundMusic();
        manager->resumeBackgroundMusic();
        manager->rewindBackgroundMusic();
        manager->stopBackgroundMusic();
        manager->backgroundMusic()->setVolume(0.5f);
        EXPECT_EQ(manager->backgroundMusic()->volume(), 0.5f);
    }
}

TEST_F(MusicTest, ModesPickCategoryAndWhetherMusicPlays) {
    struct Case {
        int mode;
        bool otherAudio;
        CDAudioSessionCategory category;
        bool music;
    };
    // Only the mode that yields to other audio appears with both answers; the effects-and-music
    // mode keeps its music although other audio plays. The unknown mode 99 ends up like effects
    // only.
    const Case cases[] = {
        {kCDModeEffectsOnly, false, CDAudioSessionCategory::Ambient, false},
        {kCDModeEffectsAndMusic, true, CDAudioSessionCategory::SoloAmbient, true},
        {kCDModeMusicUnlessOtherAudio, false, CDAudioSessionCategory::SoloAmbient, true},
        {kCDModeMusicUnlessOtherAudio, true, CDAudioSessionCategory::Ambient, false},
        {kCDModeMediaPlayback, false, CDAudioSessionCategory::Playback, true},
        {kCDModePlayAndRecord, false, CDAudioSessionCategory::PlayAndRecord, true},
        {99, true, CDAudioSessionCategory::Ambient, false},
    };
    for (const Case& c : cases) {
        // Set before setMode(), which decides on category and music from what is playing at that
        // moment.
        CDAudioSession::shared().simulateOtherAudioPlaying(c.otherAudio);
        manager->setMode(c.mode);
        EXPECT_EQ(manager->audioSessionCategory(), c.category) << c.mode;
        EXPECT_EQ(CDAudioSession::shared().category(), c.category) << c.mode;
        EXPECT_EQ(manager->willPlayBackgroundMusic(), c.music) << c.mode;
    }
    // Without music the track loads and takes its loop count, but is silent;
    // effects still play.
    CDAudioSession::shared().simulateOtherAudioPlaying(true);
    manager->setMode(kCDModeMusicUnlessOtherAudio);
    manager->playBackgroundMusic(music, true);
    EXPECT_NE(player(), nullptr);
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), -1);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    ASSERT_TRUE(manager->soundEngine()->loadBuffer(0, tone("fx.wav")));
    manager->soundEngine()->playSound(0, 0, 1, 0, 1, false);
    EXPECT_GT(play(2048).energy(), 1.0);
    EXPECT_FALSE(manager->isDeviceMuted());
    // A session with no output route counts as muted.
    CDAudioSession::shared().simulateRouteAvailable(false);
    // The route is looked at on each call: the answer changes here and after the reset without
    // setting the mode again.
    EXPECT_TRUE(manager->isDeviceMuted());
    CDAudioSession::shared().resetSimulation();
    EXPECT_FALSE(manager->isDeviceMuted());
}

TEST_F(MusicTest, InterruptionTakesTheContextAwayAndItsEndRestoresIt) {
    CDAudioSession& session = CDAudioSession::shared();
    manager->playBackgroundMusic(music, true);
    play(2048);
    session.beginInterruption();
    EXPECT_TRUE(manager->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_FALSE(session.active());
    EXPECT_FALSE(manager->isBackgroundMusicPlaying()) << "the session pauses its players";
    EXPECT_EQ(play(2048).energy(), 0.0);
    // Interruptions do not nest: after two beginnings a single endInterruption() below restores
    // everything.
    session.beginInterruption();
    EXPECT_TRUE(manager->interrupted());

    // An activation that keeps failing: 11 attempts, and the context comes
    // back all the same.
    session.simulateActivationFailures(100);
    // The attempts counter runs on over the session's life, so only differences are compared. With
    // 100 failures lined up, all 11 attempts fail.
    int before = session.activationAttempts();
    session.endInterruption();
    EXPECT_EQ(session.activationAttempts() - before, 11);
    EXPECT_FALSE(manager->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), manager->soundEngine()->openALContext());
    EXPECT_TRUE(manager->isBackgroundMusicPlaying()) << "music goes on after the interruption";
    EXPECT_GT(play(2048).energy(), 1.0);

    // Replaces the failures left over from before, 100 - 11 = 89, instead of adding to them: three
    // attempts fail, the fourth succeeds and the retries stop.
    session.simulateActivationFailures(3);
    session.beginInterruption();
    before = session.activationAttempts();
    session.endInterruption();
    EXPECT_EQ(session.activationAttempts() - before, 4);
    EXPECT_TRUE(session.active());
    EXPECT_TRUE(manager->audioSessionActive());
}

TEST_F(MusicTest, EffectPlayedDuringAnInterruptionBringsTheContextBack) {
    CDSoundEngine* effects = manager->soundEngine();
    ASSERT_TRUE(effects->loadBuffer(0, tone("fx.wav")));
    manager->audioSessionInterrupted();
    // This play is lost, but the attempt ends the interruption and brings the context back, so the
    // same call below gets a source.
    EXPECT_EQ(effects->playSound(0, 0, 1, 0, 1, false), kCDNoSourceAvailable);
    EXPECT_FALSE(manager->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), effects->openALContext());
    EXPECT_LT(effects->playSound(0, 0, 1, 0, 1, false), kCDSoundRefused);
}

TEST_F(MusicTest, ResignWithStopAndResumeContinuesWhereItWas) {
    auto& center = CDNotificationCenter::shared();
    center.post("UIApplicationWillResignActiveNotification");
    EXPECT_FALSE(manager->resigned()) << "not observed by default";
    manager->setResignBehavior(kCDResignStopAndResume, true);
    manager->playBackgroundMusic(music, true);
    // 5000 frames are about 0.113 s, several times kBlock, so a track that came back at its start
    // would fail the position check.
    play(5000);
    double at = position();
    center.post("UIApplicationWillResignActiveNotification");
    EXPECT_TRUE(manager->resigned());
    EXPECT_EQ(CDAudioSession::shared().category(), CDAudioSessionCategory::Ambient);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    // The pause made on resigning is recorded with its position, which is where the track goes on
    // once the application is active again.
    EXPECT_TRUE(manager->backgroundMusic()->systemPaused);
    EXPECT_NEAR(manager->backgroundMusic()->systemPauseLocation, at, kBlock);
    center.post("UIApplicationDidBecomeActiveNotification");
    EXPECT_FALSE(manager->resigned());
    EXPECT_EQ(CDAudioSession::shared().category(), CDAudioSessionCategory::SoloAmbient);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_NEAR(position(), at, kBlock);
    center.post("UIApplicationWillTerminateNotification");
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(MusicTest, ManagerEndsAndComesBackWithNewParts) {
    CDSoundEngine* first = manager->soundEngine();
    manager->playBackgroundMusic(music, true);
    play(2048);
    CDAudioManager::end();
    EXPECT_EQ(CDAudioManager::existingManager(), nullptr);
    // The configuration outlives the manager, so sharedManager() can build a new one without
    // another configure().
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kCDManagerInitialised);
    // The old pointer is dead after end(), and player() and play() work through this member.
    manager = CDAudioManager::sharedManager();
    EXPECT_NE(manager->soundEngine(), nullptr);
    EXPECT_EQ(manager->backgroundMusic()->state(), kCDLongSourceInitial);
    (void)first;
    manager->playBackgroundMusic(music, false);
    EXPECT_GT(play(2048).energy(), 1.0);
}

// SetUp has already made the shared manager, so constructing one directly is the second instance.
TEST_F(MusicTest, SecondManagerIsAProgrammingError) {
    // In this style the child process runs the test binary afresh instead of continuing a fork,
    // which would lack the other threads. The child dies before TearDown, so the statement removes
    // its directory itself, and it points standard output at standard error because EXPECT_DEATH
    // matches only the latter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The engine's assertion report goes to standard output.
    EXPECT_DEATH(
        {
            std::error_code ec;
            std::filesystem::remove_all(m_dir, ec);
            dup2(2, 1);
            new CDAudioManager(kCDModeEffectsAndMusic);
        },
        "Assert failed: Attempted to allocate a second instance of a singleton");
}

} // namespace
} // namespace audio::test

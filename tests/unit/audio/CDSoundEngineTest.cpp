// The sound engine on a loopback device: what plays is rendered and measured.
#include "AudioTestSupport.h"

#include "linux/CDNotifications.h"
#include "linux/CDSoundEngine.h"
#include "linux/CDSoundSource.h"
#include "support/Settings.h"

#include <chrono>
#include <cmath>
#include <set>
#include <thread>

namespace audio::test {
namespace {

// Each test gets a fresh engine, loads generated tones into numbered buffers, plays them and pulls
// the mixed output from the loopback device with render(). Mixed sound advances only by the frames
// a test renders, so lengths and silences can be checked by frame count instead of by waiting.
// What playSound returns is either the name of an OpenAL source, which state() can query, or a
// code saying why nothing plays. The engine is created after the base fixture is set up and
// released before it is torn down.
class SoundEngineTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        engine = new CDSoundEngine();
        // A fatal failure here skips the test body, but TearDown still runs, and it can release
        // the engine because the pointer is already set.
        ASSERT_TRUE(engine->functioning());
    }
    void TearDown() override {
        engine->release();
        AudioTest::TearDown();
    }
    // Uses EXPECT, so the id comes back even when the load failed and the test goes on to report
    // what follows from that. Reusing an id replaces the sound loaded there.
    int load(const std::string& name, const ToneSpec& spec = {}, int soundId = 0) {
        EXPECT_TRUE(engine->loadBuffer(soundId, tone(name, spec)));
        return soundId;
    }
    ALint state(ALuint source) {
        // A failed query leaves this 0, which is none of the OpenAL source states, so a bad name
        // cannot pass for a stopped or playing source.
        ALint s = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &s);
        return s;
    }
    CDSoundEngine* engine = nullptr;
};

TEST_F(SoundEngineTest, EffectIsAudibleForItsLengthThenSilent) {
    int id = load("tone.wav");
    // 0.2 s at 44,100 Hz is 8820 frames of one 16-bit sample each, so 17640 bytes.
    EXPECT_EQ(engine->bufferSizeInBytes(id), 8820 * 2);
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(id), 0.2f);
    ALuint source = engine->playSound(id, 0, 1.0f, 0.0f, 1.0f, false);
    // Success is a name below kCDSoundRefused.
    ASSERT_LT(source, kCDSoundRefused);
    // Renders 0.3 s, 13230 frames, so that the end of the 8820-frame sound and a stretch of
    // silence after it are both in the output.
    Rendered out = render(kRate * 3 / 10);
    EXPECT_GT(out.energy(0, 8000), 100.0);
    // 0.2 s of sound at 44.1 kHz ends within a mixing block of frame 8820.
    EXPECT_NEAR(static_cast<double>(out.endOfSound()), 8820.0, 64.0);
    // Starts at 9000, beyond the latest end the check above allows (8884), so the tail must be
    // exactly silent.
    EXPECT_EQ(out.energy(9000, out.frames()), 0.0);
    EXPECT_EQ(state(source), AL_STOPPED);
}

TEST_F(SoundEngineTest, StopSilencesAndLoopRepeats) {
    int id = load("tone.wav");
    ALuint once = engine->playSound(id, 0, 1.0f, 0.0f, 1.0f, false);
    // Only 2000 of the 8820 frames are consumed. The 4000 rendered after the stop would still fall
    // inside the sound, so their silence can only come from stopSound.
    render(2000);
    engine->stopSound(once);
    EXPECT_EQ(render(4000).energy(), 0.0);

    ALuint looped = engine->playSound(id, 0, 1.0f, 0.0f, 1.0f, true);
    Rendered out = render(kRate / 2);
    // Past two and a half lengths of the sound it still plays.
    EXPECT_GT(out.energy(kRate * 45 / 100, kRate / 2), 10.0);
    EXPECT_EQ(state(looped), AL_PLAYING);
    engine->stopSound(looped);
    EXPECT_EQ(render(2000).energy(), 0.0);
}

TEST_F(SoundEngineTest, PanAndGainMoveChannelEnergy) {
    int id = load("tone.wav");
    struct Case {
        float pan, gain;
    };
    // Left and right energy for each case. The checks below pick entries by position, so the order
    // of the cases matters: centre, left, right, half gain.
    std::vector<std::pair<double, double>> measured;
    for (Case c : {Case{0, 1}, Case{-1, 1}, Case{1, 1}, Case{0, 0.5f}}) {
        ALuint s = engine->playSound(id, 0, 1.0f, c.pan, c.gain, false);
        ASSERT_LT(s, kCDSoundRefused);
        Rendered out = render(4096);
        measured.emplace_back(out.energy(0, 0, 4096), out.energy(1, 0, 4096));
        // Without this the earlier tone would still be playing and add to the next measurement.
        engine->stopAllSounds();
    }
    auto [cl, cr] = measured[0];
    EXPECT_NEAR(cl / cr, 1.0, 0.01);
    EXPECT_EQ(measured[1].second, 0.0);
    // A hard pan does more than mute the far side: the near side gets louder than it was at
    // centre.
    EXPECT_GT(measured[1].first, cl);
    EXPECT_EQ(measured[2].first, 0.0);
    EXPECT_GT(measured[2].second, cr);
    // Half the amplitude is a quarter of the energy.
    EXPECT_NEAR((measured[3].first + measured[3].second) / (cl + cr), 0.25, 0.01);

    // The master gain scales the mix just as a source's own gain does, so 0.5 again leaves a
    // quarter of the centred full-gain energy.
    engine->setMasterGain(0.5f);
    engine->playSound(id, 0, 1.0f, 0.0f, 1.0f, false);
    EXPECT_NEAR(render(4096).energy() / (cl + cr), 0.25, 0.01);
}

TEST_F(SoundEngineTest, SourcesRotateWithPeriod32AndTheNextCutsOff) {
    int id = load("tone.wav", {.seconds = 0.3});
    std::vector<ALuint> names;
    for (int i = 0; i < 33; ++i) {
        // Looping keeps every source busy, so none becomes free by finishing and the 33rd play has
        // to take over one still in use.
        names.push_back(engine->playSound(id, 0, 1.0f, 0.0f, 1.0f, true));
    }
    EXPECT_EQ(std::set<ALuint>(names.begin(), names.begin() + 32).size(), 32u);
    EXPECT_EQ(names[32], names[0]);
    EXPECT_EQ(engine->sourceTotal(), 32);
    // This 34th play takes the second source, which shows the rotation carries on from where it
    // was instead of restarting.
    EXPECT_EQ(engine->playSound(id, 0, 1.0f, 0.0f, 1.0f, true), names[1]);
}

TEST_F(SoundEngineTest, NonInterruptibleGroupWithAllSourcesPlayingHasNoSource) {
    int id = load("tone.wav");
    // The two groups share out all 32 sources, and group 0 is small enough to fill with two plays.
    engine->defineSourceGroups(std::vector<int>{2, 30});
    ASSERT_EQ(engine->sourceGroupTotal(), 2u);
    engine->setSourceGroupNonInterruptible(0, true);
    ALuint a = engine->playSound(id, 0, 1, 0, 1, true);
    ALuint b = engine->playSound(id, 0, 1, 0, 1, true);
    EXPECT_NE(a, b);
    // An ordinary group would cut off its oldest sound here. A non-interruptible one gives nothing
    // up and reports that it has no source.
    EXPECT_EQ(engine->playSound(id, 0, 1, 0, 1, true), kCDNoSourceAvailable);
    // The other group is unaffected, and a stopped source is free again.
    EXPECT_LT(engine->playSound(id, 1, 1, 0, 1, false), kCDSoundRefused);
    engine->stopSound(a);
    // Source b is still looping, so a is the only one the group can hand out.
    EXPECT_EQ(engine->playSound(id, 0, 1, 0, 1, true), a);
    // Group 7 was never defined, which is a refusal and not the same answer as a group whose
    // sources are all busy.
    EXPECT_EQ(engine->playSound(id, 7, 1, 0, 1, true), kCDSoundRefused);
}

TEST_F(SoundEngineTest, ReservedSourceIsSkippedUntilReleased) {
    int id = load("tone.wav");
    CDSoundSource* reserved = engine->soundSourceForSound(id, 0);
    ASSERT_NE(reserved, nullptr);
    // The test takes its own reference, because the source stays reserved only as long as the
    // object lives.
    reserved->retain();
    std::set<ALuint> seen;
    // 64 plays are two full turns through 32 sources, so the reserved one would have come up if it
    // were not skipped.
    for (int i = 0; i < 64; ++i) {
        seen.insert(engine->playSound(id, 0, 1, 0, 1, false));
    }
    EXPECT_EQ(seen.size(), 31u);
    EXPECT_EQ(seen.count(reserved->sourceId()), 0u);
    // The name is copied out first, since the object may be gone after the release and the pool's
    // pop.
    ALuint name = reserved->sourceId();
    reserved->release();
    // The autorelease pool still holds a reference after the release above. Popping it drops the
    // last one and gives the source back to the rotation.
    engine::CCPoolManager::sharedPoolManager()->pop();
    seen.clear();
    for (int i = 0; i < 32; ++i) {
        seen.insert(engine->playSound(id, 0, 1, 0, 1, false));
    }
    EXPECT_EQ(seen.count(name), 1u);
}

TEST_F(SoundEngineTest, BufferTableGrowsBySixteens) {
    std::string file = tone("t.wav");
    EXPECT_EQ(engine->bufferTotal(), 64);
    // Valid ids in a table of 64 run from 0 to 63, so id 64 is the first that makes it grow.
    EXPECT_TRUE(engine->loadBuffer(64, file));
    EXPECT_EQ(engine->bufferTotal(), 80);
    // Growth goes in steps of 16 until the id fits: 80, 96, then 112 for id 100.
    EXPECT_TRUE(engine->loadBuffer(100, file));
    EXPECT_EQ(engine->bufferTotal(), 112);
    EXPECT_FALSE(engine->loadBuffer(-1, file));

    // A second engine has its own table starting at 64. Id 80 does not fit in 80 entries, so that
    // table ends at 96.
    CDSoundEngine* other = new CDSoundEngine();
    EXPECT_TRUE(other->loadBuffer(80, file));
    EXPECT_EQ(other->bufferTotal(), 96);
    EXPECT_LT(other->playSound(80, 0, 1, 0, 1, false), kCDSoundRefused);
    other->release();
}

// An effect whose PCM passes audio.effect_max_bytes is refused before it is
// decoded: one log line, a failed buffer, a false load, a refused play.
TEST_F(SoundEngineTest, AnEffectPastTheDecodedSizeLimitIsRefusedWithOneLine) {
    constexpr int flac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    struct Case {
        const char* name;
        ToneSpec spec;
        const char* limit; // null: the default
        bool loads;
    };
    // The limit is inclusive: 8820 bytes pass a limit of 8820 and fail one of 8819. These exact
    // rows use WAV and FLAC, which keep the frame count; the lossy rows use a limit far below the
    // decoded size, so padding at the edges cannot change the outcome.
    const Case cases[] = {
        // 0.1 s mono: 8,820 bytes.
        {"at.wav", {.seconds = 0.1}, "8820", true},
        {"past.wav", {.seconds = 0.1}, "8819", false},
        {"at.flac", {.seconds = 0.1, .format = flac}, "8820", true},
        {"past.flac", {.seconds = 0.1, .format = flac}, "8819", false},
        {"past.ogg", {.seconds = 0.1, .format = SF_FORMAT_OGG | SF_FORMAT_VORBIS}, "4096", false},
        {"past.mp3", {.seconds = 0.1, .format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}, "4096", false},
        {"past.caf", {.seconds = 0.1, .format = SF_FORMAT_CAF | SF_FORMAT_PCM_16}, "4096", false},
        // Two minutes of stereo silence pack into a few kilobytes and would
        // decode to 21 MB: past the default 16 MiB.
        {"silence.flac", {.seconds = 120, .channels = 2, .format = flac, .amplitude = 0}, nullptr, false},
        {"short.flac", {.seconds = 1, .channels = 2, .format = flac}, nullptr, true},
    };
    // Each case gets its own id, so the buffer state checked is the one this load produced.
    int soundId = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are shared, so a limit from the previous row would otherwise carry over into
        // the rows that rely on the default.
        engine::Settings::shared().reset();
        if (c.limit != nullptr) {
            engine::Settings::shared().set("audio.effect_max_bytes", c.limit);
        }
        const std::string file = tone(c.name, c.spec);
        bool loaded = true;
        // Only the load is captured, so whatever generating the file prints cannot disturb the
        // exact comparison of the log.
        const std::string log = engine::test::captureStdout([&] { loaded = engine->loadBuffer(soundId, file); });
        EXPECT_EQ(loaded, c.loads);
        if (c.loads) {
            EXPECT_EQ(log, "");
            EXPECT_EQ(engine->bufferState(soundId), kCDBufferLoaded);
        } else {
            EXPECT_EQ(log, "Engine: audio: " + file + " decodes to more than " + (c.limit ? c.limit : "16777216") +
                               " bytes (the audio.effect_max_bytes setting); the effect is not loaded\n");
            EXPECT_EQ(engine->bufferState(soundId), kCDBufferFailed);
            EXPECT_EQ(engine->playSound(soundId, 0, 1, 0, 1, false), kCDSoundRefused);
        }
        ++soundId;
    }
    engine::Settings::shared().reset();
}

TEST_F(SoundEngineTest, DurationBySizeRateAndFormat) {
    // 176400 bytes, reused for every format. Duration is bytes over rate times frame size: 4 bytes
    // a frame give 1 s, 2 give 2 s and 1 gives 4 s.
    std::vector<char> pcm(44100 * 4);
    struct Case {
        ALenum format;
        float seconds;
    };
    for (Case c : {Case{AL_FORMAT_STEREO16, 1.0f}, Case{AL_FORMAT_MONO16, 2.0f}, Case{AL_FORMAT_STEREO8, 2.0f},
                   Case{AL_FORMAT_MONO8, 4.0f}}) {
        ASSERT_TRUE(engine->loadBufferFromData(3, pcm.data(), c.format, 44100 * 4, 44100));
        EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(3), c.seconds) << c.format;
        EXPECT_EQ(engine->bufferFrequencyInHertz(3), 44100);
    }
    // Id 4 is within the table but empty, and 1000 lies beyond it. Both report -1, which cannot be
    // mistaken for a real duration.
    EXPECT_EQ(engine->bufferDurationInSeconds(4), -1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(4), -1);
    EXPECT_EQ(engine->bufferDurationInSeconds(1000), -1.0f);
    EXPECT_FALSE(engine->loadBufferFromData(5, nullptr, AL_FORMAT_MONO16, 0, 44100));
    EXPECT_EQ(engine->bufferState(5), kCDBufferFailed);
    EXPECT_EQ(engine->playSound(5, 0, 1, 0, 1, false), kCDSoundRefused);
}

TEST_F(SoundEngineTest, MuteKeepsTheGainSetMeanwhile) {
    engine->setMute(true);
    // Muting must not show in the reported gain; only the listener's gain in OpenAL drops to 0.
    EXPECT_EQ(engine->masterGain(), 1.0f);
    engine->setMasterGain(0.4f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.4f);
    float listener = -1;
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(listener, 0.0f);
    engine->setMute(false);
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_FLOAT_EQ(listener, 0.4f);

    engine->setMasterGain(0.3f);
    engine->setMute(true);
    // Muting twice must not save the silenced 0 as the gain to restore, or the 0.3 would be lost
    // when unmuting.
    engine->setMute(true);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.3f);
}

TEST_F(SoundEngineTest, MutedEngineIsSilentAndDisabledRefuses) {
    int id = load("tone.wav");
    engine->setMute(true);
    engine->playSound(id, 0, 1, 0, 1, false);
    EXPECT_EQ(render(2048).energy(), 0.0);
    engine->setMute(false);

    ALuint s = engine->playSound(id, 0, 1, 0, 1, true);
    // Disabling stops what is playing as well as refusing new plays, and enabling again lets plays
    // through.
    engine->setEnabled(false);
    EXPECT_EQ(state(s), AL_STOPPED);
    EXPECT_EQ(engine->playSound(id, 0, 1, 0, 1, true), kCDSoundRefused);
    engine->setEnabled(true);
    EXPECT_LT(engine->playSound(id, 0, 1, 0, 1, true), kCDSoundRefused);
}

TEST_F(SoundEngineTest, UnloadingAPlayingBufferStopsItsSource) {
    int id = load("tone.wav");
    ALuint s = engine->playSound(id, 0, 1, 0, 1, true);
    render(1024);
    // OpenAL will not delete a buffer that is attached to a source, so the source has to be
    // stopped and detached first.
    EXPECT_TRUE(engine->unloadBuffer(id));
    EXPECT_EQ(state(s), AL_STOPPED);
    EXPECT_EQ(engine->bufferState(id), kCDBufferEmpty);
    EXPECT_EQ(render(2048).energy(), 0.0);
    EXPECT_EQ(engine->playSound(id, 0, 1, 0, 1, true), kCDSoundRefused);
    // The table holds ids 0 to 63, so 64 is out of range and there is nothing to unload.
    EXPECT_FALSE(engine->unloadBuffer(64));
    // Loading over a loaded entry unloads it first.
    load("a.wav", {}, 2);
    load("b.wav", {.seconds = 0.1}, 2);
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(2), 0.1f);
}

TEST_F(SoundEngineTest, PauseResumeAndResumeOfAStoppedSource) {
    int id = load("tone.wav");
    ALuint s = engine->playSound(id, 0, 1, 0, 1, true);
    engine->pauseSound(s);
    EXPECT_EQ(render(1024).energy(), 0.0);
    engine->resumeSound(s);
    EXPECT_GT(render(1024).energy(), 1.0);
    engine->stopSound(s);
    // A plain OpenAL play call would restart a stopped source from the beginning, so resuming must
    // act on paused sources only.
    engine->resumeSound(s);
    EXPECT_EQ(state(s), AL_STOPPED);
    engine->pauseAllSounds();
    engine->resumeAllSounds();
    EXPECT_EQ(state(s), AL_STOPPED);
}

TEST_F(SoundEngineTest, EnabledFlagOfAGroupStopsItAndRefusesPlays) {
    int id = load("tone.wav");
    ALuint s = engine->playSound(id, 0, 1, 0, 1, true);
    // True is the blocking value of this flag: it stops the group's sources and refuses new plays
    // until it is set back to false.
    engine->setSourceGroupEnabled(0, true);
    EXPECT_TRUE(engine->sourceGroupEnabled(0));
    EXPECT_EQ(state(s), AL_STOPPED);
    EXPECT_EQ(engine->playSound(id, 0, 1, 0, 1, true), kCDSoundRefused);
    engine->setSourceGroupEnabled(0, false);
    EXPECT_LT(engine->playSound(id, 0, 1, 0, 1, true), kCDSoundRefused);
    // An undefined group reads as false, and setting its flag must be harmless.
    EXPECT_FALSE(engine->sourceGroupEnabled(9));
    engine->setSourceGroupEnabled(9, true);
}

// Group counts beyond the generated sources, or below zero, are caller errors;
// they must not reach outside the source table.
TEST_F(SoundEngineTest, OverlargeOrNegativeGroupDefinitionsStayInTheTable) {
    int id = load("tone.wav");
    // The first group is cut down to the 32 sources there are, the negative count gives an empty
    // group, and nothing is left for the third.
    engine->defineSourceGroups(std::vector<int>{40, -3, 5});
    std::set<ALuint> seen;
    for (int i = 0; i < 80; ++i) {
        seen.insert(engine->playSound(id, 0, 1, 0, 1, false));
    }
    EXPECT_EQ(seen.size(), 32u);
    // Groups 1 and 2 exist but are empty, so they report no source. After the empty definition
    // below, group 0 does not exist at all and the play is refused.
    EXPECT_EQ(engine->playSound(id, 1, 1, 0, 1, false), kCDNoSourceAvailable);
    EXPECT_EQ(engine->playSound(id, 2, 1, 0, 1, false), kCDNoSourceAvailable);
    engine->stopSourceGroup(0);
    engine->stopSourceGroup(2);
    engine->defineSourceGroups(std::vector<int>{});
    EXPECT_EQ(engine->playSound(id, 0, 1, 0, 1, false), kCDSoundRefused);
}

TEST_F(SoundEngineTest, PlayWithoutCurrentContextPostsBadContext) {
    int id = load("tone.wav");
    int posted = 0;
    CDNotificationCenter::shared().addObserver(this, kCDN_BadAlContext, [&] { ++posted; });
    alcMakeContextCurrent(nullptr);
    EXPECT_EQ(engine->playSound(id, 0, 1, 0, 1, false), kCDNoSourceAvailable);
    EXPECT_EQ(posted, 1);
    // The context has to be current again before the engine is torn down, since its OpenAL calls
    // act on the current one.
    alcMakeContextCurrent(engine->openALContext());
    // The observer captures a local counter by reference, so it must be removed before the test
    // returns.
    CDNotificationCenter::shared().removeObserver(this);
}

TEST_F(SoundEngineTest, AsynchronousLoaderLoadsInOrderAndReports) {
    // Id 70 lies beyond the initial 64 entries, so the table has to grow to 80 during the
    // asynchronous load.
    std::vector<CDBufferLoadRequest*> requests{new CDBufferLoadRequest(1, tone("a.wav")),
                                               new CDBufferLoadRequest(70, tone("b.wav"))};
    // Atomic because the notification may arrive on a thread other than the one polling here.
    std::atomic<int> done{0};
    CDNotificationCenter::shared().addObserver(this, kCDN_AsynchLoadComplete, [&] { ++done; });
    engine->loadBuffersAsynchronously(requests);
    for (auto* r : requests) {
        // The test gives up its references while loading may still be under way, so the loader has
        // to hold its own.
        r->release();
    }
    // Waits for both signals, since full progress and the completion notice need not appear at the
    // same moment. The 10000 rounds of at least 1 ms keep a stuck loader from hanging the test.
    for (int i = 0; i < 10000 && (engine->asynchLoadProgress() < 1.0f || done.load() == 0); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(engine->asynchLoadProgress(), 1.0f);
    EXPECT_EQ(done.load(), 1);
    EXPECT_TRUE(engine->validateBufferId(1));
    EXPECT_TRUE(engine->validateBufferId(70));
    EXPECT_EQ(engine->bufferTotal(), 80);
    CDNotificationCenter::shared().removeObserver(this);
}

} // namespace

// Engines that cannot reach a device refuse everything without harm.
class SoundEngineNoDeviceTest : public AudioTest {};

TEST_F(SoundEngineNoDeviceTest, NoDeviceOrNoContextMeansNotFunctioning) {
    std::string file = tone("t.wav");
    std::vector<CDDeviceOpener> openers(2);
    // The first opener yields no device at all; the second yields a device on which creating the
    // context fails.
    openers[0].open = [] { return static_cast<ALCdevice*>(nullptr); };
    // A loopback device refuses a context without its format attributes.
    openers[1].open = [] {
        auto open =
            reinterpret_cast<ALCdevice* (*)(const ALCchar*)>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        return open(nullptr);
    };
    for (auto& opener : openers) {
        // The opener has to be in place before the engine is constructed, because that is when the
        // device is opened.
        CDSoundEngine::setDeviceOpener(opener);
        auto* engine = new CDSoundEngine();
        EXPECT_FALSE(engine->functioning());
        EXPECT_FALSE(engine->getGainWorks());
        EXPECT_EQ(engine->sourceTotal(), 0);
        EXPECT_FALSE(engine->loadBuffer(0, file));
        EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kCDSoundRefused);
        EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
        // With no sources and no context, each control call must return without effect, even for a
        // name the engine never handed out.
        engine->stopSound(1);
        engine->pauseSound(1);
        engine->resumeSound(1);
        engine->stopAllSounds();
        engine->pauseAllSounds();
        engine->resumeAllSounds();
        engine->stopSourceGroup(0);
        engine->setMasterGain(0.5f);
        // The gain is remembered as a value even though there is no listener to apply it to.
        EXPECT_EQ(engine->masterGain(), 0.5f);
        engine->setMute(true);
        engine->setMute(false);
        engine->setEnabled(false);
        EXPECT_FALSE(engine->unloadBuffer(0));
        engine->release();
    }
}

} // namespace audio::test

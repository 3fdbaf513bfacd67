// The facade and the platform engine object behind it: effect ids, volumes,
// the buffer manager's id table, teardown and restart, and a process with no
// audio device at all.
#include "AudioTestSupport.h"

#include "SimpleAudioEngine.h"
#include "linux/CDAudioManager.h"
#include "linux/CDBufferManager.h"
#include "linux/CDConfig.h"
#include "linux/CDSoundEngine.h"
#include "linux/CDSoundSource.h"
#include "linux/SimpleAudioEngine.h"

#include "ccTypeInfo.h"
#include "platform/CCFileUtils.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>
#include <typeinfo>

#include <unistd.h>

namespace audio::test {
namespace {

// Each test starts with the facade alone; the platform engine behind it comes into being with the
// first call that needs it. Its statics reach past the facade to check what a facade call did to
// buffers and sources.
class FacadeTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        facade = SimpleAudioEngine::sharedEngine();
    }
    // The file utilities are purged last, so a search path added by one test does not resolve
    // names in the next.
    void TearDown() override {
        AudioTest::TearDown();
        engine::CCFileUtils::purgeFileUtils();
    }
    CDBufferManager* buffers() { return platform::SimpleAudioEngine::bufferManager(); }
    // The false asks for a lookup without a reservation: a path that is not loaded answers -1 and
    // takes no id. The id tests depend on this, since a lookup that reserved ids would shift the
    // numbers they expect.
    int idOf(const std::string& p) { return buffers()->bufferForFile(p, false); }
    SimpleAudioEngine* facade = nullptr;
};

TEST_F(FacadeTest, TypeIdIsTheHashOfTheMangledName) {
    // In the mangled name 5 and 17 are the lengths of "audio" and "SimpleAudioEngine". Renaming
    // either one changes the string and with it the type id.
    EXPECT_STREQ(typeid(SimpleAudioEngine).name(), "N5audio17SimpleAudioEngineE");
    EXPECT_EQ(facade->getClassTypeInfo(), engine::getHashCodeByString("N5audio17SimpleAudioEngineE"));
    // The hash starts from zero, upper-cases each character, multiplies by the prime and then
    // xors. For "ab" the first round leaves 'A' and the second gives 'A' x prime ^ 'B'.
    EXPECT_EQ(typeNameHash("ab"), (('A' * 16777619u) ^ 'B'));
    EXPECT_EQ(SimpleAudioEngine::sharedEngine(), facade);
    EXPECT_EQ(platform::SimpleAudioEngine::existingEngine(), nullptr) << "the facade alone creates no audio stack";
}

TEST_F(FacadeTest, VolumesAreClamped) {
    struct Case {
        float given, kept;
    };
    // NaN compares false with both bounds, so a clamp can let it through if its comparisons are
    // written the wrong way round; here it must end as silence. The infinities land on the bound
    // of their sign.
    const Case cases[] = {{1.5f, 1.0f},
                          {1.0f, 1.0f},
                          {0.25f, 0.25f},
                          {-0.2f, 0.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          {std::numeric_limits<float>::infinity(), 1.0f},
                          {-std::numeric_limits<float>::infinity(), 0.0f}};
    for (const Case& c : cases) {
        facade->setBackgroundMusicVolume(c.given);
        EXPECT_EQ(facade->getBackgroundMusicVolume(), c.kept) << c.given;
        facade->setEffectsVolume(c.given);
        // The music volume must come back exactly, the effects volume just within float rounding.
        EXPECT_FLOAT_EQ(facade->getEffectsVolume(), c.kept) << c.given;
    }
    // The platform engine object takes values unclamped.
    platform::SimpleAudioEngine::sharedEngine()->setBackgroundMusicVolume(1.5f);
    // The clamp sits in the facade's setter: its getter hands back whatever the platform engine
    // holds, even 1.5.
    EXPECT_EQ(facade->getBackgroundMusicVolume(), 1.5f);
}

TEST_F(FacadeTest, EffectPlaysStopsLoopsAndPauses) {
    std::string fx = tone("fx.wav");
    unsigned int id = facade->playEffect(fx.c_str());
    // A playing sound's id is below kCDSoundRefused, so a less-than check is enough to tell a
    // started effect from a refused one.
    ASSERT_LT(id, kCDSoundRefused);
    Rendered out = render(kRate * 3 / 10);
    EXPECT_GT(out.energy(0, 8000), 100.0);
    // At 44100 frames a second 8820 frames are 0.2 s. The 0.3 s render therefore runs past the end
    // of the tone, and the end can be measured within 64 frames.
    EXPECT_NEAR(static_cast<double>(out.endOfSound()), 8820.0, 64.0);

    unsigned int looped = facade->playEffect(fx.c_str(), true);
    EXPECT_NE(looped, id) << "the next source in rotation";
    // Half a second is rendered but just the stretch from 0.45 s to 0.5 s is measured. A single
    // pass of the 0.2 s tone would be silent by then, so energy there proves the loop.
    EXPECT_GT(render(kRate / 2).energy(kRate * 45 / 100, kRate / 2), 1.0);
    facade->pauseAllEffects();
    EXPECT_EQ(render(2048).energy(), 0.0);
    facade->resumeEffect(looped);
    EXPECT_GT(render(2048).energy(), 1.0);
    facade->pauseEffect(looped);
    // Resuming all also wakes an effect that was paused on its own, not just those stopped by
    // pauseAllEffects.
    facade->resumeAllEffects();
    EXPECT_GT(render(2048).energy(), 1.0);
    facade->stopEffect(looped);
    EXPECT_EQ(render(2048).energy(), 0.0);
    facade->playEffect(fx.c_str(), true);
    facade->stopAllEffects();
    EXPECT_EQ(render(2048).energy(), 0.0);

    // The volume is set before the play, so the new effect has to pick up the value already in
    // force.
    facade->setEffectsVolume(0.0f);
    facade->playEffect(fx.c_str());
    EXPECT_EQ(render(2048).energy(), 0.0);
}

TEST_F(FacadeTest, SameFileLoadsOnceAndTwoSpellingsLoadTwice) {
    std::string fx = tone("fx.wav");
    unsigned int a = facade->playEffect(fx.c_str());
    // Both plays share one buffer but run on different sources, and the returned id follows the
    // source.
    unsigned int b = facade->playEffect(fx.c_str());
    EXPECT_NE(a, b);
    EXPECT_EQ(buffers()->loadedCount(), 1u);
    // The "/./" spelling names the same file on disk, but buffers are kept by the path string as
    // given, so it costs a second buffer and a second id.
    std::string other = m_dir + "/./fx.wav";
    facade->preloadEffect(other.c_str());
    EXPECT_EQ(buffers()->loadedCount(), 2u);
    EXPECT_EQ(idOf(fx), 0);
    EXPECT_EQ(idOf(other), 1);
}

TEST_F(FacadeTest, FreedIdsAreHandedOutFirst) {
    std::string a = tone("a.wav"), b = tone("b.wav"), c = tone("c.wav"), d = tone("d.wav");
    facade->preloadEffect(a.c_str());
    facade->preloadEffect(b.c_str());
    EXPECT_EQ(idOf(a), 0);
    EXPECT_EQ(idOf(b), 1);
    // Unloading a frees id 0 while b keeps 1. The next load, c, fills the gap, and d, finding no
    // freed id left, gets the new id 2.
    facade->unloadEffect(a.c_str());
    EXPECT_EQ(idOf(a), -1);
    facade->preloadEffect(c.c_str());
    facade->preloadEffect(d.c_str());
    EXPECT_EQ(idOf(c), 0);
    EXPECT_EQ(idOf(d), 2);
    // Unloading a path that was not loaded must leave the table alone: b, c and d still make
    // three.
    facade->unloadEffect(path("never.wav").c_str());
    EXPECT_EQ(buffers()->loadedCount(), 3u);
}

TEST_F(FacadeTest, MissingOrBadFileIsRefusedAndItsIdReused) {
    // The result is written out as a number instead of the constant, so the value callers receive
    // is pinned too. A missing file, a three-channel file, null and an empty name all give the
    // same one.
    EXPECT_EQ(facade->playEffect(path("missing.wav").c_str()), 267312043u);
    EXPECT_EQ(facade->playEffect(tone("three.wav", {.channels = 3}).c_str()), 267312043u);
    EXPECT_EQ(facade->playEffect(nullptr), 267312043u);
    EXPECT_EQ(facade->playEffect(""), 267312043u);
    facade->preloadEffect(path("missing.ogg").c_str());
    EXPECT_EQ(buffers()->loadedCount(), 0u);
    // A failed load gives its id back but leaves the failed state on it, so id 0 still shows the
    // last attempt until another load takes it.
    EXPECT_EQ(platform::SimpleAudioEngine::soundEngine()->bufferState(0), kCDBufferFailed);
    std::string good = tone("good.wav");
    facade->preloadEffect(good.c_str());
    EXPECT_EQ(idOf(good), 0) << "the id tried last is handed out again";
    // With no music loaded, pause and resume have nothing to act on, and a null name nothing to
    // load; these calls just have to return.
    facade->playBackgroundMusic(path("missing.mp3").c_str(), true);
    EXPECT_FALSE(facade->isBackgroundMusicPlaying());
    facade->pauseBackgroundMusic();
    facade->resumeBackgroundMusic();
    facade->preloadBackgroundMusic(nullptr);
}

TEST_F(FacadeTest, UnloadWhilePlayingStopsTheEffect) {
    std::string fx = tone("fx.wav");
    facade->playEffect(fx.c_str(), true);
    // Some frames are mixed first, so that the effect is really sounding when its buffer goes
    // away.
    render(1024);
    // OpenAL refuses to delete a buffer that is still attached to a source, so unloading has to
    // stop and detach the looping source first.
    facade->unloadEffect(fx.c_str());
    EXPECT_EQ(render(2048).energy(), 0.0);
    EXPECT_LT(facade->playEffect(fx.c_str()), kCDSoundRefused) << "loaded again on demand";
}

TEST_F(FacadeTest, RelativeNamesResolveThroughTheFileUtilities) {
    tone("hit.wav");
    engine::CCFileUtils::sharedFileUtils()->addSearchPath((m_dir + "/").c_str());
    EXPECT_LT(facade->playEffect("hit.wav"), kCDSoundRefused);
    // The name is resolved before the table is searched. A play by relative name and a later call
    // with the full path therefore meet in one buffer.
    EXPECT_EQ(idOf(path("hit.wav")), 0) << "kept under the full path";
    tone("song.wav", {.seconds = 0.3});
    facade->playBackgroundMusic("song.wav");
    EXPECT_TRUE(facade->isBackgroundMusicPlaying());
}

TEST_F(FacadeTest, MusicThroughTheFacade) {
    std::string song = tone("song.wav", {.seconds = 0.3, .frequency = 440});
    facade->preloadBackgroundMusic(song.c_str());
    EXPECT_FALSE(facade->isBackgroundMusicPlaying());
    // After a preload there is music ready to play although none is playing yet; the two queries
    // must not be confused.
    EXPECT_TRUE(facade->willPlayBackgroundMusic());
    facade->playBackgroundMusic(song.c_str(), true);
    EXPECT_TRUE(facade->isBackgroundMusicPlaying());
    facade->pauseBackgroundMusic();
    EXPECT_FALSE(facade->isBackgroundMusicPlaying());
    facade->resumeBackgroundMusic();
    EXPECT_TRUE(facade->isBackgroundMusicPlaying());
    facade->rewindBackgroundMusic();
    // The stop is tried with both values of its argument and a fresh play in between; either way
    // the music must report that it is not playing.
    facade->stopBackgroundMusic(true);
    EXPECT_FALSE(facade->isBackgroundMusicPlaying());
    facade->playBackgroundMusic(song.c_str(), false);
    facade->stopBackgroundMusic(false);
    EXPECT_FALSE(facade->isBackgroundMusicPlaying());
}

TEST_F(FacadeTest, MuteAndEnableGoToTheManagerOnChange) {
    auto* platformEngine = platform::SimpleAudioEngine::sharedEngine();
    CDAudioManager* manager = platform::SimpleAudioEngine::audioManager();
    platformEngine->setMute(true);
    EXPECT_TRUE(manager->mute());
    // The manager is changed behind the engine's back. The engine still remembers true, so its
    // next setMute(true) counts as no change and the manager stays unmuted. Code that drives the
    // manager directly gets out of step in this way.
    manager->setMute(false);
    platformEngine->setMute(true);
    EXPECT_FALSE(manager->mute()) << "an unchanged value is not passed on";
    // This brings the remembered value back in line with the manager before the enabled flag is
    // tried.
    platformEngine->setMute(false);
    platformEngine->setEnabled(false);
    EXPECT_FALSE(manager->enabled());
    EXPECT_EQ(facade->playEffect(tone("fx.wav").c_str()), kCDSoundRefused);
    platformEngine->setEnabled(true);
    EXPECT_LT(facade->playEffect(tone("fx.wav").c_str()), kCDSoundRefused);
}

TEST_F(FacadeTest, SoundSourceForFile) {
    auto* platformEngine = platform::SimpleAudioEngine::sharedEngine();
    CDSoundSource* source = platformEngine->soundSourceForFile(tone("fx.wav"));
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->play());
    EXPECT_GT(render(1024).energy(), 1.0);
    // A file that cannot be loaded yields null, so callers must check the result before they play
    // it.
    EXPECT_EQ(platformEngine->soundSourceForFile(path("missing.wav")), nullptr);
}

TEST_F(FacadeTest, EndTearsDownAndTheNextCallBuildsAnew) {
    std::string fx = tone("fx.wav");
    std::string song = tone("song.wav", {.seconds = 0.3});
    // A looping effect and looping music are both sounding when the engine ends, so teardown has
    // to cope with active sources.
    facade->playEffect(fx.c_str(), true);
    facade->playBackgroundMusic(song.c_str(), true);
    // A source held across the end must not reach the old engine.
    CDSoundSource* held = platform::SimpleAudioEngine::sharedEngine()->soundSourceForFile(fx);
    ASSERT_NE(held, nullptr);
    // The extra reference keeps the source object alive past the engine; its play must then answer
    // false.
    held->retain();
    SimpleAudioEngine::end();
    EXPECT_EQ(platform::SimpleAudioEngine::existingEngine(), nullptr);
    EXPECT_EQ(CDAudioManager::existingManager(), nullptr);
    EXPECT_FALSE(held->play());
    held->release();

    // The facade is fetched again instead of being kept across end.
    facade = SimpleAudioEngine::sharedEngine();
    EXPECT_LT(facade->playEffect(fx.c_str()), kCDSoundRefused);
    // Id 0 and a count of one show that the new engine starts with an empty table: neither the old
    // buffer nor its id was carried over.
    EXPECT_EQ(idOf(fx), 0);
    EXPECT_EQ(buffers()->loadedCount(), 1u);
    EXPECT_GT(render(1024).energy(), 1.0);
    // The second end finds nothing left to tear down and must do nothing.
    SimpleAudioEngine::end();
    SimpleAudioEngine::end();
}

TEST_F(FacadeTest, SecondPlatformEngineIsAProgrammingError) {
    // The threadsafe style starts the child from the top of the test, so this call also creates
    // the first instance there, which the failing allocation needs.
    platform::SimpleAudioEngine::sharedEngine();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The message is matched against stderr, so the child points stdout there to have output from
    // either stream seen. It dies before TearDown runs and so removes its own directory first.
    EXPECT_DEATH(
        {
            std::error_code ec;
            std::filesystem::remove_all(m_dir, ec);
            dup2(2, 1);
            new platform::SimpleAudioEngine();
        },
        "Assert failed: Attempted to allocate a second instance of a singleton");
}

// With OpenAL Soft told to use no backend, the default device does not open:
// every call must still answer, as a device-less machine would.
TEST_F(FacadeTest, NoAudioDeviceHarmsNothing) {
    std::string fx = tone("fx.wav");
    std::string song = tone("song.wav", {.seconds = 0.3});
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Failed expectations in a child process would not show up in the parent, so the checks are
    // gathered in ok and reported as exit status 0 or 3. The driver setting has to come before the
    // first engine call, and it stays inside the child. Volumes are still remembered without a
    // device, and an engine can be ended and started again. std::exit skips TearDown, hence the
    // removal by hand.
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "none", 1);
            CDSoundEngine::resetDeviceOpener();
            SimpleAudioEngine* a = SimpleAudioEngine::sharedEngine();
            bool ok = !platform::SimpleAudioEngine::sharedEngine()->soundEngine()->functioning();
            ok = ok && a->playEffect(fx.c_str(), true) == kCDSoundRefused;
            a->preloadEffect(fx.c_str());
            a->unloadEffect(fx.c_str());
            a->stopEffect(1);
            a->pauseEffect(1);
            a->resumeEffect(1);
            a->pauseAllEffects();
            a->resumeAllEffects();
            a->stopAllEffects();
            a->setEffectsVolume(0.5f);
            ok = ok && a->getEffectsVolume() == 0.5f;
            a->preloadBackgroundMusic(song.c_str());
            a->playBackgroundMusic(song.c_str(), true);
            ok = ok && !a->isBackgroundMusicPlaying();
            a->pauseBackgroundMusic();
            a->resumeBackgroundMusic();
            a->rewindBackgroundMusic();
            a->stopBackgroundMusic();
            a->setBackgroundMusicVolume(0.5f);
            ok = ok && a->getBackgroundMusicVolume() == 0.5f;
            ok = ok && platform::SimpleAudioEngine::sharedEngine()->soundSourceForFile(fx) == nullptr;
            CDAudioManager::pump();
            SimpleAudioEngine::end();
            SimpleAudioEngine::sharedEngine()->playEffect(fx.c_str());
            SimpleAudioEngine::end();
            std::error_code ec;
            std::filesystem::remove_all(m_dir, ec);
            std::exit(ok ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace audio::test

namespace audio::test {
namespace {

// The default device path end to end: OpenAL Soft's wave backend writes what
// it mixes (in real time) to a file, which is then read back.
TEST_F(FacadeTest, DefaultDeviceThroughTheWaveBackend) {
    // The child process runs this test again from its start, with a directory
    // of its own: the parent's paths reach it through the environment.
    setenv("VELMO_TEST_AUDIO_DIR", m_dir.c_str(), 0);
    // The setenv above does not overwrite. In the parent it stores m_dir; in the child the
    // inherited value stays, so shared names the parent's directory in both processes.
    std::string shared = getenv("VELMO_TEST_AUDIO_DIR");
    std::string fx = shared + "/fx.wav";
    std::string out = shared + "/out.wav";
    std::string conf = shared + "/alsoft.conf";
    // True in the parent alone: the child has another m_dir and must not rewrite files that the
    // parent prepared.
    if (shared == m_dir) {
        writeTone(fx, {});
        FILE* f = std::fopen(conf.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // The mixing rate is fixed at 44100 so that the frame counts checked below hold whatever
        // the machine's own settings are.
        std::fprintf(f, "[general]\nfrequency = 44100\n[wave]\nfile = %s\n", out.c_str());
        std::fclose(f);
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child needs just the shared directory, so it drops its own at once. The backend mixes in
    // real time: the 0.4 s sleep gives the 0.2 s tone time to reach the file. The engine is ended
    // before the exit so that the file is finished when the parent opens it.
    EXPECT_EXIT(
        {
            std::error_code ec;
            std::filesystem::remove_all(m_dir, ec);
            setenv("ALSOFT_DRIVERS", "wave", 1);
            setenv("ALSOFT_CONF", conf.c_str(), 1);
            CDSoundEngine::resetDeviceOpener();
            SimpleAudioEngine* a = SimpleAudioEngine::sharedEngine();
            bool ok = a->playEffect(fx.c_str()) < kCDSoundRefused;
            usleep(400 * 1000);
            SimpleAudioEngine::end();
            std::exit(ok ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    // Left set, the variable would send a repeat of this test in the same process to the old
    // directory.
    unsetenv("VELMO_TEST_AUDIO_DIR");
    SF_INFO info{};
    SNDFILE* file = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << "the wave backend wrote nothing";
    // The buffer is sized in samples, frames times channels, whereas sf_readf_float counts in
    // frames.
    std::vector<float> data(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(file, data.data(), info.frames);
    sf_close(file);
    double energy = 0;
    for (float v : data) {
        energy += static_cast<double>(v) * v;
    }
    EXPECT_EQ(info.samplerate, 44100);
    // A lower bound, since the file also holds the silence mixed after the tone; 8820 frames are
    // its 0.2 s at 44100.
    EXPECT_GE(info.frames, 8820);
    EXPECT_GT(energy, 100.0);
}

} // namespace
} // namespace audio::test

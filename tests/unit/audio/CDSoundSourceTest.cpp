// Sound sources, interrupt groups, interpolation curves and property modifiers.
#include "AudioTestSupport.h"

#include "linux/CDAudioInterruptTargetGroup.h"
#include "linux/CDPropertyModifier.h"
#include "linux/CDSoundEngine.h"
#include "linux/CDSoundSource.h"

#include <cmath>

namespace audio::test {
namespace {

// Each test gets an engine with one 0.2 s tone loaded and one source reserved for it, then drives
// that source directly, through the engine, or through a modifier. Results are checked twice over
// where it matters: by the values the source reports and by the rendered output or the raw OpenAL
// state. The source pointer is borrowed, so a test that needs it beyond the engine's life must
// retain it. The interrupt group and interpolation curve tests use no fixture, as they touch no
// device.
class SoundSourceTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        engine = new CDSoundEngine();
        ASSERT_TRUE(engine->loadBuffer(0, tone("t.wav")));
        source = engine->soundSourceForSound(0, 0);
        ASSERT_NE(source, nullptr);
    }
    void TearDown() override {
        // Null when a test has already released the engine itself.
        if (engine) {
            engine->release();
        }
        AudioTest::TearDown();
    }
    CDSoundEngine* engine = nullptr;
    CDSoundSource* source = nullptr;
};

TEST_F(SoundSourceTest, PropertiesStartNeutralAndReadBack) {
    EXPECT_EQ(source->soundId(), 0);
    EXPECT_FLOAT_EQ(source->pitch(), 1.0f);
    EXPECT_FLOAT_EQ(source->gain(), 1.0f);
    EXPECT_FLOAT_EQ(source->pan(), 0.0f);
    EXPECT_FALSE(source->looping());
    source->setPitch(1.5f);
    source->setPan(-0.5f);
    source->setLooping(true);
    source->setGain(0.25f);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    EXPECT_FLOAT_EQ(source->pan(), -0.5f);
    EXPECT_TRUE(source->looping());
    EXPECT_FLOAT_EQ(source->gain(), 0.25f);
    // Still the 0.2 s of the tone at pitch 1, although the pitch is now 1.5: the duration is that
    // of the buffer, not of the playback.
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 0.2f);
    EXPECT_EQ(source->lastError(), AL_NO_ERROR);
}

TEST_F(SoundSourceTest, PlaysStopsAndMutesAudibly) {
    EXPECT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    EXPECT_GT(render(1024).energy(), 1.0);
    source->setMute(true);
    render(1024); // the mixer ramps a gain change over its first block
    EXPECT_EQ(render(1024).energy(), 0.0);
    source->setGain(0.4f);
    EXPECT_FLOAT_EQ(source->gain(), 0.4f);
    EXPECT_EQ(render(1024).energy(), 0.0) << "a gain set while muted stays silent";
    source->setMute(false);
    // While muted, gain() reports the stored value, so the value actually applied is read from
    // OpenAL to show that unmuting put 0.4 into effect.
    float raw = 0;
    alGetSourcef(source->sourceId(), AL_GAIN, &raw);
    EXPECT_FLOAT_EQ(raw, 0.4f);
    EXPECT_TRUE(source->stop());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->rewind());
    EXPECT_TRUE(source->pause());
}

TEST_F(SoundSourceTest, DisabledSourceDoesNotStart) {
    source->play();
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying()) << "disabling stops";
    EXPECT_FALSE(source->play());
    EXPECT_FALSE(source->isPlaying());
    source->setEnabled(true);
    EXPECT_TRUE(source->play());
}

TEST_F(SoundSourceTest, AttachingAnotherSoundAndBadIds) {
    ASSERT_TRUE(engine->loadBuffer(1, tone("long.wav", {.seconds = 0.4})));
    source->play();
    // OpenAL does not allow another buffer on a playing source, so attaching a sound stops it
    // first.
    source->setSoundId(1);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->soundId(), 1);
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 0.4f);
    // Nothing is loaded under 500, so the call must leave the source attached to sound 1.
    source->setSoundId(500);
    EXPECT_EQ(source->soundId(), 1);
    EXPECT_EQ(engine->soundSourceForSound(500, 0), nullptr) << "the source goes back unlocked";
    // Group 3 does not exist, so there is no source to reserve.
    EXPECT_EQ(engine->soundSourceForSound(0, 3), nullptr);
}

// A source kept past its engine must not reach the destroyed engine.
TEST_F(SoundSourceTest, SourceOutlivingItsEngineIsInert) {
    source->retain();
    engine->release();
    // Keeps TearDown from releasing the engine a second time.
    engine = nullptr;
    EXPECT_FALSE(source->play());
    EXPECT_FALSE(source->isPlaying());
    source->setGain(0.5f);
    source->setMute(true);
    source->setSoundId(0);
    EXPECT_EQ(source->durationInSeconds(), -1.0f);
    source->release();
}

// Stands in for a source or engine in a group and writes down each call in order, so tests can see
// which values were passed on and which were held back.
class RecordingTarget : public CDAudioInterruptTarget {
public:
    explicit RecordingTarget(std::vector<std::string>* log) : m_log(log) {}
    bool mute() override { return m_mute; }
    void setMute(bool v) override {
        m_mute = v;
        m_log->push_back(std::string("mute ") + (v ? "1" : "0"));
    }
    bool enabled() override { return m_enabled; }
    void setEnabled(bool v) override {
        m_enabled = v;
        m_log->push_back(std::string("enabled ") + (v ? "1" : "0"));
    }

private:
    // Borrowed: the vector must outlive the target.
    std::vector<std::string>* m_log;
    bool m_mute = false;
    bool m_enabled = true;
};

TEST(InterruptGroupTest, PassesOnlyChangesAndNewTargetsTakeTheGroupsValues) {
    std::vector<std::string> log;
    auto* group = new CDAudioInterruptTargetGroup();
    auto* a = new RecordingTarget(&log);
    group->addAudioInterruptTarget(a);
    // Adding a target always sends both values, even though they equal what it already had, so the
    // target is sure to match the group.
    EXPECT_EQ(log, (std::vector<std::string>{"mute 0", "enabled 1"}));
    log.clear();
    group->setMute(false);
    group->setEnabled(true);
    EXPECT_TRUE(log.empty()) << "same values send nothing";
    group->setMute(true);
    EXPECT_TRUE(group->mute());
    auto* b = new RecordingTarget(&log);
    group->addAudioInterruptTarget(b);
    EXPECT_TRUE(b->mute());
    log.clear();
    // Target a is now in the group twice. One removal takes out both entries and leaves only b.
    group->addAudioInterruptTarget(a);
    group->removeAudioInterruptTarget(a);
    EXPECT_EQ(group->childCount(), 1u) << "every entry of the object goes";
    log.clear();
    group->setEnabled(false);
    // A single line shows that b alone was told; had an entry of a remained, there would be two.
    EXPECT_EQ(log, (std::vector<std::string>{"enabled 0"}));
    EXPECT_TRUE(a->enabled());
    // Back to the test's own reference, so the group has given up the one it took for each entry.
    EXPECT_EQ(a->retainCount(), 1u);
    a->release();
    b->release();
    group->release();
}

TEST(InterpolatorTest, CurvesTable) {
    struct Case {
        int type;
        // Start value, end value, position along the curve and expected result.
        float s, e, t, expected;
    };
    // The S-curve is 3t² - 2t³, so 0.25 gives 0.1875 - 0.03125 = 0.15625. The rising exponential
    // is 2^(10(t-1)) - 0.001 and the falling one 2^(-10t), with both landing exactly on their end
    // points. Positions past 1 give the end value, and the unknown type 7 gives 0.
    const Case cases[] = {
        {kCDInterpolationLinear, 0, 1, 0.5f, 0.5f},
        {kCDInterpolationSCurve, 0, 1, 0.5f, 0.5f},
        {kCDInterpolationSCurve, 0, 1, 0.25f, 0.15625f},
        {kCDInterpolationExponential, 0, 1, 0.5f, static_cast<float>(std::pow(2.0, -5) - 0.001)},
        {kCDInterpolationExponential, 0, 1, 0.0f, 0.0f},
        {kCDInterpolationExponential, 1, 0, 0.5f, 0.03125f},
        {kCDInterpolationExponential, 1, 0, 1.0f, 0.0f},
        {kCDInterpolationLinear, 2, 4, 1.2f, 4.0f},
        {kCDInterpolationExponential, 0, 1, 3.0f, 1.0f},
        {7, 0, 1, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        CDFloatInterpolator curve(c.type, c.s, c.e);
        EXPECT_NEAR(curve.interpolate(c.t), c.expected, 1e-6) << c.type << " at " << c.t;
    }
}

TEST_F(SoundSourceTest, ModifiersDriveTheirPropertyAndStopAtTheEnd) {
    auto* fader = new CDSoundSourceFader(source, kCDInterpolationLinear, 1.0f, 0.0f);
    EXPECT_EQ(source->retainCount(), 2u) << "the modifier retains its target";
    // A quarter of the way from 1 to 0 is 0.75.
    fader->modify(0.25f);
    EXPECT_FLOAT_EQ(source->gain(), 0.75f);
    source->play();
    fader->modify(1.2f);
    EXPECT_FLOAT_EQ(source->gain(), 0.0f) << "the end value, not an extrapolation";
    // Stopping the target is off by default, so a completed fade to 0 leaves the source playing
    // silently.
    EXPECT_TRUE(source->isPlaying());
    fader->setStopTargetWhenComplete(true);
    fader->modify(1.0f);
    EXPECT_FALSE(source->isPlaying());
    // A new end value applies to the running fade: halfway from 1 to 0.5 is 0.75.
    fader->setEndValue(0.5f);
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(source->gain(), 0.75f);
    fader->release();

    auto* panner = new CDSoundSourcePanner(source, kCDInterpolationLinear, -1.0f, 1.0f);
    panner->modify(0.75f);
    // -1 plus three quarters of the span of 2 is 0.5.
    EXPECT_FLOAT_EQ(source->pan(), 0.5f);
    panner->release();
    auto* bender = new CDSoundSourcePitchBender(source, kCDInterpolationLinear, 1.0f, 2.0f);
    bender->modify(0.5f);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    bender->release();
    auto* engineFader = new CDSoundEngineFader(engine, kCDInterpolationLinear, 1.0f, 0.0f);
    engineFader->modify(0.5f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    engineFader->release();
    // A target of another kind is left alone.
    auto* wrong = new CDSoundEngineFader(source, kCDInterpolationLinear, 1.0f, 0.0f);
    wrong->setStopTargetWhenComplete(true);
    wrong->modify(1.0f);
    wrong->release();
    // Every modifier has given back its reference on release.
    EXPECT_EQ(source->retainCount(), 1u);
}

} // namespace
} // namespace audio::test

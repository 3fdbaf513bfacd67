/*
 * Tests pull the mixed sound out of OpenAL themselves. An opener handed to the sound engine
 * creates the loopback device and leaves it in one process-wide pointer, which render reads; until
 * the engine has opened its device, render returns silence. Test tones come from libsndfile, or
 * from a Python script run through the shell for AAC. The sandbox ties these together and the
 * fixture wraps it: the opener goes in before the test makes a sound and is taken out once the
 * engine has ended.
 */
#include "AudioTestSupport.h"

#include "AudioRegistration.h"
#include "SimpleAudioEngine.h"
#include "linux/CDAudioManager.h"
#include "linux/CDAudioSession.h"
#include "linux/CDNotifications.h"
#include "linux/CDSoundEngine.h"

#include <AL/alext.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <sstream>

namespace audio::test {
namespace {

ALCdevice* g_loopback = nullptr;

} // namespace

// Clamps the end but not the start, so a range wholly past the last frame sums to 0. Four frames
// at a steady 0.5 give 4 * 0.25 = 1.
double Rendered::energy(int channel, size_t from, size_t to) const {
    double sum = 0;
    to = std::min(to, frames());
    for (size_t i = from; i < to; ++i) {
        double v = samples[2 * i + channel];
        sum += v * v;
    }
    return sum;
}

// Walks back from the end and stops at the first frame where either channel is over the threshold.
// i stays one past the frame tested, so the unsigned count ends at 0 without wrapping; a last loud
// frame 99 returns 100.
size_t Rendered::endOfSound(float threshold) const {
    for (size_t i = frames(); i > 0; --i) {
        if (std::fabs(samples[2 * (i - 1)]) > threshold || std::fabs(samples[2 * (i - 1) + 1]) > threshold) {
            return i;
        }
    }
    return 0;
}

void installLoopback() {
    CDDeviceOpener opener;
    opener.open = [] {
        // Loopback is an OpenAL extension, so its entry point is looked up at run time. Where it
        // is missing, the opener returns null.
        auto open =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        g_loopback = open ? open(nullptr) : nullptr;
        return g_loopback;
    };
    // Pairs of name and value, closed by 0. Stereo float must match the two floats per frame that
    // render allocates, and HRTF is off because its filtering would blend and colour the left and
    // right channels.
    opener.attributes = {ALC_FORMAT_CHANNELS_SOFT,
                         ALC_STEREO_SOFT,
                         ALC_FORMAT_TYPE_SOFT,
                         ALC_FLOAT_SOFT,
                         ALC_FREQUENCY,
                         kRate,
                         ALC_HRTF_SOFT,
                         ALC_FALSE,
                         0};
    CDSoundEngine::setDeviceOpener(opener);
}

ALCdevice* loopbackDevice() { return g_loopback; }

Rendered render(size_t frames) {
    static auto renderSamples =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    Rendered out;
    // Zeroed first, so the result has the full length and is silent when there is no device to
    // render from.
    out.samples.assign(frames * 2, 0.0f);
    if (g_loopback && renderSamples) {
        renderSamples(g_loopback, out.samples.data(), static_cast<ALCsizei>(frames));
    }
    return out;
}

// At 1000 Hz and 44100 frames a second one cycle lasts 44.1 frames, so with amplitude 0.5 frame 11
// lies almost on the peak of 0.5.
double toneSample(const ToneSpec& spec, double n) {
    return spec.amplitude * std::sin(2 * M_PI * spec.frequency * n / spec.sampleRate);
}

bool writeAacTones(const std::vector<AacTone>& tones) {
    std::ostringstream command;
    // Another global locale could write 0.2 as "0,2" or 44100 as "44,100", which the script could
    // not read as numbers.
    command.imbue(std::locale::classic());
    command << "python3 '" << VELMO_SOURCE_ROOT << "/tools/make_aac_fixture.py'";
    for (const AacTone& t : tones) {
        command << " '" << t.path << "' --seconds " << t.spec.seconds << " --frequency " << t.spec.frequency
                << " --channels " << t.spec.channels << " --rate " << t.spec.sampleRate << " --amplitude "
                << t.spec.amplitude << (t.gaplessTag ? " --gapless-tag" : "");
    }
    // An empty list is a failure and starts no process.
    return !tones.empty() && std::system(command.str().c_str()) == 0;
}

bool writeAacTone(const std::string& path, const ToneSpec& spec, bool gaplessTag) {
    return writeAacTones({{path, spec, gaplessTag}});
}

// Returns void because ASSERT_NE needs it: a failed open marks the test as failed and leaves this
// function, while the caller goes on.
void writeTone(const std::string& path, const ToneSpec& spec) {
    SF_INFO info{};
    info.samplerate = spec.sampleRate;
    info.channels = spec.channels;
    info.format = spec.format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr) << " for " << path;
    // A part frame is dropped; 0.5 s at 44100 gives 22050 frames.
    auto frames = static_cast<sf_count_t>(spec.seconds * spec.sampleRate);
    std::vector<double> data(static_cast<size_t>(frames * spec.channels));
    for (sf_count_t i = 0; i < frames; ++i) {
        double v = toneSample(spec, static_cast<double>(i));
        for (int c = 0; c < spec.channels; ++c) {
            data[static_cast<size_t>(i * spec.channels + c)] = v;
        }
    }
    // Takes a count of frames, not samples, and libsndfile converts the doubles to spec.format.
    sf_writef_double(file, data.data(), frames);
    sf_close(file);
}

void AudioSandbox::begin() {
    // The sound engine's registration, as the client's list makes it before
    // the first sound (the first test's, while the process has one thread).
    registerAudio();
    installLoopback();
    CDAudioSession::shared().resetSimulation();
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/velmo-audio-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
}

// Order matters: the facade and the manager end first, pump then runs after both, and only then is
// the opener reset.
void AudioSandbox::finish() {
    audio::SimpleAudioEngine::end();
    CDAudioManager::end();
    CDAudioManager::pump();
    CDSoundEngine::resetDeviceOpener();
    CDAudioSession::shared().resetSimulation();
    if (!m_dir.empty()) {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of the teardown.
        std::filesystem::remove_all(m_dir, ec);
        m_dir.clear();
    }
}

std::string AudioSandbox::tone(const std::string& name, const ToneSpec& spec) {
    std::string p = path(name);
    writeTone(p, spec);
    return p;
}

void AudioTest::SetUp() {
    EngineTest::SetUp();
    m_sandbox.begin();
    m_dir = m_sandbox.dir();
}

void AudioTest::TearDown() {
    m_sandbox.finish();
    EngineTest::TearDown();
}

} // namespace audio::test

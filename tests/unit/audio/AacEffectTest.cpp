// AAC effects (M4A, AAC in CAF) through the media decoder module, made at
// test time by Debian's ffmpeg: the decoded PCM is the source tone with the
// encoder's priming and padding trimmed, the effect limit holds while
// decoding, damaged, cut and module-less files are refused with one log line,
// and files libsndfile reads never load the module.
#include "AudioTestSupport.h"

#include "linux/CDOpenALSupport.h"
#include "linux/CDSoundEngine.h"
#include "linux/MediaSoundFile.h"
#include "platform/linux/ModuleLoader.h"
#include "support/Settings.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace audio::test {
namespace {

// The least signal-to-noise ratio of a decoded AAC tone against its source
// (the encoder at 128 kbit/s per channel gives about 38 dB on a 1 kHz sine).
// A trim off by a single frame leaves about 17 dB at 1 kHz, so the bound
// also proves the priming was cut exactly.
constexpr double kMinSnrDb = 30.0;

struct Decoded {
    std::vector<short> pcm;
    ALsizei size = -1;
    ALenum format = -1;
    ALsizei frequency = -1;
    bool ok = false;
};

Decoded decodeEffect(const std::string& file) {
    Decoded d;
    void* data = CDGetOpenALAudioData(file.c_str(), &d.size, &d.format, &d.frequency);
    d.ok = data != nullptr;
    if (data) {
        auto* samples = static_cast<short*>(data);
        d.pcm.assign(samples, samples + d.size / 2);
        std::free(data);
    }
    return d;
}

// Ratio in dB of the source's energy to that of the difference, per channel.
double snrDb(const std::vector<short>& pcm, int channels, int channel, const ToneSpec& spec) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i * channels < pcm.size(); ++i) {
        const double want = toneSample(spec, static_cast<double>(i));
        const double got = pcm[i * channels + channel] / 32768.0;
        signal += want * want;
        noise += (got - want) * (got - want);
    }
    return 10 * std::log10(signal / std::max(noise, 1e-30));
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

size_t countLines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

class AacEffectTest : public AudioTest {
protected:
    void TearDown() override {
        MediaSoundFile::setModuleNameForTesting(nullptr);
        engine::Settings::shared().reset();
        AudioTest::TearDown();
    }
    std::string aac(const std::string& name, const ToneSpec& spec) {
        const std::string p = path(name);
        EXPECT_TRUE(writeAacTone(p, spec)) << "tools/make_aac_fixture.py (Debian's ffmpeg) for " << name;
        return p;
    }
};

TEST_F(AacEffectTest, DecodesToTheSourceToneWithPrimingAndPaddingTrimmed) {
    struct Case {
        const char* name;
        ToneSpec spec;
        bool gaplessTag = false;
    };
    const Case cases[] = {
        {"mono.m4a", {.seconds = 0.5}},
        {"mono.caf", {.seconds = 0.5}},
        {"stereo.m4a", {.seconds = 0.5, .channels = 2}},
        {"stereo.caf", {.seconds = 0.5, .channels = 2}},
        // Not a whole number of encoder frames, at another rate.
        {"odd.m4a", {.seconds = 0.3, .frequency = 700, .sampleRate = 22050}},
        {"odd.caf", {.seconds = 0.3, .frequency = 700, .sampleRate = 22050}},
        // The trim in a gapless tag instead of an edit list.
        {"tagged.m4a", {.seconds = 0.5}, true},
    };
    std::vector<AacTone> tones;
    for (const Case& c : cases) {
        tones.push_back({path(c.name), c.spec, c.gaplessTag});
    }
    ASSERT_TRUE(writeAacTones(tones)) << "tools/make_aac_fixture.py (Debian's ffmpeg)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.name);
        std::string log;
        Decoded d;
        log = engine::test::captureStdout([&] { d = decodeEffect(file); });
        ASSERT_TRUE(d.ok) << log;
        EXPECT_EQ(log, "");
        const auto frames = static_cast<ALsizei>(c.spec.seconds * c.spec.sampleRate);
        EXPECT_EQ(d.size, frames * 2 * c.spec.channels) << "exactly the source's frames";
        EXPECT_EQ(d.format, c.spec.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16);
        EXPECT_EQ(d.frequency, c.spec.sampleRate);
        for (int ch = 0; ch < c.spec.channels; ++ch) {
            EXPECT_GE(snrDb(d.pcm, c.spec.channels, ch, c.spec), kMinSnrDb) << "channel " << ch;
        }
    }
}

// A seek lands on its frame (0 is the first after the priming) and goes on
// as the first pass did: the decoder starts a little earlier and drops the
// frames before the target. Off by one frame, a 3 kHz tone differs by
// thousands; the tolerance is for the encoder's noise substitution.
TEST_F(AacEffectTest, ASeekGoesOnAsTheFirstPassDid) {
    const ToneSpec spec{.seconds = 0.3, .frequency = 3000};
    ASSERT_TRUE(writeAacTones({{path("seek.m4a"), spec}, {path("seek.caf"), spec}}));
    for (const char* name : {"seek.m4a", "seek.caf"}) {
        SCOPED_TRACE(name);
        const std::string file = path(name);
        std::string why;
        std::unique_ptr<MediaSoundFile> sound = MediaSoundFile::open(file, &why);
        ASSERT_NE(sound, nullptr) << why;
        ASSERT_EQ(sound->frames(), 13230);
        auto readToEnd = [&] {
            std::vector<short> all, chunk(1000);
            int64_t n = 0;
            while ((n = sound->read(chunk.data(), 1000)) > 0) {
                all.insert(all.end(), chunk.begin(), chunk.begin() + n);
            }
            EXPECT_EQ(n, 0) << sound->error();
            return all;
        };
        const std::vector<short> first = readToEnd();
        ASSERT_EQ(first.size(), 13230u);
        for (int64_t at : {0, 1, 700, 1024, 5000, 13229, 13230, 20000}) {
            SCOPED_TRACE(at);
            ASSERT_TRUE(sound->seek(at)) << sound->error();
            const std::vector<short> rest = readToEnd();
            const size_t from = static_cast<size_t>(std::min<int64_t>(at, 13230));
            ASSERT_EQ(rest.size(), first.size() - from);
            int worst = 0;
            for (size_t i = 0; i < rest.size(); ++i) {
                worst = std::max(worst, std::abs(rest[i] - first[from + i]));
            }
            EXPECT_LE(worst, 100);
        }
    }
}

// Files made from a good one: cut short inside the samples or the header,
// with a run of bytes inside the samples overwritten, or with a chunk size
// that lies; each is refused with one line.
TEST_F(AacEffectTest, CutAndDamagedFilesAreRefusedWithOneLine) {
    ASSERT_TRUE(writeAacTones({{path("good.m4a"), {.seconds = 0.5}}, {path("good.caf"), {.seconds = 0.5}}}));
    const std::string m4a = readAll(path("good.m4a"));
    const std::string caf = readAll(path("good.caf"));
    ASSERT_GT(m4a.size(), 4000u);
    ASSERT_GT(caf.size(), 4000u);
    auto damaged = [](std::string bytes) {
        std::mt19937 noise(7);
        for (size_t i = bytes.size() * 6 / 10; i < bytes.size() * 6 / 10 + 400; ++i) {
            bytes[i] = static_cast<char>(noise());
        }
        return bytes;
    };
    // A chunk that claims a terabyte: libavformat would allocate it.
    std::string lying = caf;
    const size_t kuki = lying.find("kuki");
    ASSERT_NE(kuki, std::string::npos);
    lying.replace(kuki + 4, 8, std::string("\0\0\1\0\0\0\0\0", 8));
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"lying-chunk.caf", lying},
        {"cut.m4a", m4a.substr(0, m4a.size() * 6 / 10)},
        {"cut.caf", caf.substr(0, caf.size() * 6 / 10)},
        {"header-only.m4a", m4a.substr(0, 200)},
        {"header-only.caf", caf.substr(0, 100)},
        {"damaged.m4a", damaged(m4a)},
        {"damaged.caf", damaged(caf)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.name);
        writeAll(file, c.bytes);
        Decoded d;
        const std::string log = engine::test::captureStdout([&] { d = decodeEffect(file); });
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.size, -1) << "outputs untouched";
        EXPECT_EQ(countLines(log), 1u) << log;
        EXPECT_EQ(log.rfind("Engine: audio: " + file + " cannot be decoded (", 0), 0u) << log;
        EXPECT_NE(log.find("; the effect is not loaded\n"), std::string::npos) << log;
    }
}

// The limit is checked against the frames the header announces and, for a
// file whose header gives no length (no edit list, durations zeroed), against
// the frames as they are decoded.
TEST_F(AacEffectTest, TheEffectLimitHoldsWhileDecoding) {
    const std::string announced = aac("announced.m4a", {.seconds = 0.5});
    std::string bytes = readAll(announced);
    // The edit list is renamed away and each duration field zeroed: the
    // decoder then knows no length and hands out every encoded frame.
    auto patch = [&](const char* box, size_t offset, const char* with, size_t n) {
        const size_t at = bytes.find(box);
        ASSERT_NE(at, std::string::npos) << box;
        bytes.replace(at + offset, n, with, n);
    };
    patch("edts", 0, "free", 4);
    patch("mvhd", 20, "\0\0\0\0", 4);
    patch("tkhd", 24, "\0\0\0\0", 4);
    patch("mdhd", 20, "\0\0\0\0", 4);
    const std::string unknown = path("unknown.m4a");
    writeAll(unknown, bytes);
    {
        std::unique_ptr<MediaSoundFile> file;
        std::string why;
        file = MediaSoundFile::open(unknown, &why);
        ASSERT_NE(file, nullptr) << why;
        EXPECT_EQ(file->frames(), -1) << "no length left in the header";
    }
    // 0.5 s: 22,050 frames announced; 23 encoder frames of 1024 without a
    // trim decode to 47,104 bytes.
    struct Case {
        const std::string* file;
        const char* limit;
        ALsizei size; // -1: refused
    };
    const Case cases[] = {
        {&announced, "44100", 44100}, {&announced, "44099", -1}, {&unknown, "47104", 47104},
        {&unknown, "47103", -1},      {&unknown, "44100", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.file + " at " + c.limit);
        engine::Settings::shared().set("audio.effect_max_bytes", c.limit);
        Decoded d;
        const std::string log = engine::test::captureStdout([&] { d = decodeEffect(*c.file); });
        EXPECT_EQ(d.ok, c.size >= 0);
        EXPECT_EQ(d.size, c.size);
        if (c.size < 0) {
            EXPECT_EQ(log, "Engine: audio: " + *c.file + " decodes to more than " + c.limit +
                               " bytes (the audio.effect_max_bytes setting); the effect is not loaded\n");
        } else {
            EXPECT_EQ(log, "");
        }
    }
}

// With no media module an AAC effect is refused with one line naming it
// (the loader says once that the module is missing), and nothing crashes.
TEST_F(AacEffectTest, WithoutTheModuleAnAacEffectIsRefusedWithOneLine) {
    const std::string first = path("first.m4a");
    const std::string second = path("second.caf");
    ASSERT_TRUE(writeAacTones({{first, {.seconds = 0.1}}, {second, {.seconds = 0.1}}}));
    MediaSoundFile::setModuleNameForTesting("velmo_media_not_built");
    Decoded d;
    std::string log = engine::test::captureStdout([&] { d = decodeEffect(first); });
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(countLines(log), 2u) << log;
    EXPECT_NE(log.find("module velmo_media_not_built: cannot be loaded"), std::string::npos) << log;
    EXPECT_NE(log.find("Engine: audio: " + first +
                       " cannot be decoded (no media decoder module (velmo_media_not_built)); the effect is not "
                       "loaded\n"),
              std::string::npos)
        << log;
    log = engine::test::captureStdout([&] { d = decodeEffect(second); });
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(log, "Engine: audio: " + second +
                       " cannot be decoded (no media decoder module (velmo_media_not_built)); the effect is not "
                       "loaded\n");
}

// A game whose sounds libsndfile reads never loads the media module: a WAV
// and an OGG effect played, a damaged MP3 refused. The first AAC effect
// loads it. (Each test case runs in a process of its own.)
TEST_F(AacEffectTest, EffectsLibsndfileReadsLeaveTheModuleUnloaded) {
    if (engine::moduleLoaded("velmo_media")) {
        GTEST_SKIP() << "the module was loaded by an earlier test of this process";
    }
    auto* sounds = new CDSoundEngine();
    ASSERT_TRUE(sounds->functioning());
    const std::string wav = tone("hit.wav");
    const std::string ogg = tone("hit.ogg", {.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS});
    const std::string junk = path("junk.mp3");
    writeAll(junk, "not a sound file");
    EXPECT_TRUE(sounds->loadBuffer(0, wav));
    EXPECT_TRUE(sounds->loadBuffer(1, ogg));
    EXPECT_FALSE(sounds->loadBuffer(2, junk));
    EXPECT_LT(sounds->playSound(0, 0, 1, 0, 1, false), kCDSoundRefused);
    EXPECT_LT(sounds->playSound(1, 0, 1, 0, 1, false), kCDSoundRefused);
    EXPECT_FALSE(engine::moduleLoaded("velmo_media"));

    EXPECT_TRUE(sounds->loadBuffer(3, aac("hit.m4a", {.seconds = 0.1})));
    EXPECT_LT(sounds->playSound(3, 0, 1, 0, 1, false), kCDSoundRefused);
    EXPECT_TRUE(engine::moduleLoaded("velmo_media"));
    sounds->release();
}

} // namespace
} // namespace audio::test

// Shared pieces of the audio tests: an OpenAL loopback device that renders on
// demand (no real time, so runs are fast and repeatable), sound files
// written on the spot, and energy measures over rendered output.
#pragma once

#include "EngineTest.h"
#include "cocoa/CCObject.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <sndfile.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace audio::test {

constexpr int kRate = 44100;

// Interleaved stereo float frames.
struct Rendered {
    std::vector<float> samples;
    size_t frames() const { return samples.size() / 2; }
    // Sum of squares of one channel (0 left, 1 right) over [from, to) frames.
    double energy(int channel, size_t from, size_t to) const;
    double energy(size_t from, size_t to) const { return energy(0, from, to) + energy(1, from, to); }
    double energy() const { return energy(0, frames()); }
    // One past the last frame louder than the threshold; 0 when silent.
    size_t endOfSound(float threshold = 1e-4f) const;
};

// Makes the sound engine open a loopback device (stereo, float, 44.1 kHz).
void installLoopback();
// The loopback device the last engine opened.
ALCdevice* loopbackDevice();
// Renders frames from the loopback device.
Rendered render(size_t frames);

// Renders frames in blocks of 1024, calling beforeBlock ahead of each (to let
// a music thread refill its queue, so what is heard does not depend on timing).
template <typename BeforeBlock> Rendered renderInBlocks(size_t frames, BeforeBlock beforeBlock) {
    Rendered all;
    for (size_t done = 0; done < frames; done += 1024) {
        beforeBlock();
        Rendered block = render(std::min<size_t>(1024, frames - done));
        all.samples.insert(all.samples.end(), block.samples.begin(), block.samples.end());
    }
    return all;
}

// Counts the finish of a track and the thread it was heard on.
class FinishListener : public engine::CCObject {
public:
    void finished() {
        ++calls;
        thread = std::this_thread::get_id();
    }
    int calls = 0;
    std::thread::id thread;
};

struct ToneSpec {
    double seconds = 0.2;
    double frequency = 1000.0;
    int channels = 1;
    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    int sampleRate = kRate;
    double amplitude = 0.5;
};
// Writes a sine tone; every channel carries the same signal.
void writeTone(const std::string& path, const ToneSpec& spec);
// Writes the tone as AAC in the container of the path's extension (".m4a" or
// ".caf"; spec.format is ignored), encoded by Debian's ffmpeg through
// tools/make_aac_fixture.py; false when that fails. An M4A records the
// encoder's priming in its edit list, or with gaplessTag in a gapless tag.
struct AacTone {
    std::string path;
    ToneSpec spec;
    bool gaplessTag = false;
};
// All of them from one run of ffmpeg, whose start costs seconds on a busy
// machine.
bool writeAacTones(const std::vector<AacTone>& tones);
bool writeAacTone(const std::string& path, const ToneSpec& spec, bool gaplessTag = false);
// The sine writeTone and writeAacTone write, at frame n.
double toneSample(const ToneSpec& spec, double n);

// The audio side of a test: the sound engine's registration, the loopback
// device, a fresh simulated session and a directory for sound files;
// begin() before the test, finish() after it ends the facade, the audio
// manager and the queued deliveries. Fixtures of other kinds (script host,
// client) hold one.
class AudioSandbox {
public:
    void begin();
    void finish();
    const std::string& dir() const { return m_dir; }
    std::string path(const std::string& name) const { return m_dir + "/" + name; }
    // Writes a tone under the directory and returns its path.
    std::string tone(const std::string& name, const ToneSpec& spec = {});

private:
    std::string m_dir;
};

// A fresh directory per test, removed afterwards.
class AudioTest : public engine::test::EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string& name) const { return m_sandbox.path(name); }
    // Writes a tone under the test's directory and returns its path.
    std::string tone(const std::string& name, const ToneSpec& spec = {}) { return m_sandbox.tone(name, spec); }

    AudioSandbox m_sandbox;
    std::string m_dir;
};

} // namespace audio::test

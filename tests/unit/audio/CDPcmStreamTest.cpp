// The PCM stream a movie's sound plays through, on a loopback device: what
// it is handed is heard once it plays, its store takes no more than it
// holds, and when the audio engine ends under it, it lets go of the device
// first and drops what it is handed from then on.
#include "AudioTestSupport.h"

#include "linux/CDAudioManager.h"
#include "linux/CDPcmStream.h"

#include <cmath>
#include <vector>

namespace audio::test {
namespace {

using CDPcmStreamTest = AudioTest;

std::vector<int16_t> sine(size_t frames, double frequency) {
    std::vector<int16_t> samples(frames);
    for (size_t i = 0; i < frames; ++i) {
        samples[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * frequency * static_cast<double>(i) / kRate));
    }
    return samples;
}

TEST_F(CDPcmStreamTest, WhatItIsHandedIsHeardOnceItPlaysAndItsStoreIsBounded) {
    std::string why;
    std::unique_ptr<CDPcmStream> stream = CDPcmStream::open(1, kRate, 0.5, &why);
    ASSERT_NE(stream, nullptr) << why;
    const std::vector<int16_t> tone = sine(kRate * 2, 1000);
    // Half a second stored, and whatever the source has queued meanwhile
    // (eight pieces of 2048 frames at most).
    const size_t taken = stream->write(tone.data(), tone.size());
    EXPECT_GE(taken, static_cast<size_t>(kRate / 2));
    EXPECT_LE(taken, static_cast<size_t>(kRate / 2 + 8 * 2048));
    EXPECT_EQ(stream->framesWritten(), static_cast<int64_t>(taken));

    // Paused, it is silent.
    stream->sync();
    EXPECT_EQ(render(1024).energy(), 0.0);
    stream->setPlaying(true);
    Rendered heard = renderInBlocks(kRate / 4, [&] { stream->sync(); });
    stream->sync();
    EXPECT_GT(heard.energy(), 100.0);
    int crossings = 0;
    for (size_t i = 1; i < heard.frames(); ++i) {
        crossings += (heard.samples[2 * i] < 0) != (heard.samples[2 * i - 2] < 0);
    }
    EXPECT_NEAR(crossings / 2.0 / 0.25, 1000.0, 20.0);
    EXPECT_NEAR(static_cast<double>(stream->framesPlayed()), kRate / 4, 2.0);
}

TEST_F(CDPcmStreamTest, WhenTheAudioEngineEndsItLetsGoOfTheDeviceAndDropsWhatItIsHanded) {
    std::string why;
    std::unique_ptr<CDPcmStream> stream = CDPcmStream::open(2, kRate, 0.5, &why);
    ASSERT_NE(stream, nullptr) << why;
    const std::vector<int16_t> tone = sine(2 * 4096, 500);
    stream->write(tone.data(), 4096);
    stream->setPlaying(true);
    stream->sync();
    // The device closes under the stream's context (a script's
    // cc.AudioEngine.end() during a movie).
    CDAudioManager::end();
    EXPECT_EQ(stream->write(tone.data(), 4096), 4096u);
    stream->setPlaying(false);
    stream.reset();
    // A later stream plays on the engine made anew.
    stream = CDPcmStream::open(1, kRate, 0.5, &why);
    EXPECT_NE(stream, nullptr) << why;
}

} // namespace
} // namespace audio::test

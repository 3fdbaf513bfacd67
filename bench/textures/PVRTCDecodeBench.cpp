// The software PVRTC decode of a 1024 x 1024 file at 4 bpp (and at 2 bpp
// for comparison): level 0 alone, and the whole mipmap chain down to 1 x 1
// as the loader decodes it on a GL without PVRTC. The blocks are random,
// half of them in the punch-through mode.
#include <benchmark/benchmark.h>

#include "textures/PVRTCDecoder.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using namespace engine;

namespace {

constexpr uint32_t kSide = 1024;

std::vector<unsigned char> randomLevel(uint32_t width, uint32_t height, bool twoBitsPerPixel, std::mt19937& random) {
    std::vector<unsigned char> data(PVRTCDecoder::levelBytes(width, height, twoBitsPerPixel));
    for (unsigned char& byte : data) {
        byte = static_cast<unsigned char>(random());
    }
    return data;
}

void decodeChain(benchmark::State& state, bool twoBitsPerPixel, bool wholeChain) {
    std::mt19937 random(1024);
    std::vector<std::vector<unsigned char>> levels;
    for (uint32_t side = kSide; side >= 1; side /= 2) {
        levels.push_back(randomLevel(side, side, twoBitsPerPixel, random));
        if (!wholeChain) {
            break;
        }
    }
    std::vector<unsigned char> pixels(static_cast<size_t>(kSide) * kSide * 4);
    uint64_t decodedPixels = 0;
    for (auto _ : state) {
        uint32_t side = kSide;
        for (const std::vector<unsigned char>& level : levels) {
            bool ok =
                PVRTCDecoder::decode(level.data(), level.size(), side, side, twoBitsPerPixel, true, pixels.data());
            benchmark::DoNotOptimize(ok);
            decodedPixels += static_cast<uint64_t>(side) * side;
            side = std::max<uint32_t>(side / 2, 1);
        }
        benchmark::ClobberMemory();
    }
    state.counters["pixels_per_second"] =
        benchmark::Counter(static_cast<double>(decodedPixels), benchmark::Counter::kIsRate);
}

void BM_PVRTC4Level0(benchmark::State& state) { decodeChain(state, false, false); }
void BM_PVRTC4Chain(benchmark::State& state) { decodeChain(state, false, true); }
void BM_PVRTC2Level0(benchmark::State& state) { decodeChain(state, true, false); }

} // namespace

BENCHMARK(BM_PVRTC4Level0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PVRTC4Chain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PVRTC2Level0)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

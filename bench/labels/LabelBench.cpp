// A TrueType label's text into its bitmap, as every render of a label does
// it (CCImage's text rendering: font lookup, layout, rasterising; no GL): a
// short score line, a paragraph of 60 words wrapped in a 300-pixel box, a
// line of Latin and CJK text from two fonts, and the paragraph's layout
// alone (measuring and wrapping, which is where the placement of the glyphs
// costs). "chars_per_second" counts the text's code points.
//
//   build/release/bench/bench_LabelBench   (configure with -DVELMO_BENCH=ON)
#include <benchmark/benchmark.h>

#include <string>

#include "platform/CCImage.h"
#include "platform/linux/TextRenderer.h"

using namespace engine;

namespace {

constexpr const char* kFont = "DejaVu Sans";

const char* const kScore = "Score: 12,345  AVATAR";
const char* const kMixed = "Level 3: 第三关 Tower of the brave 勇者の塔";

std::string paragraph() {
    std::string text;
    const char* words[] = {"Travel", "with",   "Wave",    "and",  "Yoyo",  "over",
                           "the",    "AVATAR", "towers,", "past", "forty", "keys;"};
    for (int i = 0; i < 60; ++i) {
        text += words[i % 12];
        text += ' ';
    }
    return text;
}

size_t codePoints(const std::string& utf8) {
    size_t n = 0;
    for (unsigned char c : utf8) {
        n += (c & 0xC0) != 0x80;
    }
    return n;
}

void render(benchmark::State& state, const std::string& text, int width, int size) {
    for (auto _ : state) {
        CCImage image;
        bool ok = image.initWithStringShadowStroke(text.c_str(), width, 0, CCImage::kAlignLeft, kFont, size);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["chars_per_second"] = benchmark::Counter(
        static_cast<double>(codePoints(text)) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LabelScore(benchmark::State& state) { render(state, kScore, 0, 24); }
void BM_LabelParagraph(benchmark::State& state) { render(state, paragraph(), 300, 16); }
void BM_LabelMixedCjk(benchmark::State& state) { render(state, kMixed, 0, 20); }

void BM_LabelParagraphLayout(benchmark::State& state) {
    const std::string text = paragraph();
    text::Font* font = text::findFont(kFont, 16);
    for (auto _ : state) {
        text::Layout layout = text::layoutText(font, text, 300, 0);
        benchmark::DoNotOptimize(layout.height);
    }
    state.counters["chars_per_second"] = benchmark::Counter(
        static_cast<double>(codePoints(text)) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_LabelScore)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelParagraph)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelMixedCjk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelParagraphLayout)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

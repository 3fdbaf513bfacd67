// A TrueType label's text into its bitmap, as every render of a label does
// it (CCImage's text rendering: font lookup, layout, rasterising; no GL): a
// short score line, a paragraph of 60 words wrapped in a 300-pixel box, a
// line of Latin and CJK text from two fonts, and the paragraph's layout
// alone (measuring and wrapping, which is where the placement of the glyphs
// costs). "chars_per_second" counts the text's code points.
//
// BM_Marks: text no game wrote, set as a game sets it on the nodes that
// show it (a label, a label wrapped in a 300-pixel box, a text field, an
// edit box; in the headless GL view): one letter carrying range(0)
// combining marks, alike or of ten kinds, or as many marks spread ten to a
// letter (and those letters alone, for the bitmap's share). The time is the
// node's whole render; bench/labels/run.py runs the series beside a
// baseline build and prints how it grows (README.md there).
//
//   build/release/bench/bench_LabelBench   (configure with -DVELMO_BENCH=ON)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "GUI/CCControlExtension/CCScale9Sprite.h"
#include "GUI/CCEditBox/CCEditBox.h"
#include "HeadlessView.h"
#include "cocoa/CCAutoreleasePool.h"
#include "label_nodes/CCLabelTTF.h"
#include "platform/CCImage.h"
#include "platform/linux/TextRenderer.h"
#include "text_input_node/CCTextFieldTTF.h"

using namespace engine;
using namespace engine::extension;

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

// The headless view the nodes' textures need, made once for the process,
// and the font loaded by a first label, so that no figure holds either.
void openView() {
    static const bool opened = [] {
        bench::openHeadlessView(480, 320);
        CCLabelTTF::create("\xC3\xA9\xCC\x81", kFont, 16);
        CCPoolManager::sharedPoolManager()->pop();
        return true;
    }();
    (void)opened;
}

enum class Shows { Label, WrappedLabel, TextField, EditBox };
enum class Marks { OnOneLetter, MixedOnOneLetter, SpreadOverLetters, LettersAlone };

// A text of `marks` combining marks: U+0301 on one letter, ten kinds of
// mark in an irregular order on one letter (no two of the bound's pieces
// alike), or the ten kinds ten to a letter; or the letters of the spread
// text alone (the same lines, to tell what the bitmap costs from what the
// marks do).
std::string marksText(Marks where, int marks) {
    if (where == Marks::LettersAlone) {
        return std::string(static_cast<size_t>(marks / 10), 'a');
    }
    const char* const kMarks[] = {"\xCC\x81", "\xCC\x88", "\xCC\xA3", "\xCC\xB0", "\xCC\x84",
                                  "\xCC\x86", "\xCC\x87", "\xCC\x8A", "\xCC\x8C", "\xCC\xB1"};
    std::string text = where == Marks::SpreadOverLetters ? "" : "e";
    uint32_t seed = 12345;
    for (int i = 0; i < marks; ++i) {
        if (where == Marks::SpreadOverLetters && i % 10 == 0) {
            text += 'a';
        }
        seed = seed * 1103515245u + 12345u;
        const int kind = where == Marks::OnOneLetter        ? 0
                         : where == Marks::MixedOnOneLetter ? (seed >> 16) % 10
                                                            : i % 10;
        text += kMarks[kind];
    }
    return text;
}

void BM_Marks(benchmark::State& state, Shows shows, Marks where) {
    openView();
    const std::string text = marksText(where, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        switch (shows) {
        case Shows::Label: benchmark::DoNotOptimize(CCLabelTTF::create(text.c_str(), kFont, 16)); break;
        case Shows::WrappedLabel:
            benchmark::DoNotOptimize(CCLabelTTF::create(text.c_str(), kFont, 16, CCSize(300, 0), kCCTextAlignmentLeft));
            break;
        case Shows::TextField: {
            CCTextFieldTTF* field = CCTextFieldTTF::textFieldWithPlaceHolder("name", kFont, 16);
            field->setString(text.c_str());
            break;
        }
        case Shows::EditBox: {
            CCEditBox* box = CCEditBox::create(CCSize(200, 30), CCScale9Sprite::create());
            box->setFont(kFont, 16);
            box->setText(text.c_str());
            break;
        }
        }
        CCPoolManager::sharedPoolManager()->pop();
    }
    state.counters["marks"] = static_cast<double>(state.range(0));
}

} // namespace

BENCHMARK(BM_LabelScore)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelParagraph)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelMixedCjk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelParagraphLayout)->Unit(benchmark::kMicrosecond);

// 1,000 to 100,000 marks: bench/labels/run.py picks the sizes with a filter.
#define VELMO_MARKS_SERIES(name, shows, where)                                                                         \
    BENCHMARK_CAPTURE(BM_Marks, name, shows, where)                                                                    \
        ->Arg(1000)                                                                                                    \
        ->Arg(3000)                                                                                                    \
        ->Arg(10000)                                                                                                   \
        ->Arg(30000)                                                                                                   \
        ->Arg(100000)                                                                                                  \
        ->Unit(benchmark::kMillisecond)
VELMO_MARKS_SERIES(label_one_letter, Shows::Label, Marks::OnOneLetter);
VELMO_MARKS_SERIES(label_mixed_one_letter, Shows::Label, Marks::MixedOnOneLetter);
VELMO_MARKS_SERIES(label_spread, Shows::Label, Marks::SpreadOverLetters);
VELMO_MARKS_SERIES(wrapped_one_letter, Shows::WrappedLabel, Marks::OnOneLetter);
VELMO_MARKS_SERIES(wrapped_spread, Shows::WrappedLabel, Marks::SpreadOverLetters);
VELMO_MARKS_SERIES(wrapped_letters_alone, Shows::WrappedLabel, Marks::LettersAlone);
VELMO_MARKS_SERIES(text_field_one_letter, Shows::TextField, Marks::OnOneLetter);
VELMO_MARKS_SERIES(text_field_spread, Shows::TextField, Marks::SpreadOverLetters);
VELMO_MARKS_SERIES(edit_box_one_letter, Shows::EditBox, Marks::OnOneLetter);
VELMO_MARKS_SERIES(edit_box_spread, Shows::EditBox, Marks::SpreadOverLetters);
#undef VELMO_MARKS_SERIES

BENCHMARK_MAIN();
